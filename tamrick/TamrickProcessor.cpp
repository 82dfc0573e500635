#include "TamrickProcessor.h"

#include <new>

namespace tamrick
{
namespace
{
    template <typename ParameterType>
    ParameterType* typedParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
    {
        auto* parameter = dynamic_cast<ParameterType*> (state.getParameter (id));
        jassert (parameter != nullptr);
        return parameter;
    }
} // namespace

TamrickProcessor::TamrickProcessor()
    : velto::VeltoProcessor (createLayout(), "Tamrick", createPresets()), fastDsp (std::make_unique<FastDsp>()),
      oversampler (fastDsp->oversampler), mainStage (fastDsp->mainStage), clip (fastDsp->clip), guard (fastDsp->guard)
{
    gainParam = typedParameter<juce::AudioParameterFloat> (apvts(), ids::gain);
    ceilingParam = typedParameter<juce::AudioParameterFloat> (apvts(), ids::ceiling);
    releaseParam = typedParameter<juce::AudioParameterFloat> (apvts(), ids::release);
    lookaheadParam = typedParameter<juce::AudioParameterFloat> (apvts(), ids::lookahead);
    styleParam = typedParameter<juce::AudioParameterChoice> (apvts(), ids::style);
    oversamplingParam = typedParameter<juce::AudioParameterChoice> (apvts(), ids::oversampling);
    ditherParam = typedParameter<juce::AudioParameterChoice> (apvts(), ids::dither);
    autoReleaseParam = typedParameter<juce::AudioParameterBool> (apvts(), ids::autoRelease);
    noiseShapingParam = typedParameter<juce::AudioParameterBool> (apvts(), ids::noiseShaping);
    linkParam = typedParameter<juce::AudioParameterFloat> (apvts(), ids::link);
}

TamrickProcessor::~TamrickProcessor() = default;

void TamrickProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    try
    {
        // JUCE's copyXmlToBinary grows the block as it writes, and a growth that fails leaves the
        // block without its memory: the stream's destructor then allocates again while the
        // exception unwinds, which ends the process. With room for the whole state (under a
        // kilobyte, more with long preset names) first, the block never grows there.
        destData.ensureSize (stateRoom);
        velto::VeltoProcessor::getStateInformation (destData);
    }
    catch (const std::bad_alloc&)
    {
        destData.reset();
    }
}

void TamrickProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    try
    {
        velto::VeltoProcessor::setStateInformation (data, sizeInBytes);
    }
    catch (const std::bad_alloc&)
    {
    }
}
} // namespace tamrick

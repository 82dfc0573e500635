/*
 * Builds the processor and looks up its parameters once, so that later code reads them through
 * typed pointers instead of by id. The base class is constructed first and owns the parameter
 * state the lookups search. The heap object with the DSP stages follows, and the four stage
 * references bind into it, so its member must stay declared before them.
 */
#include "TamrickProcessor.h"

namespace tamrick
{
namespace
{
    template <typename ParameterType>
    ParameterType* typedParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
    {
        // The id must be in the layout with this parameter type: otherwise the cast gives null,
        // which the assertion reports in debug builds only.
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
} // namespace tamrick

#include "TamrickProcessor.h"

#include <cstring>
#include <new>

namespace tamrick
{
namespace
{
    // The stages live in one block, zeroed before they are constructed.
    std::unique_ptr<TamrickProcessor::FastDsp, TamrickProcessor::FastDspDeleter> makeFastDsp()
    {
        using FastDsp = TamrickProcessor::FastDsp;
        void* memory = ::operator new (sizeof (FastDsp), std::align_val_t (alignof (FastDsp)));
        std::memset (memory, 0, sizeof (FastDsp));
        return std::unique_ptr<FastDsp, TamrickProcessor::FastDspDeleter> (new (memory) FastDsp());
    }

    template <typename ParameterType>
    ParameterType* typedParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
    {
        auto* parameter = dynamic_cast<ParameterType*> (state.getParameter (id));
        jassert (parameter != nullptr);
        return parameter;
    }
} // namespace

void TamrickProcessor::FastDspDeleter::operator() (FastDsp* dsp) const noexcept
{
    if (dsp == nullptr)
        return;

    dsp->~FastDsp();
    ::operator delete (dsp, std::align_val_t (alignof (FastDsp)));
}

TamrickProcessor::TamrickProcessor()
    : velto::VeltoProcessor (createLayout(), "Tamrick", createPresets()),
      fastDsp (makeFastDsp()),
      oversampler (fastDsp->oversampler),
      limiter (fastDsp->limiter),
      channelLimiters (fastDsp->channelLimiters),
      clip (fastDsp->clip),
      guard (fastDsp->guard)
{
    gainParam = typedParameter<juce::AudioParameterFloat> (apvts, ids::gain);
    ceilingParam = typedParameter<juce::AudioParameterFloat> (apvts, ids::ceiling);
    releaseParam = typedParameter<juce::AudioParameterFloat> (apvts, ids::release);
    lookaheadParam = typedParameter<juce::AudioParameterFloat> (apvts, ids::lookahead);
    styleParam = typedParameter<juce::AudioParameterChoice> (apvts, ids::style);
    oversamplingParam = typedParameter<juce::AudioParameterChoice> (apvts, ids::oversampling);
    ditherParam = typedParameter<juce::AudioParameterChoice> (apvts, ids::dither);
    autoReleaseParam = typedParameter<juce::AudioParameterBool> (apvts, ids::autoRelease);
    noiseShapingParam = typedParameter<juce::AudioParameterBool> (apvts, ids::noiseShaping);
    linkParam = typedParameter<juce::AudioParameterFloat> (apvts, ids::link);
}

TamrickProcessor::~TamrickProcessor() = default;

double TamrickProcessor::getTailLengthSeconds() const
{
    const auto rate = getSampleRate();
    return rate > 0.0 ? getLatencySamples() / rate : 0.0;
}
} // namespace tamrick

/*
 * Defines the parameters that the host sees and the factory presets that set them. The two halves
 * are tied by parameter ID and by value: a preset gives levels in dB, times in ms and choices as
 * an index into the list declared in the layout. The choice lists are in turn ordered to match
 * numbering used elsewhere in the chain, so their order is part of the contract and not just
 * presentation.
 */
#include "TamrickProcessor.h"

#include "velto/plugin/Format.h"
#include "velto/plugin/SwitchParameter.h"

namespace tamrick
{
juce::AudioProcessorValueTreeState::ParameterLayout TamrickProcessor::createLayout()
{
    using namespace velto;

    // Parameters join the layout in the order of these calls. Hosts that address parameters by
    // position depend on that order, so moving a line can matter even though the IDs stay the
    // same.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (params::decibels (ids::gain, "Gain", -12.0f, 30.0f, 0.0f, 0.0f));
    // The range ends at 0 dB, a linear ceiling of 1.0, which is also full scale for the dither
    // stage's 16-bit codes.
    layout.add (params::decibels (ids::ceiling, "Ceiling", -30.0f, 0.0f, -1.0f, 0.0f));
    layout.add (params::timeMs (ids::release, "Release", 1.0f, 1000.0f, 80.0f));

    // Named because it is used twice: as the parameter's default and in the text conversion, which
    // have to agree.
    constexpr float defaultLookaheadMs = 1.5f;
    // The skew of 0.6 gives short times more of the control's travel. The parameter is marked as
    // not automatable for the host.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { ids::lookahead, 1 }, "Lookahead",
        params::exactRange (juce::NormalisableRange<float> (0.1f, 5.0f, 0.0f, 0.6f)), defaultLookaheadMs,
        params::hostTexts (format::ms, format::parseMs, defaultLookaheadMs).withAutomatable (false)));

    // The order has to match the records in StyleConfig::forIndex(): index 2, Loud, is the one
    // with the soft clip. The presets store the same indices, so reordering the names would change
    // what they select.
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { ids::style, 1 }, "Style", juce::StringArray { "Transparent", "Punchy", "Loud", "Safe" },
        0));

    // Index k stands for a factor of 2^k, as with the stages of ClipStage, where 0 and 1 are
    // factors 1 and 2. The default index 2 is therefore 4x.
    layout.add (params::fixedChoice (ids::oversampling, "True Peak", { "Off", "2x", "4x", "8x", "16x" }, 2));

    // The indices equal the values of Dither::Mode: 0 off, 1 for 24-bit and 2 for 16-bit.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::dither, 1 }, "Dither",
                                                              juce::StringArray { "Off", "24-bit", "16-bit" }, 0));

    layout.add (params::fixedToggle (ids::autoRelease, "Auto Release", false));
    // On its own this switch changes nothing in the dither stage: Dither::setMode() also asks for
    // 16-bit dither and a rate that allows shaping.
    layout.add (std::make_unique<SwitchParameter> (juce::ParameterID { ids::noiseShaping, 1 }, "Noise Shaping", false));
    layout.add (params::percent (ids::link, "Stereo Link", 0.0f, 100.0f, 100.0f));

    return layout;
}

std::vector<velto::FactoryPreset> TamrickProcessor::createPresets()
{
    // Each entry holds a name, a category, pairs of ID and value, and a description. The
    // descriptions quote the numbers, so a changed gain, ceiling or release needs its text changed
    // as well. Values have to stay inside the ranges of createLayout(). A style of 3.0f means the
    // fourth choice, Safe, and a dither of 2.0f means 16-bit. Lookahead, oversampling, auto
    // release, noise shaping and link are not set by these presets.
    return {
        { "Streaming Safe",
          "Mastering",
          { { ids::style, 0.0f }, { ids::gain, 2.0f }, { ids::ceiling, -1.0f } },
          "Gently lifts the mix by 2 dB and keeps true peaks under -1 dBTP, the usual safety margin for streaming. "
          "How loud it ends up depends on the level of your mix." },
        { "Streaming +4 dB",
          "Mastering",
          { { ids::style, 0.0f }, { ids::gain, 4.0f }, { ids::ceiling, -1.0f }, { ids::release, 100.0f } },
          "For a mix that arrives around -18 LUFS: +4 dB gets it near -14 LUFS, a common streaming level. "
          "A limiter cannot set loudness by itself, so check your LUFS meter and adjust Gain." },
        { "Loud Master",
          "Mastering",
          { { ids::style, 2.0f }, { ids::gain, 6.0f }, { ids::ceiling, -1.0f }, { ids::release, 40.0f } },
          "Loud and dense: +6 dB into a fast Loud-style limiter with a -1 dBTP ceiling. "
          "Best on a mix around -14 LUFS or quieter; hotter mixes will sound crushed." },
        { "CD 16-bit Master",
          "Mastering",
          { { ids::style, 0.0f }, { ids::gain, 4.0f }, { ids::ceiling, -1.0f }, { ids::dither, 2.0f } },
          "Transparent +4 dB with 16-bit dither for a CD or 16-bit file. Dither is applied after the limiter. "
          "Ceiling -1 dBTP leaves room for converters." },
        { "Podcast Voice",
          "Vocals",
          { { ids::style, 3.0f }, { ids::gain, 4.0f }, { ids::ceiling, -1.0f }, { ids::release, 150.0f } },
          "For spoken word around -20 LUFS: +4 dB with the gentle Safe style gets it near -16 LUFS, "
          "the usual podcast level. Check your LUFS meter and adjust Gain." },
        { "Vocal Safety",
          "Vocals",
          { { ids::style, 3.0f }, { ids::gain, 3.0f }, { ids::ceiling, -1.0f }, { ids::release, 120.0f } },
          "Catches the occasional loud peak on a vocal: +3 dB of gentle Safe-style limiting under a -1 dBTP ceiling. "
          "Level depends on your input." },
        { "Punchy Drums",
          "Drums",
          { { ids::style, 1.0f }, { ids::gain, 5.0f }, { ids::ceiling, -1.0f }, { ids::release, 30.0f } },
          "Keeps the hit of the drums: +5 dB with the Punchy style and a fast 30 ms release. "
          "The more level you feed it, the harder it works." },
        { "Drum Bus Catch",
          "Drums",
          { { ids::style, 1.0f }, { ids::gain, 2.0f }, { ids::ceiling, -1.0f }, { ids::release, 40.0f } },
          "Lighter than Punchy Drums: +2 dB, fast 40 ms release, just trims the loudest hits on a drum bus." },
        { "Gentle Catch",
          "Mix",
          { { ids::style, 3.0f }, { ids::gain, 2.0f }, { ids::ceiling, -1.0f }, { ids::release, 200.0f } },
          "Safe, slow limiting for a bus or a full mix: +2 dB and a 200 ms release. Level depends on your input." },
    };
}
} // namespace tamrick

#pragma once

#include <juce_core/juce_core.h>

/** The limiter's parameter IDs, shared by the processor, the editor and the screen. */
namespace tamrick::ids
{
inline const juce::String gain { "gain" };
inline const juce::String ceiling { "ceiling" };
inline const juce::String release { "release" };
inline const juce::String lookahead { "lookahead" };
inline const juce::String style { "style" };
inline const juce::String oversampling { "oversampling" };
inline const juce::String dither { "dither" };
inline const juce::String autoRelease { "autoRelease" };
inline const juce::String noiseShaping { "noiseShaping" };
inline const juce::String link { "link" };
} // namespace tamrick::ids

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace velto
{
/**
    Carries a mono mix of the audio (the mean of the first two channels) from the audio thread
    to one spectrum display. Single producer, single consumer; the writer never waits and
    writes nothing until the reader switches `enabled` on.
*/
class AnalyzerFifo
{
public:
    static constexpr int capacity = 32768;

    /** Appends a block's mono mix; what does not fit is dropped (audio thread). */
    void push (const juce::AudioBuffer<float>& block) noexcept;

    juce::AbstractFifo fifo { capacity };
    float buffer[capacity] {};

    /** Set by the reader while it wants data. */
    std::atomic<bool> enabled { false };

    /** Rate of the samples; written on preparation while a display may read it. */
    std::atomic<double> sampleRate { 44100.0 };
};
} // namespace velto

#pragma once

#include "velto/plugin/VeltoProcessor.h"

#include <atomic>
#include <functional>
#include <vector>

namespace velto::test
{
/**
    A product whose effect is simple enough to predict every output sample: a pure delay of its
    latency, silence, a gain or a constant level. It counts the hook calls and keeps a copy of
    the last main and sidechain blocks it was given, and the test can change its latency (applied
    at the next processEffect) and the answer of latencyForCurrentParameters.
*/
class StandInEffect : public VeltoProcessor
{
public:
    enum class Kind
    {
        delay,    // output = input delayed by the reported latency
        zeros,    // output = silence; the reported latency still applies
        gain,     // output = input x gain
        constant, // output = level on every sample
    };

    StandInEffect (Kind kindToUse, int latencyToReport, Options options = {})
        : VeltoProcessor (makeLayout(), "StandIn", {}, options), kind (kindToUse), latency (latencyToReport)
    {
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amount", 1 }, "Amount", 0.0f,
                                                                 1.0f, 0.5f));
        return layout;
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    void prepareEffect (double, int maximumBlockSize) override
    {
        ring.setSize (2, ringSize);
        ring.clear();
        ringPosition = 0;
        lastMain.setSize (4, juce::jmax (1, maximumBlockSize));
        lastSidechain.setSize (4, juce::jmax (1, maximumBlockSize));
        setEffectLatency (latency);
    }

    void processEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain) override
    {
        ++processCalls;
        sawJustReset = effectJustReset;

        if (requestedLatency >= 0)
        {
            latency = requestedLatency;
            requestedLatency = -1;
            setEffectLatency (latency);
        }

        const int n = main.getNumSamples();
        lastMainChannels = main.getNumChannels();
        for (int c = 0; c < juce::jmin (lastMainChannels, lastMain.getNumChannels()); ++c)
            lastMain.copyFrom (c, 0, main, c, 0, juce::jmin (n, lastMain.getNumSamples()));

        lastSidechainChannels = sidechain != nullptr ? sidechain->getNumChannels() : -1;
        for (int c = 0; c < juce::jmin (lastSidechainChannels, lastSidechain.getNumChannels()); ++c)
            lastSidechain.copyFrom (c, 0, *sidechain, c, 0, juce::jmin (n, lastSidechain.getNumSamples()));

        switch (kind)
        {
        case Kind::delay:
            for (int i = 0; i < n; ++i)
            {
                for (int c = 0; c < juce::jmin (2, main.getNumChannels()); ++c)
                {
                    auto* line = ring.getWritePointer (c);
                    line[ringPosition] = main.getSample (c, i);
                    main.setSample (c, i, line[(ringPosition - latency) & (ringSize - 1)]);
                }
                ringPosition = (ringPosition + 1) & (ringSize - 1);
            }
            break;

        case Kind::zeros:
            main.clear();
            break;

        case Kind::gain:
            main.applyGain (gain);
            break;

        case Kind::constant:
            for (int c = 0; c < main.getNumChannels(); ++c)
                juce::FloatVectorOperations::fill (main.getWritePointer (c), level, n);
            break;
        }
    }

    void resetEffect() override
    {
        ++resetCalls;
        ring.clear();
    }

    void processBypassed (juce::AudioBuffer<float>&) override { ++bypassedCalls; }

    int latencyForCurrentParameters() const override { return answer; }

    /** The next processEffect reports this latency (and delays by it). */
    void requestLatency (int samples) { requestedLatency = samples; }

    const Kind kind;
    int latency;
    int requestedLatency = -1;
    float gain = 1.0f;
    float level = 0.0f;
    int answer = -1;

    int processCalls = 0, resetCalls = 0, bypassedCalls = 0;
    bool sawJustReset = false;

    juce::AudioBuffer<float> lastMain, lastSidechain;
    int lastMainChannels = 0, lastSidechainChannels = -1;

private:
    static constexpr int ringSize = 1 << 17;
    juce::AudioBuffer<float> ring;
    int ringPosition = 0;
};

/** A host transport that the test moves by hand. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (samplePosition);
        return info;
    }

    bool playing = true;
    juce::int64 samplePosition = 0;
};

/**
    Runs signals through a processor in blocks the way a host does: the play head plays and
    moves on by each block, so no wall-clock hiccup of a busy test machine reads as a stall.
*/
class BlockRunner
{
public:
    BlockRunner (VeltoProcessor& processorToUse, double sampleRate, int preparedBlockSize)
        : processor (processorToUse),
          buffer (juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                  preparedBlockSize * 8)
    {
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);
        processor.prepareToPlay (sampleRate, preparedBlockSize);
    }

    ~BlockRunner() { processor.setPlayHead (nullptr); }

    /** Processes one block of the host buffer's first numSamples samples. */
    void processBlock (int numSamples)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
        processor.processBlock (block, midi);
        playHead.samplePosition += numSamples;
    }

    /**
        Runs the input channels (one vector each) through in blocks of blockSize and returns the
        output channels. beforeBlock, when given, runs with the block's first sample index.
    */
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& input, int blockSize,
                                         const std::function<void (int)>& beforeBlock = {})
    {
        const int numOutputs = processor.getMainBusNumOutputChannels();
        const int length = input.empty() ? 0 : (int) input[0].size();
        std::vector<std::vector<float>> output ((size_t) numOutputs, std::vector<float> ((size_t) length));

        for (int start = 0; start < length; start += blockSize)
        {
            const int n = juce::jmin (blockSize, length - start);
            jassert (n <= buffer.getNumSamples());

            if (beforeBlock)
                beforeBlock (start);

            buffer.clear();
            for (size_t c = 0; c < input.size(); ++c)
                buffer.copyFrom ((int) c, 0, input[c].data() + start, n);

            processBlock (n);

            for (int c = 0; c < numOutputs; ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n,
                           output[(size_t) c].begin() + start);
        }

        return output;
    }

    void setBypass (bool on) { processor.getBypassParameter()->setValueNotifyingHost (on ? 1.0f : 0.0f); }

    VeltoProcessor& processor;
    FakePlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** Reproducible noise in -0.5 .. 0.5, different per channel. */
inline std::vector<std::vector<float>> noise (int numChannels, int length, juce::int64 seed = 1)
{
    juce::Random random (seed);
    std::vector<std::vector<float>> signal ((size_t) numChannels, std::vector<float> ((size_t) length));
    for (auto& channel : signal)
        for (auto& x : channel)
            x = random.nextFloat() - 0.5f;
    return signal;
}

/** The same value on every sample of every channel. */
inline std::vector<std::vector<float>> constant (int numChannels, int length, float value)
{
    return std::vector<std::vector<float>> ((size_t) numChannels, std::vector<float> ((size_t) length, value));
}
} // namespace velto::test

#include "Oversampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tamrick::fast
{
void Oversampler::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (! designed)
    {
        designs.resize (maxStage);
        cascades.resize (maxStage);

        for (int j = 0; j < maxStage; ++j)
            designs[(size_t) j].design (j);

        designed = true;
    }

    maxBlock = std::max (1, (int) spec.maximumBlockSize);

    for (int i = 0; i < maxStage; ++i)
    {
        for (int j = 0; j <= i; ++j)
        {
            auto& s = cascades[(size_t) i][(size_t) j];
            s = designs[(size_t) j];
            s.prepare (maxBlock << j);
        }
    }

    // Each stage's two kernels delay by half their orders at the stage's output rate.
    float sum = 0.0f;

    for (int i = 0; i < maxStage; ++i)
    {
        const auto& d = designs[(size_t) i];
        sum += (float) (d.upOrder + d.downOrder) / (float) (1 << (i + 2));
        latency[i] = sum;

        const float missing = std::ceil (latency[i] - 0.0001f) - latency[i];
        alignDelay[i] = std::clamp ((int) std::lround ((float) (1 << (i + 1)) * missing), 0, 15);
    }

    prepared = true;
    reset();
}

void Oversampler::reset() noexcept
{
    for (int i = 0; i < (int) cascades.size(); ++i)
        clearCascade (i);

    clearAlignment();
}

void Oversampler::setStage (int newStage) noexcept
{
    const int k = std::clamp (newStage, 0, maxStage);

    if (k == stage)
        return;

    stage = k;

    if (k > 0 && prepared)
        clearCascade (k - 1);

    clearAlignment();
}

juce::dsp::AudioBlock<float> Oversampler::processUp (juce::dsp::AudioBlock<float> block) noexcept
{
    if (stage == 0)
        return block;

    // Longer blocks than prepared would overrun the buffers: the caller splits its blocks.
    jassert (prepared && (int) block.getNumSamples() <= maxBlock);
    const int n = prepared ? std::min ((int) block.getNumSamples(), maxBlock) : 0;
    const int channels = std::min ((int) block.getNumChannels(), maxChannels);
    float** outputs = upPointers;
    outputs[0] = outputs[1] = nullptr;
    const int length = n << stage;

    // An empty block has no channel pointers to read (JUCE asserts on them).
    if (prepared && n > 0)
    {
        auto& stages = cascades[(size_t) stage - 1];
        const float* inputs[maxChannels] {};

        for (int c = 0; c < channels; ++c)
            inputs[c] = block.getChannelPointer ((size_t) c);

        // An even alignment delay is the last stage's lag: its output comes from input frames
        // that many samples back. An odd one goes through the ring.
        const int p = alignDelay[stage - 1];
        const int lag = p % 2 == 0 ? p / 2 : 0;

        stages[0].up (inputs, channels, n, stage == 1 ? lag : 0);

        for (int s = 1; s < stage; ++s)
        {
            const auto& previous = stages[(size_t) s - 1].output;
            const float* raised[maxChannels] { previous[0].data(), previous[1].data() };
            stages[(size_t) s].up (raised, channels, n << s, s == stage - 1 ? lag : 0);
        }

        for (int c = 0; c < channels; ++c)
            outputs[c] = stages[(size_t) stage - 1].output[c].data();

        if (p % 2 != 0)
        {
            for (int c = 0; c < channels; ++c)
                delayAligned (alignRing[c], outputs[c], length, p);

            alignWrite = (alignWrite + length) & 15;
        }
    }

    return { outputs, (size_t) channels, (size_t) (prepared ? length : 0) };
}

void Oversampler::processDown (juce::dsp::AudioBlock<float> block) noexcept
{
    if (stage == 0 || ! prepared || block.getNumSamples() == 0)
        return;

    const int n = std::min ((int) block.getNumSamples(), maxBlock);
    const int channels = std::min ((int) block.getNumChannels(), maxChannels);
    auto& stages = cascades[(size_t) stage - 1];

    for (int s = stage - 1; s >= 1; --s)
    {
        auto& previous = stages[(size_t) s - 1].output;
        float* lowered[maxChannels] { previous[0].data(), previous[1].data() };
        stages[(size_t) s].down (lowered, channels, n << s);
    }

    float* destinations[maxChannels] {};

    for (int c = 0; c < channels; ++c)
        destinations[c] = block.getChannelPointer ((size_t) c);

    stages[0].down (destinations, channels, n);
}

void Oversampler::delayAligned (float* ring, float* y, int length, int p) noexcept
{
    // The ring holds the last 16 inputs at their write positions.
    if (length < 16)
    {
        for (int i = 0, write = alignWrite; i < length; ++i, write = (write + 1) & 15)
        {
            ring[write] = y[i];
            y[i] = ring[(write - p) & 15];
        }

        return;
    }

    // A block at least as long as the ring: the block moves p samples on in place, the
    // ring's last p samples come in front, and the block's last 16 take the ring's places.
    float earlier[16], last[16];

    for (int i = 0; i < p; ++i)
        earlier[i] = ring[(alignWrite - p + i) & 15];

    std::copy (y + length - 16, y + length, last);
    std::memmove (y + p, y, sizeof (float) * (size_t) (length - p));
    std::copy (earlier, earlier + p, y);

    for (int k = 0; k < 16; ++k)
        ring[(alignWrite + length - 16 + k) & 15] = last[k];
}

float Oversampler::getFractionalLatency (int forStage) const noexcept
{
    return forStage >= 1 && forStage <= maxStage ? latency[forStage - 1] : 0.0f;
}

int Oversampler::getWholeLatency (int forStage) const noexcept
{
    if (forStage < 1 || forStage > maxStage || ! prepared)
        return 0;

    return (int) std::ceil (latency[forStage - 1] - 0.0001f);
}

int Oversampler::getAlignDelay (int forStage) const noexcept
{
    return forStage >= 1 && forStage <= maxStage ? alignDelay[forStage - 1] : 0;
}

void Oversampler::clearCascade (int index) noexcept
{
    for (auto& s : cascades[(size_t) index])
        s.reset();
}

void Oversampler::clearAlignment() noexcept
{
    for (auto& ring : alignRing)
        std::fill (std::begin (ring), std::end (ring), 0.0f);

    alignWrite = 0;
}
} // namespace tamrick::fast

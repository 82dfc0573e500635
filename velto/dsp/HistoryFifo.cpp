#include "HistoryFifo.h"

namespace velto
{
namespace
{
    float levelDb (float linear)
    {
        return linear > 0.0f ? std::max (-120.0f, 20.0f * std::log10 (linear)) : -120.0f;
    }
} // namespace

void HistoryFifo::prepare (double sampleRate)
{
    decimation = std::max (1, (int) (sampleRate / framesPerSecond));
    decay = std::exp (-1.0f / ((float) sampleRate * 0.07f)); // 70 ms envelope
    count = 0;
    inMax = outMax = gain = 0.0f;
    det = -120.0f;
    inEnv = outEnv = 0.0f;
}

void HistoryFifo::finishFrame() noexcept
{
    // A full FIFO means the reader is 2048 frames (about 17 s) behind: this frame is dropped.
    if (fifo.getFreeSpace() > 0)
    {
        const Frame frame { levelDb (inMax), levelDb (outMax), gain, det };
        fifo.write (1).forEach ([&] (int index) { frames[(size_t) index] = frame; });
    }

    inMax = outMax = gain = 0.0f;
    det = -120.0f;
    count = 0;
}
} // namespace velto

/*
 * Moves samples from a feed's FIFO into its engine once per update and switches the FIFO on and
 * off through its atomic flag. A trace without a FIFO does nothing and reports no peak.
 */
#include "SpectrumAnalyzer.h"

namespace velto
{
SpectrumAnalyzer::Trace::Trace (AnalyzerFifo* feed) : fifo (feed)
{
    if (fifo != nullptr)
    {
        // A full FIFO fits, so update can drain it without allocating.
        scratch.assign ((size_t) AnalyzerFifo::capacity, 0.0f);
        fifo->enabled.store (true, std::memory_order_relaxed);
    }
}

SpectrumAnalyzer::Trace::~Trace()
{
    if (fifo != nullptr)
        fifo->enabled.store (false, std::memory_order_relaxed);
}

void SpectrumAnalyzer::Trace::setActive (bool shouldBeActive)
{
    if (fifo == nullptr || shouldBeActive == active)
        return;

    active = shouldBeActive;
    fifo->enabled.store (active, std::memory_order_relaxed);

    if (active)
        engine.restart();
}

bool SpectrumAnalyzer::Trace::update (float minHz, float maxHz, int numPoints, float dt,
                                      const SpectrumEngine::Feel& feel)
{
    if (fifo == nullptr || numPoints <= 0 || ! active)
        return false;

    engine.setSpan (minHz, maxHz, numPoints);

    int start1, size1, start2, size2;
    // The unread samples may wrap round the end of the buffer, so they come as two runs, older
    // first.
    fifo->fifo.prepareToRead (fifo->fifo.getNumReady(), start1, size1, start2, size2);
    std::copy_n (fifo->buffer + start1, size1, scratch.data());
    std::copy_n (fifo->buffer + start2, size2, scratch.data() + size1);
    fifo->fifo.finishedRead (size1 + size2);

    // An empty read still goes on to advance, which needs the elapsed time to notice that the
    // stream stopped.
    engine.write (scratch.data(), size1 + size2);
    return engine.advance (dt, (float) fifo->sampleRate.load(), feel);
}

std::pair<float, float> SpectrumAnalyzer::Trace::refinePeak (float loHz, float hiHz, bool usePeakHold) const
{
    if (fifo == nullptr)
        return { 0.0f, SpectrumEngine::floorDb };

    return engine.refinePeak (loHz, hiHz, (float) fifo->sampleRate.load(), usePeakHold);
}
} // namespace velto

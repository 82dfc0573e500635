#include "LookaheadDelay.h"

namespace velto
{
void LookaheadDelay::prepare (int numChannels, int maximumDelay)
{
    capacity = juce::nextPowerOfTwo (juce::jmax (0, maximumDelay) + 1); // strictly above

    if (ring.getNumSamples() != capacity || ring.getNumChannels() != numChannels)
        ring.setSize (numChannels, capacity);

    ring.clear(); // skipped by the buffer itself while it is still clear
    writePosition = 0;
    fadeRemaining = 0;
    fadeLength = 0;
    pendingDelay = -1;
}

void LookaheadDelay::reset()
{
    ring.clear();
    writePosition = 0;
    fadeRemaining = 0;
    fadeLength = 0;
    pendingDelay = -1;
}
} // namespace velto

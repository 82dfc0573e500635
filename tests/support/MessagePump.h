#pragma once

#include <juce_events/juce_events.h>

namespace velto::test
{
/** Runs the message loop (timers, async updates) for the given time. */
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace velto::test

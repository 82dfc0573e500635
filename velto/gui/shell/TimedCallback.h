#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace velto
{
/**
    A message-thread timer that calls a function on each tick: the editor's readout, settle and
    resync timers. Stopped until started; stops with the object.
*/
class TimedCallback : private juce::Timer
{
public:
    /** The function runs on every tick until the timer is stopped. */
    explicit TimedCallback (std::function<void()> tick) : onTick (std::move (tick)) {}
    ~TimedCallback() override { stopTimer(); }

    /** (Re)starts the timer with this interval in milliseconds. */
    void start (int intervalMs) { startTimer (intervalMs); }
    /** (Re)starts the timer at this rate in ticks per second. */
    void startHz (int hz) { startTimerHz (hz); }
    /** Stops the timer; a stopped timer stays silent. */
    void stop() { stopTimer(); }
    /** Whether the timer is running. */
    bool isRunning() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        if (onTick)
            onTick();
    }

    std::function<void()> onTick;

    JUCE_DECLARE_NON_COPYABLE (TimedCallback)
};
} // namespace velto

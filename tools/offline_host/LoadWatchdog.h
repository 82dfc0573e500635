#pragma once

namespace offline_host
{
/**
    Short of memory, JUCE's side of a plug-in can wait forever as it loads: for a message thread
    that died as it started. A load watched here ends the process instead, after loadSeconds or
    2 s after a stop signal that came meanwhile, through a function given at the start.
*/
class LoadWatchdog
{
public:
    /** How long a load may take: a normal one takes a fraction of a second. */
    static constexpr int loadSeconds = 30;

    /** Starts the watching thread, on a small stack, early while memory is there; stuck is
        called on that thread with the stop signal received (0: none) and must not return. */
    static void start (void (*stuck) (int signal));

    /** Watches a load for as long as it lives (nothing before start()). */
    class Watch
    {
    public:
        Watch();
        ~Watch();

        Watch (const Watch&) = delete;
        Watch& operator= (const Watch&) = delete;
    };
};
} // namespace offline_host

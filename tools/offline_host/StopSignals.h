#pragma once

#include <juce_core/juce_core.h>

#include <csignal>

namespace offline_host
{
/**
    While one lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT no longer end the process (nor reach
    JUCE's own SIGINT handler, which only raises a flag for a message loop that long work never
    runs): the first one is recorded, for the work to see between two steps, stop and clean up.
    A signal the process was started with ignored (nohup, a script's background job) stays
    ignored. The handlers in place before come back when it is destroyed. One at a time, on the
    main thread.
*/
class StopSignals
{
public:
    StopSignals();
    ~StopSignals();

    StopSignals (const StopSignals&) = delete;
    StopSignals& operator= (const StopSignals&) = delete;

    /** Notes which of the signals the process was started with ignored. Call it first thing in
        main: JUCE replaces SIGINT's disposition, ignored or not, when it starts. */
    static void noteIgnoredAtStart();

    /** The first of the signals received since construction, 0 while none has come. Any thread. */
    static int received() noexcept;

    /** The signal's usual name: "SIGINT" and so on. */
    static juce::String name (int signal);

    /** Ends the process by the signal after all, once the work has cleaned up: its output is
        flushed, the signal's default action comes back and the signal is raised again. A shell
        stops a script only when its child died by the signal; one that exits with 128 plus the
        signal's number is taken to have handled it, and the script goes on. */
    [[noreturn]] static void endProcessBy (int signal);

private:
    static constexpr int handled[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };
    struct sigaction previous[std::size (handled)];
    bool installed[std::size (handled)] {};
};
} // namespace offline_host

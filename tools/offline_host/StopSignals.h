#pragma once

#include <juce_core/juce_core.h>

#include <csignal>

namespace offline_host
{
/**
    SIGINT, SIGTERM, SIGHUP and SIGQUIT over the whole life of the process. From the first line of
    main they are only recorded, for the work to see between two steps, stop and clean up; at the
    very end of main their default actions come back before the record is read a last time, so
    that a signal received at any moment ends the process by that signal. A signal the process was
    started with ignored (nohup, a script's background job) stays ignored.

    Main thread only, received() and endProcessBy() aside.
*/
class StopSignals
{
public:
    StopSignals() = delete;

    /** First thing in main: notes which of the signals are ignored, records the others and holds
        all four back until juceStarted(), so that none reaches the handler JUCE puts on SIGINT as
        it starts (it only raises a flag for a message loop that long work never runs). */
    static void catchFromStart();

    /** Once JUCE has started: the signals' dispositions are set again over JUCE's, and what was
        held back comes through (into the record). */
    static void juceStarted();

    /** The first of the signals received, 0 while none has come. Any thread. */
    static int received() noexcept;

    /** Last thing in main, after JUCE has shut down: the default actions come back, so that a
        signal from here on ends the process at once; then the first signal received before, or 0. */
    static int defaultActionsBack();

    /** The signal's usual name: "SIGINT" and so on. */
    static juce::String name (int signal);

    /** Ends the process by the signal after all, once the work has cleaned up: its output is
        flushed, the signal's default action comes back and the signal is raised again. A shell
        stops a script only when its child died by the signal; one that exits with 128 plus the
        signal's number is taken to have handled it, and the script goes on. */
    [[noreturn]] static void endProcessBy (int signal);

    /** A stop point for tests. With NUBRAY_HOST_PAUSE set to "MOMENT:FIFO" for this moment, the
        first call waits until a test has opened that FIFO for writing and closed it again, so
        that the test can signal the process exactly here. Does nothing otherwise. */
    static void pauseAt (const char* moment);

private:
    static constexpr int handled[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };
};
} // namespace offline_host

/*
 * Starts an external program on a folder and hands the process to a single keeper, created at the
 * first successful start. The keeper checks its processes every 200 ms and deletes those that have
 * ended.
 */
#include "FolderOpener.h"

#include <juce_events/juce_events.h>

namespace velto
{
namespace
{
    // Holds the started openers and polls them until each has ended and been waited for.
    class Reaper : private juce::Timer, public juce::DeletedAtShutdown
    {
    public:
        ~Reaper() override
        {
            stopTimer();
            clearSingletonInstance();
        }

        void add (std::unique_ptr<juce::ChildProcess> process)
        {
            processes.add (process.release());
            // Needed on each add, since timerCallback stops the timer once no process is left.
            startTimer (200);
        }

        int size() const { return processes.size(); }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Reaper)

    private:
        void timerCallback() override
        {
            // isRunning waits for an ended child without blocking.
            for (int i = processes.size(); --i >= 0;)
                if (! processes.getUnchecked (i)->isRunning())
                    processes.remove (i);

            if (processes.isEmpty())
                stopTimer();
        }

        juce::OwnedArray<juce::ChildProcess> processes;
    };

    JUCE_IMPLEMENT_SINGLETON (Reaper)
} // namespace

bool FolderOpener::open (const juce::File& folder)
{
    auto process = std::make_unique<juce::ChildProcess>();

    // The flags 0 capture none of the child's output. Success means only that the process started;
    // its exit code is not read.
    if (! process->start (juce::StringArray { program, folder.getFullPathName() }, 0))
        return false;

    Reaper::getInstance()->add (std::move (process));
    return true;
}

int FolderOpener::pending()
{
    // Asking for the count must not create the keeper.
    auto* reaper = Reaper::getInstanceWithoutCreating();
    return reaper != nullptr ? reaper->size() : 0;
}
} // namespace velto

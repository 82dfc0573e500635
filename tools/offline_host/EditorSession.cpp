/*
 * Plays audio through a plug-in at real-time pace while its editor is on screen, then works out
 * the CPU share spent elsewhere and saves a picture. The calling thread owns the editor and window
 * and dispatches messages; a second thread calls processBlock, holding the plug-in and the
 * material by reference. That thread is stopped before its CPU figure is read and before the
 * editor goes, and the plug-in's resources are released after both.
 */
#include "EditorSession.h"

#include "ScreenGrab.h"

#include <atomic>
#include <cmath>
#include <ctime>

namespace offline_host
{
namespace
{
    double cpuSeconds (clockid_t clock)
    {
        timespec ts {};
        clock_gettime (clock, &ts);
        return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
    }

    /** Plays the material through the plug-in, looped, one block per block's worth of time. */
    class RealTimePlayer : public juce::Thread
    {
    public:
        RealTimePlayer (juce::AudioPluginInstance& p, const juce::AudioBuffer<float>& m, double rate, int block)
            : juce::Thread ("audio"), plugin (p), material (m), sampleRate (rate), blockSize (block)
        {
        }

        void run() override
        {
            juce::AudioBuffer<float> block (material.getNumChannels(), blockSize);
            juce::MidiBuffer midi;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const int length = material.getNumSamples();
            int position = 0;

            for (juce::int64 blocks = 1; ! threadShouldExit(); ++blocks)
            {
                // Filled afresh each time because processBlock writes its output over the input.
                // The modulo wraps position, so the material must hold at least one sample.
                for (int i = 0; i < blockSize; ++i, position = (position + 1) % length)
                    for (int c = 0; c < block.getNumChannels(); ++c)
                        block.setSample (c, i, material.getSample (c, position));

                plugin.processBlock (block, midi);

                // Counted from the start, not from the last block, so late wake-ups do not add up:
                // at 512 samples and 48000 Hz, blocks 1 and 2 end at 10.67 and 21.33 ms.
                const auto due = start + (double) blocks * blockSize * 1000.0 / sampleRate;
                const auto wait = due - juce::Time::getMillisecondCounterHiRes();

                // A late block gives a negative wait, which Thread::wait would take as no time
                // limit; skipping it lets the player catch up.
                if (wait >= 1.0)
                    juce::Thread::wait ((int) wait);
            }

            // This clock counts the calling thread alone, so it has to be read here, before run()
            // returns.
            cpu = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
        }

        std::atomic<double> cpu { 0.0 };

    private:
        juce::AudioPluginInstance& plugin;
        const juce::AudioBuffer<float>& material;
        const double sampleRate;
        const int blockSize;
    };

    /** The host's window: takes the size its editor asks for. */
    struct HostWindow : juce::Component
    {
        HostWindow() { setOpaque (true); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        void childBoundsChanged (juce::Component* child) override
        {
            if (child != nullptr)
                setSize (child->getRight(), child->getBottom());
        }
    };

    bool writePng (const juce::Image& image, const juce::File& file, juce::String& error)
    {
        // A FileOutputStream appends to an existing file, so an old picture would stay in front of
        // the new one.
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }

        return true;
    }
} // namespace

bool runEditorSession (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& material, double sampleRate,
                       int blockSize, float scale, double seconds, const juce::File& png, EditorReport& report,
                       const std::function<bool()>& keepPlaying, juce::String& error)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        error = "the editor command needs a display (run it under xvfb-run)";
        return false;
    }

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());

    if (material.getNumChannels() != 2 || ! plugin.setBusesLayout (layout))
    {
        error = "the plug-in refuses stereo";
        return false;
    }

    plugin.setNonRealtime (false);
    plugin.prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

    if (editor == nullptr)
    {
        error = "the plug-in has no editor";
        plugin.releaseResources();
        return false;
    }

    HostWindow window;
    window.addAndMakeVisible (*editor);

    if (scale != 1.0f)
        editor->setScaleFactor (scale);

    window.setBounds (0, 0, juce::jmax (1, editor->getRight()), juce::jmax (1, editor->getBottom()));
    window.addToDesktop (0);
    window.setVisible (true);
    // Gives the window time to appear and the editor to paint before the measurement begins.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    RealTimePlayer player (plugin, material, sampleRate, blockSize);
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    // Taken before the player starts, so that the process total holds all the CPU time later
    // subtracted for it.
    const auto cpuStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    player.startThread (juce::Thread::Priority::highest);

    // In short slices, so that a stop is seen within one.
    const auto end = wallStart + seconds * 1000.0;
    for (auto left = seconds * 1000.0; left > 0.0 && keepPlaying();
         left = end - juce::Time::getMillisecondCounterHiRes())
        juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) std::ceil (juce::jmin (left, 50.0)));

    player.stopThread (2000);
    const auto cpuEnd = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    // With 0.9 s of process time, 0.6 s of it the player's, over 3 s of wall time, the share is
    // 0.1.
    report.cpuOutsideAudio = wall > 0.0 ? (cpuEnd - cpuStart - player.cpu.load()) / wall : 0.0;

    const auto area = editor->getScreenBounds();
    report.width = area.getWidth();
    report.height = area.getHeight();

    // Asked once here, so that the grab, the result and the error all follow the same answer.
    const bool wanted = keepPlaying();
    const auto image = wanted ? grabScreenArea (area, error) : juce::Image();
    const bool ok = wanted && image.isValid() && writePng (image, png, error);

    if (! wanted)
        error = "the session was stopped";

    // The editor leaves the window before it is deleted, as the window holds only a pointer to it.
    window.removeChildComponent (editor.get());
    editor.reset();
    window.removeFromDesktop();
    plugin.releaseResources();
    return ok;
}
} // namespace offline_host

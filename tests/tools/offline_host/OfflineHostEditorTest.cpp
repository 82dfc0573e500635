// The editor command: opens the plug-in's editor in a real window (under xvfb-run; skipped
// without a display), writes a PNG of it and prints its size and the CPU share. A stop signal
// ends it while it plays, without a picture.

#include "ToolRun.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>

namespace
{
using offline_host::test::runTool;

juce::String lineStarting (const juce::String& output, const juce::String& start)
{
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith (start))
            return line.fromFirstOccurrenceOf (start, false, false).trim();
    return {};
}

TEST (OfflineHostEditor, WritesThePictureAndReportsSizeAndLoad)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display (tools/test.sh runs the tests under xvfb-run)";

    const auto png = juce::File::createTempFile (".png");

    for (const char* scale : { "1", "2" })
    {
        const auto run =
            runTool ({ "editor", png.getFullPathName(), "--seconds", "1", "--scale", scale, "--set", "gain=6" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto size = juce::StringArray::fromTokens (lineStarting (run.output, "editor:"), " x", {});
        ASSERT_GE (size.size(), 2) << run.output;
        const int w = size[0].getIntValue(), h = size[size.size() - 1].getIntValue();
        EXPECT_GT (w, 100);
        EXPECT_GT (h, 100);

        const auto image = juce::ImageFileFormat::loadFrom (png);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), w);
        EXPECT_EQ (image.getHeight(), h);

        // Not a blank picture: the editor drew something with more than one colour.
        const auto first = image.getPixelAt (0, 0);
        bool varied = false;
        for (int y = 0; y < image.getHeight() && ! varied; y += 7)
            for (int x = 0; x < image.getWidth() && ! varied; x += 7)
                varied = image.getPixelAt (x, y) != first;
        EXPECT_TRUE (varied);

        const auto share = lineStarting (run.output, "cpu outside the audio thread:").getDoubleValue();
        EXPECT_GE (share, 0.0) << run.output;
        EXPECT_LT (share, 100.0) << run.output;
    }

    png.deleteFile();
}

// With --preset the header names the preset, unedited, as after loading it in the plug-in: the
// preset field differs from the same preset with an edit (the edited mark) and from no preset.
TEST (OfflineHostEditor, PresetIsNamedInTheHeader)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display (tools/test.sh runs the tests under xvfb-run)";

    // The header's preset field in the limiter's editor at scale 1.
    const juce::Rectangle<int> field (277, 8, 238, 34);

    const auto fieldPicture = [&] (juce::StringArray options) {
        const auto png = juce::File::createTempFile (".png");
        juce::StringArray args { "editor", png.getFullPathName(), "--seconds", "1" };
        args.addArray (options);
        const auto run = runTool (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        auto image = juce::ImageFileFormat::loadFrom (png);
        png.deleteFile();
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (820, 600)) << run.output;
        return image.isValid() ? image.getClippedImage (field).createCopy() : juce::Image();
    };

    const auto same = [] (const juce::Image& a, const juce::Image& b) {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    const auto named = fieldPicture ({ "--preset", "Loud Master" });
    const auto edited = fieldPicture ({ "--preset", "Loud Master", "--set", "gain=9" });
    const auto none = fieldPicture ({});
    ASSERT_TRUE (named.isValid() && edited.isValid() && none.isValid());

    EXPECT_FALSE (same (named, edited)) << "the edited mark shows either way";
    EXPECT_FALSE (same (named, none)) << "the preset's name is not shown";
}

// Each signal while it plays (ten minutes asked for) ends it at once, by that signal, with no
// picture written; one after the picture is written leaves it whole.
TEST (OfflineHostEditor, EachStopSignalEndsItWithoutAPicture)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display (tools/test.sh runs the tests under xvfb-run)";

    using offline_host::test::describeStatus;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto png = home.getChildFile ("Editor during the last mix session.png");
    const auto log = home.getChildFile ("editor log.txt");

    const struct
    {
        int signal;
        const char* name;
        bool oldPicture;
        const char* moment; // playing: signalled after it goes on; finished: while it waits
    } cases[] = {
        { SIGINT, "SIGINT", false, "playing" },  { SIGTERM, "SIGTERM", true, "playing" },
        { SIGHUP, "SIGHUP", false, "playing" },  { SIGQUIT, "SIGQUIT", true, "playing" },
        { SIGINT, "SIGINT", false, "finished" },
    };

    for (const auto& c : cases)
    {
        const juce::String name (c.name);
        SCOPED_TRACE (name + " " + c.moment + (c.oldPicture ? ", over an old picture" : ""));
        png.deleteFile();
        if (c.oldPicture)
        {
            ASSERT_TRUE (png.replaceWithText ("the picture from last week"));
        }

        offline_host::test::PausePoint pause (c.moment);
        const bool playing = juce::String (c.moment) == "playing";
        const pid_t pid =
            offline_host::test::startTool ({ "editor", png.getFullPathName(), "--seconds", playing ? "600" : "1" }, log,
                                           { 0, true, { pause.environment() } });
        const bool reached = pause.reached (pid);
        if (playing)
            pause.release();
        if (reached)
            offline_host::test::signalGroup (pid, c.signal);
        pause.release();

        const int status = offline_host::test::waitForTool (pid, 60.0);
        const auto printed = log.loadFileAsString();
        ASSERT_TRUE (reached) << "never paused (" << describeStatus (status) << ")\n" << printed;
        EXPECT_TRUE (offline_host::test::diedBy (status, c.signal)) << describeStatus (status) << "\n" << printed;

        const auto path = png.getFullPathName();
        const auto message = playing ? "nubray-host: editor stopped by " + name + "; "
                + (c.oldPicture ? path + " left as it was" : "nothing written to " + path)
                                     : "nubray-host: " + name + " came after " + path + " was written whole; it stays";
        EXPECT_TRUE (printed.contains (message + "\n")) << "not said: " << message << "\n" << printed;

        if (playing)
        {
            EXPECT_FALSE (printed.contains ("wrote:")) << printed;
            EXPECT_EQ (png.existsAsFile(), c.oldPicture);
            EXPECT_TRUE (! c.oldPicture || png.loadFileAsString() == "the picture from last week");
        }
        else
        {
            EXPECT_TRUE (juce::ImageFileFormat::loadFrom (png).isValid());
        }
    }

    png.deleteFile();
    log.deleteFile();
}

TEST (OfflineHostEditor, RefusesBadArguments)
{
    // A command line it does not take, not a crash nor a failure of the session.
    EXPECT_EQ (runTool ({ "editor" }).exitCode, 2);
    EXPECT_EQ (runTool ({ "editor", "x.png", "--seconds", "0" }).exitCode, 2);
    EXPECT_EQ (runTool ({ "editor", "x.png", "--scale", "9" }).exitCode, 2);
}
} // namespace

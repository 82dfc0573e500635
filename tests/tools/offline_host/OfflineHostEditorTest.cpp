// The editor command: opens the plug-in's editor in a real window (under xvfb-run; skipped
// without a display), writes a PNG of it and prints its size and the CPU share.

#include "ToolRun.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

TEST (OfflineHostEditor, RefusesBadArguments)
{
    EXPECT_NE (runTool ({ "editor" }).exitCode, 0);
    EXPECT_NE (runTool ({ "editor", "x.png", "--seconds", "0" }).exitCode, 0);
    EXPECT_NE (runTool ({ "editor", "x.png", "--scale", "9" }).exitCode, 0);
}
} // namespace

// The presets folder is opened by xdg-open with the path as one argument, no shell in between,
// and the opener is waited for.

#include "velto/gui/shell/FolderOpener.h"
#include "support/MessagePump.h"
#include "support/PresetFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
TEST (FolderOpener, PathGoesAsOneArgumentAndTheOpenerIsReaped)
{
    const auto home = velto::test::temporaryHome();
    const auto bin = home.getChildFile ("fake-bin");
    const auto record = home.getChildFile ("opened.txt");
    bin.createDirectory();
    record.deleteFile();

    // A stand-in opener that records its arguments, one per line.
    const auto opener = bin.getChildFile (velto::FolderOpener::program);
    opener.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.getFullPathName()
                                + "'; done\n",
                            false, false, "\n");
    ASSERT_TRUE (opener.setExecutePermission (true));

    const juce::String oldPath (std::getenv ("PATH"));
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    const auto folder = home.getChildFile ("Presets $(touch pwned) `touch pwned2`; touch pwned3");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (velto::FolderOpener::open (folder));

    for (int i = 0; i < 50 && velto::FolderOpener::pending() > 0; ++i)
        velto::test::pumpMessages (50);

    setenv ("PATH", oldPath.toRawUTF8(), 1);

    EXPECT_EQ (velto::FolderOpener::pending(), 0);
    EXPECT_EQ (record.loadFileAsString(), folder.getFullPathName() + "\n");

    for (const char* name : { "pwned", "pwned2", "pwned3" })
    {
        EXPECT_FALSE (home.getChildFile (name).exists()) << name;
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile (name).exists()) << name;
    }
}
} // namespace

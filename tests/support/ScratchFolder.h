#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

/** A test with a folder of its own in the test process's HOME: emptied before each test and
    removed after it. */
class ScratchFolderTest : public testing::Test
{
protected:
    explicit ScratchFolderTest (const char* name)
        : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name))
    {
    }

    void SetUp() override
    {
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    /** The names of what the folder holds, hidden files included (temporary files go there),
        sorted. */
    juce::StringArray contents() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    const juce::File folder;
};

// The built bundle carries the licence text of every embedded font family.

#include "PluginHost.h"

#include <gtest/gtest.h>

// Checks each listed licence file in the built bundle; a newly embedded font is covered only once
// its file name joins the list.
TEST (BundleResources, FontLicencesInTheResourcesFolder)
{
    const auto resources = offline_host::builtBundle().getChildFile ("Contents/Resources");

    for (const char* licence : { "Geist-OFL.txt", "Inter-OFL.txt", "RobotoCondensed-OFL.txt", "SedgwickAve-OFL.txt",
                                 "SedgwickAveDisplay-OFL.txt" })
    {
        const auto file = resources.getChildFile (licence);
        // A missing file ends the test here, leaving later names unchecked.
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        // Case-sensitive, and an empty file fails too.
        EXPECT_TRUE (file.loadFileAsString().contains ("SIL OPEN FONT LICENSE")) << licence;
    }
}

/*
 * Checks that the resources compiled into the program match, byte for byte, the source files they
 * came from, that lookups of unknown names fail cleanly, and that the embedded logo decodes. One
 * table of expected names drives the main test: its index is used for the generated name list, the
 * original file names and the list of source paths alike, so all four must keep the same order.
 * The PNG has to stay the last entry, because the signature check tells fonts from the image by
 * position.
 */
#include <AssetSourceFiles.h>
#include <VeltoAssets.h>

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace
{
struct Resource
{
    const char* name;
    const char* fileName;
};

// Resource order is part of the interface: both lists follow it.
const Resource resources[] = {
    { "GeistRegular_ttf", "Geist-Regular.ttf" },
    { "GeistMedium_ttf", "Geist-Medium.ttf" },
    { "GeistSemiBold_ttf", "Geist-SemiBold.ttf" },
    { "GeistBold_ttf", "Geist-Bold.ttf" },
    { "GeistExtraBold_ttf", "Geist-ExtraBold.ttf" },
    { "RobotoCondensedMedium_ttf", "RobotoCondensed-Medium.ttf" },
    { "RobotoCondensedBold_ttf", "RobotoCondensed-Bold.ttf" },
    { "InterRegular_ttf", "Inter-Regular.ttf" },
    { "InterMedium_ttf", "Inter-Medium.ttf" },
    { "InterSemiBold_ttf", "Inter-SemiBold.ttf" },
    { "InterBold_ttf", "Inter-Bold.ttf" },
    { "SedgwickAveRegular_ttf", "SedgwickAve-Regular.ttf" },
    { "SedgwickAveDisplayRegular_ttf", "SedgwickAveDisplay-Regular.ttf" },
    { "quorvinb_png", "quorvin-b.png" },
};

constexpr int numResources = (int) std::size (resources);
} // namespace

TEST (VeltoAssets, EveryResourceIsItsSourceFileUnchanged)
{
    // Both counts are asserted before the loop, since a shorter list would be indexed past its
    // end.
    ASSERT_EQ (VeltoAssets::namedResourceListSize, numResources);
    ASSERT_EQ ((int) std::size (assetSourceFiles), numResources);

    for (int i = 0; i < numResources; ++i)
    {
        SCOPED_TRACE (resources[i].name);
        EXPECT_STREQ (VeltoAssets::namedResourceList[i], resources[i].name);
        EXPECT_STREQ (VeltoAssets::originalFilenames[i], resources[i].fileName);
        EXPECT_STREQ (VeltoAssets::getNamedResourceOriginalFilename (resources[i].name), resources[i].fileName);

        // Starts at -1, which as a size_t matches no real file size, so a lookup that left it
        // unset would fail below.
        int size = -1;
        const char* data = VeltoAssets::getNamedResource (resources[i].name, size);
        ASSERT_NE (data, nullptr);

        juce::MemoryBlock source;
        ASSERT_TRUE (juce::File (assetSourceFiles[i]).loadFileAsData (source)) << assetSourceFiles[i];
        // Must stop the test on a mismatch: the memcmp below reads source.getSize() bytes from the
        // resource too.
        ASSERT_EQ ((size_t) size, source.getSize());
        EXPECT_EQ (std::memcmp (data, source.getData(), source.getSize()), 0);

        // With 14 entries, indices 0 to 12 are fonts and 13 is the PNG.
        const auto isFont = i < numResources - 1;
        const auto* signature = isFont ? "\x00\x01\x00\x00" : "\x89PNG\r\n\x1a\n";
        // Lengths are given explicitly because the font signature begins with a zero byte, which
        // would end a string comparison at once.
        EXPECT_EQ (std::memcmp (data, signature, isFont ? 4 : 8), 0);
    }
}

TEST (VeltoAssets, MissingNamesGiveNothing)
{
    // Near misses of real entries: suffix left off, wrong case, trailing space, and a file name in
    // place of a resource name. Matching must be exact.
    const char* const names[] = { nullptr, "", "InterBold", "interbold_ttf", "InterBold_ttf ", "quorvin-b.png" };

    for (const char* name : names)
    {
        SCOPED_TRACE (name == nullptr ? "(null)" : name);
        // A nonzero start shows that a failed lookup writes 0 itself.
        int size = 123;
        EXPECT_EQ (VeltoAssets::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (VeltoAssets::getNamedResourceOriginalFilename (name), nullptr);
    }
}

TEST (VeltoAssets, LogoDecodesToATallImageWithTransparency)
{
    const auto logo =
        juce::ImageFileFormat::loadFrom (VeltoAssets::quorvinb_png, (size_t) VeltoAssets::quorvinb_pngSize);

    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 90);
    EXPECT_EQ (logo.getHeight(), 240);
    EXPECT_TRUE (logo.hasAlphaChannel());

    // The mark sits on a transparent ground: corners clear, some pixels fully drawn.
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (logo.getPixelAt (89, 0).getAlpha(), 0);
    int opaque = 0;
    for (int y = 0; y < logo.getHeight(); ++y)
        for (int x = 0; x < logo.getWidth(); ++x)
            opaque += logo.getPixelAt (x, y).getAlpha() == 255 ? 1 : 0;
    // Out of 90 x 240 = 21600 pixels, so a blank or wholly translucent image fails.
    EXPECT_GT (opaque, 500);
}

// The documents the limiter writes, read back as outside XML: far within the names a document
// may hold.

#include "support/ParameterAccess.h"
#include "tamrick/TamrickProcessor.h"
#include "velto/storage/PresetFolder.h"
#include "velto/storage/UntrustedFile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using velto::UntrustedFile;

// What the limiter writes holds a sixteenth of the bound at most.
constexpr int wideMargin = UntrustedFile::maxXmlNames / 16;

TEST (TamrickOwnDocuments, StateAndPresetHoldFarFewerNamesThanTheBound)
{
    // The longest preset name, of words that each count (some of them written as references).
    const auto name = juce::String::fromUTF8 ("Late Night Drum Bus With Warm Tape Glue Soft Clip Wide Réglage "
                                              "Für Bässe And Every Hit Of The Snare Kept Loud Before Remastering");
    ASSERT_EQ (name.length(), velto::PresetFolder::maxNameLength);

    juce::Random random (4096);
    tamrick::TamrickProcessor processor;
    velto::test::randomiseBothSlots (processor, random);
    ASSERT_TRUE (processor.presetManager().saveUserPreset (name, {}));
    ASSERT_EQ (processor.apvts().state.getProperty ("presetName").toString(), name);

    // The state with both compare slots, as a host stores it.
    const auto block = velto::test::save (processor);
    const auto state =
        juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    ASSERT_TRUE (state.contains ("AB_COMPARE"));
    EXPECT_TRUE (UntrustedFile::hasNamesWithin (state, wideMargin)) << state;

    const auto& entries = processor.presetManager().entries();
    const auto preset = std::find_if (entries.begin(), entries.end(), [] (const auto& e) { return ! e.isFactory; });
    ASSERT_NE (preset, entries.end());
    const auto presetText = preset->file.loadFileAsString();
    EXPECT_TRUE (UntrustedFile::hasNamesWithin (presetText, wideMargin)) << presetText;
}
} // namespace

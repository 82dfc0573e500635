// The limiter's nine factory presets with user files beside them: browsing, search, loading and
// the user's Default preset of a new instance.

#include "tamrick/TamrickProcessor.h"

#include "support/MessagePump.h"
#include "support/PresetFiles.h"
#include "velto/plugin/ParameterSnapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using tamrick::TamrickProcessor;

// Resolved afresh on each call and never created here; the tests create the folder, or a folder
// inside it, when they need files in place before a processor exists.
juce::File productFolder()
{
    return velto::test::documentsFolder().getChildFile ("Quorvin Engineering/Tamrick");
}

// Every test starts and ends without the product folder, so presets, favourites and a Default file
// written by one test cannot change the entry counts or start values another expects.
class TamrickPresets : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto home = velto::test::temporaryHome();
        ASSERT_TRUE (productFolder().isAChildOf (home));
        productFolder().deleteRecursively();
    }

    void TearDown() override { productFolder().deleteRecursively(); }

    static void writeUserPresets()
    {
        const auto folder = productFolder().getChildFile ("Presets");
        folder.createDirectory();
        // The two descriptions feed the search cases: "soft" and "wide" stand apart here, while
        // "Soft clip" in Bright Vocal is an unbroken phrase. Rewording either changes which
        // queries match.
        folder.getChildFile ("Drum Room.veltopreset")
            .replaceWithText (
                velto::test::presetText ({ { "gain", 3.0 }, { "style", 1.0 } }, "Room mics, soft and wide"));
        folder.getChildFile ("Bright Vocal.veltopreset")
            .replaceWithText (velto::test::presetText ({ { "gain", 1.0 } }, "Soft clip on the vocal bus"));
    }

    // The result is a position in entries(), the same numbering that load, setFavourite and a
    // row's entryIndex use. The first match wins, and a name that is not there gives -1, which is
    // also what header rows carry.
    static int indexOf (const velto::PresetManager& presets, const juce::String& name)
    {
        for (size_t i = 0; i < presets.entries().size(); ++i)
            if (presets.entries()[i].name == name)
                return (int) i;
        return -1;
    }

    // Rows as text: "#" before a header, the name for a preset (with its entry checked).
    static juce::String rowsText (const velto::PresetManager& presets, const juce::String& query)
    {
        juce::StringArray rows;
        for (const auto& row : presets.browse (query))
        {
            if (row.isHeader)
            {
                // These checks are EXPECT because gtest's fatal ASSERT macros need a function
                // returning void; after a mismatch the row is still added, so the whole list shows
                // in the failure.
                EXPECT_EQ (row.entryIndex, -1);
                rows.add ("#" + row.caption);
            }
            else
            {
                // Headers take up rows but not entries, so a row's own position is no use as an
                // index; only entryIndex leads to the preset.
                EXPECT_EQ (presets.entries()[(size_t) row.entryIndex].name, row.caption);
                rows.add (row.caption);
            }
        }
        return rows.joinIntoString ("|");
    }
};

// The nine factory presets in their four groups (4 + 2 + 2 + 1), then the user files. Bright Vocal
// stands before Drum Room although writeUserPresets writes it second.
const juce::String allByCategory = "#Mastering|Streaming Safe|Streaming +4 dB|Loud Master|CD 16-bit Master|"
                                   "#Vocals|Podcast Voice|Vocal Safety|#Drums|Punchy Drums|Drum Bus Catch|"
                                   "#Mix|Gentle Catch|#User|Bright Vocal|Drum Room";

TEST_F (TamrickPresets, BrowseAndSearch)
{
    writeUserPresets();
    TamrickProcessor processor;
    auto& presets = processor.presetManager();
    // Nine factory presets plus the two user files. The assertion is fatal because every expected
    // row list below rests on this set.
    ASSERT_EQ (presets.entries().size(), 11u);

    struct Case
    {
        const char* query;
        juce::String rows;
    };

    // A blank query keeps the category headers; any other gives one caption with the count and a
    // flat list. All terms must match, in any case, but may match in different places: "mastering
    // 16-bit" finds one word in the category and the other in the name. Quotes demand the exact
    // phrase, so "soft wide" finds Drum Room only without them. An empty pair of quotes is
    // ignored, while a lone quote matches nothing instead of counting as blank.
    const Case cases[] = {
        { "", allByCategory },
        { "    ", allByCategory },
        { "drum", "#3 presets|Punchy Drums|Drum Bus Catch|Drum Room" },
        { "zzz", "#No presets match" },
        { "\"soft clip\" VOCAL", "#1 preset|Bright Vocal" },
        { "\"soft wide\"", "#No presets match" },
        { "soft wide", "#1 preset|Drum Room" },
        { "mastering 16-bit", "#1 preset|CD 16-bit Master" },
        { "lufs", "#3 presets|Streaming +4 dB|Loud Master|Podcast Voice" },
        { "  user  ", "#2 presets|Bright Vocal|Drum Room" },
        { "\"", "#No presets match" },
        { "\"\" safe", "#4 presets|Streaming Safe|Podcast Voice|Vocal Safety|Gentle Catch" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.query);
        EXPECT_EQ (rowsText (presets, c.query), c.rows);
    }
}

TEST_F (TamrickPresets, FavouritesComeFirst)
{
    writeUserPresets();
    TamrickProcessor processor;
    auto& presets = processor.presetManager();
    // Marked in the reverse of their listed order, so that the checks below can tell list order
    // from marking order.
    presets.setFavourite (indexOf (presets, "Drum Room"), true);
    presets.setFavourite (indexOf (presets, "Gentle Catch"), true);

    // Favourites are repeated in a group on top, in list order, and keep their places in their
    // categories.
    EXPECT_EQ (rowsText (presets, ""), "#Favourites|Gentle Catch|Drum Room|" + allByCategory);
    // In a search a favourite moves to the front instead of being repeated, so the count stays 3.
    EXPECT_EQ (rowsText (presets, "drum"), "#3 presets|Drum Room|Punchy Drums|Drum Bus Catch");
    // The file keeps the order of marking, with U: before the user preset and F: before the
    // factory one.
    EXPECT_EQ (productFolder().getChildFile ("Favourites.txt").loadFileAsString(), "U:Drum Room\r\nF:Gentle Catch\r\n");
}

TEST_F (TamrickPresets, FactoryPresetsSetWhatTheyNameAndDefaultTheRest)
{
    TamrickProcessor processor;
    auto& presets = processor.presetManager();
    const auto real = [&] (const char* id) { return processor.apvts().getRawParameterValue (id)->load(); };
    // setValueNotifyingHost takes a value from 0 to 1, so the real value goes through the
    // parameter's own range first.
    const auto setReal = [&] (const char* id, float v) {
        auto* p = processor.apvts().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    };

    // Both are moved off their defaults of 80 and 100, so the load below has to bring them back.
    setReal ("release", 500.0f);
    setReal ("link", 20.0f);
    ASSERT_TRUE (presets.load (indexOf (presets, "CD 16-bit Master")));
    EXPECT_FLOAT_EQ (real ("dither"), 2.0f);
    EXPECT_NEAR (real ("gain"), 4.0f, 1e-5f);
    EXPECT_NEAR (real ("release"), 80.0f, 1e-3f);
    EXPECT_FLOAT_EQ (real ("link"), 100.0f);
    EXPECT_FALSE (presets.isModified());

    // This load starts with dither at 2 from the preset before, so the 0 expected below shows that
    // nothing carries over from one preset to the next.
    ASSERT_TRUE (presets.load (indexOf (presets, "Loud Master")));
    EXPECT_FLOAT_EQ (real ("style"), 2.0f);
    EXPECT_NEAR (real ("release"), 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ (real ("dither"), 0.0f);

    // One undo takes the whole load back.
    processor.undoManager().undo();
    // These are the values of CD 16-bit Master, so the undo stops at the load before and does not
    // reach back to the release of 500.
    EXPECT_FLOAT_EQ (real ("dither"), 2.0f);
    EXPECT_FLOAT_EQ (real ("style"), 0.0f);
    EXPECT_NEAR (real ("release"), 80.0f, 1e-3f);
}

TEST_F (TamrickPresets, SavedPresetsLoadBackUnchanged)
{
    juce::Random random (1110);

    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));

        TamrickProcessor original;
        for (auto* parameter : original.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
        // The name is the same in each round, so from the second round on this must replace the
        // existing file; keeping the old one would fail the comparison.
        ASSERT_TRUE (original.presetManager().saveUserPreset ("Round Trip", {}));

        TamrickProcessor loaded;
        ASSERT_TRUE (loaded.presetManager().load (indexOf (loaded.presetManager(), "Round Trip")));

        // A capture derives autoRelease from release, so a random live switch that disagrees with
        // release makes no difference between the two sides.
        const auto expected = velto::ParameterSnapshot::capture (original.apvts());
        const auto got = velto::ParameterSnapshot::capture (loaded.apvts());
        ASSERT_TRUE (got.isEquivalentTo (expected)) << got.toXmlString() << expected.toXmlString();
    }
}

TEST_F (TamrickPresets, NewInstanceStartsFromTheUsersDefault)
{
    // Default sits in the product folder itself, not in Presets, and has to be there before the
    // processor is constructed.
    productFolder().createDirectory();
    productFolder()
        .getChildFile ("Default.veltopreset")
        .replaceWithText (velto::test::presetText (
            { { "gain", 5.0 }, { "ceiling", -2.0 }, { "release", 1.0 }, { "autoRelease", 1.0 } }));

    TamrickProcessor processor;
    const auto real = [&] (const char* id) { return processor.apvts().getRawParameterValue (id)->load(); };
    EXPECT_NEAR (real ("gain"), 5.0f, 1e-5f);
    EXPECT_NEAR (real ("ceiling"), -2.0f, 1e-5f);
    EXPECT_NEAR (real ("release"), 1.0f, 1e-5f);
    EXPECT_EQ (processor.presetManager().getCurrentName(), "Default");
    EXPECT_FALSE (processor.presetManager().isModified());

    // The parameter tree passes changes on from a timer, so messages run first; an undo step
    // recorded late would otherwise be missed.
    velto::test::pumpMessages (300);
    EXPECT_FALSE (processor.undoManager().canUndo());
}
} // namespace

// Host state: what getStateInformation writes and what setStateInformation makes of good,
// old and broken data.

#include "support/MessagePump.h"
#include "support/ParameterAccess.h"
#include "support/StateBlock.h"
#include "support/TestProducts.h"
#include "support/WordNames.h"
#include "velto/storage/UntrustedFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

namespace
{
using velto::VeltoProcessor;
using velto::test::PassThroughProduct;
using velto::test::randomise;
using velto::test::real;
using velto::test::restore;
using velto::test::save;
using velto::test::setReal;
using velto::test::stateBlock;

// Makes a change as a user's gesture would. Tests that need something in the undo history use it
// before they restore. The value is in the parameter's own units and is converted, since
// setValueNotifyingHost takes 0 to 1.
void edit (VeltoProcessor& processor, const char* id, float value)
{
    auto* p = processor.apvts().getParameter (id);
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (value));
    p->endChangeGesture();
}

juce::MemoryBlock encode (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Returns null when the block is not JUCE's binary XML, so a caller must check or be sure of its
// data.
std::unique_ptr<juce::XmlElement> decode (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The values are texts, so a test can store ones that are not numbers. The root carries no
// "stateVersion", which makes the state count as version 0 unless the caller sets one.
std::unique_ptr<juce::XmlElement> stateXml (std::initializer_list<std::pair<const char*, const char*>> values)
{
    auto xml = std::make_unique<juce::XmlElement> ("VELTO_STATE");
    for (const auto& [id, value] : values)
    {
        auto* child = xml->createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", value);
    }
    return xml;
}

void expectSameValues (VeltoProcessor& restored, VeltoProcessor& original)
{
    for (auto* parameter : original.getParameters())
    {
        // getParameters returns the base class, which has no paramID, so the cast is needed to
        // reach the ID.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // The pointer refers to the parameter's own string and stays valid as long as the
        // parameter does.
        const auto id = ranged->paramID.toRawUTF8();
        EXPECT_NEAR (real (restored, id), real (original, id), 1e-4f) << id;
    }
}

// Whether no node of the tree holds two properties of one name.
bool namesAreDistinct (const juce::ValueTree& tree)
{
    // The set belongs to one node, so a parent and a child may share a name. An insert that finds
    // the name already there ends the search with false.
    std::set<juce::String> names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (! names.insert (tree.getPropertyName (i).toString()).second)
            return false;

    for (const auto& child : tree)
        if (! namesAreDistinct (child))
            return false;

    return true;
}

/** Records the versions it is asked to migrate from; version 0 named "level" "gain". */
class VersionedProduct : public PassThroughProduct
{
public:
    void migrateState (juce::ValueTree& state, int fromVersion) override
    {
        // Recorded before the version is looked at, so steps that change nothing are listed too.
        // For a state of version -2 the list becomes -2, -1, 0.
        migrations.push_back (fromVersion);

        // Renames the IDs in place, before the parameters read the tree. The null undo manager
        // keeps the rename out of the undo history.
        if (fromVersion == 0)
            for (auto child : state)
                if (child.getProperty ("id").toString() == "gain")
                    child.setProperty ("id", "level", nullptr);
    }

    std::vector<int> migrations;
};

//==============================================================================
TEST (HostState, RoundTripOfValuesViewPropertiesAndSlots)
{
    // The fixed seed makes a failing round repeat with the same values.
    juce::Random random (1770);

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        PassThroughProduct original;
        randomiseBothSlots (original, random);
        // A further change in the active slot, so that the live settings differ from whatever the
        // slots were filled with.
        edit (original, "mix", 33.0f);

        auto& tree = original.apvts().state;
        original.setUiScale (0.75f + random.nextFloat());
        tree.setProperty ("presetName", "Mine " + juce::String (round), nullptr);
        tree.setProperty ("onyxFinish", 0, nullptr);
        tree.setProperty ("grRange", 24, nullptr);
        tree.setProperty ("loudnessLine", false, nullptr);

        PassThroughProduct restored;
        // The restored processor starts with defaults, so matching values must have come through
        // the saved block.
        restore (restored, save (original));

        expectSameValues (restored, original);

        EXPECT_EQ (restored.getUiScale(), original.getUiScale());
        // Compared as text because XML keeps no types: the number 24 comes back as "24" and false
        // as "0".
        for (const char* property : { "presetName", "onyxFinish", "grRange", "loudnessLine" })
            EXPECT_EQ (restored.apvts().state.getProperty (property).toString(), tree.getProperty (property).toString())
                << property;

        EXPECT_EQ (restored.abCompare().active(), 1);
        EXPECT_TRUE (restored.abCompare().toState().isEquivalentTo (original.abCompare().toState()));

        // The version, the saving program's version and the compare data belong to the saved form.
        // If they stayed in the live tree, they would sit beside the ones written by the next
        // save.
        const auto& live = restored.apvts().state;
        EXPECT_FALSE (live.hasProperty ("stateVersion"));
        EXPECT_FALSE (live.hasProperty ("savedBy"));
        EXPECT_FALSE (live.getChildWithName ("AB_COMPARE").isValid());
        EXPECT_FALSE (restored.undoManager().canUndo());

        // Back to A brings the settings that were live before the switch.
        restored.abCompare().select (0);
        // Both processors have to switch, as the comparison is now between the stored A slots and
        // no longer between the B settings checked above.
        original.abCompare().select (0);
        expectSameValues (restored, original);
    }
}

TEST (HostState, SavedForm)
{
    PassThroughProduct processor;
    setReal (processor, "level", -6.5f);
    // Fills the other slot, which gives the saved compare element its one child.
    processor.abCompare().copyActiveToOther();
    const auto block = save (processor);

    // JUCE's binary XML block: magic "VC2!", the byte count of the text, the text, a zero.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The 9 bytes taken off are 4 of magic, 4 of count and the closing zero, so the count covers
    // the text alone.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    // The text starts after the 8 bytes of header and is read up to its closing zero. It must be
    // on a single line.
    EXPECT_FALSE (juce::String (bytes + 8).containsChar ('\n'));

    const auto xml = decode (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VELTO_STATE");
    EXPECT_EQ (xml->getStringAttribute ("stateVersion"), "1");
    EXPECT_EQ (xml->getStringAttribute ("savedBy"), "1.0.12");

    juce::StringArray children;
    for (auto* child : xml->getChildIterator())
        children.add (child->getTagName() + ":" + child->getStringAttribute ("id"));
    // Parameters come first in this order and the compare element last. It has no ID, so its entry
    // ends in a bare colon. The lookup of child 0 as "level" below relies on this order.
    EXPECT_EQ (children.joinIntoString (" "), "PARAM:level PARAM:mix PARAM:bypass AB_COMPARE:");

    EXPECT_DOUBLE_EQ (xml->getChildElement (0)->getDoubleAttribute ("value"), -6.5);
    const auto* ab = xml->getChildByName ("AB_COMPARE");
    EXPECT_EQ (ab->getStringAttribute ("active"), "0");
    EXPECT_EQ (ab->getNumChildElements(), 1);

    // Saving leaves the live tree as it was.
    EXPECT_FALSE (processor.apvts().state.hasProperty ("stateVersion"));
    EXPECT_FALSE (processor.apvts().state.hasProperty ("savedBy"));
    EXPECT_FALSE (processor.apvts().state.getChildWithName ("AB_COMPARE").isValid());
}

TEST (HostState, DataThatIsNotOurStateChangesNothing)
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases;
    cases.push_back ({ "nothing", {} });

    juce::Random random (42);
    // The lengths surround the block's fixed size: 8 bytes are a header without text, and 9 add
    // just the closing zero.
    for (int length : { 1, 8, 9, 64, 1000 })
    {
        juce::MemoryBlock noise ((size_t) length);
        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) random.nextInt (256);
        cases.push_back ({ "random bytes " + juce::String (length), noise });
    }

    juce::MemoryOutputStream cut;
    // JUCE streams write integers with the low byte first, so this comes out as the characters
    // "VC2!" and the block passes as JUCE's up to its count.
    cut.writeInt (0x21324356);
    // Claims 5000 bytes of text where about 50 follow, so a reader that relied on the count would
    // run past the end.
    cut.writeInt (5000);
    cut.writeString ("<VELTO_STATE presetName=\"Cut\"><PARAM id=\"level\" val");
    cases.push_back ({ "a block cut short", cut.getMemoryBlock() });

    juce::MemoryOutputStream broken;
    broken.writeInt (0x21324356);
    broken.writeInt (20);
    broken.writeString ("<VELTO_STATE <<< oops");
    cases.push_back ({ "text that is not XML", broken.getMemoryBlock() });

    // Well-formed, with valid parameter values, so the root's name is the one reason to refuse it.
    // If it were taken, level would read 20 and mix 5.
    auto foreign = stateXml ({ { "level", "20" }, { "mix", "5" } });
    foreign->setTagName ("OTHER_PRODUCT");
    cases.push_back ({ "another product's root", encode (*foreign) });

    juce::XmlElement plainXml ("VELTO_STATE");
    const auto text = plainXml.toString();
    // Just the text, without magic or count, even though its root has the right name.
    cases.push_back ({ "XML without JUCE's block", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()) });

    for (const auto& [what, data] : cases)
    {
        SCOPED_TRACE (what);
        PassThroughProduct processor;
        // Leaves an entry in the undo history, which a restore that went ahead would clear. The
        // canUndo check below therefore shows that the refusal came before any side effect.
        edit (processor, "level", 5.0f);
        // Makes B active and stores A as the one child of the compare tree. Level stays at 5
        // across the switch, as the checks below expect.
        processor.abCompare().select (1);
        processor.apvts().state.setProperty ("presetName", "Mine", nullptr);

        restore (processor, data);

        EXPECT_FLOAT_EQ (real (processor, "level"), 5.0f);
        EXPECT_FLOAT_EQ (real (processor, "mix"), 100.0f);
        EXPECT_EQ (processor.apvts().state.getProperty ("presetName").toString(), "Mine");
        EXPECT_EQ (processor.abCompare().active(), 1);
        EXPECT_EQ (processor.abCompare().toState().getNumChildren(), 1);
        EXPECT_TRUE (processor.undoManager().canUndo());
    }
}

TEST (HostState, MissingChildrenTakeDefaults)
{
    PassThroughProduct processor;
    // Moved off the defaults first, so that 100 and 0 afterwards show a reset by the restore and
    // not values left untouched.
    setReal (processor, "mix", 10.0f);
    setReal (processor, "bypass", 1.0f);
    processor.abCompare().select (1);

    // "mix" and "bypass" are left out, and so is the compare element. The compare state must then
    // go back to A with no stored slot.
    auto xml = stateXml ({ { "level", "-4" }, { "ghost", "3" } });
    restore (processor, encode (*xml));

    EXPECT_FLOAT_EQ (real (processor, "level"), -4.0f);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 100.0f);
    EXPECT_EQ (real (processor, "bypass"), 0.0f);
    EXPECT_EQ (processor.abCompare().active(), 0);
    EXPECT_EQ (processor.abCompare().toState().getNumChildren(), 0);

    // Every parameter has its child again; a child for an unknown ID stays and is ignored.
    for (const char* id : { "level", "mix", "bypass", "ghost" })
        EXPECT_TRUE (processor.apvts().state.getChildWithProperty ("id", id).isValid()) << id;
}

TEST (HostState, UnusableValuesTakeTheDefault)
{
    struct Case
    {
        const char* stored;
        // The level expected after the restore. The whole text must be a number, apart from spaces
        // around it, so "12 dB" is not read as 12. "1e39" is beyond what a float can hold, and
        // "99" is a usable number that is limited to the parameter's maximum of 24.
        float level;
    };

    // Level's default is 0 dB.
    const Case cases[] = {
        { "nan", 0.0f }, { "NaN", 0.0f },     { "inf", 0.0f },   { "-inf", 0.0f },  { "1e39", 0.0f },
        { "abc", 0.0f }, { "", 0.0f },        { "1.2.3", 0.0f }, { "12 dB", 0.0f }, { "e5", 0.0f },
        { "4", 4.0f },   { " -3.5 ", -3.5f }, { "1e1", 10.0f },  { "+.5", 0.5f },   { "99", 24.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.stored + "\"");
        PassThroughProduct processor;
        // 7 is neither the default nor an expected result, so a value left over from before the
        // restore would fail each row.
        setReal (processor, "level", 7.0f);

        restore (processor, encode (*stateXml ({ { "level", c.stored }, { "mix", "50" } })));

        EXPECT_TRUE (std::isfinite (processor.apvts().getParameter ("level")->getValue()));
        EXPECT_NEAR (real (processor, "level"), c.level, 1e-5f);
        // One unusable value must not cost the state its other values.
        EXPECT_FLOAT_EQ (real (processor, "mix"), 50.0f);
    }
}

TEST (HostState, RepeatedAttributesSaveWhatIsLive)
{
    struct Case
    {
        const char* what;
        // Kept as text because an XmlElement replaces an attribute that is set twice, so it could
        // not hold the repeats.
        juce::String xml;
        float level, mix;
        float uiScale;
        const char* presetName;
    };

    // The first of two equal names counts in every row. In the first one the child is "level" and
    // takes 12, while "mix" takes 30 from its own child.
    const Case cases[] = {
        { "a child with two ids",
          R"(<VELTO_STATE><PARAM id="level" id="mix" value="12"/><PARAM id="mix" value="30"/></VELTO_STATE>)", 12.0f,
          30.0f, 1.0f, "" },
        { "a child with two values", R"(<VELTO_STATE><PARAM id="level" value="-6" value="3"/></VELTO_STATE>)", -6.0f,
          100.0f, 1.0f, "" },
        { "an unknown child naming a parameter second",
          R"(<VELTO_STATE><PARAM id="level" value="5"/><PARAM id="ghost" id="level" value="-20"/></VELTO_STATE>)", 5.0f,
          100.0f, 1.0f, "" },
        { "root properties twice",
          R"(<VELTO_STATE uiScale="2" uiScale="0.75" presetName="Kept" presetName="Lost"></VELTO_STATE>)", 0.0f, 100.0f,
          2.0f, "Kept" },
        // More than a few attributes on a node, the first of them repeated last.
        { "a root of many attributes repeating its first",
          R"(<VELTO_STATE presetName="Kept" onyxFinish="0" grRange="12" loudnessLine="0" uiScale="1.5" )"
          R"(theme="Slate" meterMode="Peak" lastTab="Screen" zoom="2" presetName="Lost"></VELTO_STATE>)",
          0.0f, 100.0f, 1.5f, "Kept" },
        { "an unknown child of many attributes repeating its first",
          R"(<VELTO_STATE><PARAM id="level" value="5"/><PARAM id="ghost" value="-20" min="-30" max="30" step="1" )"
          R"(unit="dB" label="Ghost" group="Main" flags="0" id="level"/></VELTO_STATE>)",
          5.0f, 100.0f, 1.0f, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PassThroughProduct live;
        restore (live, stateBlock (c.xml));

        EXPECT_FLOAT_EQ (real (live, "level"), c.level);
        EXPECT_FLOAT_EQ (real (live, "mix"), c.mix);

        // A second instance given what the first saves is the first, and so on after that.
        PassThroughProduct reloaded, again;
        // Two generations are loaded, because a repeat that got through the first save might
        // change the result only at the next load.
        restore (reloaded, save (live));
        restore (again, save (reloaded));

        for (auto* p : { &reloaded, &again })
        {
            expectSameValues (*p, live);
            EXPECT_EQ (p->getUiScale(), c.uiScale);
            EXPECT_EQ (p->apvts().state.getProperty ("presetName").toString(), c.presetName);
        }

        // Compares the complete saved texts, so a leftover copy of an attribute would show even
        // where no parameter reads it.
        EXPECT_EQ (decode (save (reloaded))->toString(), decode (save (live))->toString());

        // What is saved is what is live.
        const auto saved = decode (save (live));
        for (auto* child : saved->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = child->getStringAttribute ("id");
            // Children such as "ghost" have no parameter to compare with and are passed over.
            if (live.apvts().getParameter (id) != nullptr)
            {
                EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), real (live, id.toRawUTF8())) << id;
            }
        }
    }
}

TEST (HostState, RepeatedAttributesInTheStoredSlot)
{
    PassThroughProduct live;
    // Both repeats lie within the compare data. Taking the first of each gives B as the active
    // slot and -9 as the level stored for A.
    restore (live,
             stateBlock (R"(<VELTO_STATE><AB_COMPARE active="1" active="0">)"
                         R"(<SNAPSHOT><PARAM id="level" value="-9" value="4"/></SNAPSHOT>)"
                         R"(</AB_COMPARE></VELTO_STATE>)"));

    PassThroughProduct reloaded;
    restore (reloaded, save (live));

    for (auto* p : { &live, &reloaded })
    {
        EXPECT_EQ (p->abCompare().active(), 1);
        // The slot's value becomes visible when A is selected, so the active slot has to be
        // checked before this.
        p->abCompare().select (0);
        EXPECT_FLOAT_EQ (real (*p, "level"), -9.0f);
    }
}

TEST (HostState, RepeatsAreFoundByTheNamesTheTreeHolds)
{
    // An attribute "base64:NAME" whose value holds a '.' becomes the property NAME.
    struct Case
    {
        const char* what;
        const char* xml;
        std::function<void (PassThroughProduct&)> check;
    };

    // Two attributes can differ in the text and still end up as one property. The earlier one
    // counts by the name it gets in the tree: a plain uiScale of 1.5 wins over a base64 copy after
    // it, while a base64 presetName in front wins over the plain "Night Drive".
    const Case cases[] = {
        { "a save-only item behind a copy that reads as it",
          R"(<VELTO_STATE stateVersion="1" savedBy="0.9" base64:savedBy="3.8Zap"><PARAM id="level" value="4"/></VELTO_STATE>)",
          [] (PassThroughProduct& p) {
              EXPECT_FALSE (p.apvts().state.hasProperty ("savedBy"));
              EXPECT_FLOAT_EQ (real (p, "level"), 4.0f);
          } },
        { "a view property, then a copy",
          R"(<VELTO_STATE presetName="Night Drive" uiScale="1.5" base64:uiScale="4.AAAAAA"></VELTO_STATE>)",
          [] (PassThroughProduct& p) {
              EXPECT_EQ (p.getUiScale(), 1.5f);
              EXPECT_EQ (p.apvts().state.getProperty ("presetName").toString(), "Night Drive");
          } },
        { "a copy, then the property",
          R"(<VELTO_STATE base64:presetName="5.Fq4Ma.m" presetName="Night Drive"></VELTO_STATE>)",
          [] (PassThroughProduct& p) {
              EXPECT_NE (p.apvts().state.getProperty ("presetName").toString(), "Night Drive");
          } },
        { "a base64 name without a '.' is a name of its own",
          R"(<VELTO_STATE presetName="Night Drive" base64:presetName="Loud"></VELTO_STATE>)",
          [] (PassThroughProduct& p) {
              EXPECT_EQ (p.apvts().state.getProperty ("presetName").toString(), "Night Drive");
              EXPECT_EQ (p.apvts().state.getProperty ("base64:presetName").toString(), "Loud");
          } },
        { "an unknown child",
          R"(<VELTO_STATE><PARAM id="ghost" value="-20" base64:value="4.AAAAAA"/><PARAM id="level" value="-3"/></VELTO_STATE>)",
          [] (PassThroughProduct& p) {
              EXPECT_EQ ((int) p.apvts().state.getChildWithProperty ("id", "ghost").getProperty ("value"), -20);
              EXPECT_FLOAT_EQ (real (p, "level"), -3.0f);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PassThroughProduct live;
        restore (live, stateBlock (c.xml));
        c.check (live);
        // The check goes through all nodes, as a repeat may also sit in a child that no parameter
        // reads.
        EXPECT_TRUE (namesAreDistinct (live.apvts().state)) << live.apvts().state.toXmlString();

        // What it saves loads as itself.
        PassThroughProduct reloaded;
        restore (reloaded, save (live));
        // The same check must hold for the reloaded processor, which shows that the save wrote the
        // values that counted and not the ones dropped.
        c.check (reloaded);
        EXPECT_EQ (decode (save (reloaded))->toString(), decode (save (live))->toString());
    }
}

TEST (HostState, BlocksDeclaringMoreBytesThanTheirDigitsHoldAreDropped)
{
    // JUCE reads "base64:NAME" as the property NAME, a block of the byte count before the '.',
    // which it allocates before decoding the digits after it: "-5" throws std::bad_alloc out of
    // setStateInformation, 1,500,000,000 takes seconds and 1.5 GB. Counts that are not plain
    // numbers, or more than the digits hold (three bytes for each four), are dropped.
    struct Case
    {
        const char* stored;
        int bytes; // -1: dropped
    };

    // A base64 digit holds 6 bits, so "AAAA" holds 3 bytes, five digits hold 30 bits and still 3
    // whole bytes, and six hold 36 bits and so 4. "4294967299" is 2^32 + 3, which would pass as 3
    // if it were cut to 32 bits. "0." is valid and gives an empty block.
    const Case cases[] = {
        { "-5.AAAA", -1 },  { "1500000000.AAAA", -1 }, { "4294967299.AAAA", -1 }, { " 3.AAAA", -1 }, { "+3.AAAA", -1 },
        { "3e0.AAAA", -1 }, { ".AAAA", -1 },           { "4.AAAAA", -1 },         { "3.AAAA", 3 },   { "4.AAAAAA", 4 },
        { "0.", 0 },
    };

    // Returns -1 for anything that is not binary, which matches the table's mark for dropped and
    // keeps it apart from an empty block of 0 bytes.
    const auto bytesOf = [] (const juce::var& value) {
        return value.isBinaryData() ? (int) value.getBinaryData()->getSize() : -1;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.stored + "\"");
        // Each "@" is replaced by the stored text, so one row tests a property of the root and one
        // of an unknown child at once.
        const auto xml =
            juce::String (R"(<VELTO_STATE base64:note="@" presetName="Night Drive">)"
                          R"(<PARAM id="level" value="4"/><PARAM id="ghost" base64:value="@" value="-20"/>)"
                          R"(</VELTO_STATE>)")
                .replace ("@", c.stored);
        PassThroughProduct processor;
        restore (processor, stateBlock (xml));

        const auto& state = processor.apvts().state;
        EXPECT_FLOAT_EQ (real (processor, "level"), 4.0f);
        EXPECT_EQ (state.getProperty ("presetName").toString(), "Night Drive");
        // An empty block still counts as a property, so "0." expects it to exist with 0 bytes.
        EXPECT_EQ (state.hasProperty ("note"), c.bytes >= 0);
        EXPECT_EQ (bytesOf (state.getProperty ("note")), c.bytes);

        // A dropped block uncovers the plain value after it.
        const auto ghost = state.getChildWithProperty ("id", "ghost").getProperty ("value");
        EXPECT_EQ (bytesOf (ghost), c.bytes);
        if (c.bytes < 0)
        {
            EXPECT_EQ (ghost.toString(), "-20");
        }
    }

    // "base64:" alone names nothing.
    PassThroughProduct processor;
    restore (processor, stateBlock (R"(<VELTO_STATE base64:="3.AAAA" presetName="Kept"/>)"));
    const auto& state = processor.apvts().state;
    EXPECT_EQ (state.getProperty ("presetName").toString(), "Kept");
    // A property with an empty name would be invalid as an identifier, so what is left in the tree
    // is checked name by name.
    for (int i = 0; i < state.getNumProperties(); ++i)
        EXPECT_TRUE (state.getPropertyName (i).isValid());
}

TEST (HostState, StatesOfTooManyNamesChangeNothing)
{
    PassThroughProduct source;
    setReal (source, "level", -7.5f);
    setReal (source, "mix", 40.0f);
    source.apvts().state.setProperty ("presetName", "Night Drive", nullptr);

    // The saved state with extra attributes of word-like names, placed as each case places them;
    // written as text, since building it as XML would pool every name in this process.
    const auto withExtras = [saved = decode (save (source))->toString (juce::XmlElement::TextFormat().singleLine())] (
                                int how, int count) {
        // Collects the extra text for one of three places, with "how" as the index into the list
        // of places below: 0 for root attributes, 1 for an attribute on each of many children, 2
        // for the tag names themselves.
        juce::MemoryOutputStream extras;

        for (int i = 0; i < count; ++i)
        {
            const auto name = velto::test::wordName (i);

            if (how == 0)
                extras << " " << name << "=\"" << i % 7 << "\"";
            else if (how == 1)
                extras << "<PARAM " << name << "=\"\"/>";
            else
                extras << "<" << name << " value=\"" << i % 7 << "\"/>";
        }

        // The root's attributes end at its first '>'; its children, at its closing tag.
        const auto at = how == 0 ? saved.indexOfChar (saved.indexOf ("<VELTO_STATE"), '>') : saved.lastIndexOf ("</");
        return stateBlock (saved.substring (0, at) + extras.toString() + saved.substring (at));
    };

    const char* const places[] = { "on the root", "one on each of many children", "as tag names" };
    constexpr int limit = velto::UntrustedFile::maxXmlNames;

    for (int how = 0; how < 3; ++how)
    {
        SCOPED_TRACE (places[how]);

        // Far more than any state holds, but well within the limit: the state loads.
        PassThroughProduct loaded;
        // Shows that the extras are inserted in a form that loads. Without this, the refusals
        // below could come from broken text and not from the number of names.
        restore (loaded, withExtras (how, 100));
        EXPECT_FLOAT_EQ (real (loaded, "level"), -7.5f);
        EXPECT_EQ (loaded.apvts().state.getProperty ("presetName").toString(), "Night Drive");

        // The state's own names come on top of the extras, so a count equal to the limit already
        // takes the whole text past it.
        for (const int count : { limit, 40000 })
        {
            PassThroughProduct processor;
            setReal (processor, "level", 3.0f);
            processor.apvts().state.setProperty ("presetName", "Before", nullptr);
            // The text of the whole tree is kept, so that a refused state which still left a node
            // or property behind would be noticed.
            const auto before = processor.apvts().copyState().toXmlString();

            restore (processor, withExtras (how, count));
            EXPECT_FLOAT_EQ (real (processor, "level"), 3.0f) << count;
            EXPECT_FLOAT_EQ (real (processor, "mix"), 100.0f) << count;
            // The texts are compared inside EXPECT_TRUE, so a failure prints the count and not two
            // complete trees.
            EXPECT_TRUE (processor.apvts().copyState().toXmlString() == before) << count;
        }
    }
}

TEST (HostState, UiScaleThatIsNotANumberReadsAsAbsent)
{
    // 1 is the scale when none is stored. "1e300" is finite as a double but not as a float, and
    // "2x" must not be read as 2.
    const std::pair<const char*, float> cases[] = {
        { "nan", 1.0f }, { "inf", 1.0f }, { "-inf", 1.0f },  { "1e300", 1.0f }, { "abc", 1.0f },
        { "", 1.0f },    { "2x", 1.0f },  { "1.25", 1.25f }, { " 0.8 ", 0.8f },
    };

    for (const auto& [stored, expected] : cases)
    {
        SCOPED_TRACE (stored);
        PassThroughProduct processor;
        // A root without children is a valid state, so the scale is the one thing stored.
        auto xml = stateXml ({});
        xml->setAttribute ("uiScale", stored);
        restore (processor, encode (*xml));
        EXPECT_EQ (processor.getUiScale(), expected);
    }
}

TEST (HostState, MigrationOncePerOlderVersion)
{
    struct Case
    {
        const char* stored; // null: no "stateVersion"
        std::vector<int> migrations;
    };

    // The current version is 1, and a state is migrated one version at a time until it gets there.
    // Text that is not a number counts as 0 like a missing version, and a newer state such as 7 is
    // loaded as it is.
    const Case cases[] = {
        { nullptr, { 0 } }, { "0", { 0 } }, { "-2", { -2, -1, 0 } }, { "1", {} }, { "7", {} }, { "junk", { 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "absent");
        VersionedProduct processor;
        // No parameter is called "gain", so the -8 can reach "level" only through the rename in
        // migrateState.
        auto xml = stateXml ({ { "gain", "-8" } });
        if (c.stored != nullptr)
            xml->setAttribute ("stateVersion", c.stored);

        restore (processor, encode (*xml));
        EXPECT_EQ (processor.migrations, c.migrations);

        // The migrated tree is what the parameters take.
        const bool migratedFromZero = ! c.migrations.empty() && c.migrations.back() == 0;
        // Without a step from version 0 the child stays unknown and level takes its default of 0.
        EXPECT_FLOAT_EQ (real (processor, "level"), migratedFromZero ? -8.0f : 0.0f);
    }

    juce::ValueTree tree ("VELTO_STATE");
    // A tree without the property reads as version 0, the oldest that is not negative.
    EXPECT_EQ (VeltoProcessor::getStateVersion (tree), 0);
    tree.setProperty ("stateVersion", 3, nullptr);
    EXPECT_EQ (VeltoProcessor::getStateVersion (tree), 3);
}

TEST (HostState, SaveOnlyItemsAreStrippedOnRestore)
{
    auto xml = stateXml ({ { "level", "2" } });
    xml->setAttribute ("stateVersion", 1);
    xml->setAttribute ("savedBy", "0.9");
    xml->setAttribute ("presetName", "Kept");

    auto* first = xml->createNewChildElement ("AB_COMPARE");
    first->setAttribute ("active", 1);
    // release hands the element over to its new parent, which deletes it. The helper names its
    // root VELTO_STATE, so the tag is changed on the next line.
    first->addChildElement (stateXml ({ { "level", "-9" } }).release());
    first->getChildElement (0)->setTagName ("SNAPSHOT");
    // A second compare element that says A is active. If it counted, active() below would be 0.
    xml->createNewChildElement ("AB_COMPARE")->setAttribute ("active", 0);

    PassThroughProduct processor;
    restore (processor, encode (*xml));

    const auto& live = processor.apvts().state;
    EXPECT_FALSE (live.hasProperty ("stateVersion"));
    EXPECT_FALSE (live.hasProperty ("savedBy"));
    EXPECT_EQ (live.getProperty ("presetName").toString(), "Kept");
    EXPECT_FALSE (live.getChildWithName ("AB_COMPARE").isValid());

    // The first compare child counts: B active, the stored A slot applies on switching back.
    EXPECT_EQ (processor.abCompare().active(), 1);
    processor.abCompare().select (0);
    EXPECT_FLOAT_EQ (real (processor, "level"), -9.0f);
}

TEST (HostState, RestoreLeavesNothingToUndo)
{
    for (const bool onHostThread : { false, true })
    {
        SCOPED_TRACE (onHostThread ? "restored on the host's thread" : "restored on the message thread");
        PassThroughProduct source;
        setReal (source, "level", -11.0f);
        setReal (source, "mix", 25.0f);
        const auto state = save (source);

        PassThroughProduct processor;
        // These edits give the history something to lose; the assertion after them makes sure that
        // they did.
        edit (processor, "level", 3.0f);
        edit (processor, "mix", 75.0f);
        ASSERT_TRUE (processor.undoManager().canUndo());

        // A host may restore from a thread of its own. The join completes the restore before
        // messages are pumped, so both runs reach the checks in the same order.
        if (onHostThread)
            std::thread ([&] { restore (processor, state); }).join();
        else
            restore (processor, state);

        // Lets messages and timers that are still waiting run before the history is checked. A
        // change written to the tree late would otherwise add an undo step after the check had
        // passed.
        velto::test::pumpMessages (300);

        EXPECT_FALSE (processor.undoManager().canUndo());
        EXPECT_FLOAT_EQ (real (processor, "level"), -11.0f);
        EXPECT_FLOAT_EQ (real (processor, "mix"), 25.0f);

        // The next edit undoes back to the restored state.
        edit (processor, "level", 1.0f);
        // One undo goes from 1 to the restored -11 and not to the 3 set before the restore. After
        // that nothing may be left, so the restore itself is not a step.
        processor.undoManager().undo();
        EXPECT_FLOAT_EQ (real (processor, "level"), -11.0f);
        EXPECT_FALSE (processor.undoManager().canUndo());
    }
}
} // namespace

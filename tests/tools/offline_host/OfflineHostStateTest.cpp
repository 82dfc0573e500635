// The plug-in's state saved and restored through the built bundle's VST3 interface, the way a
// host keeps it in a project.

#include "PluginHost.h"
#include "StateFile.h"
#include "ToolRun.h"
#include "support/StateBlock.h"
#include "support/WordNames.h"
#include "velto/storage/UntrustedFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using offline_host::PluginHost;

std::unique_ptr<PluginHost> loadPlugin()
{
    auto host = std::make_unique<PluginHost>();
    juce::String error;
    EXPECT_TRUE (host->load (offline_host::builtBundle(), 48000.0, 512, error)) << error;
    return host;
}

// The plug-in's own state inside the block in which JUCE's VST3 hosting keeps it.
std::unique_ptr<juce::XmlElement> pluginState (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto host = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
        return nullptr;

    juce::MemoryBlock component;
    component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

// A file as "state save" writes it, around a plug-in state of our own making.
void writeHostState (const juce::String& pluginXml, const juce::File& file)
{
    const auto block = velto::test::hostedStateBlock (pluginXml);
    file.replaceWithData (block.getData(), block.getSize());
}

void writeHostState (const juce::XmlElement& state, const juce::File& file)
{
    writeHostState (state.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), file);
}

// Puts text after the attributes of the first element of the XML text, or before its last
// closing tag.
juce::String insertInto (const juce::String& xml, const juce::String& tag, const juce::String& text, bool asChildren)
{
    const auto at = asChildren ? xml.lastIndexOf ("</") : xml.indexOfChar (xml.indexOf ("<" + tag), '>');
    return xml.substring (0, at) + text + xml.substring (at);
}

// A state file written by "state save", with text put into the plug-in's own state (its root
// element's attributes, or its children) and into the element in which JUCE's VST3 hosting keeps
// it; written as text, since building it as XML would pool every name in this process.
juce::MemoryBlock editedState (const juce::MemoryBlock& saved, const juce::String& pluginText, bool asChildren,
                               const juce::String& outerAttributes)
{
    auto host = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    auto* part = host->getChildByName ("IComponent");
    juce::MemoryBlock component;
    component.fromBase64Encoding (part->getAllSubText());

    // The plug-in's block ("VC2!", the text's byte count, the text and a zero), then what JUCE's
    // plug-in wrapper keeps after it.
    const auto textBytes = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (component.getData(), 4));
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (component.getData()) + 8, (int) textBytes - 1);
    auto changed = velto::test::stateBlock (insertInto (text, "VELTO_STATE", pluginText, asChildren));
    changed.append (juce::addBytesToPointer (component.getData(), 8 + textBytes), component.getSize() - 8 - textBytes);

    part->deleteAllTextElements();
    part->addTextElement (changed.toBase64Encoding());
    const auto outer = host->toString (juce::XmlElement::TextFormat().singleLine());
    return velto::test::stateBlock (insertInto (outer, "VST3PluginState", outerAttributes, false));
}

TEST (OfflineHostState, ParametersRoundTripThroughTheBundle)
{
    auto source = loadPlugin();
    juce::String error;
    const std::pair<const char*, const char*> edits[] = {
        { "gain", "7.5" },   { "ceiling", "-2.5" }, { "release", "250" },   { "lookahead", "3" },
        { "style", "Loud" }, { "True Peak", "8x" }, { "dither", "16-bit" }, { "noiseShaping", "On" },
        { "link", "40" },    { "bypass", "On" },
    };
    for (const auto& [id, text] : edits)
        ASSERT_TRUE (source->setParameterFromText (id, text, error)) << error;
    PluginHost::pumpMessages (100);

    juce::TemporaryFile file (".state");
    ASSERT_TRUE (offline_host::saveState (*source->getInstance(), file.getFile(), error)) << error;

    auto restored = loadPlugin();
    ASSERT_TRUE (offline_host::loadState (*restored->getInstance(), file.getFile(), error)) << error;
    PluginHost::pumpMessages (100);

    const auto& before = source->getInstance()->getParameters();
    const auto& after = restored->getInstance()->getParameters();
    ASSERT_EQ (before.size(), after.size());

    for (int i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE (before[i]->getName (100));
        EXPECT_NEAR (after[i]->getValue(), before[i]->getValue(), 1e-5f);
        EXPECT_EQ (after[i]->getCurrentValueAsText(), before[i]->getCurrentValueAsText());
    }

    EXPECT_EQ (restored->findParameter ("style")->getCurrentValueAsText(), "Loud");
    EXPECT_EQ (restored->findParameter ("gain")->getCurrentValueAsText(), "+7.5 dB");

    // What the plug-in wrote: its own tree, versioned, one child per parameter in host order.
    const auto state = pluginState (file.getFile());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getTagName(), "VELTO_STATE");
    EXPECT_EQ (state->getStringAttribute ("stateVersion"), "1");
    EXPECT_EQ (state->getStringAttribute ("savedBy"), "1.0.12");

    juce::StringArray ids;
    for (auto* child : state->getChildWithTagNameIterator ("PARAM"))
        ids.add (child->getStringAttribute ("id"));
    EXPECT_EQ (ids.joinIntoString (" "),
               "gain ceiling release lookahead style oversampling dither autoRelease noiseShaping link bypass");
    EXPECT_NE (state->getChildByName ("AB_COMPARE"), nullptr);
}

TEST (OfflineHostState, ReleaseAtItsMinimumComesBackAsAutomaticRelease)
{
    auto source = loadPlugin();
    juce::String error;
    ASSERT_TRUE (source->setParameterFromText ("release", "1", error)) << error;
    PluginHost::pumpMessages (100);
    EXPECT_EQ (source->findParameter ("autoRelease")->getCurrentValueAsText(), "Off");

    juce::TemporaryFile file (".state");
    ASSERT_TRUE (offline_host::saveState (*source->getInstance(), file.getFile(), error)) << error;

    auto restored = loadPlugin();
    ASSERT_TRUE (offline_host::loadState (*restored->getInstance(), file.getFile(), error)) << error;
    PluginHost::pumpMessages (100);

    EXPECT_EQ (restored->findParameter ("autoRelease")->getCurrentValueAsText(), "On");
    EXPECT_NEAR (restored->findParameter ("release")->getValue(), 0.0f, 1e-6f);
}

TEST (OfflineHostState, ViewPropertiesAndSlotBSurviveTheBundle)
{
    struct Range
    {
        const char* id;
        float min, max;
        bool whole;
    };

    // Ranges as the limiter declares them; "autoRelease" stays off so "release" keeps its value.
    const Range ranges[] = {
        { "gain", -12.0f, 30.0f, false },   { "ceiling", -30.0f, 0.0f, false },  { "release", 2.0f, 1000.0f, false },
        { "lookahead", 0.1f, 5.0f, false }, { "style", 0.0f, 3.0f, true },       { "oversampling", 0.0f, 4.0f, true },
        { "dither", 0.0f, 2.0f, true },     { "autoRelease", 0.0f, 0.0f, true }, { "noiseShaping", 0.0f, 1.0f, true },
        { "link", 0.0f, 100.0f, false },    { "bypass", 0.0f, 1.0f, true },
    };

    juce::Random random (31);
    const auto randomValues = [&] (juce::XmlElement& parent, bool withBypass) {
        for (const auto& r : ranges)
        {
            if (! withBypass && juce::String (r.id) == "bypass")
                continue;
            auto value = r.min + random.nextFloat() * (r.max - r.min);
            if (r.whole)
                value = std::round (value);
            auto* child = parent.createNewChildElement ("PARAM");
            child->setAttribute ("id", r.id);
            child->setAttribute ("value", value);
        }
    };

    juce::XmlElement state ("VELTO_STATE");
    state.setAttribute ("presetName", "Punchy Drums");
    state.setAttribute ("uiScale", 1.25);
    state.setAttribute ("onyxFinish", 0);
    state.setAttribute ("grRange", 48);
    state.setAttribute ("loudnessLine", 0);
    state.setAttribute ("stateVersion", 1);
    randomValues (state, true);

    auto* ab = state.createNewChildElement ("AB_COMPARE");
    ab->setAttribute ("active", 1);
    randomValues (*ab->createNewChildElement ("SNAPSHOT"), false);

    juce::TemporaryFile in (".state"), out (".state");
    writeHostState (state, in.getFile());

    auto host = loadPlugin();
    juce::String error;
    ASSERT_TRUE (offline_host::loadState (*host->getInstance(), in.getFile(), error)) << error;
    PluginHost::pumpMessages (100);
    ASSERT_TRUE (offline_host::saveState (*host->getInstance(), out.getFile(), error)) << error;

    const auto saved = pluginState (out.getFile());
    ASSERT_NE (saved, nullptr);

    for (const char* property : { "presetName", "uiScale", "onyxFinish", "grRange", "loudnessLine" })
        EXPECT_EQ (saved->getStringAttribute (property), state.getStringAttribute (property)) << property;

    const auto sameValues = [] (const juce::XmlElement& expected, const juce::XmlElement& actual) {
        for (auto* child : expected.getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = child->getStringAttribute ("id");
            const auto* match = actual.getChildByAttribute ("id", id);
            ASSERT_NE (match, nullptr) << id;
            const auto value = child->getDoubleAttribute ("value");
            EXPECT_NEAR (match->getDoubleAttribute ("value"), value, std::abs (value) * 1e-5 + 1e-5) << id;
        }
    };

    sameValues (state, *saved);

    const auto* savedAb = saved->getChildByName ("AB_COMPARE");
    ASSERT_NE (savedAb, nullptr);
    EXPECT_EQ (savedAb->getStringAttribute ("active"), "1");
    ASSERT_NE (savedAb->getChildByName ("SNAPSHOT"), nullptr);
    sameValues (*ab->getChildByName ("SNAPSHOT"), *savedAb->getChildByName ("SNAPSHOT"));
}

TEST (OfflineHostState, FilesThatAreNotAStateAreRefused)
{
    auto host = loadPlugin();
    juce::String error;
    ASSERT_TRUE (host->setParameterFromText ("gain", "3", error)) << error;
    PluginHost::pumpMessages (50);

    juce::TemporaryFile garbage (".state");
    garbage.getFile().replaceWithText ("not a state");
    juce::TemporaryFile missing (".state");

    for (const auto* file : { &garbage.getFile(), &missing.getFile() })
    {
        EXPECT_FALSE (offline_host::loadState (*host->getInstance(), *file, error));
        EXPECT_TRUE (error.isNotEmpty());
        error.clear();
    }

    EXPECT_EQ (host->findParameter ("gain")->getCurrentValueAsText(), "+3.0 dB");
}
TEST (OfflineHostState, RepeatedAttributesSaveWhatIsLive)
{
    struct Case
    {
        const char* what;
        const char* pluginXml;
        std::vector<std::pair<const char*, const char*>> live; // parameter, value text
    };

    const Case cases[] = {
        { "a child with two ids",
          R"(<VELTO_STATE><PARAM id="gain" id="ceiling" value="12"/><PARAM id="ceiling" value="-3"/></VELTO_STATE>)",
          { { "gain", "+12.0 dB" }, { "ceiling", "-3.0 dB" } } },
        { "a child with two values",
          R"(<VELTO_STATE><PARAM id="release" value="31.6" value="1.0"/></VELTO_STATE>)",
          { { "release", "31.6 ms" }, { "gain", "0.0 dB" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::TemporaryFile in (".state"), saved (".state"), savedAgain (".state");
        writeHostState (c.pluginXml, in.getFile());
        juce::String error;

        // Loaded, saved, loaded into a new instance, saved again: every instance is the first.
        std::vector<std::unique_ptr<PluginHost>> hosts;
        for (const auto* files : { &in, &saved })
        {
            hosts.push_back (loadPlugin());
            auto& plugin = *hosts.back()->getInstance();
            ASSERT_TRUE (offline_host::loadState (plugin, files->getFile(), error)) << error;
            PluginHost::pumpMessages (100);
            ASSERT_TRUE (offline_host::saveState (plugin, (files == &in ? saved : savedAgain).getFile(), error))
                << error;

            for (const auto& [id, text] : c.live)
                EXPECT_EQ (hosts.back()->findParameter (id)->getCurrentValueAsText(), text) << id;
        }

        for (int i = 0; i < hosts[0]->getInstance()->getParameters().size(); ++i)
            EXPECT_EQ (hosts[1]->getInstance()->getParameters()[i]->getValue(),
                       hosts[0]->getInstance()->getParameters()[i]->getValue())
                << hosts[0]->getInstance()->getParameters()[i]->getName (100);

        // One child per parameter, each with one id and one value.
        const auto state = pluginState (saved.getFile());
        ASSERT_NE (state, nullptr);
        juce::StringArray ids;
        for (auto* child : state->getChildWithTagNameIterator ("PARAM"))
            ids.add (child->getStringAttribute ("id"));
        EXPECT_EQ (ids.joinIntoString (" "),
                   "gain ceiling release lookahead style oversampling dither autoRelease noiseShaping link bypass");
        EXPECT_EQ (pluginState (savedAgain.getFile())->toString(), state->toString());
    }
}

TEST (OfflineHostState, RepeatedChildrenRestoreInLinearTime)
{
    auto host = loadPlugin();
    auto& plugin = *host->getInstance();

    // A state of n copies of one child, and the shortest of three restores of it.
    const auto restoreSeconds = [&plugin] (int copies) {
        const auto child = juce::String (R"(<PARAM id="gain" value="6"/>)");
        const auto block = velto::test::hostedStateBlock ("<VELTO_STATE>" + juce::String::repeatedString (child, copies)
                                                          + "</VELTO_STATE>");
        double best = 1.0e9;

        for (int round = 0; round < 3; ++round)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            plugin.setStateInformation (block.getData(), (int) block.getSize());
            best = std::min (best, juce::Time::getMillisecondCounterHiRes() - start);
        }

        return best / 1000.0;
    };

    const auto few = restoreSeconds (25000), many = restoreSeconds (200000);
    PluginHost::pumpMessages (50);
    EXPECT_EQ (host->findParameter ("gain")->getCurrentValueAsText(), "+6.0 dB");

    // Eight times the children: well under sixteen times the time (a quadratic restore takes 64).
    std::cout << few << " s, " << many << " s\n";
    EXPECT_LT (many, 16.0 * few) << few << " s for 25,000 children, " << many << " s for 200,000";
}

TEST (OfflineHostState, UiScaleThatIsNotANumberOpensAtTheDefaultSize)
{
    const std::pair<const char*, juce::Rectangle<int>> cases[] = {
        { "abc", { 820, 600 } },
        { "", { 820, 600 } },
        { "1.5", { 1230, 900 } },
    };

    for (const auto& [uiScale, size] : cases)
    {
        SCOPED_TRACE (uiScale);
        juce::XmlElement state ("VELTO_STATE");
        state.setAttribute ("uiScale", uiScale);
        juce::TemporaryFile file (".state");
        writeHostState (state, file.getFile());

        auto host = loadPlugin();
        juce::String error;
        ASSERT_TRUE (offline_host::loadState (*host->getInstance(), file.getFile(), error)) << error;
        PluginHost::pumpMessages (50);

        std::unique_ptr<juce::AudioProcessorEditor> editor (host->getInstance()->createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), size.getWidth());
        EXPECT_EQ (editor->getHeight(), size.getHeight());
    }
}
} // namespace

TEST (OfflineHostState, StatesOfTooManyNamesAreRefusedAtOnce)
{
    juce::TemporaryFile savedFile (".state"), file (".state");
    const auto save = offline_host::test::runTool (
        { "state", "save", savedFile.getFile().getFullPathName(), "--set", "gain=6", "--set", "ceiling=-2" });
    ASSERT_EQ (save.exitCode, 0) << save.output;
    juce::MemoryBlock saved;
    ASSERT_TRUE (savedFile.getFile().loadFileAsData (saved));

    // Extra names that look like words, placed as each case places them. JUCE pools a name once,
    // after which it costs little: each state takes names no state before it took.
    int nextName = 0;
    const auto attributes = [&nextName] (int count) {
        juce::MemoryOutputStream text;
        for (int i = 0; i < count; ++i)
            text << " " << velto::test::wordName (nextName++) << "=\"" << i % 9 << "\"";
        return text.toString();
    };
    const auto elements = [&nextName] (int count, bool distinctTags) {
        juce::MemoryOutputStream text;
        // Four names to a child, for a state of eight times the names to stay under 1 MiB.
        for (int i = 0; i < count; ++i)
        {
            if (distinctTags)
                text << "<" << velto::test::wordName (nextName++) << "/>";
            else
                text << (i % 4 == 0 ? "<PARAM " : " ") << velto::test::wordName (nextName++) << "=\"\""
                     << (i % 4 == 3 || i == count - 1 ? "/>" : "");
        }
        return text.toString();
    };

    struct Case
    {
        const char* what;
        std::function<juce::MemoryBlock (int)> state;
        bool outer;
    };

    const Case cases[] = {
        { "on the plug-in's root", [&] (int n) { return editedState (saved, attributes (n), false, {}); }, false },
        { "spread over many children", [&] (int n) { return editedState (saved, elements (n, false), true, {}); },
          false },
        { "as tag names", [&] (int n) { return editedState (saved, elements (n, true), true, {}); }, false },
        { "on the element JUCE's VST3 hosting writes",
          [&] (int n) { return editedState (saved, {}, false, attributes (n)); }, true },
    };

    auto host = loadPlugin();
    auto& plugin = *host->getInstance();
    juce::String error;

    // Far more names than any state holds, still well within the limit: the state loads.
    const auto within = editedState (saved, attributes (1000), false, attributes (1000));
    ASSERT_TRUE (file.getFile().replaceWithData (within.getData(), within.getSize()));
    const auto loads = offline_host::test::runTool ({ "state", "load", file.getFile().getFullPathName() });
    EXPECT_EQ (loads.exitCode, 0) << loads.output;
    EXPECT_TRUE (loads.output.contains ("Gain: +6.0 dB\nCeiling: -2.0 dB\n")) << loads.output;

    // Just past the limit, and eight times that. Where the larger state's base64 text holds
    // too many runs of its own, the offline host refuses it before the plug-in sees it.
    constexpr int fewer = velto::UntrustedFile::maxXmlNames + 50;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The best of three loads of each size, taken in turns.
        double best[] = { 1.0e9, 1.0e9 };

        for (int round = 0; round < 3; ++round)
            for (int size = 0; size < 2; ++size)
            {
                const auto block = c.state (size == 0 ? fewer : 8 * fewer);
                ASSERT_LT (block.getSize(), (size_t) velto::UntrustedFile::maxBytes);
                ASSERT_TRUE (file.getFile().replaceWithData (block.getData(), block.getSize()));
                const auto start = juce::Time::getMillisecondCounterHiRes();
                const auto loaded = offline_host::loadState (plugin, file.getFile(), error);
                best[size] = std::min (best[size], juce::Time::getMillisecondCounterHiRes() - start);

                if (size == 0)
                {
                    EXPECT_EQ (loaded, ! c.outer);
                }
            }

        // Eight times the names: well under sixteen times the time, and neither takes long.
        std::cout << c.what << ": " << best[0] << " ms, then " << best[1] << " ms\n";
        EXPECT_LT (best[1], 16.0 * best[0]) << best[0] << " ms, then " << best[1] << " ms";
        EXPECT_LT (best[1], 500.0);

        // Through the tool, the plug-in or the host refusing: the state changes nothing.
        const auto block = c.state (fewer);
        ASSERT_TRUE (file.getFile().replaceWithData (block.getData(), block.getSize()));
        const auto run = offline_host::test::runTool ({ "state", "load", file.getFile().getFullPathName() });
        EXPECT_LT (run.seconds, 10.0);

        if (c.outer)
        {
            EXPECT_EQ (run.exitCode, 1) << run.output;
            EXPECT_TRUE (run.output.contains ("is not a state written by \"state save\"")) << run.output;
        }
        else
        {
            EXPECT_EQ (run.exitCode, 0) << run.output;
            EXPECT_TRUE (run.output.contains ("Gain: 0.0 dB\nCeiling: -1.0 dB\n")) << run.output;
        }
    }

    PluginHost::pumpMessages (50);
    EXPECT_EQ (host->findParameter ("gain")->getCurrentValueAsText(), "0.0 dB");
}

// The plug-in's state saved and restored through the built bundle's VST3 interface, the way a
// host keeps it in a project.

#include "PluginHost.h"
#include "StateFile.h"
#include "ToolRun.h"
#include "support/StateBlock.h"
#include "support/ThreadCpuTime.h"
#include "support/WordNames.h"
#include "velto/storage/UntrustedFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <vector>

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

// The plug-in's part of a state file written by "state save": its own XML text, and what JUCE's
// plug-in wrapper keeps after its block ("VC2!", the text's byte count, the text and a zero).
struct PluginPart
{
    juce::String text;
    juce::MemoryBlock wrapperData;
};

PluginPart pluginPart (const juce::MemoryBlock& saved)
{
    const auto host = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock component;
    component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText());

    const auto textBytes = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (component.getData(), 4));
    return { juce::String::fromUTF8 (static_cast<const char*> (component.getData()) + 8, (int) textBytes - 1),
             juce::MemoryBlock (juce::addBytesToPointer (component.getData(), 8 + textBytes),
                                component.getSize() - 8 - textBytes) };
}

// A state written by "state save" with two settings away from their defaults, read back.
void saveWithSettings (const juce::File& file, juce::MemoryBlock& saved)
{
    const auto save = offline_host::test::runTool (
        { "state", "save", file.getFullPathName(), "--set", "gain=6", "--set", "ceiling=-2" });
    ASSERT_EQ (save.exitCode, 0) << save.output;
    ASSERT_TRUE (file.loadFileAsData (saved));
}

// A state file written by "state save" with another plug-in part (none when not given) and with
// text put after the attributes of the element in which JUCE's VST3 hosting keeps it; written as
// text, since building it as XML would pool every name in this process.
juce::MemoryBlock withComponent (const juce::MemoryBlock& saved, const std::optional<juce::MemoryBlock>& component,
                                 const juce::String& outerAttributes = {})
{
    auto host = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    auto* part = host->getChildByName ("IComponent");

    if (component.has_value())
    {
        part->deleteAllTextElements();
        part->addTextElement (component->toBase64Encoding());
    }
    else
    {
        host->removeChildElement (part, true);
    }

    const auto outer = host->toString (juce::XmlElement::TextFormat().singleLine());
    return velto::test::stateBlock (insertInto (outer, "VST3PluginState", outerAttributes, false));
}

// A state file written by "state save" whose plug-in part holds other text, followed by the
// wrapper's data as the plug-in wrote it.
juce::MemoryBlock withPluginText (const juce::MemoryBlock& saved, const juce::String& text,
                                  const juce::String& outerAttributes = {})
{
    const auto wrapperData = pluginPart (saved).wrapperData;
    auto block = velto::test::stateBlock (text);
    block.append (wrapperData.getData(), wrapperData.getSize());
    return withComponent (saved, block, outerAttributes);
}

// A state file written by "state save", with text put into the plug-in's own state (its root
// element's attributes, or its children) and into the element in which JUCE's VST3 hosting keeps
// it.
juce::MemoryBlock editedState (const juce::MemoryBlock& saved, const juce::String& pluginText, bool asChildren,
                               const juce::String& outerAttributes)
{
    return withPluginText (saved, insertInto (pluginPart (saved).text, "VELTO_STATE", pluginText, asChildren),
                           outerAttributes);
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

TEST (OfflineHostState, StatesThePluginRefusesAreRefusedWithTheReason)
{
    juce::TemporaryFile savedFile (".state"), file (".state");
    juce::MemoryBlock saved;
    ASSERT_NO_FATAL_FAILURE (saveWithSettings (savedFile.getFile(), saved));
    const auto own = pluginPart (saved).text;

    juce::MemoryOutputStream names;
    for (int i = 0; i < velto::UntrustedFile::maxXmlNames; ++i)
        names << " " << velto::test::wordName (i) << "=\"" << i % 9 << "\"";

    // The plug-in's block cut in the middle, as a host that kept only part of the stream leaves it.
    const auto whole = velto::test::stateBlock (own);
    const juce::MemoryBlock cut (whole.getData(), whole.getSize() / 2);

    struct Case
    {
        const char* what;
        juce::MemoryBlock state;
        juce::String reason; // after the file's name
    };

    const Case cases[] = {
        { "more names than the plug-in reads", editedState (saved, names.toString(), false, {}),
          ": its plug-in part holds more than 4096 distinct names" },
        { "a DOCTYPE with an entity",
          withPluginText (saved,
                          own.replace ("<VELTO_STATE", "<!DOCTYPE VELTO_STATE [ <!ENTITY loud \"12\"> ]><VELTO_STATE")
                              .replace (R"(value="6.0")", R"(value="&loud;")")),
          ": its plug-in part declares a DOCTYPE" },
        { "a stored slot nested 100 deep",
          editedState (saved,
                       juce::String::repeatedString ("<AB_COMPARE>", 100) + R"(<PARAM id="gain" value="12"/>)"
                           + juce::String::repeatedString ("</AB_COMPARE>", 100),
                       true, {}),
          ": its plug-in part is nested deeper than 64 levels" },
        { "cut in the middle", withComponent (saved, cut),
          ": its plug-in part is cut short (" + juce::String (cut.getSize() - 8) + " of its "
              + juce::String (whole.getSize() - 8) + " bytes)" },
        { "not XML", withPluginText (saved, "gain=6 ceiling=-2 style=Transparent"), ": its plug-in part is not XML" },
        { "another plug-in's state", withPluginText (saved, own.replace ("VELTO_STATE", "COMPRESSOR_STATE")),
          ": its plug-in part is not the plug-in's state (root COMPRESSOR_STATE)" },
        { "no IComponent part", withComponent (saved, std::nullopt), " has no IComponent part" },
    };

    // A plug-in with settings of its own, which a refused state leaves as they are.
    auto host = loadPlugin();
    auto& plugin = *host->getInstance();
    juce::String error;
    ASSERT_TRUE (host->setParameterFromText ("gain", "3", error)) << error;
    ASSERT_TRUE (host->setParameterFromText ("style", "Loud", error)) << error;
    PluginHost::pumpMessages (50);

    std::vector<float> before;
    for (auto* parameter : plugin.getParameters())
        before.push_back (parameter->getValue());

    const auto path = file.getFile().getFullPathName();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (file.getFile().replaceWithData (c.state.getData(), c.state.getSize()));

        const auto run = offline_host::test::runTool ({ "state", "load", path });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_EQ (run.output, "nubray-host: " + path + c.reason + "\n");

        EXPECT_FALSE (offline_host::loadState (plugin, file.getFile(), error));
        EXPECT_EQ (error, path + c.reason);
        PluginHost::pumpMessages (20);

        for (int i = 0; i < plugin.getParameters().size(); ++i)
            EXPECT_EQ (plugin.getParameters()[i]->getValue(), before[(size_t) i])
                << plugin.getParameters()[i]->getName (100);
    }

    // The state as it was saved still loads, by the tool and here.
    const auto loads = offline_host::test::runTool ({ "state", "load", savedFile.getFile().getFullPathName() });
    EXPECT_EQ (loads.exitCode, 0) << loads.output;
    EXPECT_TRUE (loads.output.startsWith ("Gain: +6.0 dB\nCeiling: -2.0 dB\n")) << loads.output;

    ASSERT_TRUE (offline_host::loadState (plugin, savedFile.getFile(), error)) << error;
    PluginHost::pumpMessages (50);
    EXPECT_EQ (host->findParameter ("gain")->getCurrentValueAsText(), "+6.0 dB");
    EXPECT_EQ (host->findParameter ("style")->getCurrentValueAsText(), "Transparent");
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

    // States of n copies of one child, and the least CPU time of this thread, where the plug-in
    // restores them, over three restores of each taken in turns.
    const auto state = [] (int copies) {
        const auto child = juce::String (R"(<PARAM id="gain" value="6"/>)");
        return velto::test::hostedStateBlock ("<VELTO_STATE>" + juce::String::repeatedString (child, copies)
                                              + "</VELTO_STATE>");
    };
    const juce::MemoryBlock states[] = { state (25000), state (200000) };
    double best[] = { 1.0e9, 1.0e9 };

    for (int round = 0; round < 3; ++round)
        for (int size = 0; size < 2; ++size)
            best[size] =
                std::min (best[size], velto::test::threadCpuMilliseconds ([&] {
                              plugin.setStateInformation (states[size].getData(), (int) states[size].getSize());
                          }));

    const auto few = best[0], many = best[1];
    PluginHost::pumpMessages (50);
    EXPECT_EQ (host->findParameter ("gain")->getCurrentValueAsText(), "+6.0 dB");

    // Eight times the children: well under sixteen times the time (a quadratic restore takes 64).
    std::cout << few << " ms, " << many << " ms\n";
    EXPECT_LT (many, 16.0 * few) << few << " ms for 25,000 children, " << many << " ms for 200,000";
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
    juce::MemoryBlock saved;
    ASSERT_NO_FATAL_FAILURE (saveWithSettings (savedFile.getFile(), saved));

    // Extra names that look like words, placed as each case places them.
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

    // Just past the limit, and eight times that.
    constexpr int fewer = velto::UntrustedFile::maxXmlNames + 50;

    // Eight states of the fewer names against one of eight times them, each side tens of
    // milliseconds of this thread's CPU time (the plug-in restores a state on this thread too), so
    // that other work on the machine counts in neither: the offline host refusing the file, and
    // the plug-in refusing the state through the bundle when no host looks at it first. JUCE pools
    // a name once, after which it costs little: each state takes names no state before it took.
    constexpr int states[] = { 8, 1 };
    std::vector<juce::File> files;
    for (int i = 0; i < states[0]; ++i)
        files.push_back (file.getFile().getSiblingFile (file.getFile().getFileName() + juce::String (i)));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The best of three of each size, taken in turns.
        double hostBest[] = { 1.0e9, 1.0e9 }, pluginBest[] = { 1.0e9, 1.0e9 };

        for (int round = 0; round < 3; ++round)
            for (int size = 0; size < 2; ++size)
            {
                std::vector<juce::MemoryBlock> blocks;
                for (int i = 0; i < states[size]; ++i)
                {
                    blocks.push_back (c.state (size == 0 ? fewer : 8 * fewer));
                    ASSERT_LT (blocks.back().getSize(), (size_t) velto::UntrustedFile::maxBytes);
                    ASSERT_TRUE (files[(size_t) i].replaceWithData (blocks.back().getData(), blocks.back().getSize()));
                }

                const auto hostCost = velto::test::threadCpuMilliseconds ([&] {
                    for (int i = 0; i < states[size]; ++i)
                        EXPECT_FALSE (offline_host::loadState (plugin, files[(size_t) i], error));
                });
                hostBest[size] = std::min (hostBest[size], hostCost);

                // The names in the element JUCE's VST3 hosting writes reach only the host's parser.
                if (c.outer)
                    continue;

                for (auto& block : blocks)
                    block = c.state (size == 0 ? fewer : 8 * fewer);

                const auto pluginCost = velto::test::threadCpuMilliseconds ([&] {
                    for (const auto& block : blocks)
                        plugin.setStateInformation (block.getData(), (int) block.getSize());
                });
                pluginBest[size] = std::min (pluginBest[size], pluginCost);
            }

        // Eight times the names in an eighth of the states: about the same time, and neither takes
        // long.
        std::cout << c.what << ": the host " << hostBest[0] << " ms, then " << hostBest[1] << " ms\n";
        EXPECT_LT (hostBest[1], 2.0 * hostBest[0]) << hostBest[0] << " ms, then " << hostBest[1] << " ms";
        EXPECT_LT (hostBest[1], 500.0);

        if (! c.outer)
        {
            std::cout << c.what << ": the plug-in " << pluginBest[0] << " ms, then " << pluginBest[1] << " ms\n";
            EXPECT_LT (pluginBest[1], 2.0 * pluginBest[0]) << pluginBest[0] << " ms, then " << pluginBest[1] << " ms";
            EXPECT_LT (pluginBest[1], 500.0);
        }

        // Through the tool: refused with the reason.
        const auto block = c.state (fewer);
        ASSERT_TRUE (file.getFile().replaceWithData (block.getData(), block.getSize()));
        const auto run = offline_host::test::runTool ({ "state", "load", file.getFile().getFullPathName() });
        EXPECT_LT (run.seconds, 10.0);
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains (c.outer ? "is not a state written by \"state save\""
                                                  : "its plug-in part holds more than 4096 distinct names"))
            << run.output;
    }

    for (const auto& f : files)
        f.deleteFile();

    PluginHost::pumpMessages (50);
    EXPECT_EQ (host->findParameter ("gain")->getCurrentValueAsText(), "0.0 dB");
}

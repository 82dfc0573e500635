#pragma once

// A small product and its editor on the shell, for the frame, header, footer and browser tests.

#include "../support/ControlFixture.h"
#include "../support/ThemeReset.h"
#include "support/MessagePump.h"
#include "support/PresetFiles.h"
#include "velto/gui/controls/Knob.h"
#include "velto/gui/shell/VeltoEditor.h"
#include "velto/plugin/Trash.h"

#include <gtest/gtest.h>

namespace velto::test
{
/** Whether there is a display: JUCE's alert windows (the header's prompts) need one to be built. */
inline bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** Two parameters and three factory presets. */
class ShellProduct : public VeltoProcessor
{
public:
    ShellProduct() : VeltoProcessor (makeLayout(), "ShellTest", makePresets()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (params::decibels ("gain", "Gain", -12.0f, 30.0f, 0.0f, 0.0f));
        layout.add (params::percent ("mix", "Mix", 0.0f, 100.0f, 100.0f));
        return layout;
    }

    static std::vector<FactoryPreset> makePresets()
    {
        return {
            { "Warm", "Mix", { { "gain", 3.0f } }, "" },
            { "Gentle", "", { { "gain", -2.0f }, { "mix", 50.0f } }, "" },
            { "Slow", "Mix", { { "gain", 6.0f } }, "" },
        };
    }

    float realValue (const char* id) { return apvts().getRawParameterValue (id)->load(); }

    /** Shows a Match reading without running audio. */
    void publishMatchGain (float db) { mutableLoudnessMatch().publishedGainDb = db; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void prepareEffect (double, int) override { setEffectLatency (0); }
    void processEffect (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>*) override {}
};

/** A product editor with one knob in its body. */
class ShellEditor : public VeltoEditor
{
public:
    explicit ShellEditor (VeltoProcessor& p, int width = 820, int height = 600)
        : VeltoEditor (p, "Tamrick", {}, width, height),
          knob (*p.apvts().getParameter ("gain"), &p.undoManager(), "Gain", Knob::Style::unipolar)
    {
        content.addAndMakeVisible (knob);
        finishSetup();
    }

    ~ShellEditor() override { content.removeChildComponent (&knob); }

    void layoutBody (juce::Rectangle<int> r) override
    {
        body = r;
        knob.setBounds (r.getX() + 20, r.getY() + 20, 70, 110);
    }

    HeaderBar& getHeader() { return header; }
    Content& getContent() { return content; }

    Knob knob;
    juce::Rectangle<int> body;
};

/** Editor tests run with the onyx skin locked, as the limiter does, unless they say otherwise. */
class ShellTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Theme::lockedSkin() = Skin::onyx;
        clean();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
        clean();
    }

    static void clean()
    {
        documentsFolder().getChildFile ("Quorvin Engineering").deleteRecursively();
        Trash::getHomeTrash().deleteRecursively();
    }

public:
    static juce::File presetFolder()
    {
        return documentsFolder()
            .getChildFile ("Quorvin Engineering")
            .getChildFile ("ShellTest")
            .getChildFile ("Presets");
    }

protected:
    ScopedThemeReset themeReset;
};

/** The ids of a menu's items in order, with their texts and ticks, submenus flattened with a "> ". */
inline juce::StringArray menuLines (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    juce::StringArray lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            lines.add (prefix + "---");
        else if (item.isSectionHeader)
            lines.add (prefix + "# " + item.text);
        else
            lines.add (prefix + item.text + (item.isTicked ? " [x]" : ""));

        if (item.subMenu != nullptr)
            lines.addArray (menuLines (*item.subMenu, prefix + item.text + " > "));
    }

    return lines;
}

/** Runs the action of the menu item with this text (submenus searched too); false when absent. */
inline bool runMenuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        if (it.getItem().text == text && it.getItem().action)
        {
            it.getItem().action();
            return true;
        }
    }
    return false;
}
} // namespace velto::test

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velto::onyx
{
/** A plus sign on the 24 x 24 icon grid. */
juce::Path plusIcon();
/** A minus sign on the 24 x 24 icon grid. */
juce::Path minusIcon();

/** A small square pearl key of the onyx skin that acts on press. */
class PearlKey : public juce::Component
{
public:
    PearlKey (juce::Path icon, const juce::String& title);
    ~PearlKey() override;

    /** Replaces the icon and repaints. */
    void setIcon (juce::Path newIcon);

    /** Called when the key is pressed; it may delete the key. */
    std::function<void()> onClick;
    /** Optional on-state: the key paints pressed while it returns true and presents itself as a toggle. */
    std::function<bool()> isOn;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    /** Calls onClick, then repaints unless the hook deleted the key. */
    void press();

    juce::Path icon;
    bool hovered = false;
};
} // namespace velto::onyx

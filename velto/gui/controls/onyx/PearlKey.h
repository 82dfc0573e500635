#pragma once

#include "velto/gui/controls/Control.h"

#include <functional>

namespace velto::onyx
{
/** A plus sign on the 24 x 24 icon grid. */
juce::Path plusIcon();
/** A minus sign on the 24 x 24 icon grid. */
juce::Path minusIcon();

/** A small square pearl key of the onyx skin that acts on press. */
class PearlKey : public Control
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

    void paint (juce::Graphics& g) override;

private:
    /** A press, Return without modifiers and the accessibility press all come here. */
    bool activate() override;
    juce::AccessibilityRole accessibleRole() const override;
    std::function<juce::AccessibleState()> accessibleState() override;

    juce::Path icon;
};
} // namespace velto::onyx

#pragma once

#include "velto/gui/controls/Control.h"
#include "velto/gui/onyx/Finish.h"

#include <functional>

namespace velto::onyx
{
/**
    The onyx row of equal segments, one per label, one of them selected. With a single label it
    is an on/off button (index 0 on, -1 off); labelled exactly "OFF", "ON" it toggles on any click.
*/
class SegmentSwitch : public Control
{
public:
    SegmentSwitch (juce::StringArray labels, const juce::String& title);

    SegmentSwitch (const SegmentSwitch&) = delete;
    SegmentSwitch& operator= (const SegmentSwitch&) = delete;

    /** Called with the index after every user change. */
    std::function<void (int)> onChange;
    /** Finish of the glass; empty is purple. */
    std::function<Finish()> getFinish;

    /** The path of every user change: clamps, stores, repaints and tells onChange. */
    void set (int requested);
    /** Shows a value without notifying anyone, enabled or not. */
    void setIndex (int i);
    int getIndex() const noexcept { return index; }
    const juce::StringArray& getLabels() const noexcept { return labels; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

protected:
    /** The font of a label that must fit maxWidth. */
    using LabelFont = std::function<juce::Font (const juce::String& label, float maxWidth)>;

    /** Paints the glass, the segments with the given labels, the selected pill and the focus mark. */
    void paintSegments (juce::Graphics& g, const juce::StringArray& shown, const LabelFont& fontFor);

private:
    /** Return and the accessibility press: a single segment toggles, a row moves to its next one. */
    bool activate() override;
    /** Left and Right move along a row of two or more segments. */
    bool handleKey (const juce::KeyPress& key) override;
    juce::AccessibilityRole accessibleRole() const override;
    std::function<juce::AccessibleState()> accessibleState() override;
    std::unique_ptr<juce::AccessibilityValueInterface> accessibleValue() override;

    int clamped (int i) const;
    void toggleSingle();

    juce::StringArray labels;
    int index = 0;
};
} // namespace velto::onyx

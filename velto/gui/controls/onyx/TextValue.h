#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velto::onyx
{
/** A read-only text value for the accessibility tree of an onyx control. */
class TextValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit TextValue (std::function<juce::String()> textSource) : text (std::move (textSource)) {}

    /** Always read-only. */
    bool isReadOnly() const override { return true; }
    /** The source's text, or empty without a source. */
    juce::String getCurrentValueAsString() const override { return text ? text() : juce::String(); }
    /** Ignored: the value is read-only. */
    void setValueAsString (const juce::String&) override {}

private:
    std::function<juce::String()> text;
};
} // namespace velto::onyx

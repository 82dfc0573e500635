/*
 * Holds one selected index and maps clicks, arrow keys and presses to it. User input goes through
 * set(), which ignores a disabled switch, limits the index and calls onChange; setIndex() applies
 * the same limits but stays silent, so code that mirrors an outside value does not trigger its own
 * hook. The number of labels picks the behaviour: one is a toggle with -1 as off, two or more form
 * a row counted from 0.
 */
#include "SegmentSwitch.h"

#include "TextValue.h"

#include "velto/gui/controls/ControlDrawing.h"
#include "velto/gui/onyx/ControlPainters.h"
#include "velto/gui/toolkit/Fonts.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto::onyx
{
// labels must stay declared before index, whose initial value is computed from the labels already
// moved in. A single label starts off, at -1.
SegmentSwitch::SegmentSwitch (juce::StringArray labelList, const juce::String& title)
    : Control (Rules().withHover (Hover::none).withKeysWhileDisabled()), labels (std::move (labelList)),
      index (labels.size() == 1 ? -1 : 0)
{
    setTitle (title);
}

int SegmentSwitch::clamped (int i) const
{
    // The range is -1..0 for one label, 0..2 for three, and just 0 for none, where n - 1 alone
    // would put the upper limit below the lower one.
    const int n = labels.size();
    return juce::jlimit (n == 1 ? -1 : 0, std::max (n - 1, 0), i);
}

void SegmentSwitch::set (int requested)
{
    // handleKey() and activate() make no enabled test of their own and rely on this one.
    if (requested == index || ! isEnabled())
        return;

    const int next = clamped (requested);
    if (next != index)
    {
        index = next;
        repaint();
    }

    if (onChange)
        onChange (index);
}

void SegmentSwitch::setIndex (int i)
{
    const int next = clamped (i);
    if (next == index)
        return;

    index = next;
    repaint();
}

void SegmentSwitch::toggleSingle()
{
    set (index == 0 ? -1 : 0);
}

void SegmentSwitch::mouseDown (const juce::MouseEvent& e)
{
    const int n = labels.size();

    // A switch without labels or without width has no segment under the pointer.
    if (n == 0 || getWidth() <= 0)
        return;

    if (n == 1)
    {
        if (isEnabled())
            toggleSingle();
        return;
    }

    if (n == 2 && labels[0] == "OFF" && labels[1] == "ON")
    {
        if (isEnabled())
            set (index == 1 ? 0 : 1);
        return;
    }

    // With three segments over a width of 90, x = 50 gives 1.67 and so segment 1; x = 90 gives 3,
    // which is limited to 2.
    const int segment = juce::jlimit (0, n - 1, (int) ((float) n * (e.position.x / (float) getWidth())));
    if (segment != index)
        set (segment);
}

bool SegmentSwitch::activate()
{
    const int n = labels.size();

    // Without segments there is nothing to press (and Return goes on, unused).
    if (n == 0)
        return false;

    // A row wraps here, from index 2 of three back to 0, whereas the arrow keys stop at the ends.
    if (n == 1)
        toggleSingle();
    else
        set ((index + 1) % n);
    return true;
}

bool SegmentSwitch::handleKey (const juce::KeyPress& key)
{
    const int n = labels.size();
    const int code = key.getKeyCode();

    if (n >= 2 && code == juce::KeyPress::leftKey)
    {
        set (index - 1);
        return true;
    }

    if (n >= 2 && code == juce::KeyPress::rightKey)
    {
        set (index + 1);
        return true;
    }

    return false;
}

juce::AccessibilityRole SegmentSwitch::accessibleRole() const
{
    return labels.size() > 2 ? juce::AccessibilityRole::comboBox : juce::AccessibilityRole::toggleButton;
}

std::function<juce::AccessibleState()> SegmentSwitch::accessibleState()
{
    const int n = labels.size();
    // With more than two labels a checked flag cannot tell which one is selected;
    // accessibleValue() gives the label as text instead.
    if (n > 2)
        return nullptr;

    return [this, n] {
        const auto state = juce::AccessibleState().withCheckable();
        // The last index means on in both forms: 0 for one label, 1 for two.
        return index == n - 1 ? state.withChecked() : state;
    };
}

std::unique_ptr<juce::AccessibilityValueInterface> SegmentSwitch::accessibleValue()
{
    if (labels.size() <= 2)
        return nullptr;
    return std::make_unique<TextValue> ([this] { return index >= 0 ? labels[index] : juce::String(); });
}

void SegmentSwitch::paint (juce::Graphics& g)
{
    // Labels that do not fit lose their extra kerning, then shrink to no less than 72 %.
    paintSegments (g, labels, [] (const juce::String& label, float maxText) {
        auto font = Theme::get().skin == Skin::onyx ? plateFont (10.5f, Bold, false) : Theme::font (10.5f, Bold);
        float width = std::ceil (font.getStringWidthFloat (label));
        if (width > maxText)
        {
            font.setExtraKerningFactor (0.0f);
            width = std::ceil (font.getStringWidthFloat (label));
            // Measured again without the kerning: 40 into 30 scales the height by 0.75, while 60
            // into 30 would need 0.5 and is held at 0.72.
            if (width > maxText)
                font.setHeight (font.getHeight() * std::max (maxText / width, 0.72f));
        }
        return font;
    });
}

// The segment count comes from shown, while clicks are divided by the number of labels, so a
// caller must pass one entry per label to keep the two aligned.
void SegmentSwitch::paintSegments (juce::Graphics& g, const juce::StringArray& shown, const LabelFont& fontFor)
{
    const draw::DisabledLayer layer (g, *this);
    const juce::Rectangle<float> glass { 1.0f, 1.0f, std::max ((float) getWidth() - 2.0f, 0.0f),
                                         std::max ((float) getHeight() - 2.0f, 0.0f) };
    paintGlass (g, glass, getFinish ? getFinish() : Finish::purple);

    const int n = shown.size();
    if (n > 0)
    {
        const float x0 = glass.getX() + 2.4f, y0 = glass.getY() + 2.4f;
        const float w = std::max ((glass.getWidth() - 4.8f) / (float) n, 0.0f);
        const float h = std::max (glass.getHeight() - 4.8f, 0.0f);
        // y0 is 3.4, so this gives 4: a whole coordinate keeps the one-unit line from being
        // smeared over two rows.
        const float highlightRow = std::round (y0 + 0.7f);
        const float maxText = w - 2.0f;

        for (int i = 0; i < n; ++i)
        {
            const float sx = x0 + (float) i * w;
            // At index -1 no segment matches, which is how a single label looks when off.
            const bool selected = i == index;

            if (selected)
            {
                juce::Path segment;
                segment.addRoundedRectangle (sx, y0, w, h, 2.0f);
                juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 3, { 0, 1 }).drawForPath (g, segment);
                juce::ColourGradient fill (juce::Colours::white, 0.0f, y0, juce::Colour (0xFFB3B3BA), 0.0f, y0 + h,
                                           false);
                fill.addColour (0.55, juce::Colour (0xFFE2E2E6));
                g.setGradientFill (fill);
                g.fillPath (segment);
                g.setColour (juce::Colours::white.withAlpha (0.9f));
                g.fillRect (sx + 2.0f, highlightRow, std::max (w - 4.0f, 0.0f), 1.0f);
            }

            g.setFont (fontFor (shown[i], maxText));
            g.setColour (selected ? juce::Colour (0xFF1C1C20) : juce::Colour (0xFFC8C8D0).withAlpha (0.8f));
            text::drawText (g, shown[i], juce::Rectangle<float> (sx, y0, w, h), juce::Justification::centred, true);
        }
    }

    if (hasKeyboardFocus (false))
    {
        g.setColour (colours::pearlBright);
        g.drawRoundedRectangle (0.5f, 0.5f, std::max ((float) getWidth() - 1.0f, 0.0f),
                                std::max ((float) getHeight() - 1.0f, 0.0f), 3.5f, 1.5f);
    }
}
} // namespace velto::onyx

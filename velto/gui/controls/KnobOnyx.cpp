// The knob under the onyx skin: a pearl knob, an engraved legend and a glass readout.

#include "KnobLook.h"

#include "velto/gui/onyx/ControlPainters.h"

namespace velto
{
namespace
{
    /** Splits "-3.5 dB" into "-3.5" and "dB"; a last word holding a digit is no unit. */
    std::pair<juce::String, juce::String> splitUnit (const juce::String& text)
    {
        const int space = text.lastIndexOfChar (' ');

        if (space > 0)
        {
            const auto unit = text.substring (space + 1);
            if (! unit.containsAnyOf ("0123456789"))
                return { text.substring (0, space), unit };
        }

        return { text, {} };
    }
} // namespace

void KnobPainter::paintOnyx (juce::Graphics& g)
{
    const auto pearl = onyx::colours::pearl.withAlpha (0.7f);

    // A bare knob's focus mark goes over its glass, in paintOnyxText.
    if (face.bare)
        return;

    const juce::Point<float> centre { knobArea.getX() + knobArea.getWidth() / 2.0f,
                                      knobArea.getY() + knobArea.getHeight() / 2.0f - 1.0f };
    const float r = (knobArea.getWidth() / 2.0f) / 1.45f;
    onyx::paintPearlKnob (g, centre, r, face.display, true, face.hover);

    if (knob.hasKeyboardFocus (false))
    {
        const float d = 2.0f * r + 7.0f;
        g.setColour (pearl);
        g.drawEllipse (centre.x - d / 2.0f, centre.y - d / 2.0f, d, d, 1.2f);
    }
}

void KnobPainter::paintOnyxText (juce::Graphics& g)
{
    const bool enabled = knob.isEnabled();

    if (! face.bare)
        onyx::paintLegend (g, face.label, (float) (labelArea.getX() + labelArea.getWidth() / 2),
                           (float) (labelArea.getBottom() - 4), 11.5f, enabled ? 0.92f : 0.5f,
                           (float) knob.getWidth() - 10.0f);

    if (face.showValue)
    {
        onyx::paintGlass (g, valueArea.toFloat(), onyx::Finish::black);

        if (! face.editing)
        {
            const auto [number, unit] = splitUnit (face.valueText.trim());
            onyx::paintGlassText (g, valueArea.toFloat(), number, 13.0f, unit, enabled ? 1.0f : 0.5f,
                                  juce::Justification::centred, onyx::colours::pearlBright);
        }
    }

    // Drawn last: the glass of a bare knob fills its bounds and would cover the mark.
    if (face.bare && knob.hasKeyboardFocus (false))
    {
        g.setColour (onyx::colours::pearl.withAlpha (0.7f));
        g.drawRoundedRectangle (0.5f, 0.5f, std::max ((float) knob.getWidth() - 1.0f, 0.0f),
                                std::max ((float) knob.getHeight() - 1.0f, 0.0f), 3.5f, 1.2f);
    }
}
} // namespace velto

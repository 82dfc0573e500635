/*
 * Polls a loudness meter on the vertical blank and shows its readings as text, beside a box that
 * compares the integrated value with a chosen target. onFrame moves the meter's values into the
 * readouts, holds them there until their period has run out, and asks for a repaint if a shown
 * value changed. Painting reads the held values, not the meter, so the numbers stay steady between
 * periods. Readouts are addressed by position, so the order of values in onFrame must match the
 * indices used for painting. The rectangles set in resized serve both the drawing and the hit
 * tests in mouseUp.
 */
#include "LoudnessDisplay.h"

#include "DisplayHelp.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto
{
namespace
{
    // Sits 0.1 above the -70 floor applied in onFrame, so a reading resting on that floor prints
    // as dashes instead of a number.
    constexpr float silentBelow = -69.9f;

    juce::String lufsText (float v)
    {
        return v <= silentBelow ? juce::String ("--.-") : juce::String (v, 1);
    }

    /** One decimal with a plus sign from 0 up; a small difference below 0 keeps its minus (-0.0). */
    juce::String signedTenths (float d)
    {
        return (d >= 0.0f ? "+" : "") + juce::String (d, 1);
    }
} // namespace

const std::array<LoudnessDisplay::Target, 5>& LoudnessDisplay::targets()
{
    static const std::array<Target, 5> list { { { -14.0f, "Spotify / YouTube" },
                                                { -11.0f, "Pop master" },
                                                { -9.0f, "Loud master" },
                                                { -23.0f, "Broadcast (EBU R128)" },
                                                { -16.0f, "Apple Music" } } };
    return list;
}

// The meter is held by reference and must outlive this component. vblank is the last member
// declared, so it is destroyed first and its callback can't reach members that are already gone.
LoudnessDisplay::LoudnessDisplay (LoudnessMeter& loudnessMeter)
    : meter (loudnessMeter), vblank (this, [this] { onFrame (vblankNow()); })
{
    setHelp (*this, "Output loudness (EBU R128). Click the target to change it, click reset to restart");
}

LoudnessDisplay::~LoudnessDisplay() = default;

void LoudnessDisplay::onFrame (double timestamp)
{
    const auto dt = frameStep (lastTimestamp, timestamp);
    // The floor turns minus infinity into a fixed -70. Loudness range and true peak pass through
    // as they are, and paint decides on dashes for them itself.
    const float values[] = { std::max (meter.integrated.load(), -70.0f),
                             std::max (meter.shortTerm.load(), -70.0f),
                             std::max (meter.momentary.load(), -70.0f),
                             std::max (meter.momentaryMax.load(), -70.0f),
                             meter.loudnessRange.load(),
                             meter.truePeakMax.load() };
    bool changed = false;

    for (size_t i = 0; i < readouts.size(); ++i)
    {
        auto& r = readouts[i];
        const auto v = values[i];

        // An unprimed readout skips the wait and shows its first value at once. Later, with steps
        // of 0.03 s, elapsed reaches 0.21 on the seventh frame, passes the 0.2 s period and
        // publishes the candidate.
        if (r.primed)
        {
            if (r.mode == 0 || std::abs (v) > std::abs (r.candidate))
                r.candidate = v;
            r.elapsed += dt;
            if (r.elapsed < r.periodSec)
                continue;
        }

        const auto value = r.primed ? r.candidate : v;
        changed = changed || value != r.shown;
        r.shown = value;
        // The current value opens the next period. Elapsed restarts at zero without carrying over
        // the excess, so a period is never shorter than periodSec.
        r.candidate = v;
        r.elapsed = 0.0;
        r.primed = true;
    }

    if (changed)
        repaint();
}

void LoudnessDisplay::resized()
{
    const auto b = getLocalBounds();
    const auto w = b.getWidth(), h = b.getHeight();

    resetArea = { b.getX() + w - std::min (w, 64), b.getY() + h - std::min (h, 24), std::min (w, 64),
                  std::min (h, 24) };

    // The bottom 24 px are kept for the reset row and the target box takes up to 44 px above them.
    // At a height of 300 the box spans 232 to 276; at 50 it shrinks to 26 px from the top; at 24
    // or less it has no height and can't be hit.
    const auto tallest = std::max (h, 24);
    const auto th = std::min (tallest - 24, 44);
    targetArea = { b.getX(), b.getY() + tallest - 24 - th, w, th };
}

void LoudnessDisplay::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The click raises a flag for the meter and leaves the readouts alone; they follow when
    // onFrame next reads the meter. The target index wraps from 4 back to 0.
    if (resetArea.contains (p))
        meter.resetRequested.exchange (true);
    else if (targetArea.contains (p))
        targetIndex = (targetIndex + 1) % (int) targets().size();

    repaint();
}

void LoudnessDisplay::paint (juce::Graphics& g)
{
    const auto& screen = Theme::screen();
    const auto b = getLocalBounds().toFloat();
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    // The 78 px are the large value's block and the 68 px are the target box plus the reset row. A
    // height of 240 gives rows of 18.8 px, and 300 would give 30.8, which is limited to 22.
    const auto rowH = juce::jlimit (17.0f, 22.0f, (h - 78.0f - 68.0f) / 5.0f);
    const auto topH = std::min (h, 78.0f);
    auto rows = juce::Rectangle<float> (x, y + topH, w, h - topH);

    const auto labelH = std::min (topH, 14.0f);
    g.setFont (Theme::screenLabel (11));
    g.setColour (screen.textDim);
    text::drawText (g, "integrated", juce::Rectangle<float> (x, y, w, labelH), juce::Justification::centredLeft, true);

    const auto valueFont = Theme::numeric (40, Weight::SemiBold);
    const auto valueH = std::min (topH - labelH, 46.0f);
    const auto value = lufsText (readouts[0].shown);
    g.setFont (valueFont);
    g.setColour (screen.text);
    text::drawText (g, value, juce::Rectangle<float> (x, y + labelH, w, valueH), juce::Justification::centredLeft,
                    true);

    // The unit follows the number, so its position depends on the measured width of the text just
    // drawn, in the same font.
    const auto valueW = std::ceil (text::width (valueFont, value));
    g.setFont (Theme::font (13, Weight::Medium));
    g.setColour (screen.textDim);
    text::drawText (g, "LUFS",
                    juce::Rectangle<float> (x + valueW + 6.0f, y + labelH, std::max (0.0f, w - valueW - 6.0f),
                                            std::max (0.0f, valueH - 6.0f)),
                    juce::Justification::bottomLeft, true);

    const auto row = [&] (const juce::String& caption, const juce::String& text, juce::Colour colour) {
        const auto r = rows.removeFromTop (std::min (rows.getHeight(), rowH));
        g.setFont (Theme::screenLabel (11));
        g.setColour (screen.textDim);
        text::drawText (g, caption, r, juce::Justification::centredLeft, true);
        g.setFont (Theme::numeric (14, Weight::Medium));
        g.setColour (colour);
        text::drawText (g, text, r, juce::Justification::centredRight, true);
    };

    const auto plain = screen.text.withAlpha (0.9f);
    row (printCase ("Short-term"), lufsText (readouts[1].shown), plain);
    row (printCase ("Momentary"), lufsText (readouts[2].shown), plain);
    row (printCase ("Momentary max"), lufsText (readouts[3].shown), plain);
    row (printCase ("Range (LRA)"),
         readouts[4].shown > 0.0f ? juce::String (readouts[4].shown, 1) + " LU" : juce::String ("--.-"), plain);

    const auto peak = readouts[5].shown;
    // The limit of -0.95 matches the rounding to one decimal: -0.96 prints as -1.0 and stays
    // plain, while -0.94 prints as -0.9 and gets the warning colour.
    row ("true peak max", peak <= silentBelow ? juce::String ("--.-") : juce::String (peak, 1) + " dBTP",
         peak > -0.95f ? screen.warning : plain);

    paintTarget (g);

    g.setFont (Theme::screenLabel (11));
    g.setColour (screen.text);
    text::drawText (g, "reset", resetArea, juce::Justification::centredRight, true);
}

void LoudnessDisplay::paintTarget (juce::Graphics& g) const
{
    const auto& screen = Theme::screen();
    const auto& target = targets()[(size_t) targetIndex];
    const juce::Rectangle<float> box ((float) targetArea.getX(), (float) targetArea.getY() + 4.0f,
                                      (float) std::max (0, targetArea.getWidth()),
                                      (float) std::max (0, targetArea.getHeight() - 8));
    g.setColour (screen.control.withAlpha (0.7f));
    g.fillRoundedRectangle (box, 5.0f);

    const auto area = juce::Rectangle<float> (box.getX() + 10.0f, box.getY(), std::max (0.0f, box.getWidth() - 20.0f),
                                              box.getHeight());
    g.setFont (Theme::font (11.5f, Weight::Medium));
    g.setColour (screen.textDim);
    text::drawText (g, juce::String (target.name) + "  " + juce::String (target.lufs), area,
                    juce::Justification::centredLeft, true);

    const auto integrated = readouts[0].shown;
    g.setFont (Theme::numeric (13, Weight::SemiBold));
    if (integrated > silentBelow)
    {
        // A distance of up to 1 LU either way counts as on target. Against -14, a reading of -13.5
        // gives +0.5 and the good colour, -12 gives +2.0 and the warning colour, and -16 gives
        // -2.0 and the accent.
        const auto d = integrated - target.lufs;
        g.setColour (std::abs (d) <= 1.0f ? screen.good : d > 0.0f ? screen.warning : screen.accent.primary);
        text::drawText (g, signedTenths (d) + " LU", area, juce::Justification::centredRight, true);
    }
    else
    {
        g.setColour (screen.textFaint);
        text::drawText (g, "--", area, juce::Justification::centredRight, true);
    }
}
} // namespace velto

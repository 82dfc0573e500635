/*
 * Plots stereo pairs as fading dots and shows their phase correlation in a bar beneath. Each
 * vertical blank drains the FIFO, fades the phosphor image, adapts the gain, adds the new dots and
 * measures the correlation, in that order. The image carries the trail from frame to frame, so old
 * pairs need not be kept. It is built in resized; until then a frame only empties the FIFO.
 * Painting puts the image over the graticule and draws the bar last.
 */
#include "Goniometer.h"

#include "DisplayHelp.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto
{
namespace
{
    constexpr float rotation = 0.70710677f; // 45 degrees: mid and side of a pair

    /** A pair with a non-finite side is skipped: it would take over the gain and the correlation for good. */
    bool isFinite (const std::pair<float, float>& pair)
    {
        return std::isfinite (pair.first) && std::isfinite (pair.second);
    }
} // namespace

Goniometer::Goniometer (StereoScopeFifo& feed) : fifo (feed), vblank (this, [this] { onFrame (vblankNow()); })
{
    // Room for the largest read is reserved once, so the inserts in onFrame don't allocate.
    points.reserve ((size_t) maxPairsPerFrame);
    setHelp (*this, "Vectorscope: vertical = mono, horizontal = wide. Correlation below 0 = mono phase problems");
}

Goniometer::~Goniometer() = default;

void Goniometer::resized()
{
    const auto b = getLocalBounds().toFloat();
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    // The correlation bar gets a strip of up to 26 px at the bottom and the scope the largest
    // centred square above it: 200 by 226 px gives a 200 px square. The 28 px side margins hold
    // the bar's end labels.
    const auto s = std::min (h, 26.0f);
    correlationArea = { x + 28.0f, y + h - s + 6.0f, std::max (0.0f, w - 56.0f), std::max (0.0f, s - 12.0f) };

    const auto size = std::min (h - s, w);
    scopeArea = { x + (w - size) / 2.0f, y + (h - s - size) / 2.0f, size, size };

    const auto n = std::max (1, (int) size);
    // The old context draws into the old image, so it is released before the image is replaced.
    // The new image starts clear, which drops the trail on a resize. The software type keeps the
    // pixels in plain memory for decayPhosphor.
    phosphorGraphics.reset();
    phosphor = juce::Image (juce::Image::ARGB, n, n, true, juce::SoftwareImageType());
    phosphorGraphics = std::make_unique<juce::Graphics> (phosphor);
}

void Goniometer::onFrame (double timestamp)
{
    const auto dt = frameStep (lastTimestamp, timestamp);

    points.clear();
    int start1, size1, start2, size2;
    // Unread pairs may wrap around the end of the ring, hence two blocks: 30 pairs from slot 80 of
    // a 100-slot ring come as 20 from slot 80 and 10 from slot 0.
    fifo.fifo.prepareToRead (maxPairsPerFrame, start1, size1, start2, size2);
    points.insert (points.end(), fifo.pairs.begin() + start1, fifo.pairs.begin() + start1 + size1);
    points.insert (points.end(), fifo.pairs.begin() + start2, fifo.pairs.begin() + start2 + size2);
    // This hands the slots back to the writer, so it must follow the copies; earlier, the pairs
    // could be overwritten while being read.
    fifo.fifo.finishedRead (size1 + size2);

    if (! phosphor.isValid())
        return;

    // Fading before drawing leaves this frame's dots at full strength.
    decayPhosphor (dt);

    // Below 6000 dots per frame whatever the rate.
    const auto stride = std::max ((size_t) 1, points.size() / 3000);

    if (! points.empty())
    {
        float peak = 0.0f;
        for (const auto& pair : points)
            if (isFinite (pair))
                peak = std::max ({ peak, std::abs (pair.first), std::abs (pair.second) });

        // Near silence the gain holds its value instead of climbing to 16 and magnifying noise.
        if (peak > 0.00001f)
        {
            // Aims the largest sample at 0.8: a peak of 0.1 asks for a gain of 8. The gain never
            // goes below 1, so loud input is not shrunk.
            const auto target = juce::jlimit (1.0f, 16.0f, 0.8f / peak);
            const auto tau = gain > target ? 0.25 : 2.0; // shrink quickly, enlarge slowly
            gain += (target - gain) * (float) (1.0 - std::exp (-dt / tau));
        }
    }

    auto& g = *phosphorGraphics;
    g.setColour (Theme::screen().accent.primary.withAlpha (0.32f));
    const auto half = (float) phosphor.getWidth() * 0.5f;
    double sumLR = 0.0, sumLL = 0.0, sumRR = 0.0;

    // A full read of 16384 pairs gives a stride of 5 and at most 3277 dots. The correlation sums
    // use the same subset, while the peak above looks at every pair.
    for (size_t i = 0; i < points.size(); i += stride)
    {
        if (! isFinite (points[i]))
            continue;

        const auto [l, r] = points[i];
        // A signal only on the left gives a negative side and lands left of centre, matching the L
        // on the graticule. The clamp holds overshoot at the rim: 0.8 on both channels at gain 1
        // gives a mid of 1.13, held at 1.
        const auto side = juce::jlimit (-1.0f, 1.0f, (r - l) * rotation * gain);
        const auto mid = juce::jlimit (-1.0f, 1.0f, (l + r) * rotation * gain);
        g.fillRect (
            juce::Rectangle<float> (side * half * 0.95f + half - 0.75f, half - mid * half * 0.95f - 0.75f, 1.5f, 1.5f));
        sumLR += (double) l * r;
        sumLL += (double) l * l;
        sumRR += (double) r * r;
    }

    // With a channel close to silent the quotient is meaningless or divides by zero, so the
    // previous target stays. Equal channels give 1, inverted ones -1.
    if (sumLL > 1.0e-9 && sumRR > 1.0e-9)
        correlationTarget = (float) (sumLR / std::sqrt (sumLL * sumRR));

    if (correlation != correlationTarget)
        smoothToward (correlation, correlationTarget, dt, correlationMs);

    // Repaints even without new pairs, since the trail is still fading.
    repaint();
}

void Goniometer::decayPhosphor (double dt)
{
    // The factor is in 256ths: a step of 1/60 s gives 220, taking a byte of 255 to 219. The shift
    // rounds down, so faint traces reach 0 instead of lingering; a zero step gives 256 and changes
    // nothing.
    const auto k = (unsigned) juce::jlimit (0.0, 256.0, std::round (256.0 * std::exp (-dt / 0.11)));
    juce::Image::BitmapData data (phosphor, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
    {
        auto* row = data.getLinePointer (y);
        // Every byte is scaled, alpha included, because the image's colours are premultiplied by
        // alpha and must fade with it.
        for (int i = 0; i < data.width * data.pixelStride; ++i)
            row[i] = (juce::uint8) ((row[i] * k) >> 8);
    }
}

void Goniometer::paint (juce::Graphics& g)
{
    const auto& screen = Theme::screen();
    const auto r = scopeArea.getWidth() / 2.0f;
    const auto cx = scopeArea.getCentreX(), cy = scopeArea.getCentreY();

    juce::Path graticule;
    graticule.addTriangle (cx, cy - r, cx + r, cy, cx, cy + r);
    graticule.addTriangle (cx, cy - r, cx - r, cy, cx, cy + r);
    g.setColour (screen.grid);
    g.strokePath (graticule, juce::PathStrokeType (1.0f));
    g.drawLine (cx, scopeArea.getY(), cx, scopeArea.getBottom(), 1.0f);
    g.drawLine (scopeArea.getX(), cy, scopeArea.getRight(), cy, 1.0f);
    const auto d = 0.707f * r;
    g.drawLine (cx - d, cy - d, cx + d, cy + d, 1.0f);
    g.drawLine (cx + d, cy - d, cx - d, cy + d, 1.0f);

    g.setFont (Theme::screenLabel (11));
    g.setColour (screen.textFaint);
    const auto q = 0.62f * r;
    const auto letter = [&] (const char* text, float x, float y) {
        text::drawText (g, text, juce::Rectangle<float> (x, y, 20.0f, 12.0f), juce::Justification::centred, false);
    };
    letter ("M", cx - 10.0f, scopeArea.getY() + 2.0f);
    letter ("L", cx - q - 10.0f, cy - q - 6.0f);
    letter ("R", cx + q - 10.0f, cy - q - 6.0f);
    letter ("S", scopeArea.getRight() - 18.0f, cy - 14.0f);

    // The image has whole-pixel sides while the scope area may have fractional ones, so it is
    // stretched to fit.
    if (phosphor.isValid())
        g.drawImage (phosphor, scopeArea, juce::RectanglePlacement::stretchToFit);

    paintCorrelation (g);
}

void Goniometer::paintCorrelation (juce::Graphics& g) const
{
    const auto& screen = Theme::screen();
    const auto bar = correlationArea;
    const auto v = juce::jlimit (-1.0f, 1.0f, correlation);

    g.setColour (screen.base.withAlpha (0.8f));
    g.fillRoundedRectangle (bar, 3.0f);

    const auto m = bar.getX() + bar.getWidth() / 2.0f;
    // The fill runs from the middle toward the value: on a 200 px bar, -0.5 fills from 50 to 100
    // in the danger colour.
    const auto p = bar.getX() + (v + 1.0f) / 2.0f * bar.getWidth();
    g.setColour (v < 0.0f ? screen.danger : screen.good.interpolatedWith (screen.accent.primary, 0.3f));
    g.fillRoundedRectangle (juce::Rectangle<float> (std::min (p, m), bar.getY(), std::abs (p - m), bar.getHeight()),
                            2.0f);

    g.setColour (screen.text.withAlpha (0.6f));
    g.fillRect (juce::Rectangle<float> (m - 0.5f, bar.getY() - 2.0f, 1.0f, bar.getHeight() + 4.0f));

    g.setFont (Theme::numeric (11, Weight::Medium));
    g.setColour (screen.textDim);
    text::drawText (g, "-1", juce::Rectangle<float> (bar.getX() - 22.0f, bar.getY(), 20.0f, bar.getHeight()),
                    juce::Justification::centredRight, false);
    text::drawText (g, "+1", juce::Rectangle<float> (bar.getRight() + 2.0f, bar.getY(), 20.0f, bar.getHeight()),
                    juce::Justification::centredLeft, false);
}
} // namespace velto

/*
 * Lays out knobs under a two-channel peak meter with clip lamps and a numeric readout of the
 * highest level. On each display frame onFrame reads the source, moves bars and hold lines, and
 * compares a snapshot from shown with the previous one, so that only changed areas are repainted.
 * paint puts the moving parts on top of a cached static layer, cutting the bars out of images
 * rendered once at full height. A click resets holds, lamps and readout. The visibility and colour
 * limits in shown and paint must agree, or a change could go unpainted.
 */
#include "OutputStrip.h"

#include "velto/gui/onyx/ControlPainters.h"
#include "velto/gui/onyx/PlateCache.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>
#include <cstdio>

namespace velto::onyx
{
namespace
{
    // Stands for silence, which has no finite dB value. It lies below both the -60 at which bars
    // vanish and the -100 at which the readout turns into a dash.
    constexpr float floorDb = -120.0f;
    constexpr float barWidth = 14.4f;
    constexpr float barX[2] = { 30.4f, 50.4f };
    // Each lamp is centred over its bar: 30.4 + 14.4 / 2 = 37.6.
    constexpr float lampX[2] = { 37.6f, 57.6f };
    constexpr float lampY = 68.8f;
    const juce::Colour scaleInk { 0xFFF2F2F5 };
    const juce::Colour shadeInk { 16, 14, 24 };

    /** Snaps to device pixels at scale s, halves away from zero. */
    float snap (float v, float s)
    {
        // At s = 1.5, 10.3 is 15.45 device pixels, which rounds to 15 and returns as 10.
        return std::round (v * s) / s;
    }

    /** The most rectangles a frame repaints: a bar and two hold lines per channel, two lamps, the readout. */
    constexpr int maxRepaintAreas = 9;
} // namespace

OutputStrip::OutputStrip (LevelMeterSource& levelSource, std::vector<Knob*> knobList, const juce::String& legend)
    : source (levelSource), knobs (std::move (knobList)), label (legend),
      vblank (this, [this] { onFrame (juce::Time::getMillisecondCounterHiRes() / 1000.0); })
{
    // The strip keeps plain pointers and does not delete the knobs. None may be null, and they
    // must stay alive while the strip can still lay them out.
    for (auto* knob : knobs)
        addAndMakeVisible (knob);

    // Room for the largest possible frame is taken once, so the per-frame code need not allocate.
    frameRepaint.ensureStorageAllocated (maxRepaintAreas);

    const juce::String help ("Output: peak meter. Click it to reset the peak and the clip lamps");
    getProperties().set ("veltoHelp", help);
    setDescription (help);
}

OutputStrip::~OutputStrip() = default;

void OutputStrip::setAutoKey (SegmentSwitch* key, int index)
{
    autoKey = key;
    autoIndex = index;
    if (key != nullptr)
        addAndMakeVisible (key);
    // A key needs extra room below its knob, which moves the knobs and shortens the meter.
    resized();
}

void OutputStrip::setHeldReading (std::function<float()> reading, std::function<void()> reset)
{
    // While a reading is set, onFrame copies it into heldDb and leaves out the strip's own
    // maximum.
    heldReading = std::move (reading);
    onReset = std::move (reset);
}

float OutputStrip::yForDb (float d) const
{
    // The top 24 dB take 62 % of the height and the next 36 dB the remaining 38 %: -12 gives 0.31,
    // -24 gives 0.62 and -42 gives 0.81. Levels above 0 or below -60 are clamped to the ends.
    const float f = d > -24.0f ? (d / -24.0f) * 0.62f : 0.62f + ((-24.0f - d) / 36.0f) * 0.38f;
    return meterArea.getY() + 4.8f + (meterArea.getHeight() - 9.6f) * juce::jlimit (0.0f, 1.0f, f);
}

juce::ColourGradient OutputStrip::meterGradient (float alpha) const
{
    const float x = meterArea.getCentreX();
    const float top = meterArea.getY() + 4.8f;
    const float span = meterArea.getHeight() - 9.6f;
    // The gradient spans the whole scale, not the current bar, so a given level has the same
    // colour however high the bar stands.
    juce::ColourGradient gradient (juce::Colour (0xFF6E6A80).withMultipliedAlpha (alpha), x, top + span,
                                   juce::Colour (0xFFF6F4FA).withMultipliedAlpha (alpha), x, top, false);
    if (span > 1.0f)
    {
        gradient.addColour (0.38, juce::Colour (0xFFA6A2B6).withMultipliedAlpha (alpha));
        gradient.addColour (0.7675, juce::Colour (0xFFD6D3E0).withMultipliedAlpha (alpha));
    }
    return gradient;
}

juce::ColourGradient OutputStrip::tubeShade (float x, float width)
{
    // Runs across the bar: darker at both edges with a highlight at 36 % of the width, which makes
    // the flat bar look round.
    juce::ColourGradient gradient (shadeInk.withAlpha (0.34f), x, 0.0f, shadeInk.withAlpha (0.42f), x + width, 0.0f,
                                   false);
    gradient.addColour (0.16, shadeInk.withAlpha (0.08f));
    gradient.addColour (0.36, juce::Colours::white.withAlpha (0.16f));
    gradient.addColour (0.58, shadeInk.withAlpha (0.0f));
    gradient.addColour (0.84, shadeInk.withAlpha (0.18f));
    return gradient;
}

void OutputStrip::resized()
{
    // Empty keys match no real key, so the next paint renders both the static layer and the bars
    // anew.
    staticKey.clear();
    barKey.clear();
    const float W = (float) getWidth(), H = (float) getHeight();
    const int n = (int) knobs.size();
    const float e = autoKey != nullptr ? 40.0f : 0.0f;

    readoutArea = { W / 2.0f - 26.4f, 32.8f, 52.8f, 20.8f };
    // Keeps the space the loop below will use. Two knobs with a key need (127 + 171 + 40) * 0.8 =
    // 270.4. The 127 scaled by 0.8 is the loop's pitch of 101.6, so the two must change together.
    const float reserve = n > 0 ? ((float) (n - 1) * 127.0f + 171.0f + e) * 0.8f : 32.0f;
    // A short strip has no room for the meter: its height stays at 0, never below.
    meterArea = { 25.6f, 83.2f, 44.0f, std::max (H - 83.2f - reserve, 0.0f) };

    // Knobs are placed from the bottom up, hence the backward loop; the last one in the list sits
    // lowest.
    float y = H - 14.4f;
    for (int i = n - 1; i >= 0; --i)
    {
        // The key is placed only when autoIndex names a knob in the list. Moving y up by 32 first
        // makes room for it: it starts 9.6 below the new y and, at 22 high, ends within that
        // space.
        const bool keyHere = autoKey != nullptr && i == autoIndex;
        if (keyHere)
            y -= 0.8f * e;

        knobs[(size_t) i]->setBounds (juce::roundToInt (W / 2.0f - 30.0f), juce::roundToInt (y - 85.6f), 60, 86);

        if (keyHere)
            autoKey->setBounds (juce::roundToInt (W / 2.0f - 25.6f), juce::roundToInt (y + 9.6f), 51, 22);

        y -= 101.6f;
    }
}

void OutputStrip::onFrame (double t)
{
    // The first frame has no predecessor and counts as 1/60 s. The limits turn a clock that runs
    // backwards into no time, and a long pause into 0.1 s, so the bars drop 1.5 dB at most.
    const double dt = lastFrameTime > 0.0 ? juce::jlimit (0.0, 0.1, t - lastFrameTime) : 1.0 / 60.0;
    lastFrameTime = t;
    // Hold times are measured on this sum of limited steps, so a long pause does not make the hold
    // lines expire at once.
    clock += dt;

    const auto readings = source.take();

    for (size_t c = 0; c < 2; ++c)
    {
        auto& ch = channels[c];
        const auto& reading = readings[c];
        const bool hasSamples = reading.count > 0;
        // Zero has no logarithm and goes straight to the floor; a peak of 0.5 gives about -6 dB.
        const float r = reading.peak > 0.0f ? std::max (20.0f * std::log10 (reading.peak), floorDb) : floorDb;

        // Rises at once but falls at 15 dB a second: after 1/60 s a bar at -10 with a new reading
        // of -12 stands at -10.25.
        ch.peakDb = std::max ({ floorDb, ch.peakDb - 15.0f * (float) dt, hasSamples ? r : floorDb });

        // An equal or louder reading renews the hold. After 1.5 s the line drops to the bar's
        // present level, not to the floor, and waits there for another 1.5 s. It relies on peakDb
        // having been updated just above.
        if (r >= ch.holdDb || clock - ch.holdTime > 1.5)
        {
            ch.holdDb = ch.peakDb;
            ch.holdTime = clock;
        }

        // The small margin lets a peak just short of full scale count: 0.9999 is about -0.0009 dB
        // and lights the lamp. It stays lit until a click.
        if (hasSamples && r >= -0.001f)
            ch.clipped = true;

        if (! heldReading && hasSamples)
            heldDb = std::max (heldDb, r);
    }

    if (heldReading)
        heldDb = heldReading();

    // Only what moved: a steady meter costs the host nothing, a falling bar a few rows.
    const auto now = shown();
    collectChangedArea (lastShown, now);
    lastShown = now;

    for (const auto& r : frameRepaint)
        repaint (r);
}

OutputStrip::Shown OutputStrip::shown() const
{
    // Everything at or below -60 dB shares this position, so movement down there compares as equal
    // and causes no repaint.
    const float hidden = meterArea.getBottom();
    Shown s;

    for (size_t c = 0; c < 2; ++c)
    {
        const auto& ch = channels[c];
        s.barTop[c] = ch.peakDb > -60.0f ? yForDb (ch.peakDb) : hidden;
        s.holdY[c] = ch.holdDb > -60.0f ? yForDb (ch.holdDb) : hidden;
        s.holdRed[c] = ch.holdDb >= -0.001f;
        s.clipped[c] = ch.clipped;
    }

    // Comparing the printed characters ignores changes too small to see: -6.01 and -6.04 both read
    // "-6.0".
    s.readout = readoutChars();
    s.readoutRed = heldDb >= -0.001f;
    return s;
}

void OutputStrip::collectChangedArea (const Shown& before, const Shown& after)
{
    std::array<juce::Rectangle<int>, maxRepaintAreas> areas;
    int count = 0;
    const auto bounds = getLocalBounds();
    // Clips to the strip and drops what is empty. The count test guards the fixed array should
    // more kinds of change be added than it has room for.
    const auto add = [&] (juce::Rectangle<int> r) {
        r = r.getIntersection (bounds);
        if (! r.isEmpty() && count < maxRepaintAreas)
            areas[(size_t) count++] = r;
    };
    // Two pixels of slack around each change: the bars and lines snap to device pixels.
    const auto rows = [&] (float x, float width, float y0, float y1) {
        add (juce::Rectangle<float>::leftTopRightBottom (x - 2.0f, std::min (y0, y1) - 2.0f, x + width + 2.0f,
                                                         std::max (y0, y1) + 2.0f)
                 .getSmallestIntegerContainer());
    };

    for (size_t c = 0; c < 2; ++c)
    {
        // Only the rows between the old and the new top differ, whichever way the bar moved.
        if (before.barTop[c] != after.barTop[c])
            rows (barX[c], barWidth, before.barTop[c], after.barTop[c]);

        if (before.holdY[c] != after.holdY[c] || before.holdRed[c] != after.holdRed[c])
        {
            // The old place needs repainting to erase the line and the new one to draw it. Each
            // has no height of its own and gets its rows from the slack.
            rows (barX[c], barWidth, before.holdY[c], before.holdY[c]);
            rows (barX[c], barWidth, after.holdY[c], after.holdY[c]);
        }

        // The lamp's glow reaches 3.5 radii.
        if (before.clipped[c] != after.clipped[c])
            rows (lampX[c] - 10.0f, 20.0f, lampY - 10.0f, lampY + 10.0f);
    }

    if (before.readout != after.readout || before.readoutRed != after.readoutRed)
        add (readoutArea.expanded (4.0f).getSmallestIntegerContainer());

    // Areas that overlap or touch become one: the window's repaint list merges overlapping
    // areas through a list of its own on the heap, and a scaled editor can make touching ones
    // overlap.
    for (bool merged = true; merged;)
    {
        merged = false;
        for (int i = 0; i < count && ! merged; ++i)
            for (int j = i + 1; j < count && ! merged; ++j)
                if (areas[(size_t) i].expanded (1).intersects (areas[(size_t) j]))
                {
                    // The last area fills the gap, since order does not matter. The search then
                    // starts over, because the larger union may reach an area already passed. Each
                    // merge removes one area, so the loop ends.
                    areas[(size_t) i] = areas[(size_t) i].getUnion (areas[(size_t) j]);
                    areas[(size_t) j] = areas[(size_t) --count];
                    merged = true;
                }
    }

    // The areas are already apart by now, so they are added without another merging pass.
    frameRepaint.clear();
    for (int i = 0; i < count; ++i)
        frameRepaint.addWithoutMerging (areas[(size_t) i]);
}

void OutputStrip::mouseDown (const juce::MouseEvent&)
{
    for (auto& ch : channels)
    {
        // Only the latched values are reset; the bar keeps falling from where it is, and the hold
        // line joins it there.
        ch.clipped = false;
        ch.holdDb = ch.peakDb;
        ch.holdTime = clock;
    }
    heldDb = floorDb;

    // With an outside reading the next frame copies that value back into heldDb, so its owner has
    // to reset it as well.
    if (onReset)
        onReset();

    repaint();
}

OutputStrip::ReadoutChars OutputStrip::readoutChars() const
{
    // Starts zeroed because shown compares whole arrays: leftover characters after the end of the
    // text would make equal readouts look different.
    ReadoutChars chars {};
    // A held reading that is no number (NaN) shows as nothing held.
    if (heldDb > -100.0f)
        std::snprintf (chars.data(), chars.size(), "%.1f", (double) heldDb);
    else
        chars[0] = '-';
    return chars;
}

juce::String OutputStrip::readoutText() const
{
    // Written as a negation so that NaN also ends here, in step with readoutChars.
    if (! (heldDb > -100.0f))
        return "-";

    return juce::String (readoutChars().data()).replace ("-", juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")));
}

std::vector<int> OutputStrip::scaleNumbers() const
{
    // Back to unscaled units, so the limits of 300 and 260 mean meters taller than 240 and 208
    // pixels. Shorter meters drop numbers to keep them from crowding.
    const float m = meterArea.getHeight() / 0.8f;

    if (m > 300.0f)
        return { 0, 3, 6, 9, 12, 18, 24, 36, 48, 60 };
    if (m > 260.0f)
        return { 0, 3, 6, 12, 18, 24, 36, 60 };
    return { 0, 6, 12, 24, 60 };
}

void OutputStrip::paint (juce::Graphics& g)
{
    const auto finish = getFinish ? getFinish() : Finish::purple;
    const auto scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.5f);
    // The plate inside the layer follows the cache scale, which an editor freezes during a live
    // resize: the layer is drawn again when it settles.
    const auto plateScale = cacheScale (g, *this, minimumCacheScale, maximumCacheScale);
    // The key names what the static layer depends on. Whatever else paintStatic comes to draw from
    // must join it or clear staticKey, or the old picture stays.
    const auto key = juce::String (getWidth()) + "x" + juce::String (getHeight()) + "@" + juce::String (scale, 3) + "/"
        + juce::String (plateScale, 2) + "/" + juce::String ((int) finish) + "/" + label;

    if (key != staticKey)
    {
        staticKey = key;
        // The image is sized in device pixels, 150 for a width of 100 at scale 1.5, while the
        // transform lets paintStatic keep to logical units.
        staticLayer = juce::Image (juce::Image::ARGB, std::max (1, (int) std::ceil ((float) getWidth() * scale)),
                                   std::max (1, (int) std::ceil ((float) getHeight() * scale)), true);
        juce::Graphics layer (staticLayer);
        layer.addTransform (juce::AffineTransform::scale (scale));
        paintStatic (layer, finish);
    }

    drawPixelExact (g, *this, staticLayer, {}, scale);

    paintGlassText (g, readoutArea, readoutText(), 13.5f, {}, 1.0f, juce::Justification::centred,
                    heldDb >= -0.001f ? colours::clip : colours::pearlBright);

    for (size_t c = 0; c < 2; ++c)
        if (channels[c].clipped)
            paintClipLed (g, { lampX[c], lampY }, 2.6f);

    const float s = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.5f);
    const float bottom = snap (meterArea.getY() + 4.8f + meterArea.getHeight() - 9.6f, s);
    const float p = std::max (1.0f / s, 0.0f);
    // The top of a full bar, against which the cut below is measured.
    const float highest = snap (yForDb (0.0f), s);

    // Rendered at full height with the gradient in place; later frames only cut from these images.
    if (barKey != key)
    {
        barKey = key;
        for (size_t c = 0; c < 2; ++c)
            bars[c] = renderBar (barX[c], highest, bottom, s);
    }

    for (size_t c = 0; c < 2; ++c)
    {
        const auto& ch = channels[c];
        const float x = barX[c];

        // The image is invalid when the meter has no height to draw in.
        if (ch.peakDb > -60.0f && bars[c].isValid())
        {
            // The bar's rows from its top down, out of the full bar drawn once.
            const float top = snap (yForDb (ch.peakDb), s);
            // Rows to leave out at the top: at scale 2, a bar top 10 units below the highest point
            // skips 20 rows. The limit keeps the cut inside the image.
            const auto skip = juce::jlimit (0, bars[c].getHeight(), (int) std::round ((top - highest) * s));
            // Must round down just as renderBar does, or the partly covered edge columns would
            // land one pixel off.
            const auto left = std::floor (x * s) / s;
            drawPixelExact (g, *this,
                            bars[c].getClippedImage ({ 0, skip, bars[c].getWidth(), bars[c].getHeight() - skip }),
                            { left, top }, s);
            g.setColour (juce::Colours::white.withAlpha (0.55f));
            g.fillRect (x, top, barWidth, p);
        }

        if (ch.holdDb > -60.0f)
        {
            const float y = snap (yForDb (ch.holdDb), s);
            g.setColour (ch.holdDb >= -0.001f ? colours::clip : juce::Colours::white.withAlpha (0.95f));
            g.fillRect (x, y - 0.75f, barWidth, 1.5f);
        }
    }
}

juce::Image OutputStrip::renderBar (float x, float top, float bottom, float s) const
{
    // Whole device pixels around the bar; its own edges keep their partial columns.
    const auto left = std::floor (x * s);
    // At scale 1 the first bar runs from 30.4 to 44.8, so the image covers columns 30 to 45, which
    // makes it 15 wide.
    const auto width = std::max (1, (int) std::ceil ((x + barWidth) * s) - (int) left);
    const auto height = (int) std::round ((bottom - top) * s);
    if (height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // Moves the image's corner to the origin before scaling, so drawing keeps to the strip's
    // coordinates and the bar starts at the 0.4 left over from 30.4.
    g.addTransform (juce::AffineTransform::translation (-left / s, -top).scaled (s));
    const juce::Rectangle<float> bar { x, top, barWidth, bottom - top };
    g.setGradientFill (meterGradient (1.0f));
    g.fillRect (bar);
    g.setGradientFill (tubeShade (x, barWidth));
    g.fillRect (bar);
    return image;
}

void OutputStrip::paintStatic (juce::Graphics& g, Finish finish)
{
    const float cx = (float) getWidth() / 2.0f;

    // The plate goes first because everything after it is drawn on top.
    plateCache.paint (g, *this, getLocalBounds(), finish, 37);

    // A round shadow behind the legend: it fades out 32 from the centre, just where the
    // rectangle's sides end.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), cx, 24.0f,
                                             juce::Colours::black.withAlpha (0.0f), cx + 32.0f, 24.0f, true));
    g.fillRect (cx - 32.0f, 14.4f, 64.0f, 17.6f);
    paintLegend (g, label, cx, 27.2f, 11.5f, 0.92f, 65.6f);

    paintGlass (g, readoutArea, finish);
    // Lamps are drawn unlit here; paint puts the lit ones over them.
    for (float x : lampX)
        paintLed (g, { x, lampY }, false, 2.6f);
    paintGlass (g, meterArea, finish);

    g.setFont (Theme::numeric (10.0f, Bold));
    for (int l : scaleNumbers())
    {
        // The scale numbers are positive, while yForDb wants dB below zero. Using the same mapping
        // as the bars keeps marks and levels in line.
        const float y = yForDb ((float) -l);
        const juce::String number (l);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // A dark copy 0.6 lower goes first and serves as the shadow of the light number.
        text::drawText (g, number, juce::Rectangle<float> (0.0f, y - 5.4f, meterArea.getX() - 5.0f, 11.0f),
                        juce::Justification::centredRight, true);
        g.setColour (scaleInk.withAlpha (l == 0 ? 0.9f : 0.6f));
        text::drawText (g, number, juce::Rectangle<float> (0.0f, y - 6.0f, meterArea.getX() - 5.0f, 11.0f),
                        juce::Justification::centredRight, true);
        g.setColour (scaleInk.withAlpha (0.35f));
        g.fillRect (meterArea.getX() - 3.5f, y - 0.4f, 2.5f, 0.8f);
    }

    const float s = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.5f);
    // Snapped in the same way as in paint, so the moving bar covers its bed without a seam.
    const float top = snap (meterArea.getY() + 4.8f, s);
    const float bottom = snap (meterArea.getY() + 4.8f + meterArea.getHeight() - 9.6f, s);
    for (float x : barX)
    {
        const juce::Rectangle<float> bed { x, top, barWidth, bottom - top };
        // The bed is a faint version of the full bar, with the same gradient and the tube shading
        // at half strength, so the empty part still looks like a tube.
        g.setGradientFill (meterGradient (0.07f));
        g.fillRect (bed);
        auto shade = tubeShade (x, barWidth);
        shade.multiplyOpacity (0.5f);
        g.setGradientFill (shade);
        g.fillRect (bed);
    }

    paintLegend (g, "L", lampX[0], meterArea.getBottom() + 14.4f, 9.0f, 0.7f, 0.0f);
    paintLegend (g, "R", lampX[1], meterArea.getBottom() + 14.4f, 9.0f, 0.7f, 0.0f);
}
} // namespace velto::onyx

/*
 * Draws one or two spectrum traces, before and after processing, with a fading peak-hold line and
 * a settings menu. onFrame advances the traces through step while the component is showing, and
 * step asks for a repaint when a trace or the fade has moved. Painting turns the traces' points
 * into paths on the axis given by shownAxis. View, speed, range and freeze are read from
 * AnalyzerSettings at each use, so a change made in the menu takes effect without being passed to
 * this component. Either fifo may be null, and the choice of traces takes that into account.
 */
#include "SpectrumAnalyzer.h"

#include "AnalyzerSettings.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto
{
SpectrumAnalyzer::SpectrumAnalyzer (AnalyzerFifo* preFifo, AnalyzerFifo* postFifo)
    : pre (preFifo), post (postFifo), vblank (this, [this] { onFrame (vblankNow()); })
{
    // The component lets the mouse through to what lies beneath it, so a right click opens the
    // menu only when another component hands its event to handlePopup.
    setInterceptsMouseClicks (false, false);
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::resized()
{
    // One point stands for two pixels, rounded up so that an odd width is covered to its end: 301
    // px gives 151 points. The minimum of 1 covers a width of zero.
    numPoints = std::max (1, (int) std::ceil (getWidth() / 2.0));
}

// A view that asks for a trace without a fifo falls back to the other one. With just a post fifo,
// preOnly therefore still shows post, and only the off view hides it. showsPre mirrors this.
bool SpectrumAnalyzer::showsPost() const
{
    using View = AnalyzerSettings::View;
    const auto view = AnalyzerSettings::view();
    return post.fifo != nullptr
        && (view == View::prePost || view == View::postOnly || (view == View::preOnly && pre.fifo == nullptr));
}

bool SpectrumAnalyzer::showsPre() const
{
    using View = AnalyzerSettings::View;
    const auto view = AnalyzerSettings::view();
    return pre.fifo != nullptr
        && (view == View::prePost || view == View::preOnly || (view == View::postOnly && post.fifo == nullptr));
}

FrequencyAxis SpectrumAnalyzer::shownAxis() const
{
    // Works on a copy so the component's own axis keeps its floor for when the range goes back to
    // 0. With a top of 6 dB, a range of 60 puts the floor at -54.
    auto shown = axis;
    if (const auto range = AnalyzerSettings::rangeDb(); range > 0.0f)
        shown.minDb = shown.maxDb - range;
    return shown;
}

const SpectrumAnalyzer::Trace* SpectrumAnalyzer::shownTrace() const
{
    // Post wins when both are shown, so the peak-hold line belongs to the trace drawn in full.
    return showsPost() ? &post : showsPre() ? &pre : nullptr;
}

void SpectrumAnalyzer::onFrame (double timestamp)
{
    const auto dt = (float) frameStep (lastTimestamp, timestamp);
    if (isShowing())
        step (dt);
}

void SpectrumAnalyzer::step (float dt)
{
    bool changed = false;

    // Pausing or freezing stops the traces, while the fade and the hover timer below keep running.
    // The width test also guards the division by the width.
    if (! paused && ! AnalyzerSettings::frozen() && getWidth() >= 1)
    {
        pre.setActive (showsPre());
        post.setActive (showsPost());

        // A negative override means that the smoothing from the settings applies.
        auto feel = AnalyzerSettings::feel (AnalyzerSettings::speed());
        if (smoothingOverride >= 0.0f)
            feel.smoothingOct = smoothingOverride;

        // Point i covers the 2 px column from 2i, so the span ends where the last column does.
        const auto top = axis.minHz
            * std::pow (axis.maxHz / axis.minHz,
                        (2.0f * (float) numPoints - (float) getLocalBounds().getX()) / (float) getWidth());
        // With a width of 300 and 150 points, top equals maxHz; with 301 and 151 points it lies
        // slightly above. Both results are stored before they are combined, because calling the
        // updates inside the || would skip post whenever pre had changed.
        const bool preChanged = pre.update (axis.minHz, top, numPoints, dt, feel);
        const bool postChanged = post.update (axis.minHz, top, numPoints, dt, feel);
        changed = preChanged || postChanged;
    }

    // Hovering brings up the peak-hold line even when it is switched off.
    holdFadeTarget = hoverX.has_value() || showPeakHold ? 1.0f : 0.0f;
    const bool fadeMoved = holdFade != holdFadeTarget;
    if (fadeMoved)
        smoothToward (holdFade, holdFadeTarget, dt, holdFadeMs);

    hoverTimer += dt;
    if (hoverTimer >= 0.12f)
    {
        hoverTimer = 0.0f;
        refreshHover();
    }

    // Looking at the previous frame as well gives one more repaint after the last change.
    if (fadeMoved || changed || changedLastFrame)
        repaintVisible();
    changedLastFrame = changed;
}

void SpectrumAnalyzer::setShowPeakHold (bool shouldShow)
{
    // Needs no repaint, since the next step sees the new fade target and repaints while the fade
    // moves.
    showPeakHold = shouldShow;
}

void SpectrumAnalyzer::repaintVisible()
{
    if (occluders.isEmpty())
    {
        repaint();
        return;
    }

    // Areas covered by occluders, given in this component's coordinates, are left out of the
    // repaint. If they cover everything, nothing is repainted.
    juce::RectangleList<int> visible (getLocalBounds());
    for (const auto& r : occluders)
        visible.subtract (r);
    for (const auto& r : visible)
        repaint (r);
}

// Maps values to a line, or to a closed shape for filling. It returns an empty path when there are
// no values or the scale has no span, which draws nothing.
juce::Path SpectrumAnalyzer::buildPath (const std::vector<float>& values, juce::Rectangle<float> area,
                                        bool closed) const
{
    juce::Path path;
    const auto scale = shownAxis();
    if (values.empty() || ! (scale.maxDb > scale.minDb))
        return path;

    // Very low values are clamped to 2 px below the area, so a flat trace at the floor lies
    // outside the visible part instead of drawing a line along the bottom edge.
    const auto bottom = area.getBottom() + 2.0f;
    const auto y = [&] (float v) {
        return juce::jlimit (area.getY(), bottom,
                             area.getY() + area.getHeight() * (scale.maxDb - v) / (scale.maxDb - scale.minDb));
    };
    const auto x = area.getX();

    if (closed)
    {
        path.startNewSubPath (x, bottom);
        path.lineTo (x, y (values[0]));
    }
    else
    {
        path.startNewSubPath (x, y (values[0]));
    }

    path.lineTo (x + 1.0f, y (values[0]));
    // Each point sits in the middle of its two-pixel column: point 0 at x + 1, point 1 at x + 3.
    // The segment from the left edge to x + 1 is flat.
    for (size_t i = 1; i < values.size(); ++i)
        path.lineTo (x + 2.0f * ((float) i + 0.5f), y (values[i]));

    if (closed)
    {
        path.lineTo (x + area.getWidth(), bottom);
        path.closeSubPath();
    }

    return path;
}

void SpectrumAnalyzer::paint (juce::Graphics& g)
{
    const auto& screen = Theme::screen();
    const auto area = getLocalBounds().toFloat();

    if (showGrid)
        shownAxis().paintGrid (g, area, true, 12.0f);

    const bool withPre = showsPre(), withPost = showsPost();

    if (withPre && pre.engine.presence > 0.0f)
    {
        // Beside post, pre is reduced to a faint backdrop drawn first, so post lies on top. Alone,
        // it gets the full treatment.
        if (withPost)
        {
            const auto p = pre.engine.presence * traceOpacity;
            g.setColour (screen.highlight.withAlpha (0.045f * p));
            g.fillPath (buildPath (pre.engine.points, area, true));
            g.setColour (screen.highlight.withAlpha (0.16f * p));
            g.strokePath (buildPath (pre.engine.points, area, false), juce::PathStrokeType (1.0f));
        }
        else
        {
            paintFull (g, pre, area);
        }
    }

    if (withPost && post.engine.presence > 0.0f)
        paintFull (g, post, area);

    if (const auto* shown = shownTrace(); shown != nullptr && holdFade > 0.001f && shown->engine.presence > 0.0f)
    {
        g.setColour (screen.text.withAlpha (holdFade * 0.55f * shown->engine.presence));
        g.strokePath (buildPath (shown->engine.holdPoints, area, false), juce::PathStrokeType (1.0f));
    }
}

void SpectrumAnalyzer::paintFull (juce::Graphics& g, const Trace& trace, juce::Rectangle<float> area) const
{
    const auto& accent = Theme::screen().accent;
    const auto p = trace.engine.presence;

    // The fill fades downwards: it keeps the primary colour through the top quarter and blends
    // into the nearly clear secondary at the bottom. The stroke further down runs its gradient
    // from left to right instead.
    g.setGradientFill (juce::ColourGradient (accent.primary.withAlpha (0.3f * traceOpacity * p), 0.0f,
                                             area.getY() + area.getHeight() / 4.0f,
                                             accent.secondary.withAlpha (0.02f * p), 0.0f, area.getBottom(), false));
    g.fillPath (buildPath (trace.engine.points, area, true));

    const auto strokeAlpha = 0.9f * traceOpacity * p;
    g.setGradientFill (juce::ColourGradient (accent.primary.withMultipliedAlpha (strokeAlpha), area.getX(), 0.0f,
                                             accent.secondary.withMultipliedAlpha (strokeAlpha), area.getRight(), 0.0f,
                                             false));
    g.strokePath (buildPath (trace.engine.points, area, false), juce::PathStrokeType (1.4f));
}

bool SpectrumAnalyzer::handlePopup (const juce::MouseEvent& e)
{
    // The return value tells the caller whether the click was used for the menu.
    if (! e.mods.isPopupMenu())
        return false;

    showSettingsMenu (e.getScreenPosition());
    return true;
}

void SpectrumAnalyzer::showSettingsMenu (juce::Point<int> screenPosition)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Analyzer");

    const auto items = createSettingsMenu();
    for (juce::PopupMenu::MenuItemIterator it (items); it.next();)
        menu.addItem (it.getItem());

    // The call returns before a choice is made. The item callbacks capture no pointer to this
    // analyzer, so they remain valid if it is deleted while the menu is open.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 })
                            .withMinimumWidth (170));
}

juce::PopupMenu SpectrumAnalyzer::createSettingsMenu() const
{
    using S = AnalyzerSettings;
    const auto view = S::view();
    const auto speed = S::speed();
    const auto range = S::rangeDb();
    const auto tilt = S::tiltDb();
    const bool both = pre.fifo != nullptr && post.fifo != nullptr;

    juce::PopupMenu menu;
    menu.addItem (both ? "Show pre + post" : "Show", true, view == S::View::prePost,
                  [] { S::setView (S::View::prePost); });
    // With a single trace, both of these entries would show the same thing as "Show", so they are
    // left out.
    if (both)
    {
        menu.addItem ("Show post only", true, view == S::View::postOnly, [] { S::setView (S::View::postOnly); });
        menu.addItem ("Show pre only", true, view == S::View::preOnly, [] { S::setView (S::View::preOnly); });
    }
    menu.addItem ("Off", true, view == S::View::off, [] { S::setView (S::View::off); });
    menu.addSeparator();

    // The state is read again at the click, so the toggle acts on the current value and not on the
    // one shown when the menu was built.
    menu.addItem ("Freeze", true, S::frozen(), [] { S::setFrozen (! S::frozen()); });
    menu.addItem ("Speed: slow", true, speed == S::Speed::slow, [] { S::setSpeed (S::Speed::slow); });
    menu.addItem ("Speed: medium (default)", true, speed == S::Speed::medium, [] { S::setSpeed (S::Speed::medium); });
    menu.addItem ("Speed: fast", true, speed == S::Speed::fast, [] { S::setSpeed (S::Speed::fast); });
    menu.addSeparator();

    menu.addItem ("Range: default", true, range == 0.0f, [] { S::setRangeDb (0.0f); });
    for (int db : { 60, 90, 120 })
        menu.addItem ("Range: " + juce::String (db) + " dB", true, range == (float) db,
                      [db] { S::setRangeDb ((float) db); });
    menu.addSeparator();

    for (float slope : { 0.0f, 3.0f, 4.5f, 6.0f })
    {
        // Only 4.5 needs a decimal; the others print as whole numbers, such as "Slope: 3 dB/oct".
        const auto number = slope == 4.5f ? juce::String (slope, 1) : juce::String ((int) slope);
        menu.addItem ("Slope: " + number + " dB/oct" + (slope == 4.5f ? " (default)" : ""), true,
                      std::abs (tilt - slope) < 0.01f, [slope] { S::setTiltDb (slope); });
    }
    menu.addSeparator();

    menu.addItem ("Reset analyzer", true, false, [] { S::reset(); });
    return menu;
}
} // namespace velto

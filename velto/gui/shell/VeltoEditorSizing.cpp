// The editor's scaling into its window, live resizes, the design-proportion correction, the host
// nudge and the skin switch.

#include "VeltoEditor.h"

#include <cmath>

namespace velto
{
namespace
{
    constexpr int settleMs = 180;
    constexpr int resyncMs = 250;

    // JUCE's corner resizer, except over the Bypass chip, which it would otherwise partly cover.
    class ChipSafeCorner : public juce::ResizableCornerComponent
    {
    public:
        ChipSafeCorner (juce::Component& editorToResize, juce::ComponentBoundsConstrainer* constrainer,
                        juce::Component& chipToSpare)
            : juce::ResizableCornerComponent (&editorToResize, constrainer), editor (editorToResize), chip (chipToSpare)
        {
        }

        bool hitTest (int x, int y) override
        {
            const auto inEditor = editor.getLocalPoint (this, juce::Point<int> (x, y));
            const auto chipArea = editor.getLocalArea (&chip, chip.getLocalBounds());

            if (chip.isVisible() && chipArea.contains (inEditor))
                return false;

            return juce::ResizableCornerComponent::hitTest (x, y);
        }

    private:
        juce::Component& editor;
        juce::Component& chip;
    };
} // namespace

void VeltoEditor::installCornerResizer()
{
    if (resizableCorner == nullptr)
        return;

    const auto bounds = resizableCorner->getBounds();
    resizableCorner = std::make_unique<ChipSafeCorner> (*this, &constrainer, bypassChip);
    juce::Component::addChildComponent (resizableCorner.get());
    resizableCorner->setAlwaysOnTop (true);
    resizableCorner->setBounds (bounds);
    resizableCorner->setVisible (true);
}

void VeltoEditor::setScaledSize (float scale)
{
    const auto s = juce::jlimit (minimumScale, maximumScale, scale);
    setSize (juce::roundToInt (designWidth * s), juce::roundToInt (designHeight * s));
}

void VeltoEditor::applyScale (float scale)
{
    setScaledSize (scale);
}

void VeltoEditor::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const float s = juce::jmin (w / (float) designWidth, h / (float) designHeight);

    // The offset's floor allows for the rounding of s, so that a window that fits exactly does
    // not put the content one pixel to the left of it.
    const auto offset = [s] (float window, int design) {
        return std::floor ((window - s * (float) design) / 2.0f + 0.001f);
    };
    content.setTransform (
        juce::AffineTransform::scale (s).translated (offset (w, designWidth), offset (h, designHeight)));

    // A window without area has no scale worth keeping.
    if (s > 0.0f)
        processorRef.setUiScale (s);

    if (lastCacheScale > 0.0f)
    {
        if (! liveResizing)
            beginLiveResize();

        resizeSettled.start (settleMs);
    }
}

void VeltoEditor::beginLiveResize()
{
    liveResizing = true;

    if (auto* peer = getPeer())
    {
        const auto engines = peer->getAvailableRenderingEngines();
        const int software = engines.indexOf ("Software Renderer");
        const int current = peer->getCurrentRenderingEngine();

        if (software >= 0 && software != current)
        {
            savedRenderer = current;
            peer->setCurrentRenderingEngine (software);
        }
    }
}

float VeltoEditor::scaleForCaches (float scale)
{
    if (liveResizing && lastCacheScale > 0.0f)
        return lastCacheScale;

    lastCacheScale = scale;
    return scale;
}

void VeltoEditor::endLiveResize()
{
    resizeSettled.stop();

    // A resize never settles while the user still holds a button.
    if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
    {
        resizeSettled.start (settleMs);
        return;
    }

    if (awaitingHost)
    {
        awaitingHost = false;

        // The host did not follow the last correction: the editor follows the host.
        if (auto* parent = getParentComponent(); parent != nullptr)
            if (const auto area = parentAreaInOwnUnits (*parent); getBounds() != area)
                setBounds (area);
    }

    if (requestDesignProportions())
    {
        awaitingHost = true;
        return;
    }

    liveResizing = false;
    settledSize = { getWidth(), getHeight() };

    // A host that took the correction may later ask for the size it had before, as a new resize;
    // one that kept its own size is not asked again for that size.
    if (settledSize != lastRequestedSize)
        lastRequestedSize = {};

    if (auto* peer = getPeer(); peer != nullptr && savedRenderer >= 0)
        peer->setCurrentRenderingEngine (savedRenderer);

    savedRenderer = -1;
    content.repaint();
}

bool VeltoEditor::requestDesignProportions()
{
    const int w = getWidth(), h = getHeight();

    if (h <= 0)
        return false;

    const double err = std::abs (((double) w / (double) h) / ((double) designWidth / (double) designHeight) - 1.0);
    const bool inProportion = err < 0.004;

    // A size in the design proportions stands where it fits. A host that keeps the proportions
    // (JUCE's wrapper gives it the aspect ratio) may still ask for more than the display holds.
    if (const auto room = roomOnDisplay(); inProportion && w <= room.x && h <= room.y)
        return false;

    // Each size is corrected at most once, so a host that insists ends the sequence.
    if (juce::Point<int> (w, h) == lastRequestedSize)
        return false;

    lastRequestedSize = { w, h };

    // A size in proportion only comes down to the display.
    float s = maximumScale;

    if (! inProportion)
    {
        const double dw = settledSize.x > 0 ? std::abs ((double) w / settledSize.x - 1.0) : 1.0;
        const double dh = settledSize.y > 0 ? std::abs ((double) h / settledSize.y - 1.0) : 0.0;

        // The dimension changed more since the last settled size decides; ties go to the width.
        const bool widthDecides = dw >= dh || settledSize.y <= 0;
        s = widthDecides ? (float) w / (float) designWidth : (float) h / (float) designHeight;
    }

    // Never larger than the display: a window stretched along one side would otherwise put the
    // lower part of the editor out of reach.
    setScaledSize (juce::jmin (s, largestScaleOnDisplay()));
    return getWidth() != w || getHeight() != h;
}

juce::Point<int> VeltoEditor::roomOnDisplay() const
{
    const juce::Point<int> largest (juce::roundToInt (designWidth * maximumScale),
                                    juce::roundToInt (designHeight * maximumScale));
    const auto area = displayArea ? displayArea() : juce::Rectangle<int>();

    if (area.isEmpty())
        return largest;

    // The area in the editor's own units (a host-scaled editor shows larger than its bounds),
    // rounded down, so that the whole-pixel size at the resulting scale never outgrows it. The
    // editor grows right and down from where it sits: what lies above or left of its corner (a
    // host's toolbar) is no room for it.
    auto own = getLocalArea (nullptr, area.toFloat());
    own = own.withLeft (juce::jmax (own.getX(), 0.0f)).withTop (juce::jmax (own.getY(), 0.0f));
    const auto down = [] (float v) { return (int) std::floor (v + 0.001f); };
    return { juce::jmin (down (own.getWidth()), largest.x), juce::jmin (down (own.getHeight()), largest.y) };
}

float VeltoEditor::largestScaleOnDisplay() const
{
    const auto room = roomOnDisplay();
    const float s = juce::jmin ((float) room.x / (float) designWidth, (float) room.y / (float) designHeight);
    return juce::jlimit (minimumScale, maximumScale, s);
}

juce::Rectangle<int> VeltoEditor::userAreaOfOwnDisplay() const
{
    // An editor in no window is on no display.
    if (getPeer() == nullptr)
        return {};

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

juce::Rectangle<int> VeltoEditor::parentAreaInOwnUnits (const juce::Component& parent) const
{
    // A host that scales the editor (JUCE's VST3 wrapper on a scaled screen) gives it a transform
    // and sizes its parent in scaled pixels. Rounded down, so the editor never outgrows the parent.
    const auto area = parent.getLocalBounds().toFloat().transformedBy (getTransform().inverted());
    const auto down = [] (float v) { return (int) std::floor (v + 0.001f); };
    return { juce::roundToInt (area.getX()), juce::roundToInt (area.getY()), down (area.getWidth()),
             down (area.getHeight()) };
}

void VeltoEditor::parentSizeChanged()
{
    hostResync.start (resyncMs);
}

void VeltoEditor::resyncHostSize()
{
    hostResync.stop();

    auto* parent = getParentComponent();

    if (parent == nullptr || liveResizing)
        return;

    // Compared in the parent's pixels: a host-scaled editor's own size is in unscaled units.
    const juce::Point<int> parentSize (parent->getWidth(), parent->getHeight());
    const auto shown = parent->getLocalArea (this, getLocalBounds().toFloat());

    if (std::abs ((float) parentSize.x - shown.getWidth()) <= 2.001f
        && std::abs ((float) parentSize.y - shown.getHeight()) <= 2.001f)
        return;

    if (parentSize == lastParentSize)
        return;

    lastParentSize = parentSize;

    // Two size changes reach the host as two resize requests, the last for the editor's own size.
    const int w = getWidth(), h = getHeight();
    setSize (w, h + 1);
    setSize (w, h);
}

void VeltoEditor::Constrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                            const juce::Rectangle<int>& limits, bool isStretchingTop,
                                            bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    if (keepAspect && keepAspect())
    {
        // The corner never drags the editor past the display: for this step the maximum is the
        // largest size in the design proportions that fits there.
        const int minW = getMinimumWidth(), minH = getMinimumHeight();
        const int maxW = getMaximumWidth(), maxH = getMaximumHeight();
        const auto largest = largestSize ? largestSize() : juce::Point<int>();

        if (largest.x > 0 && largest.y > 0)
            setSizeLimits (minW, minH, juce::jlimit (minW, maxW, largest.x), juce::jlimit (minH, maxH, largest.y));

        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop,
                                                       isStretchingLeft, isStretchingBottom, isStretchingRight);
        setSizeLimits (minW, minH, maxW, maxH);
        return;
    }

    // Host-driven resizes are free in proportion within the limits; the settle corrects them and
    // bounds them by the display. JUCE's VST3 wrapper never calls this: it checks a host's size
    // against the limits and the aspect ratio alone, and sets the size it settles on as it is.
    const auto ratio = getFixedAspectRatio();
    setFixedAspectRatio (0.0);
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, false, false, false, false);
    setFixedAspectRatio (ratio);
}

void VeltoEditor::applySkin (Skin skin)
{
    Theme::apply (skin, accent);
    lookAndFeel->refreshColours();

    if (content.onResized)
        content.onResized (content.getLocalBounds());

    sendLookAndFeelChange();
    content.repaint();
}
} // namespace velto

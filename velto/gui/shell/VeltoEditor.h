#pragma once

#include "FooterBar.h"
#include "HeaderBar.h"
#include "OpaqueBackstop.h"
#include "TimedCallback.h"
#include "velto/gui/controls/ToggleChip.h"
#include "velto/gui/onyx/CacheScaleSource.h"
#include "velto/gui/toolkit/LookAndFeel.h"
#include "velto/gui/toolkit/Theme.h"
#include "velto/plugin/VeltoProcessor.h"

#include <functional>

namespace velto
{
/**
    Base of every product editor: a content component laid out at the product's design size and
    scaled uniformly into the window, with the header bar on top, the footer bar at the bottom
    and the Bypass, Delta and Match chips in the footer. A product editor adds its components to
    content, places them in layoutBody and calls finishSetup last in its constructor.

    Message thread only.
*/
class VeltoEditor : public juce::AudioProcessorEditor, public onyx::CacheScaleSource
{
public:
    /** The scale range of the window relative to the design size. */
    static constexpr float minimumScale = 0.6f, maximumScale = 3.0f;

    VeltoEditor (VeltoProcessor& processor, const juce::String& shortName, Accent accent, int designWidth,
                 int designHeight);
    ~VeltoEditor() override;

    /** The parent of the header, the footer and every product component. */
    class Content : public juce::Component
    {
    public:
        Content();

        /** Called with the local bounds on every resize. */
        std::function<void (juce::Rectangle<int>)> onResized;
        /** The raised plate of the instrument skin; empty otherwise. */
        juce::Rectangle<float> plate;
        /** A faint white noise tile for the dark skin. */
        juce::Image noise;

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        void paintAnalog (juce::Graphics& g);
    };

    /** Size limits and aspect ratio; the aspect only binds the editor's own corner resizer. */
    class Constrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        /** True while the user drags the editor's corner resizer. */
        std::function<bool()> keepAspect;
        /** The largest size the corner resizer may reach (the design proportions that fit the
            display); empty or unset = the size limits alone. */
        std::function<juce::Point<int>()> largestSize;

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;
    };

    /** Refreshes the Match chip's state and gain label. */
    void updateMatchReadout();

    /** Sets the window to the design size times the scale (clamped to 0.6..3). */
    void applyScale (float scale);
    /** Switches the open editor to a skin. */
    void applySkin (Skin skin);
    /** The render scale for cached images: frozen while a live resize lasts. */
    float scaleForCaches (float scale) override;
    /** Enters the live resize: cached images keep their scale, the window renders in software. */
    void beginLiveResize();
    /** The settle tick: corrects the proportions once, or ends the live resize. */
    void endLiveResize();
    /** Brings the window back to the design aspect ratio and onto the display from where it sits;
        false when nothing was asked. */
    bool requestDesignProportions();
    /** The resync tick: nudges a host whose window size differs from the editor's. */
    void resyncHostSize();

    /** The label the Match chip shows for a gain in dB (the nearest half dB). */
    static juce::String matchLabel (bool on, float gainDb);

    /** The user area of the display the editor is on, in desktop coordinates; empty when it is
        on none, which leaves its size unbound. Tests put a display of their own here. */
    std::function<juce::Rectangle<int>()> displayArea = [this] { return userAreaOfOwnDisplay(); };

    bool isLiveResizing() const noexcept { return liveResizing; }
    juce::Point<int> getSettledSize() const noexcept { return settledSize; }
    const Constrainer& getConstrainer() const noexcept { return constrainer; }

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentSizeChanged() override;

protected:
    /** The product editor's last constructor step: sizes the window and lays the content out. */
    void finishSetup();

    /** Places the product's components in the body rectangle (design coordinates). */
    virtual void layoutBody (juce::Rectangle<int> body) = 0;

    VeltoProcessor& processorRef;

private:
    const int designWidth, designHeight;
    const Accent accent;
    juce::SharedResourcePointer<LookAndFeel> lookAndFeel;

protected:
    Content content;
    HeaderBar header;

public:
    FooterBar footer;

private:
    Constrainer constrainer;

public:
    ToggleChip bypassChip, deltaChip, matchChip;

private:
    TimedCallback matchReadout;

    bool liveResizing = false;
    float lastCacheScale = 0.0f;
    juce::Point<int> settledSize, lastRequestedSize;
    bool awaitingHost = false;
    int savedRenderer = -1;

    TimedCallback resizeSettled, hostResync;
    juce::Point<int> lastParentSize;
    OpaqueBackstop backstop { *this }; // the host's fill under a host-scaled editor is wasted work

    void layoutContent (juce::Rectangle<int> r);
    /** The parent's area as bounds for this editor, in its own (unscaled) units. */
    juce::Rectangle<int> parentAreaInOwnUnits (const juce::Component& parent) const;
    /** The room right of and below the editor's corner on its display, in its own units and whole
        pixels, at most the largest size (the largest size without a display). */
    juce::Point<int> roomOnDisplay() const;
    /** The largest scale whose window fits the display's user area (0.6..3; 3 without a display). */
    float largestScaleOnDisplay() const;
    /** The user area of the display that holds the editor's window; empty without one. */
    juce::Rectangle<int> userAreaOfOwnDisplay() const;
    void setScaledSize (float scale);
    void installCornerResizer();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltoEditor)
};
} // namespace velto

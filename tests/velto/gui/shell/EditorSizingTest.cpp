// Live resizes, the once-per-size proportion correction and its bound by the display, the host
// nudge and the constrainer, driven directly (no window: the settle and resync ticks are called by
// the test).

#include "ShellFixture.h"

#include "velto/gui/onyx/PlateCache.h"

namespace
{
using namespace velto;
using namespace velto::test;

using EditorSizing = ShellTest;

/** Stands in for a host window that holds the editor and may keep its own size. Like JUCE's VST3
    wrapper it works in its own pixels (an editor the host scales shows larger than its bounds) and
    asks for a new size only when the editor's shown size changes. */
struct HostWindow : juce::Component
{
    void childBoundsChanged (juce::Component*) override
    {
        if (editor == nullptr || placing || shownSize() == lastShown)
            return;

        lastShown = shownSize();
        if (follows)
            setSize (lastShown.x, lastShown.y);
        requests.push_back (lastShown);
    }

    /** Takes the editor at its size, then keeps its own size from now on. */
    void hold (juce::Component& editorToHold)
    {
        editor = &editorToHold;
        addAndMakeVisible (editorToHold);
        lastShown = shownSize();
        setSize (lastShown.x, lastShown.y);
        follows = false;
    }

    /** The user resizes the host's window: the editor gets that area in its own units, as the
        wrapper gives it (the smallest whole-pixel size that covers it). */
    void resizeByHost (int w, int h)
    {
        setSize (w, h);
        const juce::ScopedValueSetter<bool> guard (placing, true);
        editor->setBounds (editor->getLocalArea (this, getLocalBounds()).withPosition (0, 0));
        lastShown = { w, h };
    }

    /** The user resizes the host's window and the host asks the editor's view first, as JUCE's
        VST3 wrapper answers it: the limits and the aspect ratio applied in the editor's units,
        then the smallest whole-pixel size that covers the result. */
    void resizeThroughSizeCheck (int w, int h)
    {
        const auto& c = dynamic_cast<VeltoEditor&> (*editor).getConstrainer();
        const auto inOwn = editor->getLocalArea (this, juce::Rectangle<float> ((float) w, (float) h));
        const float minW = (float) c.getMinimumWidth(), maxW = (float) c.getMaximumWidth();
        const float minH = (float) c.getMinimumHeight(), maxH = (float) c.getMaximumHeight();
        const float aspect = (float) c.getFixedAspectRatio();
        float width = juce::jlimit (minW, maxW, inOwn.getWidth());
        float height = juce::jlimit (minH, maxH, inOwn.getHeight());

        if (width / height > aspect)
        {
            width = juce::jlimit (minW, maxW, height * aspect);
            height = width / aspect;
        }
        else
        {
            height = juce::jlimit (minH, maxH, width / aspect);
            width = height * aspect;
        }

        const auto shown = getLocalArea (editor, juce::Rectangle<float> (width, height)).getSmallestIntegerContainer();
        resizeByHost (shown.getWidth(), shown.getHeight());
    }

    /** The area a component covers in the host's window. */
    juce::Rectangle<float> shownArea (const juce::Component& c) const
    {
        return getLocalArea (&c, c.getLocalBounds().toFloat());
    }

    bool follows = true;
    std::vector<juce::Point<int>> requests;

private:
    juce::Point<int> shownSize() const { return getLocalArea (editor, editor->getLocalBounds()).getBottomRight(); }

    juce::Component* editor = nullptr;
    juce::Point<int> lastShown;
    bool placing = false;
};

juce::Point<int> sizeOf (const juce::Component& c)
{
    return { c.getWidth(), c.getHeight() };
}

/** The size requests a host window of this size gets from the editor's resync tick. */
std::vector<juce::Point<int>> nudgesAt (HostWindow& host, VeltoEditor& e, int w, int h)
{
    host.requests.clear();
    host.setSize (w, h);
    e.resyncHostSize();
    return host.requests;
}

// A resize after the first cached image has been painted is live until the settle tick.
void resizeLive (ShellEditor& e, int w, int h)
{
    e.scaleForCaches (2.0f);
    e.setSize (w, h);
}

/** Ticks the settle timer until the resize settles; the host's window then shows the editor whole. */
void settleWithinHost (HostWindow& host, ShellEditor& e)
{
    for (int tick = 0; tick < 8 && e.isLiveResizing(); ++tick)
        e.endLiveResize();
    EXPECT_FALSE (e.isLiveResizing());

    const auto shown = host.shownArea (e);
    EXPECT_LE (shown.getWidth(), (float) host.getWidth() + 0.001f);
    EXPECT_LE (shown.getHeight(), (float) host.getHeight() + 0.001f);
}

TEST_F (EditorSizing, ProportionsAreCorrectedOnceByTheDimensionChangedMore)
{
    struct Case
    {
        const char* name;
        juce::Point<int> from, to, settled;
    };

    const Case cases[] = {
        { "aspect within 0.4 %", { 820, 600 }, { 1000, 733 }, { 1000, 733 } },
        { "width changed 22 %", { 820, 600 }, { 1000, 600 }, { 1000, 732 } },
        { "height decides", { 820, 600 }, { 820, 700 }, { 957, 700 } },
        { "a tie goes to the width", { 820, 600 }, { 1025, 450 }, { 1025, 750 } },
        { "clamped to the maximum", { 2000, 1463 }, { 2600, 1500 }, { 2460, 1800 } },
    };

    for (const auto& c : cases)
    {
        ShellProduct p;
        p.setUiScale ((float) c.from.x / 820.0f);
        ShellEditor e (p);
        ASSERT_EQ (sizeOf (e), c.from) << c.name;

        resizeLive (e, c.to.x, c.to.y);
        EXPECT_TRUE (e.isLiveResizing()) << c.name;

        for (int tick = 0; tick < 4 && e.isLiveResizing(); ++tick)
            e.endLiveResize();

        EXPECT_FALSE (e.isLiveResizing()) << c.name;
        EXPECT_EQ (sizeOf (e), c.settled) << c.name;
        EXPECT_EQ (e.getSettledSize(), c.settled) << c.name;
    }
}

TEST_F (EditorSizing, AHostThatKeepsItsSizeIsCorrectedOnlyOnce)
{
    ShellProduct p;
    HostWindow host;
    ShellEditor e (p);
    host.hold (e);
    host.setSize (1200, 600);

    resizeLive (e, 1200, 600);
    e.endLiveResize(); // asks for 1200 x 878
    EXPECT_EQ (sizeOf (e), juce::Point<int> (1200, 878));
    EXPECT_TRUE (e.isLiveResizing());

    e.endLiveResize(); // the host kept 1200 x 600: the editor follows it, and asks no more
    EXPECT_EQ (sizeOf (e), juce::Point<int> (1200, 600));
    EXPECT_FALSE (e.isLiveResizing());
    EXPECT_EQ (e.getContent().getTransform().mat02, 190.0f);

    // A later resize that ends on that size again (the resync nudge's two steps) asks nothing.
    e.setSize (1200, 601);
    e.setSize (1200, 600);
    ASSERT_TRUE (e.isLiveResizing());
    e.endLiveResize();
    EXPECT_FALSE (e.isLiveResizing());
    EXPECT_EQ (sizeOf (e), juce::Point<int> (1200, 600));
}

TEST_F (EditorSizing, TheSameHostSizeAgainIsCorrectedAgain)
{
    // A user sets the host's window to one size twice, with a settled resize between (Ardour's
    // plug-in window at 3000 x 3000 on a 1920 x 1200 screen): the second is a new request, not a
    // host insisting on the first.
    ShellProduct p;
    HostWindow host;
    ShellEditor e (p);
    host.hold (e);
    host.follows = true;
    e.displayArea = [] { return juce::Rectangle<int> (0, -34, 1920, 1200); };
    e.scaleForCaches (2.0f);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        host.resizeByHost (3000, 2966);
        settleWithinHost (host, e);
        EXPECT_EQ (sizeOf (e), juce::Point<int> (1594, 1166));

        host.resizeByHost (1300, 951);
        settleWithinHost (host, e);
        EXPECT_EQ (sizeOf (e), juce::Point<int> (1300, 951));
    }
}

TEST_F (EditorSizing, AHostScaledEditorEndsWithinTheHostsWindow)
{
    // JUCE's VST3 wrapper on a scaled screen scales the editor by a transform and sizes its parent
    // in scaled pixels; whether the host follows the correction or keeps its own size, the editor
    // ends inside the host's window, within a pixel of it, with the content at design proportions.
    struct Case
    {
        float scale;
        juce::Point<int> window; // the size the user gives the host's window
        bool follows;
    };

    // Ardour's two resizes at 150 %, and others where the height decides, at each scale.
    std::vector<Case> cases;
    for (const bool follows : { false, true })
        for (const auto& [scale, window] :
             { std::pair (1.25f, juce::Point<int> (1400, 946)), std::pair (1.25f, juce::Point<int> (1600, 700)),
               std::pair (1.5f, juce::Point<int> (1400, 946)), std::pair (1.5f, juce::Point<int> (1600, 700)),
               std::pair (1.5f, juce::Point<int> (1100, 1100)), std::pair (2.0f, juce::Point<int> (1400, 946)),
               std::pair (2.0f, juce::Point<int> (2000, 800)), std::pair (2.0f, juce::Point<int> (1100, 1100)) })
            cases.push_back ({ scale, window, follows });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " " + c.window.toString() + (c.follows ? " follows" : " keeps"));
        ShellProduct p;
        HostWindow host;
        ShellEditor e (p);
        e.setScaleFactor (c.scale);
        host.hold (e);
        host.follows = c.follows;
        e.scaleForCaches (2.0f);

        host.resizeByHost (c.window.x, c.window.y);
        ASSERT_TRUE (e.isLiveResizing());
        settleWithinHost (host, e);

        const auto shown = host.shownArea (e);
        EXPECT_GE (shown.getWidth(), (float) host.getWidth() - 1.0f);
        EXPECT_GE (shown.getHeight(), (float) host.getHeight() - 1.0f);

        const auto content = host.shownArea (e.getContent());
        EXPECT_NEAR (content.getWidth() / content.getHeight(), 820.0f / 600.0f, 0.002f);
        EXPECT_TRUE (host.getLocalBounds().toFloat().expanded (0.01f).contains (content));
        EXPECT_GE (
            juce::jmax (content.getWidth() / (float) host.getWidth(), content.getHeight() / (float) host.getHeight()),
            0.99f);

        if (c.follows)
        {
            // The host took the correction: its window is at the design proportions, and the
            // dimension that decided keeps the size the user gave it.
            EXPECT_NEAR ((float) host.getWidth() / (float) host.getHeight(), 820.0f / 600.0f, 0.006f);
            EXPECT_TRUE (std::abs (host.getWidth() - c.window.x) <= 2 || std::abs (host.getHeight() - c.window.y) <= 2)
                << host.getBounds().toString();
        }
    }
}

/** A display for the editor's bound: its user area in the host's pixels (the editor's corner at
    the origin), and the host's scale. */
struct Display
{
    juce::Rectangle<int> area;
    float scale;

    /** The part of the area right of and below the editor's corner, where it can grow. */
    juce::Rectangle<int> room() const
    {
        return area.withLeft (juce::jmax (area.getX(), 0)).withTop (juce::jmax (area.getY(), 0));
    }

    /** The room in the editor's own units, in whole pixels. */
    juce::Point<int> ownArea() const
    {
        return { (int) std::floor ((float) room().getWidth() / scale + 0.001f),
                 (int) std::floor ((float) room().getHeight() / scale + 0.001f) };
    }

    std::string name() const { return area.toString().toStdString() + " at " + std::to_string (scale); }
};

// A wide screen at the host scales 100, 150 and 200 %, and a small one, once away from the origin;
// the wide one again with the editor below a host's toolbar (34 px at 100 %, 46 at 150 %) and
// right of the screen's left edge.
const Display displays[] = { { { 0, 0, 2560, 1600 }, 1.0f },     { { 0, 0, 2560, 1600 }, 1.5f },
                             { { 0, 0, 2560, 1600 }, 2.0f },     { { 0, 0, 1366, 768 }, 1.0f },
                             { { 0, 0, 1366, 768 }, 1.5f },      { { 0, 0, 1366, 768 }, 2.0f },
                             { { 200, 100, 1366, 768 }, 1.0f },  { { 0, -34, 2560, 1600 }, 1.0f },
                             { { -300, -46, 2560, 1600 }, 1.5f } };

/** A size a scale s of the 820 x 600 design gives, each side within a pixel. */
bool inDesignProportions (juce::Point<int> size)
{
    const double low = juce::jmax ((size.x - 1.0) / 820.0, (size.y - 1.0) / 600.0);
    const double high = juce::jmin ((size.x + 1.0) / 820.0, (size.y + 1.0) / 600.0);
    return low <= high;
}

/** Whether a size fits a display's area and no larger size in the design proportions would. */
void expectLargestThatFits (juce::Point<int> size, const Display& display)
{
    const auto area = display.ownArea();
    EXPECT_LE (size.x, area.x);
    EXPECT_LE (size.y, area.y);
    EXPECT_TRUE (size.x >= area.x - 1 || size.y >= area.y - 1) << size.toString();
}

bool fits (juce::Point<int> size, const Display& display)
{
    return size.x * display.scale <= (float) display.room().getWidth() + 0.001f
        && size.y * display.scale <= (float) display.room().getHeight() + 0.001f;
}

/** The editor's size once a host resize of a window that takes every correction has settled. */
juce::Point<int> settleAfterHostResize (float scale, juce::Point<int> window, const Display* display)
{
    ShellProduct p;
    HostWindow host;
    ShellEditor e (p);
    e.setScaleFactor (scale);
    host.hold (e);
    host.follows = true;
    if (display != nullptr)
        e.displayArea = [area = display->area] { return area; };
    e.scaleForCaches (2.0f);

    host.resizeByHost (window.x, window.y);
    settleWithinHost (host, e); // the host took the last correction
    return sizeOf (e);
}

TEST_F (EditorSizing, AHostResizeSettlesWithinTheDisplay)
{
    // Windows stretched along one side, or past the display, and some whose correction fits
    // anyway; the rule's result stays where it fits, and is brought down to the largest size in
    // the design proportions that fits where it does not.
    const juce::Point<int> windows[] = { { 2500, 700 }, { 700, 2500 }, { 3000, 3000 },
                                         { 1400, 946 }, { 1200, 600 }, { 1000, 1000 } };
    int bounded = 0, unchanged = 0;

    for (const auto& d : displays)
    {
        for (const auto& window : windows)
        {
            SCOPED_TRACE (d.name() + ", window " + window.toString().toStdString());
            const auto unbound = settleAfterHostResize (d.scale, window, nullptr);
            const auto size = settleAfterHostResize (d.scale, window, &d);

            EXPECT_TRUE (inDesignProportions (size)) << size.toString();

            if (fits (unbound, d))
            {
                EXPECT_EQ (size, unbound);
                ++unchanged;
            }
            else
            {
                expectLargestThatFits (size, d);
                ++bounded;
            }
        }
    }

    EXPECT_GT (bounded, 0);
    EXPECT_GT (unchanged, 0);

    // A window of 2500 x 700 on a 2560 x 1600 screen (unbound: 2460 x 1800 at 100 %, 2501 x 1830
    // shown at 150 %, 2500 x 1830 shown at 200 %), and on a 1366 x 768 one.
    const std::pair<const Display*, juce::Point<int>> figures[] = {
        { &displays[0], { 2187, 1600 } }, { &displays[1], { 1457, 1066 } }, { &displays[2], { 1093, 800 } },
        { &displays[3], { 1050, 768 } },  { &displays[7], { 2140, 1566 } }, { &displays[8], { 1416, 1036 } },
    };

    for (const auto& [display, expected] : figures)
        EXPECT_EQ (settleAfterHostResize (display->scale, { 2500, 700 }, display), expected) << display->name();
}

TEST_F (EditorSizing, AHostThatKeepsTheProportionsSettlesWithinTheDisplay)
{
    // A host that asks the editor's view before it resizes gets the design proportions back: its
    // window of 3000 x 3000 gives the largest size, past a 1920 x 1200 screen, and one of 1344 x
    // 1344 passes the bottom edge from (560, 250) but not the right one. The settle brings such a
    // size onto the display from the editor's corner; a size that fits stays as the host made it,
    // and nothing is asked of the host.
    struct Case
    {
        Display display;
        juce::Point<int> settled; // from 3000 x 3000
    };

    const Case cases[] = {
        { { { 0, 0, 1920, 1200 }, 1.0f }, { 1640, 1200 } },     { { { 0, 0, 1920, 1200 }, 1.5f }, { 1093, 800 } },
        { { { 0, 0, 1920, 1200 }, 2.0f }, { 820, 600 } },       { { { -560, -250, 1920, 1200 }, 1.0f }, { 1298, 950 } },
        { { { -560, -250, 1920, 1200 }, 1.5f }, { 865, 633 } }, { { { -560, -250, 1920, 1200 }, 2.0f }, { 649, 475 } },
    };
    int bounded = 0, unchanged = 0;

    for (const auto& c : cases)
    {
        for (const juce::Point<int> window : { juce::Point<int> (3000, 3000), { 1344, 1344 }, { 1230, 1230 } })
        {
            SCOPED_TRACE (c.display.name() + ", window " + window.toString().toStdString());
            ShellProduct p;
            HostWindow host;
            ShellEditor e (p);
            e.setScaleFactor (c.display.scale);
            host.hold (e);
            host.follows = true;
            e.displayArea = [area = c.display.area] { return area; };
            e.scaleForCaches (2.0f);

            host.requests.clear();
            host.resizeThroughSizeCheck (window.x, window.y);
            const auto asked = sizeOf (e);
            ASSERT_TRUE (inDesignProportions (asked)) << asked.toString();
            settleWithinHost (host, e);

            if (fits (asked, c.display))
            {
                EXPECT_EQ (sizeOf (e), asked);
                EXPECT_TRUE (host.requests.empty());
                ++unchanged;
            }
            else
            {
                expectLargestThatFits (sizeOf (e), c.display);
                EXPECT_EQ (host.requests.size(), 1u);

                if (window.x == 3000)
                {
                    EXPECT_EQ (sizeOf (e), c.settled);
                }
                ++bounded;
            }
        }
    }

    EXPECT_EQ (bounded, 9);
    EXPECT_EQ (unchanged, 9);
}

TEST_F (EditorSizing, TheCornerResizerStopsAtTheDisplay)
{
    const juce::Point<int> drags[] = { { 3000, 700 }, { 700, 2500 }, { 3000, 3000 }, { 1000, 733 }, { 1300, 1300 } };

    for (const auto& display : displays)
    {
        ShellProduct p;
        HostWindow host;
        ShellEditor e (p);
        e.setScaleFactor (display.scale);
        host.hold (e);
        auto& constrainer = const_cast<VeltoEditor::Constrainer&> (e.getConstrainer());
        constrainer.keepAspect = [] { return true; };

        const auto drag = [&] (juce::Point<int> to, bool onDisplay) {
            e.displayArea = [area = onDisplay ? display.area : juce::Rectangle<int>()] { return area; };
            juce::Rectangle<int> bounds (to.x, to.y);
            constrainer.checkBounds (bounds, e.getBounds(), {}, false, false, true, true);
            return bounds.getBottomRight();
        };

        for (const auto& to : drags)
        {
            SCOPED_TRACE (display.name() + ", drag to " + to.toString().toStdString());
            const auto unbound = drag (to, false);
            const auto size = drag (to, true);

            EXPECT_TRUE (inDesignProportions (size)) << size.toString();

            if (fits (unbound, display))
                EXPECT_EQ (size, unbound);
            else
                expectLargestThatFits (size, display);

            // The display bounds one drag at a time; the limits stay the frame's.
            EXPECT_EQ (constrainer.getMaximumWidth(), 2460);
            EXPECT_EQ (constrainer.getMaximumHeight(), 1800);
            EXPECT_EQ (constrainer.getMinimumWidth(), 492);
        }
    }
}

TEST_F (EditorSizing, AnEditorInNoWindowIsOnNoDisplay)
{
    ShellProduct p;
    ShellEditor e (p);
    EXPECT_TRUE (e.displayArea().isEmpty());
}

TEST_F (EditorSizing, AHostScaledEditorIsNudgedOnlyWhenItsWindowDiffers)
{
    ShellProduct p;
    HostWindow host;
    ShellEditor e (p);
    e.setScaleFactor (1.5f);
    host.hold (e);
    ASSERT_EQ (host.getWidth(), 1230);

    const auto nudges = [&] (int w, int h) { return nudgesAt (host, e, w, h); };

    EXPECT_TRUE (nudges (1230, 900).empty());
    EXPECT_TRUE (nudges (1232, 902).empty());
    const auto first = nudges (1233, 900);
    ASSERT_EQ (first.size(), 2u);
    EXPECT_EQ (first[1], juce::Point<int> (1230, 900)); // the last request is for the editor's own size
    EXPECT_EQ (sizeOf (e), juce::Point<int> (820, 600));
}

TEST_F (EditorSizing, WithoutCachedImagesNoResizeIsLive)
{
    ShellProduct p;
    ShellEditor e (p);
    e.setSize (1200, 600);
    EXPECT_FALSE (e.isLiveResizing());
    EXPECT_EQ (sizeOf (e), juce::Point<int> (1200, 600));
}

TEST_F (EditorSizing, CacheScaleIsFrozenWhileTheResizeIsLive)
{
    ShellProduct p;
    ShellEditor e (p);
    EXPECT_FLOAT_EQ (e.scaleForCaches (1.5f), 1.5f);
    e.setSize (1000, 733);
    ASSERT_TRUE (e.isLiveResizing());
    EXPECT_FLOAT_EQ (e.scaleForCaches (2.0f), 1.5f);
    e.endLiveResize();
    EXPECT_FLOAT_EQ (e.scaleForCaches (2.0f), 2.0f);
    EXPECT_FLOAT_EQ (e.scaleForCaches (3.0f), 3.0f);
}

TEST_F (EditorSizing, CachedImagesInsideTheEditorAskItForTheirScale)
{
    // Records the scale its cache would render at, as the onyx plates do.
    struct Cached : juce::Component
    {
        void paint (juce::Graphics& g) override { seen = onyx::cacheScale (g, *this, 2.0f, 4.0f); }
        float seen = 0.0f;
    };

    ShellProduct p;
    ShellEditor e (p);
    Cached cached;
    e.getContent().addAndMakeVisible (cached);
    cached.setBounds (100, 100, 50, 50);

    e.createComponentSnapshot (e.getLocalBounds(), true, 3.0f);
    EXPECT_FLOAT_EQ (cached.seen, 3.0f);
    EXPECT_FALSE (e.isLiveResizing());

    // The first cached image makes every later resize live, with the scale frozen until it settles.
    e.setSize (1000, 733);
    ASSERT_TRUE (e.isLiveResizing());
    e.createComponentSnapshot (e.getLocalBounds(), true, 2.5f);
    EXPECT_FLOAT_EQ (cached.seen, 3.0f);

    e.endLiveResize();
    ASSERT_FALSE (e.isLiveResizing());
    e.createComponentSnapshot (e.getLocalBounds(), true, 2.5f);
    EXPECT_NEAR (cached.seen, 2.5f * 1000.0f / 820.0f, 1e-3); // the content's own scale counts too
    e.getContent().removeChildComponent (&cached);
}

TEST_F (EditorSizing, HostIsNudgedOncePerParentSize)
{
    ShellProduct p;
    HostWindow host;
    ShellEditor e (p);
    host.hold (e);

    const auto nudges = [&] (int w, int h) { return nudgesAt (host, e, w, h); };

    EXPECT_TRUE (nudges (822, 602).empty());
    const auto first = nudges (823, 600);
    ASSERT_EQ (first.size(), 2u);
    EXPECT_EQ (first[0], juce::Point<int> (820, 601));
    EXPECT_EQ (first[1], juce::Point<int> (820, 600));
    EXPECT_TRUE (nudges (823, 600).empty());

    // Nothing while a resize is live.
    e.scaleForCaches (2.0f);
    e.setSize (900, 600);
    EXPECT_TRUE (nudges (700, 500).empty());
}

TEST_F (EditorSizing, ConstrainerKeepsTheAspectOnlyForTheCornerResizer)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& constrainer = const_cast<VeltoEditor::Constrainer&> (e.getConstrainer());
    EXPECT_EQ (constrainer.getMinimumWidth(), 492);
    EXPECT_EQ (constrainer.getMinimumHeight(), 360);
    EXPECT_EQ (constrainer.getMaximumWidth(), 2460);
    EXPECT_EQ (constrainer.getMaximumHeight(), 1800);

    struct Case
    {
        bool corner;
        juce::Rectangle<int> asked, expected;
    };

    const Case cases[] = {
        { false, { 0, 0, 300, 200 }, { 0, 0, 492, 360 } },     // below the minimum
        { false, { 0, 0, 3000, 2000 }, { 0, 0, 2460, 1800 } }, // above the maximum
        { false, { 0, 0, 1200, 600 }, { 0, 0, 1200, 600 } },   // another aspect, free for a host
        { true, { 0, 0, 1200, 600 }, { 0, 0, 820, 600 } },     // the corner keeps the aspect
    };

    for (const auto& c : cases)
    {
        constrainer.keepAspect = [&c] { return c.corner; };
        auto bounds = c.asked;
        constrainer.checkBounds (bounds, { 0, 0, 820, 600 }, {}, false, false, true, false);
        EXPECT_EQ (bounds, c.expected) << c.asked.toString();
        EXPECT_NEAR (constrainer.getFixedAspectRatio(), 820.0 / 600.0, 1e-12);
    }
}
} // namespace

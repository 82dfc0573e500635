// Live resizes, the once-per-size proportion correction, the host nudge and the constrainer,
// driven directly (no window: the settle and resync ticks are called by the test).

#include "ShellFixture.h"

#include "velto/gui/onyx/PlateCache.h"

namespace
{
using namespace velto;
using namespace velto::test;

using EditorSizing = ShellTest;

/** Stands in for a host window that holds the editor and may keep its own size. */
struct HostWindow : juce::Component
{
    void childBoundsChanged (juce::Component* child) override
    {
        if (follows && child != nullptr)
            setSize (child->getWidth(), child->getHeight());
        requests.push_back (child != nullptr ? child->getBounds().getBottomRight() : juce::Point<int>());
    }

    /** Takes the editor at its size, then keeps its own size from now on. */
    void hold (juce::Component& editor)
    {
        setSize (editor.getWidth(), editor.getHeight());
        addAndMakeVisible (editor);
        follows = false;
    }

    bool follows = true;
    std::vector<juce::Point<int>> requests;
};

juce::Point<int> sizeOf (const juce::Component& c)
{
    return { c.getWidth(), c.getHeight() };
}

// A resize after the first cached image has been painted is live until the settle tick.
void resizeLive (ShellEditor& e, int w, int h)
{
    e.scaleForCaches (2.0f);
    e.setSize (w, h);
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

    const auto nudges = [&] (int w, int h) {
        host.requests.clear();
        host.setSize (w, h);
        e.resyncHostSize();
        return host.requests;
    };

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

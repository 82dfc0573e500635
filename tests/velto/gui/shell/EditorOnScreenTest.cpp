// The editor in a real window (run under xvfb-run by tools/test.sh; skipped without a display):
// it opens at scales 1 and 2, host resize requests end at the sizes the frame allows, and neither
// a stretched window, a request past the display nor the corner resizer takes the editor past it.

#include "ShellFixture.h"

namespace
{
using namespace velto;
using namespace velto::test;

/** A host's window: a desktop window that takes the size its editor asks for (in its own pixels,
    where a host-scaled editor shows larger than its bounds). */
struct HostWindow : juce::Component
{
    void childBoundsChanged (juce::Component* child) override
    {
        if (child != nullptr)
            setSize (child->getBoundsInParent().getRight(), child->getBoundsInParent().getBottom());
    }
};

class EditorOnScreen : public ShellTest
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display (tools/test.sh runs the tests under xvfb-run)";
        ShellTest::SetUp();
    }

    /** Opens the editor inside a host window on the desktop, at a host scale and a screen position. */
    void open (float scale, float hostScale = 1.0f, juce::Point<int> at = {})
    {
        processor.setUiScale (scale);
        editor = std::make_unique<ShellEditor> (processor);
        editor->setScaleFactor (hostScale);
        host.addAndMakeVisible (*editor);
        host.setBounds (editor->getBoundsInParent().withPosition (at));
        host.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        host.setVisible (true);
        pumpMessages (200);
    }

    void TearDown() override
    {
        if (editor != nullptr)
        {
            host.removeFromDesktop();
            editor.reset();
        }
        ShellTest::TearDown();
    }

    ShellProduct processor;
    HostWindow host;
    std::unique_ptr<ShellEditor> editor;
};

TEST_F (EditorOnScreen, OpensInARealWindowAtScalesOneAndTwo)
{
    for (float scale : { 1.0f, 2.0f })
    {
        open (scale);
        ASSERT_NE (host.getPeer(), nullptr);
        EXPECT_TRUE (editor->isShowing());
        EXPECT_EQ (editor->getWidth(), juce::roundToInt (820 * scale));
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (600 * scale));
        EXPECT_EQ (host.getPeer()->getBounds().getWidth(), editor->getWidth());

        // The header and footer show at their scaled places.
        const auto header = editor->getLocalArea (&editor->getHeader(), editor->getHeader().getLocalBounds());
        EXPECT_EQ (header, juce::Rectangle<int> (0, 0, juce::roundToInt (820 * scale), juce::roundToInt (52 * scale)));

        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (shot.getWidth(), editor->getWidth());

        host.removeFromDesktop();
        host.removeChildComponent (editor.get());
        editor.reset();
    }
}

TEST_F (EditorOnScreen, HostResizeRequestsEndAtTheAllowedSizes)
{
    open (1.0f);

    // The window behaves as one with cached images, so resizes are live and settle.
    editor->scaleForCaches (2.0f);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> asked;
        juce::Point<int> ends;
    };

    const Case cases[] = {
        { "a different aspect", { 0, 0, 1200, 600 }, { 1200, 878 } },
        { "smaller than the minimum", { 0, 0, 300, 200 }, { 492, 360 } },
        { "back to the design size", { 0, 0, 820, 600 }, { 820, 600 } },
    };

    for (const auto& c : cases)
    {
        editor->setBoundsConstrained (c.asked);

        for (int i = 0; i < 40 && editor->isLiveResizing(); ++i)
            pumpMessages (50);

        EXPECT_FALSE (editor->isLiveResizing()) << c.name;
        EXPECT_EQ (juce::Point<int> (editor->getWidth(), editor->getHeight()), c.ends) << c.name;
        EXPECT_EQ (juce::Point<int> (host.getWidth(), host.getHeight()), c.ends) << c.name;
        EXPECT_NEAR (processor.getUiScale(), juce::jmin (c.ends.x / 820.0f, c.ends.y / 600.0f), 1e-4) << c.name;
    }
}

TEST_F (EditorOnScreen, AWindowStretchedAlongOneSideSettlesOnItsDisplay)
{
    open (1.0f);
    editor->scaleForCaches (2.0f);

    // The editor's display is the one its window is on.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor->getScreenBounds());
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    ASSERT_EQ (editor->displayArea(), area);

    // The host's window stretched to nearly the display's width and left short, as a user drags it.
    host.setSize (area.getWidth() - 60, 700);
    editor->setBounds (host.getLocalBounds());

    for (int i = 0; i < 40 && editor->isLiveResizing(); ++i)
        pumpMessages (50);

    EXPECT_FALSE (editor->isLiveResizing());

    // It grows right and down from where its window sits.
    const auto corner = editor->getScreenPosition();
    const auto room = area.withLeft (juce::jmax (area.getX(), corner.x)).withTop (juce::jmax (area.getY(), corner.y));
    const juce::Point<int> size (editor->getWidth(), editor->getHeight());
    EXPECT_LE (size.x, room.getWidth());
    EXPECT_LE (size.y, room.getHeight());
    EXPECT_TRUE (size.x >= room.getWidth() - 1 || size.y >= room.getHeight() - 1)
        << size.toString() << " in " << room.toString();
    EXPECT_NEAR (size.x, size.y * 820.0 / 600.0, 1.0);
    EXPECT_EQ (juce::Point<int> (host.getWidth(), host.getHeight()), size);
}

TEST_F (EditorOnScreen, AHostRequestPastTheDisplaySettlesOnIt)
{
    // Larger than the maximum, in proportion once the frame's limits apply (2460 x 1800): from the
    // screen's origin, and from (560, 250) at host scales 1 and 1.5, the editor ends at the largest
    // size that fits right of and below its corner.
    struct Case
    {
        float hostScale;
        juce::Point<int> at;
    };

    for (const auto& c : { Case { 1.0f, {} }, Case { 1.0f, { 560, 250 } }, Case { 1.5f, { 560, 250 } } })
    {
        SCOPED_TRACE (juce::String (c.hostScale) + " at " + c.at.toString());
        open (1.0f, c.hostScale, c.at);
        editor->scaleForCaches (2.0f);

        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor->getScreenBounds());
        ASSERT_NE (display, nullptr);
        const auto area = display->userArea;
        ASSERT_EQ (host.getScreenPosition(), c.at);

        editor->setBoundsConstrained ({ 0, 0, 3000, 3000 });
        ASSERT_EQ (juce::Point<int> (editor->getWidth(), editor->getHeight()), juce::Point<int> (2460, 1800));

        for (int i = 0; i < 40 && editor->isLiveResizing(); ++i)
            pumpMessages (50);

        EXPECT_FALSE (editor->isLiveResizing());

        // On screen the editor covers its bounds times the host's scale, from the window's corner.
        const auto shown = editor->getScreenBounds();
        const auto room = area.withLeft (juce::jmax (area.getX(), c.at.x)).withTop (juce::jmax (area.getY(), c.at.y));
        EXPECT_EQ (shown.getPosition(), c.at);
        EXPECT_TRUE (room.contains (shown)) << shown.toString() << " in " << room.toString();
        EXPECT_TRUE (shown.getWidth() >= room.getWidth() - 2 || shown.getHeight() >= room.getHeight() - 2)
            << shown.toString() << " in " << room.toString();
        EXPECT_NEAR (editor->getWidth(), editor->getHeight() * 820.0 / 600.0, 1.0);
        EXPECT_EQ (host.getBounds(), shown);

        host.removeFromDesktop();
        host.removeChildComponent (editor.get());
        editor.reset();
    }
}

TEST_F (EditorOnScreen, TheCornerResizerStopsAtTheDisplay)
{
    open (1.0f);
    editor->displayArea = [] { return juce::Rectangle<int> (0, 0, 1366, 768); };

    auto* corner = editor->resizableCorner.get();
    auto* peer = host.getPeer();
    ASSERT_NE (corner, nullptr);
    ASSERT_NE (peer, nullptr);

    // Real mouse events through the window: press the corner's last pixel and drag far out.
    const auto grip = host.getLocalPoint (corner, corner->getLocalBounds().getBottomRight().toFloat())
        - juce::Point<float> (1.5f, 1.5f);
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    auto time = juce::Time::currentTimeMillis();
    const auto sizeNow = [this] { return juce::Point<int> (editor->getWidth(), editor->getHeight()); };

    peer->handleMouseEvent (mouse, grip, left, 1.0f, 0.0f, time);
    peer->handleMouseEvent (mouse, grip + juce::Point<float> (100.0f, 73.0f), left, 1.0f, 0.0f, time += 20);
    pumpMessages (20);
    EXPECT_EQ (sizeNow(), juce::Point<int> (920, 673)); // where it fits, the corner goes as it went

    for (const auto by : { juce::Point<float> (1500.0f, 300.0f), juce::Point<float> (200.0f, 2000.0f),
                           juce::Point<float> (3000.0f, 3000.0f) })
    {
        peer->handleMouseEvent (mouse, grip + by, left, 1.0f, 0.0f, time += 20);
        pumpMessages (20);
        EXPECT_EQ (sizeNow(), juce::Point<int> (1050, 768)) << by.toString();
    }

    peer->handleMouseEvent (mouse, grip + juce::Point<float> (3000.0f, 3000.0f), {}, 1.0f, 0.0f, time += 20);
    pumpMessages (20);
    EXPECT_EQ (sizeNow(), juce::Point<int> (1050, 768));
    EXPECT_EQ (juce::Point<int> (host.getWidth(), host.getHeight()), sizeNow());
}
} // namespace

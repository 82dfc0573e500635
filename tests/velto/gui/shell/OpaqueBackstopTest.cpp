// The stand-in that keeps a filling parent from painting under a transformed (host-scaled) child.

#include "ShellFixture.h"

#include "velto/gui/shell/OpaqueBackstop.h"

namespace
{
using velto::OpaqueBackstop;

/** Fills itself, as JUCE's plug-in wrapper does, and counts how often it is asked to. */
struct FillingParent : juce::Component
{
    FillingParent()
    {
        setOpaque (true);
        setBounds (0, 0, 300, 200);
    }
    void paint (juce::Graphics& g) override
    {
        // JUCE calls paint only while some of the clip is left after visible, opaque,
        // untransformed children are cut out of it, so a count of 0 means the parent was wholly
        // covered.
        ++paints;
        g.fillAll (juce::Colours::black);
    }
    int paints = 0;
};

struct RedChild : juce::Component
{
    RedChild() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
};

struct BackstopFixture : ::testing::Test
{
    FillingParent parent;
    RedChild target;
    // Declared after both components, so it is destroyed before the child it refers to.
    OpaqueBackstop backstop { target };

    BackstopFixture()
    {
        target.setBounds (0, 0, 100, 50);
        parent.addAndMakeVisible (target);
    }

    /** The parent and what it holds painted into an image of its size. */
    juce::Image paintParent()
    {
        juce::Image image (juce::Image::RGB, parent.getWidth(), parent.getHeight(), true);
        juce::Graphics g (image);
        parent.paintEntireComponent (g, false);
        return image;
    }
};

TEST_F (BackstopFixture, CoversTheWholePixelsOfATransformedChild)
{
    EXPECT_EQ (backstop.getStandIn(), nullptr); // untransformed: JUCE leaves its area out itself

    struct Case
    {
        float scale;
        juce::Rectangle<int> bounds, covered;
    };
    // The bounds are the child's own, the covered area is in the parent's pixels. In the last case
    // the child spans 1 to 100 by 1 to 52, so scaled it runs from 1.25 to 125 and 65. Left and top
    // round up to 2, which leaves 123 by 63 whole pixels.
    const Case cases[] = {
        { 2.0f, { 0, 0, 100, 50 }, { 0, 0, 200, 100 } },
        { 1.5f, { 0, 0, 100, 50 }, { 0, 0, 150, 75 } },
        // 1.25 .. 125 and 1.25 .. 65: a partly covered pixel is left to the parent.
        { 1.25f, { 1, 1, 99, 51 }, juce::Rectangle<int>::leftTopRightBottom (2, 2, 125, 65) },
    };
    for (const auto& c : cases)
    {
        target.setBounds (c.bounds);
        target.setTransform (juce::AffineTransform::scale (c.scale));
        const auto* standIn = backstop.getStandIn();
        ASSERT_NE (standIn, nullptr) << c.scale;
        EXPECT_EQ (standIn->getBounds(), c.covered) << c.scale;
        EXPECT_TRUE (standIn->isVisible() && standIn->isOpaque());
        EXPECT_LT (parent.getIndexOfChildComponent (standIn), parent.getIndexOfChildComponent (&target));
    }

    target.setTransform ({});
    EXPECT_EQ (backstop.getStandIn(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 1);
}

TEST_F (BackstopFixture, TheParentNoLongerFillsUnderTheChild)
{
    target.setTransform (juce::AffineTransform::scale (2.0f));
    parent.setSize (200, 100); // exactly the scaled child

    const auto image = paintParent();
    // The child's red would hide a black fill anyway, so only the count shows that the parent did
    // not paint.
    EXPECT_EQ (parent.paints, 0);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (199, 99), juce::Colours::red);

    // Clicks go to the child, never to the stand-in.
    parent.setVisible (true);
    EXPECT_EQ (parent.getComponentAt (juce::Point<int> (150, 80)), &target);

    // Where the parent shows, it still paints.
    parent.setSize (300, 200);
    const auto larger = paintParent();
    EXPECT_EQ (parent.paints, 1);
    EXPECT_EQ (larger.getPixelAt (250, 150), juce::Colours::black);
    EXPECT_EQ (larger.getPixelAt (150, 80), juce::Colours::red);
}

TEST_F (BackstopFixture, FollowsTheChildsParentAndVisibility)
{
    target.setTransform (juce::AffineTransform::scale (2.0f));
    target.setVisible (false);
    EXPECT_FALSE (backstop.getStandIn()->isVisible());
    target.setVisible (true);
    EXPECT_TRUE (backstop.getStandIn()->isVisible());

    FillingParent other;
    other.addAndMakeVisible (target);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
    ASSERT_NE (backstop.getStandIn(), nullptr);
    EXPECT_EQ (backstop.getStandIn()->getParentComponent(), &other);

    other.removeChildComponent (&target);
    EXPECT_EQ (backstop.getStandIn(), nullptr);
    EXPECT_EQ (other.getNumChildComponents(), 0);
}

// The fixture holds its child by value, so this test makes one it can delete while the backstop is
// still alive.
TEST (OpaqueBackstop, LeavesWhenItsChildIsDeleted)
{
    FillingParent parent;
    auto target = std::make_unique<RedChild>();
    target->setBounds (0, 0, 10, 10);
    parent.addAndMakeVisible (*target);
    {
        // The inner scope makes the backstop's destructor run with the child gone and the parent
        // still there.
        OpaqueBackstop backstop (*target);
        target->setTransform (juce::AffineTransform::scale (2.0f));
        EXPECT_EQ (parent.getNumChildComponents(), 2);
        target.reset();
        EXPECT_EQ (backstop.getStandIn(), nullptr);
    }
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

using EditorBackstop = velto::test::ShellTest;

TEST_F (EditorBackstop, AHostScaledEditorKeepsItsHostFromFillingUnderIt)
{
    velto::test::ShellProduct processor;
    velto::test::ShellEditor editor (processor);
    FillingParent wrapper;
    editor.setScaleFactor (2.0f); // as JUCE's wrapper does, before it adds the editor
    wrapper.addAndMakeVisible (editor);
    wrapper.setSize (editor.getWidth() * 2, editor.getHeight() * 2);

    ASSERT_EQ (wrapper.getNumChildComponents(), 2);
    EXPECT_EQ (wrapper.getChildComponent (0)->getBounds(), wrapper.getLocalBounds());

    juce::Image image (juce::Image::RGB, 40, 40, true);
    {
        juce::Graphics g (image);
        g.reduceClipRegion (0, 0, 40, 40);
        wrapper.paintEntireComponent (g, false);
    }
    EXPECT_EQ (wrapper.paints, 0);

    wrapper.removeChildComponent (&editor);
    EXPECT_EQ (wrapper.getNumChildComponents(), 0);
}
} // namespace

/*
 * Runs a segmented selector against a real choice parameter with three entries. Clicks, keys and
 * accessible text go in at the control; the tests then read the parameter's index and the recorded
 * gestures, where one accepted change adds a begin and an end. Changes from the host travel the
 * other way and are followed frame by frame through the sliding highlight. The skin is global
 * state that decides segment width and hit testing, so the fixture holds a reset object and tests
 * that depend on a look apply it before building the control.
 */
#include "velto/gui/controls/SegmentedChoice.h"
#include "../support/ControlFixture.h"
#include "../support/FrameDriver.h"
#include "../support/RecordingContext.h"

#include <gtest/gtest.h>

namespace
{
using velto::SegmentedChoice;
using velto::Skin;
using velto::Theme;
using namespace velto::test;

class SegmentedChoiceTest : public ::testing::Test
{
protected:
    ScopedThemeReset reset;
    ControlsProduct product;
    GestureRecorder gestures { product };

    // The cast gives the controls the choice type they need, which relies on "style" remaining a
    // choice parameter in the test product.
    juce::AudioParameterChoice& style()
    {
        return *dynamic_cast<juce::AudioParameterChoice*> (&product.param ("style"));
    }
};
} // namespace

TEST_F (SegmentedChoiceTest, SegmentsAndReleasesUnderEachLook)
{
    Theme::apply (Skin::dark, {});
    SegmentedChoice segmented (style(), &product.undoManager(), {});
    segmented.setSize (300, 32);
    // The dark look insets the control by 3 px on each side and divides the rest: (300 - 6) / 3 =
    // 98 wide, 32 - 6 = 26 high.
    EXPECT_EQ (segmented.segmentBounds (0.0f), juce::Rectangle<float> (3, 3, 98, 26));
    EXPECT_EQ (segmented.indexAt ({ -20, 10 }), 0) << "left of the control counts as the first";

    click (segmented, { 299, 10 });
    EXPECT_EQ (product.realValue ("style"), 2.0f);
    EXPECT_EQ (gestures.joined(), "+style -style");

    click (segmented, { 299, 10 });
    EXPECT_EQ (gestures.joined(), "+style -style") << "the selected segment sends no gesture";

    Theme::apply (Skin::instrument, {});
    SegmentedChoice two (style(), nullptr, { "Off", "On" });
    two.setSize (600, 40);
    // Under the instrument look the segments do not fill a wide control. Two of them cover 472 of
    // the 600 px, so x = 500 lies beyond the last one and gives -1.
    EXPECT_EQ (two.segmentWidth(), 236.0f);
    EXPECT_EQ (two.indexAt ({ 500, 10 }), -1);
    click (two, { 500, 10 });
    EXPECT_EQ (gestures.events.size(), 2) << "a release past the last segment selects nothing";
}

TEST_F (SegmentedChoiceTest, ArrowKeysStepWithoutWrapping)
{
    SegmentedChoice segmented (style(), &product.undoManager(), {});
    segmented.setSize (300, 32);

    EXPECT_TRUE (segmented.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_TRUE (gestures.events.isEmpty()) << "Left on the first segment: handled, no gesture";

    EXPECT_TRUE (segmented.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (segmented.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (segmented.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (product.realValue ("style"), 2.0f);
    // Three forward keys but two changes: the last Down is already at the final segment and adds
    // no gesture. Two changes give four events.
    EXPECT_EQ (gestures.events.size(), 4);
    EXPECT_FALSE (segmented.keyPressed (juce::KeyPress ('a')));

    segmented.setEnabled (false);
    EXPECT_FALSE (segmented.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (product.realValue ("style"), 2.0f);
}

TEST_F (SegmentedChoiceTest, HelpFollowsHoverOnlyWithOneTextPerSegment)
{
    SegmentedChoice segmented (style(), nullptr, {});
    segmented.setSize (300, 32);

    segmented.setSegmentHelp ({ "clean", "punch" });
    EXPECT_TRUE (segmented.getDescription().isEmpty()) << "two texts for three segments are ignored";

    segmented.setSegmentHelp ({ "clean", "punch", "loud" });
    // Without hover, the help describes the selected segment, here the first.
    EXPECT_EQ (segmented.getDescription(), "clean");
    segmented.mouseMove (mouseEvent (segmented, { 250, 10 }));
    EXPECT_EQ (segmented.getDescription(), "loud");
    // The property has to follow the description, so that readers of either one get the same text.
    EXPECT_EQ (segmented.getProperties()["veltoHelp"].toString(), "loud");
    segmented.mouseExit (mouseEvent (segmented, { 400, 10 }));
    EXPECT_EQ (segmented.getDescription(), "clean");
}

TEST_F (SegmentedChoiceTest, HighlightSlidesOverTheSegmentsBetween)
{
    SegmentedChoice segmented (style(), nullptr, {});
    segmented.setSize (300, 32);
    style().setValueNotifyingHost (1.0f); // a host change to the third segment

    double t = 1.0;
    float passed = 0.0f;
    for (int i = 0; i < 60; ++i)
    {
        velto::FrameDriver::frame (segmented, t += 1.0 / 60.0);
        // This is 1 when the highlight sits on the middle segment and 0 at either end. A direct
        // jump from 0 to 2 would leave the maximum at 0.
        passed = std::max (passed, 1.0f - std::abs (velto::FrameDriver::slide (segmented) - 1.0f));
    }
    EXPECT_GT (passed, 0.5f) << "the highlight passes over the middle segment";
    EXPECT_EQ (velto::FrameDriver::slide (segmented), 2.0f);
}

TEST_F (SegmentedChoiceTest, AccessibleTextSelectsByLabel)
{
    SegmentedChoice segmented (style(), &product.undoManager(), {});
    auto handler = segmented.createAccessibilityHandler();
    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    EXPECT_EQ (value->getCurrentValueAsString(), "Transparent");

    value->setValueAsString ("LOUD");
    EXPECT_EQ (product.realValue ("style"), 2.0f);
    value->setValueAsString ("nothing");
    EXPECT_EQ (product.realValue ("style"), 2.0f);
    // Two events belong to "LOUD", which matched regardless of case. The unknown text neither
    // changed the value nor opened a gesture.
    EXPECT_EQ (gestures.events.size(), 2);
}

TEST_F (SegmentedChoiceTest, PaintsLabelsInEveryLook)
{
    for (auto skin : { Skin::instrument, Skin::dark, Skin::onyx })
    {
        Theme::apply (skin, {});
        SegmentedChoice segmented (style(), nullptr, {});
        segmented.setSize (330, 34);
        RecordingCanvas canvas (330, 34);
        segmented.paint (canvas.g);
        // The labels are expected in lower case and run together, which checks their order as well
        // as their presence.
        EXPECT_EQ (canvas.context.glyphText(), "transparentpunchyloud") << (int) skin;
    }
}

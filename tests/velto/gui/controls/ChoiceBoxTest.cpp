/*
 * Drives a choice box bound to the "style" parameter, whose choices Transparent, Punchy and Loud
 * have the indices 0 to 2. The fixture passes wheel events, keys, steps and accessibility text
 * straight to the box, then reads the result from the product, which also feeds the gesture
 * recorder and owns the undo manager. Menu items, ideal width and painted glyphs are read from the
 * box itself, with the theme applied first where fonts or skin matter.
 */
#include "velto/gui/controls/ChoiceBox.h"
#include "../support/ControlFixture.h"
#include "../support/RecordingContext.h"
#include "velto/gui/toolkit/Text.h"

#include <gtest/gtest.h>

namespace
{
using velto::ChoiceBox;
using velto::Skin;
using velto::Theme;
using namespace velto::test;

class ChoiceBoxTest : public ::testing::Test
{
protected:
    ScopedThemeReset reset;
    ControlsProduct product;
    GestureRecorder gestures { product };
    // Declared last, so it is destroyed before the product whose parameter and undo manager it was
    // given.
    ChoiceBox box { style(), &product.undoManager(), {} };

    void SetUp() override { box.setSize (160, 28); }

    juce::AudioParameterChoice& style()
    {
        return *dynamic_cast<juce::AudioParameterChoice*> (&product.param ("style"));
    }

    void wheelBy (float dx, float dy)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = dx;
        details.deltaY = dy;
        box.mouseWheelMove (mouseEvent (box, { 20, 10 }), details);
    }
};
} // namespace

TEST_F (ChoiceBoxTest, WheelStepsOneChoicePerEvent)
{
    wheelBy (0.0f, -3.0f);
    EXPECT_EQ (product.realValue ("style"), 1.0f) << "downward, whatever the size";
    wheelBy (0.4f, 0.0f);
    EXPECT_EQ (product.realValue ("style"), 2.0f) << "a horizontal-only event counts as downward";
    wheelBy (0.0f, -1.0f);
    EXPECT_EQ (product.realValue ("style"), 2.0f) << "the last choice ignores downward";
    wheelBy (0.0f, 0.1f);
    EXPECT_EQ (product.realValue ("style"), 1.0f);
    // Three events changed the choice, each with a gesture begin and end; the one ignored at the
    // last choice added nothing.
    EXPECT_EQ (gestures.events.size(), 6);
}

TEST_F (ChoiceBoxTest, AWheelEventWithoutMovementChangesNothing)
{
    wheelBy (0.0f, 0.0f);
    EXPECT_EQ (product.realValue ("style"), 0.0f);
    EXPECT_TRUE (gestures.events.isEmpty());
    EXPECT_FALSE (product.undoManager().canUndo());
}

TEST_F (ChoiceBoxTest, KeysStepAndAreHandledAtTheEnds)
{
    // Up at the first choice changes nothing but still returns true, which keeps the key from
    // passing on to a parent component.
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (gestures.events.isEmpty());
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (product.realValue ("style"), 1.0f);
    // Five steps on from index 1 would be 6; the step stops at the last index, 2.
    box.step (5);
    EXPECT_EQ (product.realValue ("style"), 2.0f);
    EXPECT_FALSE (box.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));

    box.setEnabled (false);
    EXPECT_FALSE (box.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
}

TEST_F (ChoiceBoxTest, MenuListsEveryChoiceWithTheCurrentTicked)
{
    box.step (1);
    std::vector<std::tuple<int, juce::String, bool>> items;
    const auto menu = box.createMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().text, it.getItem().isTicked);

    // Item ids are the choice index plus one, because a popup menu keeps 0 for "nothing picked".
    const std::vector<std::tuple<int, juce::String, bool>> expected { { 1, "Transparent", false },
                                                                      { 2, "Punchy", true },
                                                                      { 3, "Loud", false } };
    EXPECT_EQ (items, expected);
}

TEST_F (ChoiceBoxTest, IdealWidthAndAccessibility)
{
    Theme::apply (Skin::dark, {});
    const auto widest = (int) std::ceil (velto::text::width (Theme::font (12.5f, velto::SemiBold), "Transparent"));
    EXPECT_EQ (box.getIdealWidth(), widest + 44);

    ChoiceBox captioned (style(), nullptr, "Style");
    // The caption is measured in lower case, as it is drawn, while the title keeps the spelling it
    // was given.
    const auto caption = (int) std::ceil (velto::text::width (Theme::font (11, velto::Medium), "style"));
    EXPECT_EQ (captioned.getIdealWidth(), widest + 44 + caption + 6);
    EXPECT_EQ (captioned.getTitle(), "Style");

    auto handler = box.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    // The text finds its choice whatever its case, and reading back gives the choice's own
    // spelling.
    handler->getValueInterface()->setValueAsString ("punchy");
    EXPECT_EQ (product.realValue ("style"), 1.0f);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "Punchy");
}

TEST_F (ChoiceBoxTest, PaintsCaptionAndValueInEveryLook)
{
    for (auto skin : { Skin::instrument, Skin::dark, Skin::onyx })
    {
        Theme::apply (skin, {});
        ChoiceBox captioned (style(), nullptr, "Style");
        captioned.setSize (200, 30);
        RecordingCanvas canvas (200, 30);
        captioned.paint (canvas.g);
        EXPECT_EQ (canvas.context.glyphText(), skin == Skin::instrument ? "styletransparent" : "styleTransparent");
    }
}

// The knob on a real display: its value editor against presses elsewhere on the desktop.

#include "../support/ControlFixture.h"
#include "support/MessagePump.h"

#include "velto/gui/controls/Knob.h"

#include <gtest/gtest.h>

namespace
{
using namespace velto::test;
using velto::Knob;

// A press anywhere else on the desktop closes the value editor without applying it; a press in
// the editor itself does not. Real mouse events through a window's peer, so it needs a display.
TEST (KnobOnScreen, ClickElsewhereCancelsTheValueEditor)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display (tools/test.sh runs the tests under xvfb-run)";

    ScopedThemeReset theme;
    ControlsProduct processor;
    juce::Component window;
    window.setBounds (50, 50, 300, 200);
    Knob knob (processor.param ("gain"), &processor.undoManager(), "Gain", Knob::Style::unipolar);
    knob.setBounds (10, 10, 86, 110);
    juce::Component elsewhere;
    elsewhere.setBounds (150, 10, 100, 100);
    window.addAndMakeVisible (knob);
    window.addAndMakeVisible (elsewhere);
    window.addToDesktop (0);
    window.setVisible (true);
    pumpMessages (50);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    auto press = [&] (juce::Point<float> at) {
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 1.0f, 0.0f, time + 10);
        pumpMessages (30);
    };

    knob.showTextEntry();
    auto* editor = knob.getTextEntry();
    ASSERT_NE (editor, nullptr);
    editor->setText ("12");
    press (editor->getScreenBounds().getCentre().toFloat() - window.getScreenPosition().toFloat());
    EXPECT_EQ (knob.getTextEntry(), editor);

    press ({ 200.0f, 60.0f });
    EXPECT_EQ (knob.getTextEntry(), nullptr);
    EXPECT_NEAR (processor.realValue ("gain"), 0.0f, 1.0e-4f);
    window.removeFromDesktop();
}
} // namespace

// What the knob's dark and instrument painters draw for a value: the dot ring, the arc and the
// pointer's angle.

#include "../support/ControlFixture.h"
#include "../support/RecordingContext.h"

#include "velto/gui/controls/Knob.h"

#include <gtest/gtest.h>

namespace
{
using namespace velto::test;
using velto::Knob;

struct PaintFixture : ::testing::Test
{
    ScopedThemeReset theme;
    ControlsProduct processor;

    /** A knob made at a value, so that it draws that value without animating toward it. */
    std::vector<RecordingContext::Fill> paintAt (float normalised, Knob::Style style, velto::Skin skin)
    {
        velto::Theme::apply (skin, velto::Theme::get().accent);
        processor.param ("gain").setValueNotifyingHost (normalised);
        Knob knob (processor.param ("gain"), nullptr, "Gain", style);
        knob.setSize (86, 110);
        RecordingCanvas canvas (86, 110);
        knob.paint (canvas.g);
        return canvas.context.fills;
    }
};

TEST_F (PaintFixture, InstrumentDotsLightBetweenOriginAndValue)
{
    const auto& t = velto::Theme::get();
    struct Case
    {
        float value;
        Knob::Style style;
        std::vector<float> lit; // per dot, 0..1
    };
    const Case cases[] = {
        { 0.33f, Knob::Style::unipolar, { 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0 } },
        { 0.37f, Knob::Style::unipolar, { 1, 1, 1, 1, 0.4f, 0, 0, 0, 0, 0, 0 } },
        { 0.0f, Knob::Style::unipolar, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 0.5f, Knob::Style::bipolar, { 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto fills = paintAt (c.value, c.style, velto::Skin::instrument);
        ASSERT_GE (fills.size(), 11u);
        const auto lit = t.text, unlit = t.textDisabled.interpolatedWith (t.textDim, 0.18f);
        for (size_t i = 0; i < 11; ++i)
        {
            const auto expected = unlit.interpolatedWith (lit, c.lit[i]);
            EXPECT_NEAR (fills[i].colour.getRed(), expected.getRed(), 2) << c.value << " dot " << i;
        }
    }
}

TEST_F (PaintFixture, DarkArcAndValueDot)
{
    // A bipolar knob at its middle draws no arc: four strokes fewer than just off the middle.
    EXPECT_EQ (paintAt (0.5f, Knob::Style::bipolar, velto::Skin::dark).size() + 4,
               paintAt (0.6f, Knob::Style::bipolar, velto::Skin::dark).size());

    // The dot's core (the last fill) sits on the arc at -135, 0 and +135 degrees.
    for (auto [value, degrees] : { std::pair { 0.0f, -135.0f }, std::pair { 0.5f, 0.0f }, std::pair { 1.0f, 135.0f } })
    {
        const auto fills = paintAt (value, Knob::Style::unipolar, velto::Skin::dark);
        const auto centre = fills.back().bounds.getCentre();
        const float R = 74.0f / 2.0f, A = 0.86f * R;
        const float a = juce::degreesToRadians (degrees);
        EXPECT_NEAR (centre.x, 43.0f + A * std::sin (a), 0.6f) << value;
        EXPECT_NEAR (centre.y, 37.0f - A * std::cos (a), 0.6f) << value;
    }
}
} // namespace

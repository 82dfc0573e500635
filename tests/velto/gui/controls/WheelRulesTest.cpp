// Wheel rules: the grid, the time ladders, the list and the choice of rule per parameter.

#include "velto/gui/controls/WheelRules.h"

#include <gtest/gtest.h>

namespace
{
namespace wheel = velto::wheel;

struct StepCase
{
    const char* rule;
    float value;
    int direction;
    bool fine;
    float expected;
};

// Lets the table name its rules in plain text, so a failing row can print which rule it used. Any
// other name gives an empty rule.
wheel::Rule ruleNamed (const std::string& name)
{
    if (name == "linear1")
        return wheel::linear (1.0f);
    if (name == "time")
        return wheel::time();
    if (name == "list")
        return wheel::list ({ 1, 2, 3, 4, 6, 8 });
    return {};
}

TEST (WheelRules, StepsFromTheEdgeRows)
{
    // A linear step goes to the next grid line, not by a fixed amount: 3.4 goes to 4 or 3. Values
    // within a small tolerance count as being on the line, so 3.9995 goes up to 5 instead of
    // creeping to 4. Fine steps are a fifth as large. At a boundary of the time ladder the
    // direction picks the step: from 20 it is 2 up but 1 down, and from 1000 it is 100 up but 50
    // down. A list stops at its ends.
    const StepCase cases[] = {
        { "linear1", 3.0f, +1, false, 4.0f },    { "linear1", 3.4f, +1, false, 4.0f },
        { "linear1", 3.9995f, +1, false, 5.0f }, { "linear1", 3.4f, -1, false, 3.0f },
        { "linear1", 3.0f, -1, false, 2.0f },    { "linear1", 3.0005f, -1, false, 2.0f },
        { "linear1", 3.0f, +1, true, 3.2f },     { "linear1", -3.4f, +1, false, -3.0f },
        { "linear1", -3.4f, -1, false, -4.0f },  { "time", 20.0f, +1, false, 22.0f },
        { "time", 20.0f, -1, false, 19.0f },     { "time", 4.9f, +1, false, 5.0f },
        { "time", 1000.0f, +1, false, 1100.0f }, { "time", 1000.0f, -1, false, 950.0f },
        { "time", 20.0f, +1, true, 20.4f },      { "list", 4.0f, +1, false, 6.0f },
        { "list", 3.9999f, +1, false, 6.0f },    { "list", 5.0f, +1, false, 6.0f },
        { "list", 5.0f, -1, false, 4.0f },       { "list", 6.0f, -1, false, 4.0f },
        { "list", 8.0f, +1, false, 8.0f },       { "list", 1.0f, -1, false, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ruleNamed (c.rule) (c.value, c.direction, c.fine), c.expected, 1.0e-4f)
            << c.rule << " from " << c.value << " direction " << c.direction << (c.fine ? " fine" : "");

    // An empty list has nowhere to go and returns the value unchanged.
    EXPECT_FLOAT_EQ (wheel::list ({}) (3.0f, 1, false), 3.0f);
}

TEST (WheelRules, RatioLists)
{
    using V = std::vector<float>;
    EXPECT_EQ (wheel::ratioList (10.0f), (V { 1, 2, 3, 4, 6, 8, 10 }));
    EXPECT_EQ (wheel::ratioList (20.0f).back(), 20.0f);
    // The even steps end at 24, and the maximum is then added as the last entry. A maximum between
    // the usual values is added in the same way (5), and one below 1 becomes the sole entry.
    // 10.0005 counts as 10 and must not add a near duplicate.
    EXPECT_EQ (wheel::ratioList (30.0f), (V { 1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 30 }));
    EXPECT_EQ (wheel::ratioList (5.0f), (V { 1, 2, 3, 4, 5 }));
    EXPECT_EQ (wheel::ratioList (0.5f), (V { 0.5f }));
    EXPECT_EQ (wheel::ratioList (10.0005f), (V { 1, 2, 3, 4, 6, 8, 10 }));
}

// The text function matters more than the name or id, because these cases tell defaultFor the unit
// through the text the parameter shows. The default value is the start of the range.
std::unique_ptr<juce::AudioParameterFloat> floatParameter (juce::NormalisableRange<float> range,
                                                           std::function<juce::String (float)> text)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "p", 1 }, "P", range, range.start,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction ([text] (float v, int) { return text (v); }));
}

TEST (WheelRules, DefaultForPicksTheRuleFromTheParameter)
{
    // The returned function keeps the bare pointer, so the unit has to be a string literal or
    // something else that outlives the parameter.
    auto withUnit = [] (const char* unit, int decimals) {
        return [unit, decimals] (float v) { return juce::String (v, decimals) + unit; };
    };

    struct Case
    {
        const char* what;
        std::unique_ptr<juce::RangedAudioParameter> parameter;
        float from;
        float expectedUp; // NaN: empty rule
    };

    // NaN marks the cases that expect no rule. It compares unequal even to itself, so the loop has
    // to test for it with std::isnan.
    const float none = std::numeric_limits<float>::quiet_NaN();
    // Filled by push_back because the entries own their parameters through unique_ptr, and a
    // vector's initialiser list would have to copy them.
    std::vector<Case> cases;
    cases.push_back ({ "dB -12..30", floatParameter ({ -12.0f, 30.0f }, withUnit (" dB", 1)), 0.0f, 1.0f });
    cases.push_back ({ "dB 6 wide", floatParameter ({ -3.0f, 3.0f }, withUnit (" dB", 1)), 0.0f, 0.5f });
    cases.push_back ({ "percent 0..100", floatParameter ({ 0.0f, 100.0f }, withUnit ("%", 0)), 10.0f, 15.0f });
    cases.push_back ({ "percent 0..20", floatParameter ({ 0.0f, 20.0f }, withUnit ("%", 0)), 10.0f, 11.0f });
    cases.push_back ({ "ms", floatParameter ({ 1.0f, 1000.0f }, withUnit (" ms", 1)), 20.0f, 22.0f });
    // The ladder works on the time shown, not on the stored number: 0.02 s reads as 20 ms, steps
    // to 22 ms and comes back as 0.022.
    cases.push_back ({ "seconds shown in ms",
                       floatParameter ({ 0.0f, 0.5f }, [] (float v) { return juce::String (v * 1000.0f, 0) + " ms"; }),
                       0.02f, 0.022f });
    cases.push_back ({ "seconds shown in s", floatParameter ({ 0.0f, 4.0f }, withUnit (" s", 2)), 1.0f, 1.1f });
    cases.push_back ({ "ratio to 20", floatParameter ({ 1.0f, 20.0f }, withUnit (" : 1", 1)), 8.0f, 10.0f });
    cases.push_back ({ "Hz", floatParameter ({ 20.0f, 20000.0f }, withUnit (" Hz", 0)), 100.0f, none });
    cases.push_back ({ "kHz", floatParameter ({ 20.0f, 20000.0f }, withUnit (" kHz", 1)), 100.0f, none });
    // The labels look like dB and ms, but a choice has to step by whole entries whatever its texts
    // say.
    cases.push_back ({ "choice",
                       std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "c", 1 }, "C",
                                                                     juce::StringArray { "-3 dB", "12 ms" }, 0),
                       0.0f, 1.0f });

    for (auto& c : cases)
    {
        const auto rule = wheel::defaultFor (*c.parameter);
        if (std::isnan (c.expectedUp))
        {
            EXPECT_FALSE (rule) << c.what;
            continue;
        }
        ASSERT_TRUE (rule) << c.what;
        EXPECT_NEAR (rule (c.from, +1, false), c.expectedUp, 1.0e-5f) << c.what;
    }

    auto ratio = floatParameter ({ 1.0f, 20.0f }, withUnit (" : 1", 1));
    const auto ratioRule = wheel::defaultFor (*ratio);
    std::vector<float> walked { 1.0f };
    // The rule returns its input at the end of the list, which ends the walk. The limit of 20
    // entries keeps a rule that goes on moving from looping forever.
    while (walked.size() < 20 && ratioRule (walked.back(), 1, false) != walked.back())
        walked.push_back (ratioRule (walked.back(), 1, false));
    EXPECT_EQ (walked, wheel::ratioList (20.0f));
}
TEST (WheelRules, StepNormalisedMovesAParameterByNotches)
{
    // Gain -12..30 dB; a stepped parameter -10..10 in whole units.
    juce::AudioParameterFloat gain ({ "gain", 1 }, "Gain", { -12.0f, 30.0f }, 0.0f);
    juce::AudioParameterFloat whole ({ "whole", 1 }, "Whole", { -10.0f, 10.0f, 1.0f }, 0.0f);

    struct Case
    {
        const char* what;
        juce::AudioParameterFloat& parameter;
        wheel::Rule rule;
        float from; // real units
        int notches;
        bool fine;
        float expected; // real units
    };
    // Without a rule, a notch is 0.04 of the 42 dB range, or 1.68 dB, and fine mode gives 0.21 dB.
    // From 29 dB two notches would reach 32.36, so the result is held at 30. With a rule, the
    // notches are applied one after another: -3.4 goes to -3, -2 and then -1.
    const Case cases[] = {
        { "no rule: 0.04 of the range", gain, {}, 0.0f, 1, false, 0.04f * 42.0f },
        { "no rule, fine: an eighth", gain, {}, 0.0f, 1, true, 0.005f * 42.0f },
        { "no rule, down three", gain, {}, 0.0f, -3, false, -0.12f * 42.0f },
        { "no rule, clamped at the top", gain, {}, 29.0f, 2, false, 30.0f },
        { "dB rule up", gain, wheel::linear (1.0f), -3.4f, 1, false, -3.0f },
        { "dB rule down", gain, wheel::linear (1.0f), -3.4f, -1, false, -4.0f },
        { "dB rule, three notches", gain, wheel::linear (1.0f), -3.4f, 3, false, -1.0f },
        { "dB rule at the end", gain, wheel::linear (1.0f), 30.0f, 1, false, 30.0f },
        // A rule step finer than the parameter's resolution is fed its own result until the
        // value really moves.
        { "finer than the resolution", whole, wheel::linear (0.1f), 0.0f, 1, false, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // stepNormalised takes and returns normalised values, so the table's real units are
        // converted on the way in and back again for the comparison.
        const auto x =
            wheel::stepNormalised (c.parameter, c.rule, 0.04f, c.parameter.convertTo0to1 (c.from), c.notches, c.fine);
        EXPECT_NEAR (c.parameter.convertFrom0to1 (x), c.expected, 1e-3f);
    }
}
} // namespace

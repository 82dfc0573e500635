/*
 * Turns mouse-wheel events into parameter steps. notches reduces an event to a signed count, and
 * stepNormalised takes that many steps on a normalised value, asking a Rule for the next real
 * value each time. defaultFor picks the rule from the parameter's type and, failing that, from the
 * unit in its displayed text. Rules are closures that own what they captured, so the one thing
 * carried between events is the residual the caller keeps.
 */
#include "WheelRules.h"

#include <cmath>

namespace velto::wheel
{
namespace
{
    // Snaps onto the grid of q and moves one step; within 0.001 of a step counts as on the grid.
    float gridStep (float v, int direction, float q)
    {
        // The 0.001 absorbs float noise: with q = 0.1, 0.29999 counts as 0.3, so a step up gives
        // 0.4 instead of 0.3 again. A value between grid points lands on the next one: 0.25 goes
        // to 0.3.
        if (direction > 0)
            return (std::floor (v / q + 0.001f) + 1.0f) * q;

        return (std::ceil (v / q - 0.001f) - 1.0f) * q;
    }

    float ladderStep (float ms)
    {
        struct Band
        {
            float below, step;
        };
        static constexpr Band bands[] = { { 0.1f, 0.01f },     { 1.0f, 0.1f },     { 5.0f, 0.5f },
                                          { 20.0f, 1.0f },     { 50.0f, 2.0f },    { 100.0f, 5.0f },
                                          { 200.0f, 10.0f },   { 500.0f, 20.0f },  { 1000.0f, 50.0f },
                                          { 2000.0f, 100.0f }, { 5000.0f, 200.0f } };

        // The first band whose limit lies above ms wins, so the table must stay ascending: 30 ms
        // skips the first four bands and gets a step of 2.
        for (const auto& band : bands)
            if (ms < band.below)
                return band.step;

        return 500.0f;
    }

    float timeStep (float ms, int direction, bool fine)
    {
        // Probing just past the value picks the band being entered at a band edge.
        const float probe = ms * (direction > 0 ? 1.0001f : 0.9999f);
        // At exactly 100 ms a step up probes 100.01 and moves by 10 to 110, while a step down
        // probes 99.99 and moves by 5 to 95.
        const float q = ladderStep (probe) * (fine ? 0.2f : 1.0f);
        return gridStep (ms, direction, q);
    }

    Rule seconds()
    {
        // The ladder is written in milliseconds, so seconds are scaled there and back: 0.03 s
        // becomes 30, steps up to 32 and returns as 0.032.
        return [] (float v, int direction, bool fine) { return timeStep (v * 1000.0f, direction, fine) / 1000.0f; };
    }

    Rule timeRuleFor (const juce::RangedAudioParameter& parameter, const juce::String& text, float unitToMs)
    {
        const float middle = parameter.getNormalisableRange().convertFrom0to1 (0.5f);
        const float shownMs = text.retainCharacters ("0123456789.").getFloatValue() * unitToMs;

        // The text was made at the middle of the range, so the ratio tells which unit the value is
        // held in: 0.5 shown as "500 ms" gives 1000, hence seconds, and 500 shown the same way
        // gives 1. The margin of 50 allows for rounded text, such as 0.123 shown as "0.12 s",
        // which gives about 976.
        if (middle > 0.0f && std::abs (shownMs / middle - 1000.0f) < 50.0f)
            return seconds();

        return time();
    }
} // namespace

Rule linear (float step)
{
    return [step] (float v, int direction, bool fine) { return gridStep (v, direction, fine ? 0.2f * step : step); };
}

Rule time()
{
    return [] (float v, int direction, bool fine) { return timeStep (v, direction, fine); };
}

Rule list (std::vector<float> values)
{
    return [values = std::move (values)] (float v, int direction, bool) {
        if (values.empty())
            return v;

        // Relative above 1 and fixed at 0.001 below, so a value that came back slightly off an
        // entry does not step onto that same entry.
        const float tolerance = 0.001f * std::max (std::abs (v), 1.0f);

        if (direction > 0)
        {
            for (float entry : values)
                if (entry > v + tolerance)
                    return entry;

            return values.back();
        }

        for (auto it = values.rbegin(); it != values.rend(); ++it)
            if (*it < v - tolerance)
                return *it;

        return values.front();
    };
}

std::vector<float> ratioList (float maximum)
{
    std::vector<float> ratios;

    for (float r : { 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 10.0f, 12.0f, 14.0f, 16.0f, 18.0f, 20.0f, 22.0f, 24.0f })
        if (r <= maximum + 0.001f)
            ratios.push_back (r);

    // Adds the maximum unless it is already the last ratio: 5 gives 1, 2, 3, 4, 5, while 4 ends at
    // its own 4 without a duplicate. A maximum below 1 becomes the only entry.
    if (ratios.empty() || ratios.back() < maximum - 0.001f)
        ratios.push_back (maximum);

    return ratios;
}

Rule defaultFor (juce::RangedAudioParameter& parameter)
{
    // Tested before the text, so a choice whose entries read like "3 dB" still moves by one entry.
    if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr
        || dynamic_cast<juce::AudioParameterInt*> (&parameter) != nullptr
        || dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        return linear (1.0f);

    const auto text = parameter.getText (0.5f, 32).trim();
    const auto& range = parameter.getNormalisableRange();
    const float span = range.end - range.start;

    if (text.endsWith (" dB"))
        return linear (span < 12.0f ? 0.5f : 1.0f);

    if (text.endsWith (" ms"))
        return timeRuleFor (parameter, text, 1.0f);

    if (text.endsWith (" s"))
        return timeRuleFor (parameter, text, 1000.0f);

    if (text.endsWith (": 1"))
        return list (ratioList (range.end));

    if (text.endsWith ("%"))
        return linear (span < 50.0f ? 1.0f : 5.0f);

    // With an empty rule stepNormalised moves by its plain normalised step.
    return {};
}

int notches (const juce::MouseWheelDetails& wheel, float& residual)
{
    constexpr float notch = 0.234375f; // the wheel delta of one notch

    auto d = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    if (wheel.isReversed)
        d = -d;
    if (d == 0.0f)
        return 0;

    if (wheel.isSmooth)
    {
        // Without this, a fraction left over from scrolling up would swallow the start of a scroll
        // down.
        if (residual * d < 0.0f)
            residual = 0.0f;

        // Two events of 0.15 are 0.64 of a notch each: the first returns 0 and keeps 0.64, the
        // second reaches 1.28, returns 1 and keeps 0.28. The cast truncates towards zero, so
        // downward scrolling behaves the same way.
        const auto q = d / notch + residual;
        const auto n = (int) q;
        residual = q - (float) n;
        return n;
    }

    // Rounded halves to even, as JUCE rounds.
    residual = 0.0f;
    return std::max (1, juce::roundToInt (std::abs (d) / notch)) * (d > 0.0f ? 1 : -1);
}

float stepNormalised (const juce::RangedAudioParameter& parameter, const Rule& rule, float step, float value, int n,
                      bool fine)
{
    const int direction = n > 0 ? 1 : -1;
    float x = value;

    if (! rule)
    {
        for (int i = 0; i < std::abs (n); ++i)
            x = juce::jlimit (0.0f, 1.0f, x + (float) direction * step * (fine ? 0.125f : 1.0f));
        return x;
    }

    const auto& range = parameter.getNormalisableRange();

    for (int i = 0; i < std::abs (n); ++i)
    {
        const float start = x;
        float real = parameter.convertFrom0to1 (x);
        float xn = start;

        // Feed the rule its own result until the value really moves.
        for (int tries = 0; tries < 64; ++tries)
        {
            // An unchanged value means the range end was reached or the rule has nowhere to go, so
            // the search stops.
            const float proposed = juce::jlimit (range.start, range.end, rule (real, direction, fine));
            if (proposed == real)
                break;

            xn = parameter.convertTo0to1 (proposed);
            // The proposal is carried on unsnapped. With a parameter interval of 1 and a rule step
            // of 0.2, 3 goes through 3.2 and 3.4, which both snap back to 3, until 3.6 snaps to 4.
            real = proposed;
            if (std::abs (xn - start) >= 0.000001f)
                break;
        }

        x = juce::jlimit (0.0f, 1.0f, xn);
    }

    return x;
}
} // namespace velto::wheel

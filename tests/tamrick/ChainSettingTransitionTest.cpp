// Settings that change while the chain limits, alone and together, and settings that leave for
// one short call and come back: once the change has settled, the chain must play what a
// processor built with the final settings plays. The chain remembers what it last applied at
// several depths (configure()'s early return, the release-only path, the release memo, the
// cached conversions); each must let every real change through.
//
// Settled means: a Lookahead or True Peak change has faded out, stayed silent for one latency
// and faded back in, and a long silence has let both processors' limiters and automatic release
// come back to rest, so that the material after it meets the same state in both: the outputs
// then agree to the last bits. The automatic release measures the depth over intervals of 512
// samples from where it started measuring; where a change moves that grid against a fresh
// processor's (the oversampling factor changing while it measures, or a restart off the grid),
// its release time moves at other samples, and small differences remain.

#include "ChainTesting.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamrick::test;

constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int changeAt = 48 * 512;     // a whole number of the automatic release's intervals
constexpr int shortCall = 16;          // samples of the call a setting leaves for
constexpr int playAfterChange = 24000; // limiting goes on through the change
constexpr int restLength = 30 * 48000; // silence: the slowest release and depth come back to rest
constexpr int probeLength = 36000;     // the material both processors are compared on

constexpr float lastBits = 1e-5f;       // about 100 dB under the signal
constexpr float intervalsMoved = 0.01f; // the automatic release's grid moved (see above)

struct Transition
{
    const char* what;
    Settings from;               // the settings the processor starts with
    std::vector<Settings> steps; // applied in turn at the change, each but the last for one short call
    bool measuringMoves = false; // the automatic release's intervals fall elsewhere than in a fresh processor
};

const Settings drive { { "gain", 12.0f } };

Settings operator+ (Settings a, const Settings& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

Signal slice (const Signal& s, int begin, int end)
{
    Signal part;

    for (const auto& channel : s)
        part.emplace_back (channel.begin() + begin, channel.begin() + end);

    return part;
}

void append (Signal& s, const Signal& more)
{
    for (size_t c = 0; c < s.size(); ++c)
        s[c].insert (s[c].end(), more[c].begin(), more[c].end());
}

/** Drums, the change, more drums, the rest, then other drums for the comparison. */
Signal material()
{
    Signal s = drums (rate, changeAt + playAfterChange, 11);
    append (s, silence (restLength));
    append (s, drums (rate, probeLength, 23));
    return s;
}

/** The material through a processor that starts at `from` and takes the steps at the change. */
Signal throughTheChange (const Transition& t, const Signal& input)
{
    Rig rig (rate, 512, drive + t.from);
    auto output = rig.run (slice (input, 0, changeAt), block);
    int position = changeAt;

    for (size_t k = 0; k + 1 < t.steps.size(); ++k)
    {
        apply (rig.processor, t.steps[k]);
        append (output, rig.run (slice (input, position, position + shortCall), shortCall));
        position += shortCall;
    }

    apply (rig.processor, t.steps.back());
    append (output, rig.run (slice (input, position, (int) input[0].size()), block));
    return output;
}

/** The material through a processor built with the final settings. */
Signal withTheFinalSettings (const Transition& t, const Signal& input)
{
    Settings last = drive + t.from;

    for (const auto& step : t.steps)
        last = last + step;

    Rig rig (rate, 512, last);
    return rig.run (input, block);
}

void expectSettledAlike (const Transition& t)
{
    SCOPED_TRACE (t.what);
    const auto input = material();
    const auto changed = throughTheChange (t, input);
    const auto fresh = withTheFinalSettings (t, input);
    const auto probe = (size_t) (changeAt + playAfterChange + restLength);

    float worst = 0.0f;
    size_t where = 0;

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = probe; i < fresh[c].size(); ++i)
            if (std::abs (changed[c][i] - fresh[c][i]) > worst)
            {
                worst = std::abs (changed[c][i] - fresh[c][i]);
                where = i;
            }

    EXPECT_LT (worst, t.measuringMoves ? intervalsMoved : lastBits)
        << "at sample " << where - probe << " of the comparison";

    // The compared stretch is limited material, not silence.
    EXPECT_GT (samplePeak (slice (fresh, (int) probe, (int) fresh[0].size())), 0.5f);
}

TEST (ChainSettingTransitions, EachSettingAlone)
{
    const Transition transitions[] = {
        { "style Transparent to Punchy", {}, { { { "style", 1.0f } } } },
        { "style Punchy to Loud", { { "style", 1.0f } }, { { { "style", 2.0f } } } },
        { "style Loud to Safe", { { "style", 2.0f } }, { { { "style", 3.0f } } } },
        { "style Safe to Transparent", { { "style", 3.0f } }, { { { "style", 0.0f } } } },
        { "style under automatic release", { { "release", 1.0f } }, { { { "style", 3.0f } } } },
        { "release 80 to 300 ms", {}, { { { "release", 300.0f } } } },
        { "release to automatic", {}, { { { "release", 1.0f } } } },
        { "automatic release to 120 ms", { { "release", 1.0f } }, { { { "release", 120.0f } } } },
        { "True Peak 4x to 16x", {}, { { { "oversampling", 4.0f } } } },
        { "True Peak 4x to Off", {}, { { { "oversampling", 0.0f } } } },
        { "lookahead 1.5 to 4 ms", {}, { { { "lookahead", 4.0f } } } },
        { "lookahead 1.5 to 0.3 ms", {}, { { { "lookahead", 0.3f } } } },
        { "the Auto Release switch, which the chain does not read", {}, { { { "autoRelease", 1.0f } } } },
    };

    for (const auto& t : transitions)
        expectSettledAlike (t);
}

TEST (ChainSettingTransitions, SettingsTogether)
{
    const Transition transitions[] = {
        { "style and release", {}, { { { "style", 1.0f }, { "release", 200.0f } } } },
        { "style and lookahead", { { "style", 2.0f } }, { { { "style", 0.0f }, { "lookahead", 3.0f } } } },
        { "release to automatic and True Peak", {}, { { { "release", 1.0f }, { "oversampling", 3.0f } } }, true },
        { "automatic release, style and True Peak",
          { { "release", 1.0f } },
          { { { "style", 1.0f }, { "release", 60.0f }, { "oversampling", 1.0f } } } },
        { "all five",
          {},
          { { { "style", 3.0f }, { "release", 1.0f }, { "oversampling", 1.0f }, { "lookahead", 2.5f } } },
          true },
        { "gain and ceiling", {}, { { { "gain", 6.0f }, { "ceiling", -3.0f } } } },
    };

    for (const auto& t : transitions)
        expectSettledAlike (t);
}

TEST (ChainSettingTransitions, OutAndBackWithinAShortCall)
{
    const Transition transitions[] = {
        { "style", {}, { { { "style", 1.0f } }, { { "style", 0.0f } } } },
        { "release", {}, { { { "release", 300.0f } }, { { "release", 80.0f } } } },
        { "release to automatic", {}, { { { "release", 1.0f } }, { { "release", 80.0f } } } },
        { "automatic release to 50 ms",
          { { "release", 1.0f } },
          { { { "release", 50.0f } }, { { "release", 1.0f } } },
          true },
        { "lookahead", {}, { { { "lookahead", 4.0f } }, { { "lookahead", 1.5f } } } },
        { "True Peak", {}, { { { "oversampling", 4.0f } }, { { "oversampling", 2.0f } } } },
        { "style, then release with it, then both back",
          { { "style", 2.0f } },
          { { { "style", 3.0f } }, { { "release", 300.0f } }, { { "style", 2.0f }, { "release", 80.0f } } } },
        { "style out, then on to another", {}, { { { "style", 1.0f } }, { { "style", 3.0f } } } },
        { "gain", {}, { { { "gain", 0.0f } }, { { "gain", 12.0f } } } },
    };

    for (const auto& t : transitions)
        expectSettledAlike (t);
}
} // namespace

// The whole chain at every instruction-set level the processor has. The AVX2 and AVX-512 builds
// of the guard's estimates fuse products with their sums where the portable build cannot, so a
// processor without AVX2 renders other last bits: they must stay last bits. The sixteen-lane
// build adds in the order of the eight-lane one, so those two levels agree bit for bit.

#include "ChainTesting.h"
#include "velto/dsp/InstructionSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace tamrick::test;

struct LevelCase
{
    const char* name;
    double rate;
    int block;
    Settings settings;
};

void PrintTo (const LevelCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChainLevels : public testing::TestWithParam<LevelCase>
{
};

/** Drums with full-band hats and a low tone, driven so that every stage works. */
Signal material (double rate)
{
    auto input = drums (rate, (int) (1.5 * rate));

    for (auto& channel : input)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = 0.8f * channel[i] + 0.2f * (float) std::sin (2.0 * pi * 55.0 * (double) i / rate);

    return input;
}

Signal renderAt (velto::isa::Level level, const LevelCase& c, const Signal& input)
{
    // Chosen before the processor exists: its kernels carry state from block to block.
    velto::isa::ScopedLevel scoped (level);
    Rig rig (c.rate, 512, c.settings);
    auto output = rig.run (input, c.block);
    EXPECT_LT (rig.processor.gainReductionMinDb.load(), -3.0f) << "the chain did not limit";
    return output;
}

/** Samples that differ between two renders, and the largest difference. */
struct Difference
{
    int samples = 0;
    float largest = 0.0f;
};

Difference compare (const Signal& a, const Signal& b)
{
    Difference d;

    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = 0; i < a[ch].size(); ++i)
            if (std::memcmp (&a[ch][i], &b[ch][i], sizeof (float)) != 0)
            {
                ++d.samples;
                d.largest = std::max (d.largest, std::abs (a[ch][i] - b[ch][i]));
            }

    return d;
}

TEST_P (ChainLevels, EveryLevelStaysWithinTheLastBitsOfPortable)
{
    // A few steps of a float near full scale (2^-24 each) where a product and its sum fuse; a
    // wrong tap, lane or order at one level would be orders of magnitude more.
    constexpr float lastBits = 1.0f / (1 << 20); // -120 dBFS

    const auto levels = velto::isa::available();

    if (levels.size() < 2)
        GTEST_SKIP() << "this processor has the portable level only";

    const auto& c = GetParam();
    const auto input = material (c.rate);
    const auto portable = renderAt (velto::isa::Level::portable, c, input);
    Signal eightLanes;

    for (const auto level : levels)
    {
        if (level == velto::isa::Level::portable)
            continue;

        const auto output = renderAt (level, c, input);
        const auto d = compare (output, portable);
        std::cout << velto::isa::name (level) << ": " << d.samples << " of " << 2 * portable[0].size()
                  << " samples differ from the portable level, by up to " << d.largest << "\n";
        EXPECT_LT (d.largest, lastBits) << velto::isa::name (level);

        if (level == velto::isa::Level::avx2)
            eightLanes = output;
        else if (level == velto::isa::Level::avx512)
        {
            EXPECT_EQ (compare (output, eightLanes).samples, 0) << "avx512 against avx2";
        }
    }
}

const Settings drive { { "gain", 12.0f } };

Settings operator+ (Settings a, const Settings& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Styles 0-3, True Peak Off (0) to 16x (4), link 100 and 50 %, three rates, block sizes that
// leave the guard single samples and partial groups as well as whole ones.
INSTANTIATE_TEST_SUITE_P (
    Settings, ChainLevels,
    testing::Values (
        LevelCase { "Transparent4x48k", 48000.0, 512, drive },
        LevelCase { "PunchyLink50_2x48k", 48000.0, 37,
                    drive + Settings { { "style", 1.0f }, { "oversampling", 1.0f }, { "link", 50.0f } } },
        LevelCase { "Loud4x48k", 48000.0, 512, drive + Settings { { "style", 2.0f } } },
        LevelCase { "LoudLink50_2x44k", 44100.0, 64,
                    drive + Settings { { "style", 2.0f }, { "oversampling", 1.0f }, { "link", 50.0f } } },
        LevelCase { "Safe16x96k", 96000.0, 512, drive + Settings { { "style", 3.0f }, { "oversampling", 4.0f } } },
        LevelCase { "TransparentLink50_8x44k", 44100.0, 128,
                    drive + Settings { { "oversampling", 3.0f }, { "link", 50.0f } } },
        LevelCase { "PunchyOff48k", 48000.0, 512, drive + Settings { { "style", 1.0f }, { "oversampling", 0.0f } } },
        LevelCase { "SafeLink50Off44k", 44100.0, 3,
                    drive + Settings { { "style", 3.0f }, { "oversampling", 0.0f }, { "link", 50.0f } } }),
    [] (const auto& info) { return std::string (info.param.name); });

// Every style at every factor, linked and half linked, at 48 kHz: where the last bits differ most
// depends on the setting, so the bound is held over all of them.
std::vector<LevelCase> everyStyleAndFactor()
{
    static const char* const styles[] = { "Transparent", "Punchy", "Loud", "Safe" };
    static const char* const factors[] = { "Off", "2x", "4x", "8x", "16x" };
    static std::vector<std::string> names;
    names.reserve (40); // the cases keep pointers to the names
    std::vector<LevelCase> cases;

    for (int style = 0; style < 4; ++style)
        for (int factor = 0; factor < 5; ++factor)
            for (const float link : { 100.0f, 50.0f })
            {
                names.push_back (std::string (styles[style]) + factors[factor] + "Link" + std::to_string ((int) link));
                cases.push_back (LevelCase { names.back().c_str(), 48000.0, 512,
                                             drive
                                                 + Settings { { "style", (float) style },
                                                              { "oversampling", (float) factor },
                                                              { "link", link } } });
            }

    return cases;
}

INSTANTIATE_TEST_SUITE_P (EveryStyleAndFactor, ChainLevels, testing::ValuesIn (everyStyleAndFactor()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace

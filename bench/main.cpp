// nubray-bench: speed figures of the limiter chain, the onyx plates, the limiter's editor and the
// spectrum display.
//
//   nubray-bench [--reference] [--chain] [--stages] [--gui] [--displays] [--seconds S] [--repeat N] [--style 0..3]
//                [--rate R] [--true-peak K] [--link L]
//
// Without a topic all are run. --reference measures x42-dpl (Debian's x42-plugins) and the
// processor in one interleaved run and prints their ratio. --rate, --true-peak (0 Off .. 4 16x) and --link pick one row
// or column of the chain table, for profiling. Figures are CPU time of the measuring thread; on a shared machine run it
// while the machine is quiet and take the best of several runs.
//
// BENCH_LEVEL=portable|ssse3|avx2|avx512 runs every kernel at that instruction-set level instead of the best one the
// processor has (a level the processor lacks is refused). BENCH_BLOCK=N (1 to 65536) runs the chain table at N-sample
// blocks instead of 512.
//
// Every option and BENCH_BLOCK is read strictly, each within its range, before anything runs; anything else is refused
// with exit status 2 and the usage on standard error. --help or -h prints the usage on standard output.

#include "ChainBenchmark.h"
#include "DisplayBenchmark.h"
#include "EditorBenchmark.h"
#include "GuiBenchmark.h"
#include "ReferenceBenchmark.h"
#include "StageBenchmark.h"

#include "velto/dsp/InstructionSet.h"
#include "velto/storage/PresetFile.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace
{
const char* const usage = "usage: nubray-bench [--reference] [--chain] [--stages] [--gui] [--displays] [--seconds S] "
                          "[--repeat N] [--style 0..3] [--rate R] [--true-peak 0..4] [--link PERCENT]\n"
                          "       nubray-bench --help (or -h): this text\n";

// The options that take a value.
const juce::StringArray valueOptions { "--seconds", "--repeat", "--style", "--rate", "--true-peak", "--link" };

int refuse (const juce::String& message)
{
    std::fprintf (stderr, "nubray-bench: %s\n%s", message.toRawUTF8(), usage);
    return 2;
}

// Numbers are read as nubray-host reads its own: a whole number written plainly ("1e3", "4.0"
// or "2x" are not), or a finite decimal number ("nan" and "abc" are not), within its range.
bool readWholeNumber (const juce::String& text, int low, int high, int& value)
{
    if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
        return false;

    value = text.getIntValue();
    return value >= low && value <= high;
}

bool readNumber (const juce::String& text, double low, double high, double& value)
{
    return velto::PresetFile::readNumber (text, value) && value >= low && value <= high;
}

// The chain table's rows and columns, one of which --rate and --link pick.
bool isOneOf (double value, std::initializer_list<double> allowed)
{
    return std::find (allowed.begin(), allowed.end(), value) != allowed.end();
}

// The value of one option, checked; an empty text when it is taken.
juce::String readOption (const juce::String& option, const juce::String& text, bench::Options& options)
{
    const auto refused = [&] (const char* takes) { return option + " takes " + takes + ", not \"" + text + "\""; };
    double number = 0.0;

    if (option == "--seconds")
    {
        if (! readNumber (text, 0.5, 600.0, options.seconds))
            return refused ("a number of seconds from 0.5 to 600");
    }
    else if (option == "--repeat")
    {
        if (! readWholeNumber (text, 1, 100, options.repeats))
            return refused ("a whole number from 1 to 100");
    }
    else if (option == "--style")
    {
        if (! readWholeNumber (text, 0, 3, options.style))
            return refused ("a whole number from 0 to 3 (Transparent, Punchy, Loud, Safe)");
    }
    else if (option == "--rate")
    {
        if (! readNumber (text, 0.0, 1.0e6, number) || ! isOneOf (number, { 44100.0, 48000.0, 96000.0 }))
            return refused ("44100, 48000 or 96000 (Hz)");
        options.onlyRate = number;
    }
    else if (option == "--true-peak")
    {
        if (! readWholeNumber (text, 0, 4, options.onlyStage))
            return refused ("a whole number from 0 to 4 (Off, 2x, 4x, 8x, 16x)");
    }
    else if (option == "--link")
    {
        if (! readNumber (text, 0.0, 100.0, number) || ! isOneOf (number, { 50.0, 100.0 }))
            return refused ("50 or 100 (%)");
        options.onlyLink = (float) number;
    }

    return {};
}
} // namespace

int main (int argc, char** argv)
{
    bench::Options options;
    bool chain = false, stages = false, gui = false, displays = false, reference = false;

    // Help asked for, anywhere but as an option's value, is all that is done.
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);

        if (arg == "--help" || arg == "-h")
        {
            std::fputs (usage, stdout);
            return 0;
        }

        if (valueOptions.contains (arg))
            ++i;
    }

    // Everything is checked before anything runs: a run that cannot be what was asked for is refused.
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);

        if (arg == "--reference")
            reference = true;
        else if (arg == "--chain")
            chain = true;
        else if (arg == "--stages")
            stages = true;
        else if (arg == "--gui")
            gui = true;
        else if (arg == "--displays")
            displays = true;
        else if (valueOptions.contains (arg))
        {
            if (i + 1 == argc)
                return refuse (arg + " needs a value");

            if (const auto error = readOption (arg, juce::String::fromUTF8 (argv[++i]), options); error.isNotEmpty())
                return refuse (error);
        }
        else
        {
            return refuse ("unknown argument \"" + arg + "\"");
        }
    }

    if (const char* block = std::getenv ("BENCH_BLOCK"))
    {
        if (! readWholeNumber (juce::String::fromUTF8 (block), 1, 65536, options.blockSize))
            return refuse ("BENCH_BLOCK takes a whole number of samples from 1 to 65536, not \""
                           + juce::String::fromUTF8 (block) + "\"");
    }

    if (! chain && ! stages && ! gui && ! displays && ! reference)
        chain = stages = gui = displays = reference = true;

    if (const char* wanted = std::getenv ("BENCH_LEVEL"))
    {
        auto level = velto::isa::Level::portable;

        if (! velto::isa::fromName (wanted, level) || level > velto::isa::best())
        {
            std::fprintf (stderr, "BENCH_LEVEL: \"%s\" is not a level of this processor (best: %s)\n", wanted,
                          velto::isa::name (velto::isa::best()));
            return 2;
        }

        velto::isa::choose (level);
    }

    std::printf ("Instruction-set level: %s (best of this processor: %s)\n\n", velto::isa::name (velto::isa::chosen()),
                 velto::isa::name (velto::isa::best()));

    juce::ScopedJuceInitialiser_GUI juce;

    if (reference)
        bench::runReferenceBenchmark (options);

    if (stages)
        bench::runStageBenchmark (options);

    if (chain)
        bench::runChainBenchmark (options);

    if (gui)
    {
        bench::runGuiBenchmark (options);
        bench::runEditorBenchmark (options);
    }

    if (displays)
        bench::runDisplayBenchmark (options);

    return 0;
}

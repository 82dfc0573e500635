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
// processor has (a level the processor lacks is refused).

#include "ChainBenchmark.h"
#include "DisplayBenchmark.h"
#include "EditorBenchmark.h"
#include "GuiBenchmark.h"
#include "ReferenceBenchmark.h"
#include "StageBenchmark.h"

#include "velto/dsp/InstructionSet.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main (int argc, char** argv)
{
    bench::Options options;
    bool chain = false, stages = false, gui = false, displays = false, reference = false;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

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
        else if (arg == "--seconds" && i + 1 < argc)
            options.seconds = std::max (0.5, std::atof (argv[++i]));
        else if (arg == "--repeat" && i + 1 < argc)
            options.repeats = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--style" && i + 1 < argc)
            options.style = std::clamp (std::atoi (argv[++i]), 0, 3);
        else if (arg == "--rate" && i + 1 < argc)
            options.onlyRate = std::atof (argv[++i]);
        else if (arg == "--true-peak" && i + 1 < argc)
            options.onlyStage = std::atoi (argv[++i]);
        else if (arg == "--link" && i + 1 < argc)
            options.onlyLink = (float) std::atof (argv[++i]);
        else
        {
            std::fprintf (stderr,
                          "usage: nubray-bench [--reference] [--chain] [--stages] [--gui] [--displays] [--seconds S] "
                          "[--repeat N] [--style 0..3] "
                          "[--rate R] [--true-peak 0..4] [--link PERCENT]\n");
            return 2;
        }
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

// The chain against the open-source true-peak limiter x42-dpl, both on the same driven programme
// at 48 kHz stereo. Every configuration runs once per round and the rounds alternate, so that a
// busy machine disturbs all of them alike; each figure is the best of its rounds.

#include "ReferenceBenchmark.h"
#include "Material.h"
#include "ReferenceLibrary.h"

#include "tamrick/TamrickProcessor.h"
#include "velto/dsp/InstructionSet.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace bench
{
namespace
{
    // Shared by the material, the reference and every chain, so the figures compare directly.
    constexpr double rate = 48000.0;
    constexpr float driveDb = 12.0f;
    constexpr float ceilingDb = -1.0f;

    /** One configuration: a name, a block size, what processes one block of two channels, and its instruction-set
     * level. */
    struct Contender
    {
        std::string name;
        int blockSize = 512;
        // Works in place on two channel pointers and a sample count.
        std::function<void (float* const*, int)> process;
        // Defaults to the level in use on this machine; only an entry that names another one
        // differs.
        velto::isa::Level level = velto::isa::chosen();
        double best = 0.0; // CPU seconds of the best round
    };

    /** A playing transport that moves on by each block, as a host reports it. */
    struct Transport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setTimeInSamples (position);
            return info;
        }

        juce::int64 position = 0;
    };

    // One processor with the play head and MIDI buffer it needs. The processor keeps the address
    // of the transport, so a Chain must stay where it was built; that is why the list below holds
    // pointers to chains.
    struct Chain
    {
        std::unique_ptr<tamrick::TamrickProcessor> processor;
        juce::MidiBuffer midi;
        Transport transport;

        // The play head and all parameters are in place before prepareToPlay, so preparation
        // already sees the final configuration.
        Chain (int stage, float link, int blockSize, int style)
            : processor (std::make_unique<tamrick::TamrickProcessor>())
        {
            processor->setPlayHead (&transport);
            set ("gain", driveDb);
            set ("ceiling", ceilingDb);
            set ("style", (float) style);
            set ("oversampling", (float) stage);
            set ("link", link);
            processor->setRateAndBufferSizeDetails (rate, blockSize);
            processor->prepareToPlay (rate, blockSize);
        }

        void set (const juce::String& id, float value)
        {
            auto* parameter = processor->apvts().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        // The buffer only refers to the caller's channels, so the result lands there without a
        // copy. The transport advances afterwards, so during processBlock it reports the position
        // of the block's first sample.
        void process (float* const* channels, int n)
        {
            juce::AudioBuffer<float> buffer (channels, 2, n);
            processor->processBlock (buffer, midi);
            transport.position += n;
        }

        // Members are destroyed in reverse order, the transport before the processor. Detaching it
        // first leaves the processor no pointer to a destroyed play head.
        ~Chain() { processor->setPlayHead (nullptr); }
    };

    /** CPU seconds to run the whole material through in blocks, copied in as a host would hand them over. */
    double run (Contender& contender, const juce::AudioBuffer<float>& material, juce::AudioBuffer<float>& block)
    {
        const int length = material.getNumSamples();
        const int n = contender.blockSize;
        float* channels[2] = { block.getWritePointer (0), block.getWritePointer (1) };
        // Set before the clock is read and kept until the function returns, so it covers the whole
        // timed loop.
        const velto::isa::ScopedLevel level (contender.level);
        const double start = threadCpuSeconds();

        // Whole blocks only: of 480000 samples, blocks of 512 use 937 * 512 = 479744, while blocks
        // of 32 or 1 use them all.
        for (int pos = 0; pos + n <= length; pos += n)
        {
            // Processing overwrites the block, so it is refilled each time. The copy is inside the
            // measured time for every contender alike.
            for (int c = 0; c < 2; ++c)
                std::copy_n (material.getReadPointer (c, pos), n, channels[c]);

            contender.process (channels, n);
        }

        return threadCpuSeconds() - start;
    }
} // namespace

// Collects the contenders in a fixed order, the reference first if it loaded, then the settings,
// then the optional AVX2 entry. All of them are timed round by round, and the report finds each
// one by its position, so a change to the order must be carried through to the indices below.
void runReferenceBenchmark (const Options& options)
{
    const auto material = makeProgramme (rate, options.seconds);
    const double seconds = material.getNumSamples() / rate;
    const char* const styles[] = { "Transparent", "Punchy", "Loud", "Safe" };

    std::printf (
        "Against x42-dpl (LV2 through JUCE's hosting; True Peak on, input gain +%.0f dB, threshold %.0f dB) and\n"
        "the whole processor (gain +%.0f dB, ceiling %.0f dB, %s), 48 kHz stereo, programme material,\n"
        "real-time factor: best of %d interleaved runs of %.0f s, CPU time of the processing thread\n\n",
        (double) driveDb, (double) ceilingDb, (double) driveDb, (double) ceilingDb, styles[options.style],
        options.repeats, seconds);

    // Declared before the contenders because one of them refers to it. If loading fails, the
    // benchmark goes on with the chains alone.
    ReferenceLibrary x42 (rate, 512);
    std::vector<Contender> contenders;

    if (x42.isLoaded())
    {
        const bool allSet =
            x42.set ("Input Gain", driveDb) && x42.set ("Threshold", ceilingDb) && x42.set ("True Peak", 1.0f);

        if (! allSet)
            std::printf ("  (x42-dpl: a parameter was not found by name; its figure uses its defaults)\n");

        contenders.push_back (
            { "x42-dpl, 512-sample blocks", 512, [&x42] (float* const* ch, int n) { x42.process (ch, n); } });
    }
    else
    {
        std::printf ("  x42-dpl not measured: %s\n", x42.getError().c_str());
    }

    struct Setting
    {
        int stage;
        float link;
        int blockSize;
    };

    // The report compares by position: entry 0 is the baseline for 1, 4 and 5, and entry 2 is the
    // baseline for 3. Reordering or inserting entries changes what the printed ratios mean.
    const Setting settings[] = { { 2, 100.0f, 512 }, { 2, 50.0f, 512 }, { 4, 100.0f, 512 },
                                 { 4, 50.0f, 512 },  { 2, 100.0f, 32 }, { 2, 100.0f, 1 } };
    // Indexed by stage, so stage 2 reads 4x and stage 4 reads 16x.
    const char* const factors[] = { "Off", "2x", "4x", "8x", "16x" };
    std::vector<std::unique_ptr<Chain>> chains;

    for (const auto& s : settings)
    {
        chains.push_back (std::make_unique<Chain> (s.stage, s.link, s.blockSize, options.style));
        // The function below keeps this pointer. It stays valid when the vector grows, since only
        // the owning pointers move and not the chain itself.
        auto* chain = chains.back().get();
        char name[96];
        std::snprintf (name, sizeof (name), "Nubray %s, link %.0f %%, %d-sample blocks", factors[s.stage],
                       (double) s.link, s.blockSize);
        contenders.push_back ({ name, s.blockSize, [chain] (float* const* ch, int n) { chain->process (ch, n); } });
    }

    // The first setting again on the processors most users have: AVX2 without AVX-512.
    const bool alsoAtAvx2 = velto::isa::chosen() > velto::isa::Level::avx2;

    if (alsoAtAvx2)
    {
        const auto& s = settings[0];
        chains.push_back (std::make_unique<Chain> (s.stage, s.link, s.blockSize, options.style));
        auto* chain = chains.back().get();
        // The size is taken before the new entry is added, so the index is that of the first
        // setting: 7 - 6 = 1 with the reference, 6 - 6 = 0 without.
        contenders.push_back ({ contenders[contenders.size() - std::size (settings)].name + ", AVX2", s.blockSize,
                                [chain] (float* const* ch, int n) { chain->process (ch, n); },
                                velto::isa::Level::avx2 });
    }

    // Holds the largest block size in use; contenders with smaller blocks use only its beginning.
    juce::AudioBuffer<float> block (2, 512);

    // Any real time is smaller, so the first round always replaces this.
    for (auto& c : contenders)
        c.best = std::numeric_limits<double>::max();

    for (int round = 0; round < options.repeats; ++round)
    {
        for (auto& c : contenders)
        {
            c.best = std::min (c.best, run (c, material, block));

            // Called after run has returned its time, so the message handling is not counted.
            if (x42.isLoaded())
                x42.idle();
        }
    }

    // Audio seconds per CPU second: 10 s processed in 0.05 s give 200.
    auto factor = [&] (const Contender& c) { return seconds / c.best; };
    const bool withReference = x42.isLoaded();
    const double reference = withReference ? factor (contenders[0]) : 0.0;
    // Offset of the first setting in the list, 1 behind the reference or 0 without it; at() adds
    // it, so its callers can use positions in settings.
    const size_t ours = withReference ? 1 : 0;
    auto at = [&] (size_t index) { return factor (contenders[ours + index]); };

    std::printf ("  %-48s %9s   %s\n", "", "real time", "compared");

    if (withReference)
        std::printf ("  %-48s %8.1fx\n", contenders[0].name.c_str(), reference);

    for (size_t i = 0; i < std::size (settings); ++i)
    {
        std::printf ("  %-48s %8.1fx   ", contenders[ours + i].name.c_str(), at (i));

        // Factors are speeds, so a cost is the inverse ratio: 200x at link 100 % and 160x at 50 %
        // print as 200 / 160 = 1.25. The block-size rows divide the other way and show the share
        // of the speed that remains.
        if (i == 0 && withReference)
            std::printf ("%.2f x x42-dpl (target 1.5 or more)", at (0) / reference);
        else if (i == 1 || i == 3)
            std::printf ("costs %.2f x link 100 %% (target 1.25 or less)", at (i - 1) / at (i));
        else if (i == 2)
            std::printf ("(target 40x or more)");
        else if (i == 4)
            std::printf ("%.2f of 512-sample blocks (target 0.80 or more)", at (i) / at (0));
        else if (i == 5)
            std::printf ("%.2f of 512-sample blocks (target 0.25 or more)", at (i) / at (0));

        std::printf ("\n");
    }

    if (alsoAtAvx2)
    {
        // The AVX2 entry was added right after the settings, so its position is their count.
        const size_t i = std::size (settings);
        std::printf ("  %-48s %8.1fx   ", contenders[ours + i].name.c_str(), at (i));

        if (withReference)
            std::printf ("%.2f x x42-dpl at the AVX2 level", at (i) / reference);

        std::printf ("\n");
    }

    // Read back from the plug-in, so the line shows the values it really holds and not those
    // requested.
    if (withReference)
        std::printf ("\n  x42-dpl as set: Input Gain %s, Threshold %s, True Peak %s; latency %d samples\n",
                     x42.get ("Input Gain").c_str(), x42.get ("Threshold").c_str(), x42.get ("True Peak").c_str(),
                     x42.getLatency());

    std::printf ("\n");
}
} // namespace bench

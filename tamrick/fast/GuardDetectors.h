#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace tamrick::fast
{
/**
    Inter-sample peak estimates for the true-peak guard: per channel and sample, the largest
    magnitude of the interpolated values between a sample and the next, from four interpolators
    side by side (8 phases of a 64-tap and 4 phases of a 16-tap Kaiser-windowed sinc, the 4-phase,
    12-tap filter of ITU-R BS.1770-4 Annex 2, and 8 phases of a 96-tap least-squares interpolator
    whose passband reaches on towards Nyquist, where the Kaiser sets fall off). The estimates refer
    to the sample 32 samples behind the newest input.

    Band-limited, the path goes on through a 65-tap low pass that takes away what lies from 0.49
    of the rate on (56 dB, or 23 dB where its passband reaches 20 kHz at 44.1 kHz), since no window
    of a hundred samples tells a tone just under Nyquist from its mirror image. The estimates then
    read what the low pass lets through, designed against the one in use: the least-squares set its
    values between samples, and in place of the wide Kaiser set the 16-tap Kaiser and BS.1770
    sets as they read its output (their taps convolved with the low pass's, within the wide
    set's 64 rows: what falls outside sums to less than 0.0002), so that meters built on those
    two filters read the guarded output as the guard does.
*/
class GuardDetectors
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int historyLength = 63; // samples carried over for the Kaiser and BS.1770 windows
    static constexpr int pastLength = 32;    // further samples kept for the top-octave window
    static constexpr int topTaps = pastLength + 64;
    static constexpr int bandLimitHalf = 32; // as far ahead as the windows reach

    /** Taps of phase p (1 to 7) of the top-octave set: its window ends where the Kaiser set's does. */
    static constexpr int topTapsOf (int phase) noexcept
    {
        constexpr int taps[] = { 0, 72, 80, 88, 96, 96, 96, 64 };
        return taps[phase];
    }

    /**
        Where the band limit's passband ends, as a fraction of the rate: 0.42 (20 kHz at 48 kHz),
        or 20 kHz at 44.1 kHz for rates at which 0.42 of the rate falls short of 20 kHz.
    */
    static constexpr double passEdges[] = { 0.42, 20000.0 / 44100.0 };

    /** The band limit's design for a sample rate: an index into passEdges. */
    static int bandDesignFor (double sampleRate) noexcept { return passEdges[0] * sampleRate < 20000.0 ? 1 : 0; }

    /** A band limit and the sets that read its output. */
    struct BandLimitedSets
    {
        float lowPass[bandLimitHalf + 1]; // tap k multiplies the samples k before and after
        float wide8x64[64][8];            // 0: the low pass; 1-3: kaiser4x16 1-3, 4-7: bs1770 0-3 through it
        float top8x96[topTaps][8];        // top8x96 reading the low pass's output
        double maxGain;                   // maxGain with these sets
    };

    /** The coefficient sets, built once per process on first use. */
    struct Coefficients
    {
        float kaiser8x64[64][8]; // row = tap (reversed), column = phase
        float kaiser4x16[16][4];
        float bs1770[12][4];       // row = tap, column = phase
        float top8x96[topTaps][8]; // layout of kaiser8x64, window 32 samples further back
        double maxGain;            // bound on any estimate relative to the window's sample peak

        BandLimitedSets bandLimited[std::size (passEdges)]; // one per passband edge

        static const Coefficients& get();
    };

    /** Copies the shared coefficient sets. */
    GuardDetectors();

    /**
        Sizes the histories and estimates for blocks of up to the given block size, zeroed, and
        chooses the band limit for the sample rate. Allocates.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Zeroes both histories. */
    void reset() noexcept;

    /**
        Whether the estimates read the band limit's output (true) or the signal itself: swaps the
        wide and least-squares sets' coefficients (and the bound on the estimates) in. Allocates
        nothing.
    */
    void setBandLimited (bool shouldBeBandLimited) noexcept;

    bool isBandLimited() const noexcept { return bandLimited; }

    /**
        The band limit's output for the n samples that the last process() estimated, into out:
        out[i] is the low pass centred on the sample the estimate peaks[2i + channel] refers to.
    */
    void limitBand (int channel, int n, float* out) const noexcept;

    /**
        Appends n samples of the channel to its history and writes their estimates to peaks[2i + channel];
        a block that cannot reach the threshold anywhere yields zeros without interpolating.
    */
    void process (int channel, const float* input, int n, float threshold) noexcept;

    /** Moves the channel's window on past a block of n samples: its last 32 + 63 samples start the next one. */
    void shiftHistory (int channel, int n) noexcept;

    /** The channel's window: 32 + 63 earlier samples, then the current block (and padding). */
    float* window (int channel) noexcept { return history[channel].data() + windowStart[channel]; }
    const float* window (int channel) const noexcept { return history[channel].data() + windowStart[channel]; }

    /** The largest block process() takes. */
    int getMaxBlockSize() const noexcept { return maxBlock; }

    float kaiser8x64[64][8]; // the wide set in use
    float kaiser4x16[16][4];
    float bs1770[12][4];
    float top8x96[topTaps][8];         // the least-squares set in use
    double maxGain = 3.0;              // the bound in use
    float bandTaps[bandLimitHalf + 1]; // the band limit in use

    // The windows slide along their histories and move back to the front only when one runs
    // out of room, so that a short block copies nothing but its own samples.
    std::vector<float> history[maxChannels];
    std::vector<float> peaks; // estimates of the current block, peaks[2i + channel]

    /** Eight floats side by side, one per sample. */
    using Lanes = float __attribute__ ((vector_size (32)));

    /** Samples estimated side by side. */
    static constexpr int lanes = 8;

    /** The coefficient sets once per lane, as the estimation reads them. */
    struct LaneTaps
    {
        Lanes wide[64][7];     // kaiser8x64 phases 1 to 7
        Lanes narrow[16][3];   // kaiser4x16 phases 1 to 3
        Lanes standard[12][4]; // bs1770 with its rows reversed: row r multiplies h[i + 26 + r]
        Lanes top[topTaps][7]; // top8x96 phases 1 to 7
    };

    /** The coefficients once per lane. */
    const LaneTaps& getLaneTaps() const noexcept { return laneTaps; }

    /**
        Row r of the wide Kaiser set beside row 32 + r of the top set, and the rows of the narrow
        set beside those of BS.1770 (turned round) that multiply the same sample: one product per
        sample and row for a single estimate.
    */
    struct SampleRows
    {
        float wideAndTop[64][16];
        float narrowAndStandard[12][8]; // rows 26 to 37 of the Kaiser window
    };

    /** The coefficients side by side for one sample's estimate. */
    const SampleRows& getSampleRows() const noexcept { return sampleRows; }

    /**
        A channel's sums in progress, for short blocks on processors with AVX-512. A window's rows
        go in four runs of 24, each run as soon as its newest sample is there: every sample
        takes the last run of its own window and the earlier runs of the next three windows 24
        apart, four short chains of additions side by side rather than one of 96. Slot w % 128
        holds window w's wide and top sums (16) and its narrow and BS.1770 sums (8).
    */
    struct alignas (64) PartialSums
    {
        static constexpr int slots = 128, run = 24;

        float wideAndTop[slots][16];
        float narrowAndStandard[slots][8];
        int next = 0;         // window the next sample completes, modulo slots
        bool current = false; // whether the sums hold every sample of the history
    };

    PartialSums partialSums[maxChannels];

private:
    void useBandLimit (bool shouldBeBandLimited, int design) noexcept;
    void useSets (const float (&wide)[64][8], const float (&top)[topTaps][8]) noexcept;

    LaneTaps laneTaps;
    SampleRows sampleRows;
    bool bandLimited = false;
    int bandDesign = 0;
    int maxBlock = 0;
    int windowStart[maxChannels] {};
    int lastStart = 0; // the largest window start that leaves room for a whole block
};

/**
    The largest magnitude of h[0] to h[count - 1], eight at a time: the maximum does not depend
    on the order, so this is exactly what one sample at a time gives. Inlined, it takes the
    vector width of whichever processor build calls it.
*/
inline __attribute__ ((always_inline)) float largestMagnitudeOf (const float* h, int count) noexcept
{
    using Lanes = GuardDetectors::Lanes;
    using LaneBits = std::int32_t __attribute__ ((vector_size (sizeof (Lanes))));
    constexpr int lanes = GuardDetectors::lanes;
    Lanes reach {};
    int j = 0;

    for (; j + lanes <= count; j += lanes)
    {
        Lanes x;
        std::memcpy (&x, h + j, sizeof (x));
        x = (Lanes) ((LaneBits) x & 0x7fffffff);
        reach = x > reach ? x : reach;
    }

    float peak = 0.0f;

    for (int lane = 0; lane < lanes; ++lane)
        peak = std::max (peak, reach[lane]);

    for (; j < count; ++j)
        peak = std::max (peak, std::abs (h[j]));

    return peak;
}
} // namespace tamrick::fast

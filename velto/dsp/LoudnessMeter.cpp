/*
 * Turns chunks of audio into loudness and true-peak readings. process() K-weights the samples and
 * sums their squares until a 100 ms step is full; finishStep() then stores the step's mean energy
 * in a ring of 30 steps and derives the momentary and short-term values from it. Values above -70
 * LUFS also go into two histograms, which updateIntegrated() and updateRange() scan again for the
 * gated results. prepare() has to run first, so that the filter and the step length fit the sample
 * rate. Reset requests are taken at the start of a chunk, so the measuring state changes between
 * chunks and not within one.
 */
#include "LoudnessMeter.h"

#include "DenormalsOff.h"
#include "TakeRequest.h"

#include <algorithm>
#include <cmath>

namespace velto
{
namespace
{
    // Energies at or below this read as noSignal, which keeps zero out of the logarithm.
    constexpr double minimumEnergy = 1e-12;

    // BS.1770 loudness of a mean K-weighted energy (summed over channels).
    double loudnessOf (double energy)
    {
        return 10.0 * std::log10 (energy) - 0.691;
    }

    double loudnessOrSilence (double energy)
    {
        return energy > minimumEnergy ? loudnessOf (energy) : (double) LoudnessMeter::noSignal;
    }

    // Histogram bin of a loudness above -70 LUFS; everything above +10 lands in the top bin.
    int binOf (float loudness)
    {
        // Clamped before the cast, so that even an infinite loudness gives a valid index. -23.04
        // LUFS gives 469.6, so bin 469, whose centre is -23.05.
        const float position = std::trunc ((loudness + 70.0f) * 10.0f);
        return (int) std::clamp (position, 0.0f, 799.0f);
    }

    double binCentre (int bin)
    {
        return (bin + 0.5) * 0.1 - 70.0;
    }

    struct BinTotals
    {
        std::uint64_t count = 0;
        // The true energies are summed, not bin centres, so the 0.1 LU bins limit only where a
        // gate can cut, not the mean itself.
        double energy = 0.0;

        double meanEnergy() const noexcept { return count > 0 ? energy / (double) count : 0.0; }
    };

    // Counts and energies of a histogram from one bin to the top.
    template <typename Counts, typename Sums> BinTotals sumBins (const Counts& counts, const Sums& sums, int firstBin)
    {
        BinTotals totals;
        for (size_t b = (size_t) firstBin; b < counts.size(); ++b)
        {
            totals.count += counts[b];
            totals.energy += sums[b];
        }
        return totals;
    }

    // First bin at or above the relative gate that lies `below` LU under the mean loudness.
    int relativeGateBin (double meanEnergy, float below)
    {
        if (meanEnergy <= minimumEnergy)
            return 0;

        const float gate = (float) loudnessOf (meanEnergy) - below;
        // Rounded up, so the bin that the gate falls inside is left out: a mean of -23.04 with 10
        // LU below gives a gate of -33.04, position 369.6 and bin 370, which starts at -33.0. A
        // gate under -70 clamps to bin 0.
        return (int) std::clamp (std::ceil ((gate + 70.0f) * 10.0f), 0.0f, 799.0f);
    }

    void publish (std::atomic<float>& reading, double value)
    {
        reading.exchange ((float) value);
    }
} // namespace

void LoudnessMeter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    weighting = KWeighting::design (sampleRate);
    // At 44.1 kHz a step is 4410 samples. It must be at least 1: with a step of 0, the loop in
    // process() would never advance.
    stepSamples = std::max (1, (int) std::round (0.1 * sampleRate));
    clearMeasurement();
    publishNoSignal();
    resetRequested.exchange (false);
    truePeakResetRequested.exchange (false);
}

void LoudnessMeter::clearMeasurement() noexcept
{
    for (auto& state : filterState)
        state = {};

    stepCount = 0;
    stepSum = 0.0;
    blockEnergy.fill (0.0);
    blockWrite = 0;
    steps = 0;
    integratedCounts.fill (0);
    integratedSums.fill (0.0);
    rangeCounts.fill (0);
    rangeSums.fill (0.0);
    truePeak.reset();
    heldPeak = 0.0f;
}

void LoudnessMeter::publishNoSignal() noexcept
{
    for (auto* reading : { &momentary, &shortTerm, &integrated, &momentaryMax, &truePeakMax })
        publish (*reading, noSignal);

    // Matches a cleared heldPeak, so the reading stays at noSignal until a peak above zero
    // arrives.
    publishedPeak = 0.0f;

    // The range is a difference between two loudness values, so its empty reading is 0 and not
    // noSignal.
    publish (loudnessRange, 0.0);
}

void LoudnessMeter::process (const juce::AudioBuffer<float>& buffer)
{
    DenormalsOff noDenormals;

    if (takeRequest (resetRequested))
    {
        clearMeasurement();
        publishNoSignal();
        // The full reset has already cleared the held peak, so a pending request for that alone is
        // dropped with it.
        truePeakResetRequested.exchange (false);
    }

    if (takeRequest (truePeakResetRequested))
        heldPeak = 0.0f;

    const int numChannels = std::min (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    // A mono signal is heard on both speakers, so its energy counts twice.
    const double channelWeight = numChannels == 1 ? 2.0 : 1.0;

    const float* input[2] = { nullptr, nullptr };
    for (int c = 0; c < numChannels; ++c)
        input[c] = buffer.getReadPointer (c);

    if (numChannels == 2)
        heldPeak = std::max (heldPeak, truePeak.processPair (input[0], input[1], numSamples));
    else if (numChannels == 1)
        heldPeak = std::max (heldPeak, truePeak.processBlock (0, input[0], numSamples));

    // Step by step: the samples up to the next step's end, then the step.
    for (int i = 0; i < numSamples;)
    {
        // With 4800-sample steps and 4700 samples collected, a chunk of 512 is split into runs of
        // 100 and 412. A run never crosses a step's end, so stepCount meets stepSamples exactly.
        const int run = std::min (numSamples - i, stepSamples - stepCount);

        if (numChannels == 2)
            weighStereo (input[0] + i, input[1] + i, run);
        else
            weigh (input, numChannels, i, run, channelWeight);

        i += run;
        stepCount += run;

        if (stepCount >= stepSamples)
            finishStep();
    }

    // The held peak changes seldom: its reading is computed again only when it does.
    if (! (heldPeak == publishedPeak))
    {
        publishedPeak = heldPeak;
        // 1e-6 is -120 dB, the same value as noSignal, so the reading has no jump at the
        // threshold.
        publish (truePeakMax, heldPeak > 1e-6f ? 20.0 * std::log10 ((double) heldPeak) : (double) noSignal);
    }
}

void LoudnessMeter::weigh (const float* const* input, int numChannels, int start, int count,
                           double channelWeight) noexcept
{
    for (int i = start; i < start + count; ++i)
    {
        double energy = 0.0;

        for (int c = 0; c < numChannels; ++c)
        {
            const double y = weighting.process ((double) input[c][i], filterState[c]);
            energy += y * y;
        }

        stepSum += energy * channelWeight;
    }
}

// Takes no channel weight, because that is 1 for two channels. A change to Biquad::process has to
// be repeated here, or stereo and mono would be filtered differently.
void LoudnessMeter::weighStereo (const float* left, const float* right, int count) noexcept
{
    // Both channels side by side in one pair of lanes, with each lane's arithmetic exactly
    // that of Biquad::process; the state stays in registers for the whole run.
    using Pair = double __attribute__ ((vector_size (16)));
    const auto& sh = weighting.shelf;
    const auto& hp = weighting.highPass;
    Pair shelf1 { filterState[0].shelf.s1, filterState[1].shelf.s1 };
    Pair shelf2 { filterState[0].shelf.s2, filterState[1].shelf.s2 };
    Pair high1 { filterState[0].highPass.s1, filterState[1].highPass.s1 };
    Pair high2 { filterState[0].highPass.s2, filterState[1].highPass.s2 };
    double sum = stepSum;

    for (int i = 0; i < count; ++i)
    {
        const Pair x { (double) left[i], (double) right[i] };
        const Pair s = sh.b0 * x + shelf1;
        // Uses shelf2 from the previous sample, so it has to come before shelf2 is updated; the
        // high pass below keeps the same order.
        shelf1 = sh.b1 * x - sh.a1 * s + shelf2;
        shelf2 = sh.b2 * x - sh.a2 * s;
        const Pair y = hp.b0 * s + high1;
        high1 = hp.b1 * s - hp.a1 * y + high2;
        high2 = hp.b2 * s - hp.a2 * y;
        const Pair squares = y * y;
        sum += squares[0] + squares[1];
    }

    stepSum = sum;
    filterState[0].shelf = { shelf1[0], shelf2[0] };
    filterState[1].shelf = { shelf1[1], shelf2[1] };
    filterState[0].highPass = { high1[0], high2[0] };
    filterState[1].highPass = { high1[1], high2[1] };
}

double LoudnessMeter::meanOfLastSteps (int count) const noexcept
{
    double sum = 0.0;
    // Walks back from the newest step. Adding the ring's length keeps the index from going
    // negative: with blockWrite 1 and k 4 it is 27.
    for (int k = 1; k <= count; ++k)
        sum += blockEnergy[(size_t) ((blockWrite - k + stepsPerShortTerm) % stepsPerShortTerm)];
    return count > 0 ? sum / count : 0.0;
}

void LoudnessMeter::finishStep() noexcept
{
    blockEnergy[(size_t) blockWrite] = stepSum / stepSamples;
    blockWrite = (blockWrite + 1) % stepsPerShortTerm;
    ++steps;
    stepSum = 0.0;
    stepCount = 0;

    // Right after a reset the ring holds fewer steps than the window, so only those finished are
    // averaged.
    const double momentaryEnergy = meanOfLastSteps (std::min (steps, stepsPerMomentary));
    const double shortTermEnergy = meanOfLastSteps (std::min (steps, stepsPerShortTerm));

    const double m = steps >= stepsPerMomentary ? loudnessOrSilence (momentaryEnergy) : (double) noSignal;
    publish (momentary, m);

    // Until three seconds have passed the short-term reading follows the last 400 ms.
    publish (shortTerm, loudnessOrSilence (steps >= stepsPerShortTerm ? shortTermEnergy : momentaryEnergy));

    // Compared as float, the precision the maximum is stored in.
    if ((float) m > momentaryMax.load())
        publish (momentaryMax, m);

    if (steps >= stepsPerShortTerm && shortTermEnergy > minimumEnergy)
    {
        const auto s = (float) loudnessOf (shortTermEnergy);

        if (s > -70.0f)
        {
            const auto bin = (size_t) binOf (s);
            rangeCounts[bin] += 1;
            rangeSums[bin] += shortTermEnergy;
            updateRange();
        }
    }

    // The absolute gate: quieter 400 ms blocks never enter the histogram. A block is filed at each
    // step, so neighbouring blocks share three of their four steps.
    if ((float) m > -70.0f && steps >= stepsPerMomentary)
    {
        const auto bin = (size_t) binOf ((float) m);
        integratedCounts[bin] += 1;
        integratedSums[bin] += momentaryEnergy;
        updateIntegrated();
    }
}

void LoudnessMeter::updateIntegrated() noexcept
{
    const auto all = sumBins (integratedCounts, integratedSums, 0);

    if (all.count == 0)
        return;

    // The second gating pass: the mean of everything above -70 LUFS sets a gate 10 LU lower, and
    // only the bins from there up are averaged.
    const auto gated = sumBins (integratedCounts, integratedSums, relativeGateBin (all.meanEnergy(), 10.0f));
    publish (integrated, loudnessOrSilence (gated.meanEnergy()));
}

void LoudnessMeter::updateRange() noexcept
{
    const auto all = sumBins (rangeCounts, rangeSums, 0);

    if (all.count == 0)
        return;

    const int gate = relativeGateBin (all.meanEnergy(), 20.0f);
    const auto gatedCount = sumBins (rangeCounts, rangeSums, gate).count;

    // One value has no spread, so the previous reading stays.
    if (gatedCount < 2)
        return;

    // Nearest-rank 10th and 95th percentiles of the gated short-term values.
    const double lowRank = 0.10 * (double) (gatedCount - 1);
    // Ranks count from 0: with 101 values they are 10 and 95, and the loop takes the bins holding
    // the 11th and the 96th value. Both can fall into one bin, which gives a range of 0.
    const double highRank = 0.95 * (double) (gatedCount - 1);
    double low = 0.0, high = 0.0;
    bool haveLow = false;
    std::uint64_t running = 0;

    for (int b = gate; b < numBins; ++b)
    {
        running += rangeCounts[(size_t) b];

        if (! haveLow && (double) running > lowRank)
        {
            low = binCentre (b);
            haveLow = true;
        }

        if ((double) running > highRank)
        {
            high = binCentre (b);
            break;
        }
    }

    publish (loudnessRange, std::max (0.0, high - low));
}
} // namespace velto

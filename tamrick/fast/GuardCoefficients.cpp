#include "GuardDetectors.h"

#include "LeastSquaresPhase.h"

#include "velto/dsp/KaiserPhases.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tamrick::fast
{
namespace
{
    // ITU-R BS.1770-4, Annex 2: the interpolation filter for 4x oversampled true-peak
    // measurement, one row per phase, taps in the Recommendation's order.
    constexpr double bs1770Published[4][12] = {
        { 0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
          0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500 },
        { -0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
          0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375 },
        { -0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500,
          0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875 },
        { -0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500,
          0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750 },
    };

    template <int P, int T> double largestAbsoluteSum (const float (&coefficients)[T][P])
    {
        double largest = 0.0;

        for (int p = 0; p < P; ++p)
        {
            double sum = 0.0;
            for (int t = 0; t < T; ++t)
                sum += std::abs ((double) coefficients[t][p]);
            largest = std::max (largest, sum);
        }

        return largest;
    }

    // A band limit, and the sets reading its output (from the taps as stored, so that the
    // estimates read exactly what the path lets through). The wide set's phase 0 is the band
    // limit itself, centred on the sample, as the least-squares set's is.
    void designBandLimitedSets (const GuardDetectors::Coefficients& c, double passEdge,
                                GuardDetectors::BandLimitedSets& out)
    {
        constexpr int half = GuardDetectors::bandLimitHalf, pastLength = GuardDetectors::pastLength;
        double bandLimit[half + 1];
        designBandLimit (half, passEdge, bandLimit);

        for (int k = 0; k <= half; ++k)
        {
            out.lowPass[k] = (float) bandLimit[k];
            bandLimit[k] = (double) out.lowPass[k];
        }

        // Row r of the wide set multiplies the sample r - 31 after the estimated one; the band
        // limit's output at row q takes rows q - 32 to q + 32, of which those outside the window
        // carry the low pass's smallest taps.
        double wideSums[64][8] {};

        auto throughBandLimit = [&] (int column, int outputRow, double tap) {
            for (int k = -half; k <= half; ++k)
                if (outputRow + k >= 0 && outputRow + k < 64)
                    wideSums[outputRow + k][column] += tap * bandLimit[std::abs (k)];
        };

        throughBandLimit (0, 31, 1.0);

        for (int p = 1; p < 4; ++p)
            for (int r = 0; r < 16; ++r)
                throughBandLimit (p, 24 + r, (double) c.kaiser4x16[r][p]);

        for (int p = 0; p < 4; ++p)
            for (int m = 0; m < 12; ++m)
                throughBandLimit (4 + p, 37 - m, (double) c.bs1770[m][p]);

        for (int r = 0; r < 64; ++r)
        {
            for (int p = 0; p < 8; ++p)
                out.wide8x64[r][p] = (float) wideSums[r][p];

            out.top8x96[pastLength + r][0] = out.wide8x64[r][0];
        }

        for (int p = 1; p < 8; ++p)
        {
            const int taps = GuardDetectors::topTapsOf (p), first = GuardDetectors::topTaps - taps;
            float phase[GuardDetectors::topTaps];
            designLeastSquaresPhase (taps, taps - 33 + p / 8.0, phase, bandLimit, half);

            for (int r = 0; r < taps; ++r)
                out.top8x96[first + r][p] = phase[r];
        }

        out.maxGain = 1.001
            * std::max ({ largestAbsoluteSum (c.kaiser4x16), largestAbsoluteSum (c.bs1770),
                          largestAbsoluteSum (out.wide8x64), largestAbsoluteSum (out.top8x96) });
    }
} // namespace

const GuardDetectors::Coefficients& GuardDetectors::Coefficients::get()
{
    static const Coefficients shared = [] {
        Coefficients c {};
        velto::designKaiserPhases<8, 64> (
            [&] (int phase, int reversedTap, float v) { c.kaiser8x64[reversedTap][phase] = v; });
        velto::designKaiserPhases<4, 16> (
            [&] (int phase, int reversedTap, float v) { c.kaiser4x16[reversedTap][phase] = v; });

        for (int m = 0; m < 12; ++m)
            for (int p = 0; p < 4; ++p)
                c.bs1770[m][p] = (float) bs1770Published[p][m];

        c.top8x96[pastLength + 31][0] = 1.0f; // phase 0 is the sample itself

        // Each top phase's window ends where the Kaiser set's does (32 samples ahead) and starts
        // as far back as that phase needs to tell a tone close to Nyquist from its mirror image:
        // looking back adds no latency. The rows before a phase's window stay zero.
        for (int p = 1; p < 8; ++p)
        {
            const int taps = topTapsOf (p), first = topTaps - taps;
            float phase[topTaps];
            designLeastSquaresPhase (taps, taps - 33 + p / 8.0, phase);

            for (int r = 0; r < taps; ++r)
                c.top8x96[first + r][p] = phase[r];
        }

        c.maxGain = 1.001
            * std::max ({ largestAbsoluteSum (c.kaiser8x64), largestAbsoluteSum (c.kaiser4x16),
                          largestAbsoluteSum (c.bs1770), largestAbsoluteSum (c.top8x96) });

        for (int design = 0; design < (int) std::size (passEdges); ++design)
            designBandLimitedSets (c, passEdges[design], c.bandLimited[design]);

        return c;
    }();

    return shared;
}
} // namespace tamrick::fast

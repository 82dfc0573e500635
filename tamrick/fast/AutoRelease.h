#pragma once

namespace tamrick::fast
{
/**
    Automatic release: a running measure of the average gain-reduction depth of the main
    limiter, from which the release time follows (60 ms with no reduction up to 800 ms at
    2 dB of average depth and more, times the style's scale).
*/
class AutoRelease
{
public:
    /** Length of one averaging interval in base-rate samples (512 at 48 kHz). */
    static int intervalSamples (double baseRate) noexcept;

    /** Release time in ms for a smoothed depth in dB and a style's release scale. */
    static float releaseMsForDepth (float depthDb, float releaseScale) noexcept;

    /** Sets the base rate the intervals are measured at. */
    void prepare (double baseRate) noexcept;

    /** Forgets the measurement. */
    void reset() noexcept;

    /**
        Takes the summed gain change in dB (0 or below) of several oversampled samples (the chain
        passes the samples of one base-rate sample together). Returns true when an interval of
        interval x factor samples has just ended and the depth was updated, which is when the
        owner writes the new release time to its limiters.
    */
    bool pushSum (double sumDb, int samples, int factor) noexcept
    {
        accumulator -= sumDb;
        count += samples;

        if (count < interval * factor)
            return false;

        finishInterval();
        return true;
    }

    /** How many more base-rate samples of `factor` oversampled ones end the running interval (at least 1). */
    int samplesToIntervalEnd (int factor) const noexcept
    {
        const int left = interval * factor - count;
        return left <= factor ? 1 : (left + factor - 1) / factor;
    }

    /** The release time for the current depth. */
    float releaseMs (float releaseScale) const noexcept { return releaseMsForDepth (depthDb, releaseScale); }

    float getDepthDb() const noexcept { return depthDb; }

private:
    void finishInterval() noexcept;

    double rate = 44100.0;
    int interval = intervalSamples (44100.0);

    float depthDb = 0.0f;     // smoothed depth, positive dB
    double accumulator = 0.0; // depth summed over the running interval
    int count = 0;            // oversampled samples in the running interval
};
} // namespace tamrick::fast

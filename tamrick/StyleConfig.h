#pragma once

namespace tamrick
{
/** What a value of "style" does to the chain: release, attack, soft clip and guard margin. */
struct StyleConfig
{
    float releaseScale = 1.0f;   // multiplies the release time
    float adaptiveAmount = 0.8f; // release slow-down under deep limiting
    float attackFraction = 1.0f; // attack as a fraction of the Lookahead time
    bool softClip = false;       // the clip stage's clipped signal is mixed in
    float guardMarginDb = 0.0f;  // the true-peak guard holds this far under the ceiling

    /** The record for a style index; an index outside the four styles gets neutral values. */
    static const StyleConfig& forIndex (int style) noexcept;

    /** The guard's linear threshold, 10^(-margin / 20). */
    float guardThreshold() const noexcept;
};
} // namespace tamrick

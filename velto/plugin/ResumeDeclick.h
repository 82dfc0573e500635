#pragma once

#include <juce_core/juce_core.h>

namespace velto
{
/**
    Spreads the jump between the last output before a reset and the first output after it over
    a 7 ms raised cosine, even across several short blocks. It works on the first two channels.
    Audio thread, except prepare().
*/
class ResumeDeclick
{
public:
    /** Sizes the de-click for the rate and forgets the last output; nothing runs. */
    void prepare (double sampleRate) noexcept;

    /** Whether the next block with samples starts a de-click (set at every reset request). */
    void setResumePending (bool pending) noexcept { resumePending = pending; }

    /** Starts a pending de-click, applies a running one and remembers the block's last samples. */
    void process (float* const* output, int numChannels, int numSamples) noexcept;

    /** The de-click's length in samples. */
    int getLength() const noexcept { return declickLength; }

private:
    int declickLength = 308;
    int declickPosition = 308; // equal to declickLength when none runs
    bool resumePending = false;
    float lastOutput[2] {};
    float declickOffset[2] {};
};
} // namespace velto

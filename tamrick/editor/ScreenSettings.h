#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace tamrick
{
/**
    The screen's view settings, kept on the plug-in's state tree outside the undo history: the
    gain-reduction lane's range and whether the short-term loudness line shows. Read when made
    and whenever the host restores a state.

    Message thread only.
*/
class ScreenSettings : private juce::ValueTree::Listener
{
public:
    /** The state tree is the processor's: a restored state arrives as a redirection of it. */
    explicit ScreenSettings (juce::ValueTree& state);
    ~ScreenSettings() override;

    ScreenSettings (const ScreenSettings&) = delete;
    ScreenSettings& operator= (const ScreenSettings&) = delete;

    /** Called after a restored state's settings were read. */
    std::function<void()> onRestored;

    float getGrRange() const noexcept { return grRangeDb; }
    bool isLoudnessLineShown() const noexcept { return loudnessLineShown; }

    /** Sets the lane's full scale as it comes (the switch offers 6, 12, 24 and 48) and keeps it. */
    void setGrRange (float range);
    /** Shows or hides the loudness line and keeps the choice. */
    void setLoudnessLineShown (bool shown);

private:
    /** A stored range other than 6, 12, 24 or 48 dB keeps the default 12. */
    void read();
    void valueTreeRedirected (juce::ValueTree& tree) override;

    juce::ValueTree& state;
    float grRangeDb = 12.0f;
    bool loudnessLineShown = true;
};
} // namespace tamrick

#pragma once

#include "TamrickPlate.h"
#include "TamrickScreen.h"

#include "velto/gui/controls/onyx/OutputStrip.h"
#include "velto/gui/shell/VeltoEditor.h"

namespace tamrick
{
class TamrickProcessor;

/**
    The limiter's editor on the framework's shell: the scrolling screen, the control plate laid
    over its lower part and the output strip at the right edge. The header's settings menu also
    offers the onyx colour finish and the short-term loudness line.

    Message thread only.
*/
class TamrickEditor : public velto::VeltoEditor
{
public:
    explicit TamrickEditor (TamrickProcessor& processor);
    ~TamrickEditor() override;

    /** The onyx finish kept in the processor's state. */
    velto::onyx::Finish getFinish() const;

    /** What the header adds to its settings menu. */
    void extendSettingsMenu (juce::PopupMenu& menu);

    TamrickScreen& getScreen() noexcept { return screen; }
    TamrickPlate& getPlate() noexcept { return plate; }
    velto::onyx::OutputStrip& getOutputStrip() noexcept { return outputStrip; }
    velto::HeaderBar& getHeader() noexcept { return header; }

protected:
    void layoutBody (juce::Rectangle<int> body) override;

private:
    TamrickScreen screen;
    TamrickPlate plate;
    velto::onyx::OutputStrip outputStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamrickEditor)
};
} // namespace tamrick

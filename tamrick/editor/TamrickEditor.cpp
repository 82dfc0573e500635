#include "TamrickEditor.h"

#include "tamrick/TamrickProcessor.h"

namespace tamrick
{
namespace
{
    const velto::Accent limiterAccent { juce::Colour (0xFFFF5C5C), juce::Colour (0xFFD61F69), juce::Colour (0xFFE8423F),
                                        juce::Colour (0xFFE2A8B0) };
} // namespace

TamrickEditor::TamrickEditor (TamrickProcessor& p)
    : velto::VeltoEditor (p, "Tamrick", limiterAccent, 820, 600), screen (p), plate (p),
      outputStrip (p.outputMeter(), {}, "True Peak")
{
    content.addAndMakeVisible (screen);
    content.addAndMakeVisible (plate);
    content.addAndMakeVisible (outputStrip);

    auto& meter = p.loudnessMeter;
    outputStrip.setHeldReading ([&meter] { return meter.truePeakMax.load (std::memory_order_relaxed); },
                                [&meter] { meter.truePeakResetRequested.exchange (true); });

    const juce::String help ("Output: bars = sample peak, number = highest true peak in dBTP (4x oversampled), held. "
                             "Click to reset");
    outputStrip.getProperties().set ("veltoHelp", help);
    outputStrip.setDescription (help);

    plate.getFinish = [this] { return getFinish(); };
    outputStrip.getFinish = [this] { return getFinish(); };

    // The screen is never repainted under the plate's opaque core.
    plate.onLayout = [this] {
        screen.occluders.clear();
        const auto offset = plate.getPosition() - screen.getPosition();
        for (const auto& r : plate.opaqueArea())
            screen.occluders.add (r + offset);
        screen.repaint();
    };

    header.extendSettingsMenu = [this] (juce::PopupMenu& menu) { extendSettingsMenu (menu); };

    finishSetup();
}

TamrickEditor::~TamrickEditor()
{
    header.extendSettingsMenu = nullptr;
}

velto::onyx::Finish TamrickEditor::getFinish() const
{
    return velto::onyx::finishOf (processorRef.apvts().state);
}

void TamrickEditor::extendSettingsMenu (juce::PopupMenu& menu)
{
    juce::Component::SafePointer<TamrickEditor> safe (this);

    velto::onyx::addFinishMenu (menu, processorRef.apvts().state, [safe] {
        if (safe != nullptr)
            safe->content.repaint();
    });

    menu.addItem ("Short-term loudness line", true, screen.isLoudnessLineShown(), [safe] {
        if (safe != nullptr)
            safe->screen.setLoudnessLineShown (! safe->screen.isLoudnessLineShown());
    });
}

void TamrickEditor::layoutBody (juce::Rectangle<int> body)
{
    const auto s = std::min (body.getWidth(), 88);
    screen.setBounds (body.getX(), body.getY(), body.getWidth() - s, body.getHeight());
    plate.setBounds (body.getX(), body.getY(), body.getWidth() - s, body.getHeight());
    outputStrip.setBounds (body.getX() + body.getWidth() - s + 6, body.getY() + 10, std::max (s - 12, 0),
                           std::max (body.getHeight() - 20, 0));
}
} // namespace tamrick

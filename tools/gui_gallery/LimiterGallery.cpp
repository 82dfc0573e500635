// The limiter's editor as a user sees it at the interface sizes of the settings menu and the
// smallest one: after a few seconds of drum-like hits, with the Release knob's help risen in its
// panel over the editor, with the screen's help in the footer, and with a preset name far too long
// for its field.

#include "LimiterGallery.h"

#include "OnyxGallery.h"

#include "tamrick/TamrickProcessor.h"
#include "tamrick/editor/TamrickEditor.h"

namespace
{
/** Decaying noise hits of varying strength twice a second, so the screen shows peaks. */
void play (tamrick::TamrickProcessor& processor, double seconds)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (7);
    float hit = 1.0f;

    for (int start = 0; start < (int) (seconds * rate); start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const int n = start + i;
            if (n % 24000 == 0)
                hit = 0.6f + 1.4f * random.nextFloat();
            const auto level = 0.1f + hit * (float) std::exp (-(double) (n % 24000) / rate * 14.0);
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, level * (random.nextFloat() * 2.0f - 1.0f));
        }
        processor.processBlock (buffer, midi);
    }
}

/** The footer follows the pointer over a component: as if it had just entered it. */
void pointAt (tamrick::TamrickEditor& editor, juce::Component& over)
{
    const auto now = juce::Time::getCurrentTime();
    editor.footer.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                                juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &over,
                                                &over, now, {}, now, 0, false));
}
} // namespace

bool writeLimiterGallery (const juce::File& folder)
{
    bool ok = true;

    for (const float scale : { 0.6f, 1.0f, 1.25f, 2.0f })
    {
        tamrick::TamrickProcessor processor;
        std::unique_ptr<tamrick::TamrickEditor> editor (
            dynamic_cast<tamrick::TamrickEditor*> (processor.createEditor()));
        editor->applyScale (scale);
        play (processor, 7.0);
        for (int frame = 0; frame < 840; ++frame)
            editor->getScreen().onFrame (frame / 120.0);
        editor->getOutputStrip().onFrame (7.0);

        const auto name = "limiter-x" + juce::String (scale);
        const auto write = [&] (const juce::String& variant) {
            const auto file = folder.getChildFile (name + variant + ".png");
            ok = writePng (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f), file) && ok;
        };

        write ({});
        pointAt (*editor, editor->getPlate().releaseKnob);
        write ("-release-help");
        pointAt (*editor, editor->getScreen());
        write ("-screen-help");

        // A host state may bring any name.
        processor.apvts().state.setProperty (
            "presetName", juce::String::repeatedString ("Streaming master, bright and wide ", 10).substring (0, 300),
            nullptr);
        editor->getHeader().refresh();
        write ("-long-name");

        editor.reset();
        processor.releaseResources();
    }

    return ok;
}

/*
 * Lets tests drive controls by calling their mouse callbacks directly, with no window or real
 * mouse. A test binds a control to a parameter of the small processor, sends it presses, drags or
 * wheel moves, and then reads the parameter's value or the recorded gestures. The event helpers
 * build on one function that makes a single mouse event. A recorder hears only what happens during
 * its own lifetime, so it has to be created before the mouse calls it should log.
 */
#pragma once

#include "ThemeReset.h"
#include "velto/plugin/Params.h"
#include "velto/plugin/VeltoProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velto::test
{
/** A product with one parameter of each kind the controls bind to. */
class ControlsProduct : public VeltoProcessor
{
public:
    ControlsProduct() : VeltoProcessor (makeLayout(), "ControlsTest", {}) {}

    // Static because it runs before the base class is constructed, to provide its argument.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (params::decibels ("gain", "Gain", -12.0f, 30.0f, 0.0f, 0.0f));
        layout.add (params::timeMs ("release", "Release", 1.0f, 1000.0f, 80.0f));
        layout.add (params::fixedToggle ("autoRelease", "Auto Release", false));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "delta", 1 }, "Delta", false));
        layout.add (std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID { "style", 1 }, "Style", juce::StringArray { "Transparent", "Punchy", "Loud" }, 0));
        return layout;
    }

    // The id must be one from makeLayout, since the lookup result is used without a check.
    juce::RangedAudioParameter& param (const char* id) { return *apvts().getParameter (id); }
    // Gives the value in the parameter's own units, not the normalised 0 to 1.
    float realValue (const char* id) { return apvts().getRawParameterValue (id)->load(); }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void prepareEffect (double, int) override { setEffectLatency (0); }
    void processEffect (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>*) override {}
};

/** Records the begin and end of every parameter gesture as "+id" and "-id". */
class GestureRecorder : public juce::AudioProcessorListener
{
public:
    // Listens from here until the destructor, so the processor must outlive the recorder.
    explicit GestureRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureRecorder() override { processor.removeListener (this); }

    // One complete gesture on the gain reads "+gain -gain".
    juce::String joined() const { return events.joinIntoString (" "); }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("+" + idOf (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("-" + idOf (index));
    }
    // Value changes are left out, so the log holds gesture starts and ends alone.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::StringArray events;

private:
    juce::String idOf (int index) const
    {
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
            return p->paramID;
        // A parameter without an id of its own is logged by its index.
        return juce::String (index);
    }

    juce::AudioProcessor& processor;
};

/** A synthesised mouse event on a component that need not be on screen. */
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {},
                                    std::optional<juce::Point<float>> downAt = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    // The component is both receiver and originator, so the position is in its coordinates.
    // Without downAt the press counts as made at the same point, which gives a drag distance of
    // zero.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             downAt.value_or (position), now, clicks, false);
}

/** A left-button press, drags through the points and a release, on one component. */
inline void dragThrough (juce::Component& c, juce::Point<float> from, std::initializer_list<juce::Point<float>> path,
                         juce::ModifierKeys extra = {})
{
    const auto held = extra.withFlags (juce::ModifierKeys::leftButtonModifier);
    c.mouseDown (mouseEvent (c, from, held, from));
    // The release comes at the last point of the path, or at the start when the path is empty.
    auto last = from;
    for (auto p : path)
    {
        c.mouseDrag (mouseEvent (c, p, held, from));
        last = p;
    }
    c.mouseUp (mouseEvent (c, last, extra, from));
}

/** A click: press and release at one point with the given modifiers. */
inline void click (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
{
    // A right button in the modifiers is kept as it is; otherwise the left one is added, so plain
    // modifiers such as shift still make a left click.
    const auto held = mods.withFlags (mods.isRightButtonDown() ? 0 : juce::ModifierKeys::leftButtonModifier);
    c.mouseDown (mouseEvent (c, at, held, at));
    c.mouseUp (mouseEvent (c, at, mods.withoutMouseButtons(), at));
}

/** One wheel event. */
inline void wheel (juce::Component& c, float deltaY, bool smooth = false, juce::ModifierKeys mods = {})
{
    // The braces zero the remaining fields, so there is no horizontal movement.
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    details.isSmooth = smooth;
    c.mouseWheelMove (mouseEvent (c, c.getLocalBounds().getCentre().toFloat(), mods), details);
}
} // namespace velto::test

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velto::onyx
{
/** An accessibility handler with one press action and an optional state function. */
class PressHandler : public juce::AccessibilityHandler
{
public:
    PressHandler (juce::Component& component, juce::AccessibilityRole role, std::function<void()> press,
                  std::function<juce::AccessibleState()> stateSource, Interfaces interfaces = {})
        : juce::AccessibilityHandler (
            component, role,
            juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, std::move (press)),
            std::move (interfaces)),
          state (std::move (stateSource))
    {
    }

    /** The state function's answer, or the base handler's state without one. */
    juce::AccessibleState getCurrentState() const override
    {
        return state ? state() : juce::AccessibilityHandler::getCurrentState();
    }

private:
    std::function<juce::AccessibleState()> state;
};
} // namespace velto::onyx

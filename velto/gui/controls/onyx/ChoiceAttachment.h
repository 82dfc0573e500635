#pragma once

#include "GlassDropdown.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velto::onyx
{
/**
    Binds a GlassDropdown to a choice parameter: the menu lists the choices, every pick is one
    undoable gesture, and the dropdown's help line follows the current choice. Destroy it
    before or with the dropdown; it takes its hooks back when destroyed.
*/
class ChoiceAttachment
{
public:
    /** choiceHelp holds one help line per choice and may be shorter than the choice list. */
    ChoiceAttachment (GlassDropdown& dropdown, juce::AudioParameterChoice& parameter, juce::UndoManager* undoManager,
                      juce::StringArray choiceHelp);
    ~ChoiceAttachment();

    ChoiceAttachment (const ChoiceAttachment&) = delete;
    ChoiceAttachment& operator= (const ChoiceAttachment&) = delete;
    ChoiceAttachment (ChoiceAttachment&&) = delete;
    ChoiceAttachment& operator= (ChoiceAttachment&&) = delete;

private:
    void valueChanged();
    void updateHelp();

    juce::Component::SafePointer<GlassDropdown> dropdown;
    juce::AudioParameterChoice* parameter;
    juce::StringArray choiceHelp;
    juce::ParameterAttachment attachment;
};
} // namespace velto::onyx

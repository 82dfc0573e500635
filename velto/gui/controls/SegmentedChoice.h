#pragma once

#include "velto/gui/controls/Control.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velto
{
/**
    A row of segments, one per choice of a choice parameter, with a highlight that slides to the
    selected one. Every choice is one gesture and one undo step.
*/
class SegmentedChoice : public Control
{
public:
    /** Labels may be empty: the parameter's choices are used then. */
    SegmentedChoice (juce::AudioParameterChoice& choice, juce::UndoManager* undoManager, juce::StringArray labels);

    /** One help text per segment; ignored unless there is one for every segment. */
    void setSegmentHelp (juce::StringArray help);
    /** Shows the help of the hovered segment, else of the selected one. */
    void updateHelp();
    /** Width of one segment (at most 236 under the instrument skin). */
    float segmentWidth() const;
    /** The area of a (fractional) segment index. */
    juce::Rectangle<float> segmentBounds (float index) const;
    /** The segment under a point: left of the control is 0, right of the last is -1. */
    int indexAt (juce::Point<float> p) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    friend struct FrameDriver;

    /** The arrow keys step through the segments. */
    bool handleKey (const juce::KeyPress& key) override;

    int count() const { return labels.size(); }
    void select (int i);
    void onFrame (double seconds);
    void paintDark (juce::Graphics& g) const;
    void paintInstrument (juce::Graphics& g) const;

    juce::AudioParameterChoice& choice;
    juce::ParameterAttachment attachment;
    juce::StringArray labels;
    juce::StringArray segmentHelp;
    int index = 0;
    int hoverIndex = -1;
    float slide = 0.0f, slideTarget = 0.0f;
    double lastFrameTime = 0.0;
    juce::VBlankAttachment vBlank;
};
} // namespace velto

/*
 * Writes the automatic-release switch from user moves of the release knob. The knob calls
 * followRelease() through onUserChange, which compares the release parameter's normalised value
 * with automaticLimit. Changes reported by the two attachments only repaint the knob and never
 * write the switch.
 */
#include "AutoReleaseLink.h"

namespace velto
{
namespace
{
    constexpr float automaticLimit = 0.0001f; // normalised release at or below which release is automatic
}

AutoReleaseLink::AutoReleaseLink (Knob& releaseKnob, juce::RangedAudioParameter& releaseParameter,
                                  juce::AudioParameterBool& autoReleaseParameter, juce::UndoManager* undoManager)
    : knob (&releaseKnob), release (&releaseParameter), autoRelease (&autoReleaseParameter),
      autoReleaseAttachment (
          autoReleaseParameter, [this] (float) { repaintKnob(); }, undoManager),
      releaseAttachment (
          releaseParameter, [this] (float) { repaintKnob(); }, undoManager)
{
    releaseKnob.onUserChange = [this] { followRelease(); };
    releaseKnob.textOverride = [this] { return releaseAtMinimum() ? juce::String ("Auto") : juce::String(); };
}

AutoReleaseLink::~AutoReleaseLink()
{
    if (knob != nullptr)
    {
        // Both hooks capture this, so a knob that lives on must not keep them.
        knob->onUserChange = nullptr;
        knob->textOverride = nullptr;
    }
}

void AutoReleaseLink::repaintKnob()
{
    if (knob != nullptr)
        knob->repaint();
}

bool AutoReleaseLink::releaseAtMinimum() const
{
    return release->getValue() <= automaticLimit;
}

void AutoReleaseLink::followRelease()
{
    const bool wantOn = releaseAtMinimum();

    // Moving from 0.5 to 0.3 wants off and finds off, so no gesture is sent.
    if (wantOn == autoRelease->get())
        return;

    // A gesture on the switch itself, inside the knob's open gesture: one undo step holds both.
    autoRelease->beginChangeGesture();
    autoRelease->setValueNotifyingHost (wantOn ? 1.0f : 0.0f);
    autoRelease->endChangeGesture();
}
} // namespace velto

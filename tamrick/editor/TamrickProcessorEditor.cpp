// The processor's editor hook lives with the editor, so the audio library stands without the GUI.

#include "TamrickEditor.h"

#include "tamrick/TamrickProcessor.h"

namespace tamrick
{
juce::AudioProcessorEditor* TamrickProcessor::createEditor()
{
    // The limiter has only the onyx look, for the life of the process.
    velto::Theme::lockedSkin() = velto::Skin::onyx;
    return new TamrickEditor (*this);
}
} // namespace tamrick

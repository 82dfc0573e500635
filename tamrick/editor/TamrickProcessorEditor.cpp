// The processor's editor hook lives with the editor, so the audio library stands without the GUI.

#include "TamrickEditor.h"

#include "tamrick/TamrickProcessor.h"

#include <new>

namespace tamrick
{
juce::AudioProcessorEditor* TamrickProcessor::createEditor()
{
    // The limiter has only the onyx look, for the life of the process.
    velto::Theme::lockedSkin() = velto::Skin::onyx;

    // The host must never see an exception; without the memory it shows no editor.
    try
    {
        return new TamrickEditor (*this);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace tamrick

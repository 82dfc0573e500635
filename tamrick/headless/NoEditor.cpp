// The processor without its editor, for programs that never show one: they link this in place
// of the editor library and so stand without the GUI.

#include "tamrick/TamrickProcessor.h"

namespace tamrick
{
juce::AudioProcessorEditor* TamrickProcessor::createEditor()
{
    return nullptr;
}
} // namespace tamrick

#include "TamrickProcessor.h"

// The creation hook that JUCE's plug-in wrapper calls once per instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tamrick::TamrickProcessor();
}

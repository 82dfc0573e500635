/*
 * Holds the two colour sets as function statics, built on the first call, so the returned
 * reference stays good until the program shuts down and callers need not copy it.
 */
#include "Palette.h"

namespace velto::onyx
{
const Palette& paletteFor (Finish finish)
{
    // The values are matched by position to the members of Palette: three grain, highlight and
    // accent, four body, three screw and two glass colours. All share one type, so a swapped pair
    // would still compile.
    static const Palette purple { juce::Colour (0xFF201940), juce::Colour (0xFF120E26), juce::Colour (0xFF191334),
                                  juce::Colour (0xFFDED2FF), juce::Colour (0xFFAAC3FF), juce::Colour (0xFFC4B8F2),
                                  juce::Colour (0xFF4B3F86), juce::Colour (0xFF1A1533), juce::Colour (0xFF07060D),
                                  juce::Colour (0xFF8D84B3), juce::Colour (0xFF3A3360), juce::Colour (0xFF0D0B18),
                                  juce::Colour (0xFF07060F), juce::Colour (0xFF141127) };
    static const Palette dark { juce::Colour (0xFF18181B), juce::Colour (0xFF0A0A0C), juce::Colour (0xFF111114),
                                juce::Colour (0xFFE8EAF0), juce::Colour (0xFFD6D8DE), juce::Colour (0xFFCBCBD0),
                                juce::Colour (0xFF4D4D52), juce::Colour (0xFF1B1B1E), juce::Colour (0xFF070709),
                                juce::Colour (0xFF8C8C92), juce::Colour (0xFF36363C), juce::Colour (0xFF0C0C0E),
                                juce::Colour (0xFF070709), juce::Colour (0xFF141416) };

    return finish == Finish::purple ? purple : dark;
}
} // namespace velto::onyx

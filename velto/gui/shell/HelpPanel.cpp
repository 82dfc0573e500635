#include "HelpPanel.h"

#include "FooterBar.h"

#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto
{
HelpPanel::HelpPanel()
{
    // Opaque, so whatever animates below it is not painted under it as well.
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    // The control under the pointer already describes itself to assistive technology.
    setAccessible (false);
}

juce::Font HelpPanel::font()
{
    return FooterBar::lineFont();
}

int HelpPanel::heightFor (const juce::String& text, int textWidth)
{
    const auto f = font();
    const auto count = text::wrappedLineCount (f, text, (float) textWidth);
    return (int) std::ceil ((float) count.lines * f.getHeight()) + 2 * paddingY;
}

void HelpPanel::show (const juce::String& newText, juce::Rectangle<int> bounds)
{
    text = newText;
    setBounds (bounds);
    setVisible (true);
    toFront (false);
    repaint();
}

void HelpPanel::hide()
{
    text.clear();
    setVisible (false);
}

juce::Rectangle<int> HelpPanel::textArea() const
{
    return getLocalBounds().reduced (paddingX, paddingY);
}

void HelpPanel::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const bool instrument = theme.skin == Skin::instrument;

    g.fillAll (instrument ? theme.panel : theme.base);
    g.setColour (instrument ? theme.outline : theme.hairline);
    g.drawRect (getLocalBounds(), 1);

    const auto f = font();
    g.setColour (theme.textDim);
    g.setFont (f);
    // Sized for the whole text, so it never shrinks here.
    text::drawWrappedText (g, text, textArea(), juce::Justification::centredLeft, f.getHeight());
}
} // namespace velto

#include "FooterBar.h"

#include "velto/gui/onyx/PainterHelpers.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto
{
namespace
{
    int widthOf (const juce::Font& font, const juce::String& text)
    {
        return (int) std::ceil (onyx::detail::textWidth (font, text));
    }
} // namespace

FooterBar::FooterBar (juce::Component& hostToFollow) : host (hostToFollow)
{
    host.addMouseListener (this, true);
}

FooterBar::~FooterBar()
{
    host.removeMouseListener (this);
}

void FooterBar::addItem (juce::Component& item, int width)
{
    items.push_back ({ &item, width });
    addAndMakeVisible (item);
    resized();
}

juce::String FooterBar::helpFor (const juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (c->getProperties().contains (helpProperty))
            return c->getProperties()[helpProperty].toString();

    return {};
}

void FooterBar::track (const juce::MouseEvent& e)
{
    const auto text = helpFor (e.eventComponent);

    if (text != help)
    {
        help = text;
        repaint();
    }
}

void FooterBar::mouseMove (const juce::MouseEvent& e)
{
    track (e);
}

void FooterBar::mouseEnter (const juce::MouseEvent& e)
{
    track (e);
}

void FooterBar::mouseExit (const juce::MouseEvent&)
{
    if (help.isNotEmpty())
    {
        help.clear();
        repaint();
    }
}

void FooterBar::resized()
{
    const int innerHeight = juce::jmax (getHeight() - 2, 0);
    const int itemHeight = juce::jmin (innerHeight, 30) - 8;
    const int itemTop = (innerHeight - itemHeight) / 2 + 2;
    int free = juce::jmax (getWidth() - 16, 0);

    for (const auto& item : items)
    {
        const int w = juce::jmin (free, item.width);
        item.component->setBounds (8 + free - w, itemTop, w, itemHeight);
        free -= w;
        free -= juce::jmin (free, 8);
    }

    repaint();
}

juce::Rectangle<int> FooterBar::textArea() const
{
    juce::Rectangle<int> area (14, 2, juce::jmax (getWidth() - 28, 0), juce::jmax (getHeight() - 2, 0));

    for (auto it = items.rbegin(); it != items.rend(); ++it)
    {
        if (it->component->isVisible())
        {
            const int right = it->component->getX() - 12;
            const int left = juce::jmin (14, right);
            area = area.withLeft (left).withRight (right);
            break;
        }
    }

    return area;
}

void FooterBar::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const bool instrument = theme.skin == Skin::instrument;

    if (instrument)
    {
        g.setColour (theme.text);
        g.fillRect (juce::Rectangle<float> (0.0f, 1.0f, (float) getWidth(), 1.5f));
    }
    else
    {
        g.setColour (theme.base.withAlpha (0.7f));
        g.fillAll();
        g.setColour (theme.hairline);
        g.drawHorizontalLine (0, 0.0f, (float) getWidth());
    }

    const auto area = textArea();

    if (area.getWidth() < 90)
        return;

    const bool hint = help.isEmpty();
    juce::String text = hint ? juce::String (defaultHint) : help;
    auto font = Theme::font (instrument ? 11.5f : 12.0f, Regular);
    int needed = widthOf (font, text);

    if (area.getWidth() < needed && hint)
    {
        text = shortHint;
        needed = widthOf (font, text);
    }

    g.setColour (hint ? theme.textFaint : theme.textDim);

    if (area.getWidth() >= needed)
    {
        g.setFont (font);
        text::drawText (g, text, area.toFloat(), juce::Justification::centredLeft, true);
    }
    else
    {
        // A long help text wraps between words at a smaller size, smaller still and on more lines
        // when it needs them, rather than being squeezed or cut.
        g.setFont (Theme::font (11.0f, Regular));
        text::drawWrappedText (g, text, area, juce::Justification::centredLeft, smallestWrappedSize);
    }
}
} // namespace velto

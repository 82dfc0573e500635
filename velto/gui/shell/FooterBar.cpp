/*
 * Shows the help text of the control under the pointer on one line, wrapped at a smaller size, or
 * as a shortened start with the whole text in a panel. Mouse events reach track, which stores the
 * text and its owner and lets updatePanel place or hide the panel. Both updatePanel and paint ask
 * needsPanel, so the shortened line and the panel go together. Items are laid out from the right
 * edge, and textArea gives the text the room left of them.
 */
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

    /** The component whose own help a component shows: itself or its nearest ancestor with one. */
    template <typename ComponentType> ComponentType* helpOwnerOf (ComponentType* component)
    {
        // Having the property is enough, even with an empty text, so a component can hide the help
        // of its ancestors.
        for (auto* c = component; c != nullptr; c = c->getParentComponent())
            if (c->getProperties().contains (FooterBar::helpProperty))
                return c;

        return nullptr;
    }

    /** As many whole words from the start as fit in a width with an ellipsis after them. */
    juce::String leadOf (const juce::Font& font, const juce::String& text, int width)
    {
        const auto ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
        juce::String lead;

        for (const auto& word : juce::StringArray::fromTokens (text, " ", {}))
        {
            // Repeated spaces give empty tokens, which would otherwise widen the line. If not even
            // the first word fits, the ellipsis stands alone.
            if (word.isEmpty())
                continue;

            const auto longer = lead.isEmpty() ? word : lead + " " + word;
            if (widthOf (font, longer + ellipsis) > width)
                break;
            lead = longer;
        }

        return lead + ellipsis;
    }
} // namespace

FooterBar::FooterBar (juce::Component& hostToFollow) : host (hostToFollow)
{
    // The flag true brings in events of nested children, with eventComponent naming the child that
    // was hit. The panel is added hidden and shows only through updatePanel.
    host.addMouseListener (this, true);
    host.addChildComponent (panel);
}

FooterBar::~FooterBar()
{
    // The host is held by reference and must still exist here.
    host.removeChildComponent (&panel);
    host.removeMouseListener (this);
}

void FooterBar::addItem (juce::Component& item, int width)
{
    // Only the pointer is kept, so the item must stay alive for as long as the footer lays out or
    // measures its row.
    items.push_back ({ &item, width });
    addAndMakeVisible (item);
    resized();
}

juce::Font FooterBar::lineFont()
{
    return Theme::font (Theme::get().skin == Skin::instrument ? 11.5f : 12.0f, Regular);
}

juce::String FooterBar::helpFor (const juce::Component* component)
{
    const auto* owner = helpOwnerOf (component);
    return owner != nullptr ? owner->getProperties()[helpProperty].toString() : juce::String();
}

void FooterBar::track (const juce::MouseEvent& e)
{
    auto* owner = helpOwnerOf (e.eventComponent);
    const auto text = helpFor (owner);

    // The owner is compared as well as the text: two controls can share one text, and the panel
    // must then move clear of the new one. Further moves over the same control change nothing and
    // cost no repaint.
    if (text != help || owner != helpOwner.getComponent())
    {
        help = text;
        helpOwner = owner;
        updatePanel();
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
    // Exits of nested components arrive here too, so the help is cleared between two controls and
    // set again by the enter that follows.
    if (help.isNotEmpty())
    {
        help.clear();
        helpOwner = nullptr;
        panel.hide();
        repaint();
    }
}

void FooterBar::resized()
{
    const int innerHeight = juce::jmax (getHeight() - 2, 0);
    // At a height of 32 the inner height is 30, so items are 22 high and start at 6, below the 2
    // pixels kept for the top line.
    const int itemHeight = juce::jmin (innerHeight, 30) - 8;
    const int itemTop = (innerHeight - itemHeight) / 2 + 2;
    int free = juce::jmax (getWidth() - 16, 0);

    for (const auto& item : items)
    {
        // In a footer 400 wide, free starts at 384: an item of 60 goes to x = 332 and ends 8
        // before the edge, and after its gap an item of 50 goes to 274. When the room runs out,
        // widths shrink to 0 and free never turns negative.
        const int w = juce::jmin (free, item.width);
        item.component->setBounds (8 + free - w, itemTop, w, itemHeight);
        free -= w;
        free -= juce::jmin (free, 8);
    }

    // A new width or height can change whether the text fits, and the panel's place depends on
    // both.
    updatePanel();
    repaint();
}

juce::Rectangle<int> FooterBar::textArea() const
{
    juce::Rectangle<int> area (14, 2, juce::jmax (getWidth() - 28, 0), juce::jmax (getHeight() - 2, 0));

    // Items are added from right to left, so the first visible one found from the back is the
    // leftmost. With it at x = 274 the text runs from 14 to 262.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
    {
        if (it->component->isVisible())
        {
            const int right = it->component->getX() - 12;
            // Keeps left from passing right when the items take nearly all the width, so the area
            // becomes empty instead of inverted.
            const int left = juce::jmin (14, right);
            area = area.withLeft (left).withRight (right);
            break;
        }
    }

    return area;
}

bool FooterBar::needsPanel (const juce::String& text) const
{
    const auto area = textArea();

    // Below 90 pixels paint draws no text at all, so no panel rises either.
    if (text.isEmpty() || area.getWidth() < 90 || widthOf (lineFont(), text) <= area.getWidth())
        return false;

    // The help line's wrapped text shrinks down to this height at most.
    const auto smallest = Theme::font (wrappedSize, Regular).withHeight (wrappedSize);
    const auto count = text::wrappedLineCount (smallest, text, (float) area.getWidth());
    // In a footer 32 high the area is 30 high: two lines need 22 and fit, three need 33 and call
    // for the panel.
    return ! count.wordsWhole || (float) count.lines * wrappedSize > (float) area.getHeight();
}

juce::Rectangle<int> FooterBar::panelBounds (const juce::String& text, juce::Rectangle<int> control) const
{
    constexpr int margin = 4, gap = 6;
    const int footerTop = host.getLocalArea (this, getLocalBounds()).getY();
    auto inside = host.getLocalBounds().reduced (margin);
    // The limit keeps the area from turning inside out when the footer's top lies above the
    // margin.
    inside = inside.withBottom (juce::jlimit (inside.getY(), inside.getBottom(), footerTop));

    // The text starts where the help line's does.
    auto box = host.getLocalArea (this, textArea()).expanded (HelpPanel::paddingX, 0);
    box = box.withLeft (juce::jmax (box.getX(), inside.getX()))
              .withRight (juce::jmin (box.getRight(), inside.getRight()));
    int height = HelpPanel::heightFor (text, box.getWidth() - 2 * HelpPanel::paddingX);

    // A wider box needs fewer lines, so the full width is tried before the height is cut to the
    // room there is.
    if (height > inside.getHeight())
    {
        box = box.withLeft (inside.getX()).withRight (inside.getRight());
        height = juce::jmin (HelpPanel::heightFor (text, box.getWidth() - 2 * HelpPanel::paddingX), inside.getHeight());
    }

    // All candidates share this size. The one beside the control goes left of a control in the
    // right half and right of the others.
    const auto rising = box.withHeight (height).withBottomY (inside.getBottom());
    const auto beside = control.getCentreX() > inside.getCentreX() ? rising.withRightX (control.getX() - gap)
                                                                   : rising.withX (control.getRight() + gap);

    for (const auto& candidate : { rising, rising.withBottomY (control.getY() - gap), beside })
        if (inside.contains (candidate) && ! candidate.intersects (control))
            return candidate;

    return rising;
}

void FooterBar::updatePanel()
{
    if (! needsPanel (help))
    {
        panel.hide();
        return;
    }

    juce::Rectangle<int> control;
    // The host spans every possible place, so it counts as no control; the empty rectangle then
    // blocks none. The owner may also have been deleted since, which the safe pointer reports as
    // null.
    if (auto* owner = helpOwner.getComponent(); owner != nullptr && owner != &host)
        control = host.getLocalArea (owner, owner->getLocalBounds());

    panel.show (help, panelBounds (help, control));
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
    const auto font = lineFont();
    int needed = widthOf (font, text);

    // Only the hint has a shorter form. If that is still too wide it is wrapped, as a hint never
    // goes to the panel.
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
    else if (! hint && needsPanel (text))
    {
        // The panel shows it in full; here only its start, at the one-line size.
        g.setFont (font);
        text::drawText (g, leadOf (font, text, area.getWidth()), area.toFloat(), juce::Justification::centredLeft,
                        false);
    }
    else
    {
        // Wrapped between words onto a second line at the smaller size, shrunk only as far as
        // the panel's threshold.
        g.setFont (Theme::font (wrappedSize, Regular));
        text::drawWrappedText (g, text, area, juce::Justification::centredLeft, wrappedSize);
    }
}
} // namespace velto

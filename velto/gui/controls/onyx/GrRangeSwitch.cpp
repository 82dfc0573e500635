/*
 * Shows the current gain-reduction range in a small box and changes it by menu or arrow keys. The
 * drawn number, the spoken value, the menu tick and the starting point of a step all come from
 * currentIndex, which asks getRange afresh each time. Changes go out through setRange and are
 * followed by a repaint, so the owner holds the only copy of the range.
 */
#include "GrRangeSwitch.h"

#include "TextValue.h"

#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

namespace velto::onyx
{
namespace
{
    juce::String rangeText (float range)
    {
        return juce::String (juce::roundToInt (range));
    }
} // namespace

GrRangeSwitch::GrRangeSwitch()
    : Control (Rules().withHover (Hover::always).withClick (Click::onPress).withKeysWhileDisabled())
{
    const juce::String help (
        "GR range: how many dB the gain reduction lane shows. Click to choose 6 / 12 / 24 / 48 dB");
    setTitle ("Gain reduction range");
    setDescription (help);
    getProperties().set ("veltoHelp", help);
}

bool GrRangeSwitch::activate()
{
    showMenu();
    return true;
}

void GrRangeSwitch::paint (juce::Graphics& g)
{
    // The half-pixel inset keeps the one-pixel outline inside the component.
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (colours::pearl.withAlpha (isHovered() ? 0.5f : 0.3f));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    g.setFont (Theme::numeric (13.0f, Bold));
    g.setColour (colours::pearl.withAlpha (0.9f));
    // The number is centred in the first 28 pixels, which keeps it away from the triangle at the
    // right edge.
    text::drawText (g, rangeText (ranges[(size_t) currentIndex()]), r.withWidth (28.0f), juce::Justification::centred,
                    true);

    const auto right = r.getRight(), c = r.getCentreY();
    juce::Path triangle;
    triangle.addTriangle (right - 12.0f, c - 2.0f, right - 4.0f, c - 2.0f, right - 8.0f, c + 3.0f);
    g.setColour (colours::pearl.withAlpha (0.6f));
    g.fillPath (triangle);

    if (hasKeyboardFocus (false))
    {
        g.setColour (colours::pearlBright);
        g.drawRoundedRectangle (r, 4.0f, 1.5f);
    }
}

bool GrRangeSwitch::handleKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Each branch that acts falls through to the final true; other keys leave early as unhandled.
    if (code == juce::KeyPress::spaceKey)
        showMenu();
    else if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        step (1);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        step (-1);
    else
        return false;

    return true;
}

std::unique_ptr<juce::AccessibilityValueInterface> GrRangeSwitch::accessibleValue()
{
    return std::make_unique<TextValue> ([this] { return rangeText (ranges[(size_t) currentIndex()]) + " dB"; });
}

void GrRangeSwitch::showMenu()
{
    // There is no enabled test here, so the menu opens on a disabled switch too.
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

int GrRangeSwitch::currentIndex() const
{
    const auto range = getRange ? getRange() : 12.0f;
    int best = 0;

    // The strict comparison keeps the earlier entry on a tie: 18 is 6 away from both 12 and 24 and
    // picks 12, while 20 picks 24.
    for (int i = 1; i < (int) ranges.size(); ++i)
        if (std::abs (ranges[(size_t) i] - range) < std::abs (ranges[(size_t) best] - range))
            best = i;

    return best;
}

void GrRangeSwitch::step (int delta)
{
    // A true modulo: steps of any size and sign wrap around the table.
    const auto count = (int) ranges.size();
    // C++ keeps the sign of a remainder, hence the added count. From index 0 with delta -5: -5 % 4
    // = -1, then -1 + 4 = 3, which is 48 dB. Reducing delta first also keeps the sum from
    // overflowing.
    if (setRange)
        setRange (ranges[(size_t) (((currentIndex() + delta % count) % count + count) % count)]);
    // Nothing notifies the switch when the owner's range changes through setRange, so it asks for
    // its own redraw.
    repaint();
}

juce::PopupMenu GrRangeSwitch::createMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("GR range");
    // The tick is fixed when the menu is built, so a fresh menu is made for each opening.
    const auto current = currentIndex();

    for (size_t i = 0; i < ranges.size(); ++i)
    {
        juce::PopupMenu::Item item (rangeText (ranges[i]) + " dB");
        item.setTicked ((int) i == current);
        // The menu may outlive the switch: its actions hold a safe pointer.
        item.setAction ([safe = juce::Component::SafePointer<GrRangeSwitch> (this), range = ranges[i]] {
            // Both the switch and its hook are looked up when the item is chosen, so a setRange
            // replaced while the menu was open is the one called.
            if (auto* self = safe.getComponent())
            {
                if (self->setRange)
                    self->setRange (range);
                self->repaint();
            }
        });
        menu.addItem (std::move (item));
    }

    return menu;
}
} // namespace velto::onyx

/*
 * Keeps the chosen colour finish as a 0 or 1 property of a state tree, and builds the menu that
 * changes it. The direct setter and the menu items both write through one helper, which passes no
 * undo manager.
 */
#include "Finish.h"

namespace velto::onyx
{
namespace
{
    const juce::Identifier finishId { "onyxFinish" };

    void store (juce::ValueTree& state, Finish finish)
    {
        state.setProperty (finishId, finish == Finish::purple ? 1 : 0, nullptr);
    }
} // namespace

Finish finishOf (const juce::ValueTree& state)
{
    return (int) state.getProperty (finishId, 1) == 1 ? Finish::purple : Finish::black;
}

void setFinish (juce::ValueTree& state, Finish finish)
{
    store (state, finish);
}

void addFinishMenu (juce::PopupMenu& menu, juce::ValueTree state, std::function<void()> onChange)
{
    const auto current = finishOf (state);
    juce::PopupMenu colours;

    for (const auto& [name, finish] : { std::pair { "Purple", Finish::purple }, std::pair { "Black", Finish::black } })
    {
        juce::PopupMenu::Item item (name);
        item.setTicked (current == finish);
        // A ValueTree copy refers to the same shared data, so the captured one still updates the
        // original state when the item is picked later.
        item.setAction ([state, finish = finish, onChange]() mutable {
            store (state, finish);
            if (onChange)
                onChange();
        });
        colours.addItem (std::move (item));
    }

    menu.addSubMenu ("Colour", colours);
}
} // namespace velto::onyx

// The preset browser's actions menu: favourite, rename, delete, the user's Default and the
// presets folder, each acting on the preset the menu was opened for.

#include "PresetBrowser.h"

#include "FolderOpener.h"

namespace velto
{
namespace
{
    juce::String quoted (const juce::String& name)
    {
        return "\"" + name + "\"";
    }
} // namespace

// Copies the whole entry beside its index, so that resolve() can recognise the preset after the
// list has changed. Without a current entry the index stays -1.
PresetBrowser::MenuTarget PresetBrowser::captureTarget() const
{
    const auto& presets = processor.presetManager();
    MenuTarget target;

    if (const auto* entry = presets.entryAt (presets.currentIndex()))
    {
        target.index = presets.currentIndex();
        target.entry = *entry;
    }

    return target;
}

// Finds where the captured preset is now, by factory flag, name and file together. The old index
// is tried first, then all entries: if the menu was opened for index 5 and an earlier preset has
// since been deleted, the search returns 4. A result of -1 means it is gone or there was none.
int PresetBrowser::resolve (const MenuTarget& target) const
{
    const auto& presets = processor.presetManager();
    const auto& entries = presets.entries();
    const auto same = [&target] (const PresetManager::Entry& e) {
        return e.isFactory == target.entry.isFactory && e.name == target.entry.name && e.file == target.entry.file;
    };

    if (target.index < 0)
        return -1;

    if (const auto* entry = presets.entryAt (target.index); entry != nullptr && same (*entry))
        return target.index;

    for (size_t i = 0; i < entries.size(); ++i)
        if (same (entries[i]))
            return (int) i;

    return -1;
}

juce::PopupMenu PresetBrowser::buildActionsMenu (const MenuTarget& target) const
{
    auto& presets = processor.presetManager();
    const auto name = quoted (presets.getCurrentName());
    juce::PopupMenu menu;

    if (target.index >= 0)
    {
        // The item numbers are the contract with runAction(): a number changed here must change
        // there too.
        menu.addItem (1,
                      presets.isFavourite (target.index) ? "Remove " + name + " from favourites"
                                                         : "Add " + name + " to favourites");

        // Factory presets get no rename or delete item; runAction() checks the same flag again.
        if (! target.entry.isFactory)
        {
            menu.addItem (2, "Rename " + name + "...");
            menu.addItem (3, "Delete " + name + " (to Recycle Bin)");
        }
    }

    menu.addSeparator();
    menu.addItem (4, "Use current settings as Default");

    if (presets.hasUserDefault())
        menu.addItem (5, "Reset Default to Init");

    menu.addItem (6, "Show presets folder");
    return menu;
}

void PresetBrowser::showActionsMenu()
{
    const auto target = captureTarget();
    // The menu is asynchronous, so the browser may be deleted while it is open; the safe pointer
    // then turns null and the result is dropped.
    juce::Component::SafePointer<PresetBrowser> safe (this);
    menuOpen = true;

    buildActionsMenu (target).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (moreKey.get()),
                                             [safe, target] (int result) {
                                                 if (safe != nullptr)
                                                     safe->runAction (result, target);
                                             });
}

void PresetBrowser::runAction (int result, const MenuTarget& target)
{
    // Comes before any branch or early return. A dismissed menu reports 0, which matches no branch
    // but must still let outside clicks close the panel again.
    menuOpen = false;
    auto& presets = processor.presetManager();

    if (result >= 1 && result <= 3)
    {
        // The menu acts on the preset it was opened for; one that has gone meanwhile is left alone.
        const int index = resolve (target);

        if (index < 0)
            return;

        if (result == 1)
            presets.setFavourite (index, ! presets.isFavourite (index));
        else if (result == 2 && ! target.entry.isFactory)
        {
            // The hook is copied before close() hands the panel to its owner for disposal, and the
            // index has already been resolved.
            auto rename = onRename;
            close();
            if (rename)
                rename (index);
        }
        else if (result == 3 && ! target.entry.isFactory)
            presets.deleteUserPreset (index);
    }
    else if (result == 4)
    {
        // The Default is only loaded once it has been written; a failed write keeps the settings.
        if (presets.saveCurrentAsDefault())
            presets.loadDefault();
        else if (onMessage)
            onMessage ("Default preset",
                       "The current settings could not be saved as the Default preset. "
                       "Your settings are unchanged.");
    }
    else if (result == 5)
    {
        presets.clearUserDefault();
    }
    else if (result == 6)
    {
        const auto folder = presets.getUserDirectory();
        // Creates the folder if it does not exist yet, so that there is something to open.
        folder.createDirectory();
        FolderOpener::open (folder);
    }
}
} // namespace velto

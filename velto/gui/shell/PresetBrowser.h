#pragma once

#include "velto/plugin/VeltoProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace velto
{
/**
    The panel that drops down from the header's preset field: a search box, the presets grouped
    under headers with a favourite star on each, and the keys Default, Init, Revert, Save... and
    More.... A click loads a preset and keeps the panel open; Return loads the highlighted one
    and closes it; Escape or a click elsewhere in the window closes it.

    Message thread only.
*/
class PresetBrowser : public juce::Component, private juce::ChangeListener, private juce::ListBoxModel
{
public:
    PresetBrowser (VeltoProcessor& processor, juce::Component& anchor);
    ~PresetBrowser() override;

    /** The search field; its keys move and choose the highlight. */
    class SearchBox : public juce::TextEditor
    {
    public:
        SearchBox();

        std::function<void (int)> onMove;
        std::function<void()> onReturn, onEscape;

        bool keyPressed (const juce::KeyPress& key) override;
    };

    /** One of the keys along the bottom. */
    class Key : public juce::Component
    {
    public:
        Key (const juce::String& label, const juce::String& help);

        std::function<void()> onClick;
        juce::String label;
        bool hovered = false;
        bool enabled = true;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
    };

    /** The preset an actions menu was opened for. */
    struct MenuTarget
    {
        int index = -1;
        PresetManager::Entry entry;
    };

    /** Set by the header: delete the browser (asynchronously). */
    std::function<void()> onClose;
    /** Set by the header: open the save prompt. */
    std::function<void()> onSave;
    /** Set by the header: open the rename prompt for an entry index. */
    std::function<void (int)> onRename;
    /** Set by the header: tell the user about an action that failed. */
    std::function<void (const juce::String& title, const juce::String& message)> onMessage;

    /** Reads the rows again for the search text and keeps the highlight where it can. */
    void rebuild();
    /** Moves the highlight by delta presets (headers skipped). */
    void moveHighlight (int delta);
    /** Loads the highlighted preset, if any, then closes. */
    void chooseHighlighted();
    /** Opens the actions menu at the More key. */
    void showActionsMenu();
    /** The current preset as the actions menu sees it now. */
    MenuTarget captureTarget() const;
    /** The actions menu's items for a target; the results are those runAction takes. */
    juce::PopupMenu buildActionsMenu (const MenuTarget& target) const;
    /** Runs an actions menu result for the preset the menu was opened for. */
    void runAction (int result, const MenuTarget& target);

    /** Sets the search text with a change notification. */
    void setQuery (const juce::String& query);
    juce::String getQuery() const;
    /** Keyboard focus to the search box. */
    void focusSearch();
    /** Calls onClose. */
    void close();
    /** The row of an entry, -1 when it is not listed. */
    int rowOfEntry (int entry) const;
    /** The hovered entry, else the highlighted one. */
    int previewEntry() const;

    int getHighlighted() const noexcept { return highlighted; }
    const std::vector<PresetManager::BrowserRow>& getRows() const noexcept { return rows; }
    SearchBox& getSearchBox() noexcept { return *searchBox; }
    juce::ListBox& getList() noexcept { return list; }
    /** The keys from left to right: Default, Init, Revert, Save..., More.... */
    Key& getKey (int i) noexcept;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    juce::MouseCursor getMouseCursorForRow (int row) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    int resolve (const MenuTarget& target) const;
    juce::Colour accentColour() const;
    /** Scrolls the list so that the highlighted row shows, once the list has room for rows. */
    void showHighlight();

    VeltoProcessor& processor;
    juce::Component& anchor;
    std::vector<PresetManager::BrowserRow> rows;
    int highlighted = -1;
    int hovered = -1;
    bool menuOpen = false;
    std::unique_ptr<SearchBox> searchBox;
    juce::ListBox list;
    std::unique_ptr<Key> defaultKey, initKey, revertKey, saveKey, moreKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace velto

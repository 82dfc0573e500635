/*
 * Runs the preset panel's behaviour: filtering, highlighting, mouse input and the bottom keys.
 * Typing, or a change message from the preset manager, leads to rebuild(), which fetches the rows
 * for the search text and repairs the highlight. The highlighted and hovered members hold the
 * manager's entry indices, not row numbers, so they keep their meaning when filtering moves rows;
 * rowOfEntry() translates back. The search box holds the keyboard focus and passes navigation on
 * through hooks. The panel never removes itself: close() asks its owner to, through onClose.
 */
#include "PresetBrowser.h"

#include "FooterBar.h"
#include "velto/gui/toolkit/Theme.h"

namespace velto
{
namespace
{
    void setHelp (juce::Component& c, const juce::String& help)
    {
        c.getProperties().set (FooterBar::helpProperty, help);
        c.setDescription (help);
    }

} // namespace

//==============================================================================
PresetBrowser::SearchBox::SearchBox()
{
    setMultiLine (false);
    setReturnKeyStartsNewLine (false);
    setTextToShowWhenEmpty ("Search presets...", Theme::get().textFaint);
    setFont (Theme::font (14.0f, Regular));
    setTitle ("Search presets");
}

bool PresetBrowser::SearchBox::keyPressed (const juce::KeyPress& key)
{
    // Returns true even when no hook is set, so the navigation keys never reach the text editor's
    // own handling.
    const auto call = [] (const auto& hook, auto... args) {
        if (hook)
            hook (args...);
        return true;
    };

    const int code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey)
        return call (onReturn);
    if (code == juce::KeyPress::escapeKey)
        return call (onEscape);
    if (code == juce::KeyPress::upKey)
        return call (onMove, -1);
    if (code == juce::KeyPress::downKey)
        return call (onMove, 1);
    if (code == juce::KeyPress::pageUpKey)
        return call (onMove, -8);
    if (code == juce::KeyPress::pageDownKey)
        return call (onMove, 8);

    return juce::TextEditor::keyPressed (key);
}

//==============================================================================
PresetBrowser::Key::Key (const juce::String& text, const juce::String& help) : label (text)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setHelp (*this, help);
    setTitle (label);
}

void PresetBrowser::Key::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PresetBrowser::Key::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

// A click counts on release inside the key, so dragging off before letting go cancels it.
void PresetBrowser::Key::mouseUp (const juce::MouseEvent& e)
{
    if (enabled && getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

//==============================================================================
PresetBrowser::PresetBrowser (VeltoProcessor& processorToUse, juce::Component& anchorComponent)
    : processor (processorToUse), anchor (anchorComponent), searchBox (std::make_unique<SearchBox>())
{
    setOpaque (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setTitle ("Preset browser");
    setHelp (*this, "Presets: type to filter, Up/Down + Enter, click loads, star = favourite");

    addAndMakeVisible (*searchBox);
    searchBox->onTextChange = [this] { rebuild(); };
    searchBox->onMove = [this] (int delta) { moveHighlight (delta); };
    searchBox->onReturn = [this] { chooseHighlighted(); };
    searchBox->onEscape = [this] { close(); };

    list.setModel (this);
    list.setRowHeight (28);
    list.setOutlineThickness (0);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setWantsKeyboardFocus (false);
    list.setMouseClickGrabsKeyboardFocus (false);
    list.getViewport()->setScrollBarThickness (8);
    addAndMakeVisible (list);
    // The true includes nested children: the pointer is usually over a row component inside the
    // list, not the list itself.
    list.addMouseListener (this, true);

    auto& presets = processor.presetManager();
    defaultKey = std::make_unique<Key> ("Default", "Default: your starting point (Init until you set one)");
    defaultKey->onClick = [&presets] { presets.loadDefault(); };
    initKey = std::make_unique<Key> ("Init", "Init: every parameter at its factory value");
    initKey->onClick = [&presets] { presets.loadInit(); };
    revertKey = std::make_unique<Key> ("Revert", "Revert: discard edits and reload the loaded preset");
    revertKey->onClick = [&presets] { presets.revert(); };
    saveKey = std::make_unique<Key> ("Save...", "Save: store the current settings as a user preset");
    saveKey->onClick = [this] {
        // Copied before closing, because the owner disposes of the panel in response; the local
        // copy can still be called afterwards.
        auto save = onSave;
        close();
        if (save)
            save();
    };
    moreKey = std::make_unique<Key> ("More...", "More: favourite, rename, delete, default, presets folder");
    moreKey->onClick = [this] { showActionsMenu(); };

    for (auto* key : { defaultKey.get(), initKey.get(), revertKey.get(), saveKey.get(), moreKey.get() })
        addAndMakeVisible (key);

    // The rescan comes before currentIndex() is read below, so the starting highlight is an index
    // into the refreshed entries.
    presets.rescan();
    presets.addChangeListener (this);
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    highlighted = presets.currentIndex();
    rebuild();
}

// The list is a member and outlives this body, so its pointers to this object, as model and as
// mouse listener, are cleared here along with the outside registrations.
PresetBrowser::~PresetBrowser()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    processor.presetManager().removeChangeListener (this);
    list.removeMouseListener (this);
    list.setModel (nullptr);
}

// Out-of-range positions are clamped: -1 gives Default, 7 gives More....
PresetBrowser::Key& PresetBrowser::getKey (int i) noexcept
{
    Key* keys[] = { defaultKey.get(), initKey.get(), revertKey.get(), saveKey.get(), moreKey.get() };
    return *keys[juce::jlimit (0, 4, i)];
}

void PresetBrowser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuild();
}

void PresetBrowser::lookAndFeelChanged()
{
    repaint();
}

//==============================================================================
void PresetBrowser::rebuild()
{
    auto& presets = processor.presetManager();
    rows = presets.browse (searchBox->getText());

    // A highlight that is still listed stays. Otherwise it falls to the loaded preset if that is
    // listed, then to the first preset row, and to -1 when the search leaves no presets.
    if (rowOfEntry (highlighted) < 0)
    {
        if (rowOfEntry (presets.currentIndex()) >= 0)
            highlighted = presets.currentIndex();
        else
        {
            highlighted = -1;

            for (const auto& row : rows)
            {
                if (! row.isHeader)
                {
                    highlighted = row.entryIndex;
                    break;
                }
            }
        }
    }

    // The rows under a resting pointer may have changed, so the old hover no longer holds; the
    // next mouse move sets it again.
    hovered = -1;
    list.updateContent();
    list.repaint();

    // Must follow updateContent(), so that the list knows its new row count before it scrolls.
    showHighlight();

    const bool modified = presets.isModified();

    if (modified != revertKey->enabled)
    {
        revertKey->enabled = modified;
        revertKey->setMouseCursor (modified ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        revertKey->repaint();
    }
}

void PresetBrowser::showHighlight()
{
    // A list without height would scroll the highlight to its top, hiding the rows above it once
    // the list has its size; resized calls this again when the list first gets room.
    if (highlighted >= 0 && list.getHeight() > 0)
        list.scrollToEnsureRowIsOnscreen (rowOfEntry (highlighted));
}

int PresetBrowser::rowOfEntry (int entry) const
{
    if (entry < 0)
        return -1;

    for (size_t i = 0; i < rows.size(); ++i)
        if (! rows[i].isHeader && rows[i].entryIndex == entry)
            return (int) i;

    return -1;
}

int PresetBrowser::previewEntry() const
{
    return hovered >= 0 ? hovered : highlighted;
}

// Works on a list of the preset rows alone, so headers cost no steps. There is no wrapping: with
// 10 presets, a step of 8 from position 6 gives 14, clamped to 9.
void PresetBrowser::moveHighlight (int delta)
{
    std::vector<int> presetRows;

    for (size_t i = 0; i < rows.size(); ++i)
        if (! rows[i].isHeader)
            presetRows.push_back ((int) i);

    if (presetRows.empty())
        return;

    const int count = (int) presetRows.size();
    const auto current = std::find (presetRows.begin(), presetRows.end(), rowOfEntry (highlighted));
    int position;

    if (current != presetRows.end())
        position = (int) std::distance (presetRows.begin(), current) + delta;
    else
        position = delta > 0 ? delta - 1 : count + delta;

    const int row = presetRows[(size_t) juce::jlimit (0, count - 1, position)];
    highlighted = rows[(size_t) row].entryIndex;
    // Hover takes precedence in previewEntry(), so it is dropped to let the preview follow the
    // keyboard.
    hovered = -1;
    list.scrollToEnsureRowIsOnscreen (row);
    list.repaint();
}

// With nothing highlighted, Return loads nothing but still closes the panel.
void PresetBrowser::chooseHighlighted()
{
    if (highlighted >= 0)
        processor.presetManager().load (highlighted);

    close();
}

void PresetBrowser::setQuery (const juce::String& query)
{
    // The true makes the editor report the change, so the rows are refreshed through onTextChange
    // just as when typing.
    searchBox->setText (query, true);
}

juce::String PresetBrowser::getQuery() const
{
    return searchBox->getText();
}

void PresetBrowser::focusSearch()
{
    // JUCE asserts if a component that is not showing tries to grab the focus.
    if (searchBox->isShowing())
        searchBox->grabKeyboardFocus();
}

void PresetBrowser::close()
{
    if (onClose)
        onClose();
}

//==============================================================================
int PresetBrowser::getNumRows()
{
    return (int) rows.size();
}

void PresetBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (row < 0 || row >= (int) rows.size() || rows[(size_t) row].isHeader)
        return;

    auto& presets = processor.presetManager();
    const int entry = rows[(size_t) row].entryIndex;
    // Set for star clicks too, so toggling a favourite moves the highlight without loading the
    // preset.
    highlighted = entry;

    // The rightmost 30 px hold the favourite star.
    if (e.x >= list.getVisibleRowWidth() - 30)
        presets.setFavourite (entry, ! presets.isFavourite (entry));
    else
        presets.load (entry);

    list.repaint();
}

juce::MouseCursor PresetBrowser::getMouseCursorForRow (int row)
{
    const bool preset = row >= 0 && row < (int) rows.size() && ! rows[(size_t) row].isHeader;
    return preset ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
}

void PresetBrowser::mouseMove (const juce::MouseEvent& e)
{
    // The event may come from a row or another component, with a position relative to that one, so
    // it is converted to the list's coordinates first.
    const auto p = e.getEventRelativeTo (&list).getPosition();
    int entry = -1;

    if (list.getLocalBounds().contains (p))
    {
        const int row = list.getRowContainingPosition (p.x, p.y);

        if (row >= 0 && row < (int) rows.size() && ! rows[(size_t) row].isHeader)
            entry = rows[(size_t) row].entryIndex;
    }

    // Repaints when the hovered entry changes, not on every pixel of movement.
    if (entry != hovered)
    {
        hovered = entry;
        list.repaint();
    }
}

void PresetBrowser::mouseExit (const juce::MouseEvent& e)
{
    // Exits from other components, such as the panel itself, are ignored. Leaving one row for the
    // next clears the hover briefly, until the following move sets it.
    const bool fromList = e.eventComponent == &list || list.isParentOf (e.eventComponent);

    if (fromList && hovered >= 0)
    {
        hovered = -1;
        list.repaint();
    }
}

// Also called through the desktop's global listener, which is how presses outside the panel
// arrive. Presses on the anchor are left to the anchor.
void PresetBrowser::mouseDown (const juce::MouseEvent& e)
{
    // Raised by showActionsMenu() and lowered by runAction(), so a press on the actions menu does
    // not close the panel beneath it.
    if (menuOpen)
        return;

    auto* clicked = e.eventComponent;

    if (clicked == nullptr || clicked == this || isParentOf (clicked) || clicked == &anchor
        || anchor.isParentOf (clicked))
        return;

    // Clicks in other windows (the host, another plug-in) leave the browser open.
    if (clicked->getTopLevelComponent() == getTopLevelComponent())
        close();
}

} // namespace velto

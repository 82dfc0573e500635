/*
 * Lays out and runs the header: a centred preset cluster, with undo, redo, A/B and settings
 * buttons at the right. Clicks go straight to the processor's preset manager, undo manager and A/B
 * comparison, and their change messages lead back to refresh, which copies the state into the
 * controls. A slow timer catches edits that send no message. The preset browser is a child of the
 * header's parent but owned here, and callbacks that may run later hold a safe pointer to the
 * header.
 */
#include "HeaderBar.h"

#include "FooterBar.h"
#include "PresetBrowser.h"
#include "velto/gui/toolkit/Icons.h"

#include <map>

namespace velto
{
namespace
{
    juce::Path mirrored (juce::Path p)
    {
        // Flips within a box 24 wide: x becomes 24 - x, so a point at 8 lands on 16.
        p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (24.0f, 0.0f));
        return p;
    }

    constexpr const char* abHelp = "A/B: switch between two settings to compare them";
} // namespace

juce::String HeaderBar::displayName (const juce::String& shortName)
{
    static const std::map<juce::String, juce::String> names { { "Tamrick", "Limiter" } };
    // Names without an entry are shown as they are.
    const auto found = names.find (shortName);
    return found != names.end() ? found->second : shortName;
}

//==============================================================================
HeaderBar::PresetField::PresetField()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    const juce::String help ("Presets: click to browse and search; * = edited (Revert in the panel)");
    // The property feeds the footer's help line, while the description serves accessibility
    // clients.
    getProperties().set (FooterBar::helpProperty, help);
    setDescription (help);
}

void HeaderBar::PresetField::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void HeaderBar::PresetField::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void HeaderBar::PresetField::mouseDown (const juce::MouseEvent&)
{
    // Acts on the press, not on the release.
    if (onClick)
        onClick();
}

//==============================================================================
HeaderBar::HeaderBar (VeltoProcessor& processorToUse, const juce::String& name)
    : processor (processorToUse), shortName (name), presetField (std::make_unique<PresetField>()),
      prevButton (icons::polyline ({ { 15, 5 }, { 8, 12 }, { 15, 19 } }), "Previous preset"),
      nextButton (icons::polyline ({ { 9, 5 }, { 16, 12 }, { 9, 19 } }), "Next preset"),
      saveButton (icons::save(), "Save: store the current settings as a user preset"),
      undoButton (icons::undo(), "Undo"), redoButton (mirrored (icons::undo()), "Redo"), aChip ("A", nullptr, nullptr),
      bChip ("B", nullptr, nullptr), copyButton (icons::copy(), "Copy A to B (or B to A)"),
      settingsButton (icons::settings(), "Settings: interface size, skin and default preset")
{
    // The chips are built without a help text, so they get the property and description by hand.
    for (auto* chip : { &aChip, &bChip })
    {
        chip->getProperties().set (FooterBar::helpProperty, abHelp);
        chip->setDescription (abHelp);
    }

    for (auto* c : std::initializer_list<juce::Component*> { presetField.get(), &prevButton, &nextButton, &saveButton,
                                                             &undoButton, &redoButton, &aChip, &bChip, &copyButton,
                                                             &settingsButton })
        addAndMakeVisible (c);

    // The two step lambdas below hold this reference, so the preset manager must live as long as
    // the buttons.
    auto& presets = processor.presetManager();
    presetField->onClick = [this] { showPresetBrowser ({}); };
    prevButton.onClick = [&presets] { presets.step (-1); };
    nextButton.onClick = [&presets] { presets.step (1); };
    saveButton.onClick = [this] { showSaveDialog(); };
    undoButton.onClick = [this] { processor.undoManager().undo(); };
    redoButton.onClick = [this] { processor.undoManager().redo(); };
    // The toggle's own value is ignored. The refresh sets both chips from the active index, so
    // exactly one can show as on even if the active chip is clicked again.
    aChip.onToggle = [this] (bool) {
        processor.abCompare().select (0);
        refresh();
    };
    bChip.onToggle = [this] (bool) {
        processor.abCompare().select (1);
        refresh();
    };
    copyButton.onClick = [this] { processor.abCompare().copyActiveToOther(); };
    settingsButton.onClick = [this] { showSettingsMenu(); };

    presets.addChangeListener (this);
    startTimerHz (4);
    processor.undoManager().addChangeListener (this);
    processor.abCompare().addChangeListener (this);
    // Runs last, so the controls show the present state before any change message arrives.
    refresh();
}

HeaderBar::~HeaderBar()
{
    // The browser was given references to the processor and the preset field, so it goes before
    // either can.
    browser.reset();
    processor.presetManager().removeChangeListener (this);
    processor.undoManager().removeChangeListener (this);
    processor.abCompare().removeChangeListener (this);
}

void HeaderBar::refresh()
{
    auto& presets = processor.presetManager();
    // The three broadcasters all end up here without saying what changed, so everything is read
    // again.
    presetField->text = presets.getCurrentName();
    presetField->edited = presets.isModified();
    presetField->repaint();

    undoButton.setEnabledLook (processor.undoManager().canUndo());
    undoButton.repaint();
    redoButton.setEnabledLook (processor.undoManager().canRedo());
    redoButton.repaint();

    const int active = processor.abCompare().active();
    aChip.setOn (active == 0);
    bChip.setOn (active == 1);
}

void HeaderBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void HeaderBar::timerCallback()
{
    // Changes that pass no broadcaster (host automation, for one) show within 250 ms.
    const bool modified = processor.presetManager().isModified();

    // Only the edited mark is polled, and a repaint happens only when it flips.
    if (modified != presetField->edited)
    {
        presetField->edited = modified;
        presetField->repaint();
    }
}

//==============================================================================
void HeaderBar::resized()
{
    const auto skin = Theme::get().skin;
    const int w = getWidth(), h = getHeight();
    // Leaves 8 pixels above the controls and 10 below.
    const int rh = juce::jmax (h - 18, 0);
    const int iw = juce::jmax (w - 24, 0);
    const int bw = skin == Skin::instrument ? 330 : (skin == Skin::dark ? 200 : 300);

    brandArea = { 12, 8, juce::jmin (bw, iw), rh };
    const int rx = 12 + juce::jmin (bw, iw);
    // What remains right of the brand. For the instrument skin at 768 wide the inner width is 744,
    // the brand takes 330 and 414 are free.
    int free = iw - juce::jmin (bw, iw);

    const int chipWidth = skin == Skin::instrument ? 40 : 30;
    const int chipHeight = juce::jmin (rh, 28);

    struct Slot
    {
        juce::Component& component;
        int width, gap;
        bool chip;
    };

    // Listed from right to left in order of importance: when room runs out, undo shrinks first and
    // settings last. Each gap lies to the left of its slot.
    const Slot slots[] = { { settingsButton, 30, 12, false }, { copyButton, 28, 4, false },
                           { bChip, chipWidth, 4, true },     { aChip, chipWidth, 16, true },
                           { redoButton, 28, 2, false },      { undoButton, 28, 0, false } };

    for (const auto& slot : slots)
    {
        const int width = juce::jmin (free, slot.width);
        // With 414 free, settings lands at 342 + 414 - 30 = 726 and ends at 756, 12 before the
        // edge. Carried on through the list, undo comes to stand at 524.
        const int x = rx + free - width;

        if (slot.chip)
            slot.component.setBounds (x, 8 + (rh - chipHeight) / 2, width, chipHeight);
        else
            slot.component.setBounds (x, 8, width, rh);

        free -= width;
        // Taking at most what is left keeps free from going negative, so later slots get a width
        // of 0.
        free -= juce::jmin (free, slot.gap);
    }

    // Centred on the header, unless that runs into undo (the instrument skin's header is only
    // 768 wide): then it stands 16 px left of undo.
    int c = (w - 330) / 2;

    // An undo button squeezed to nothing is no obstacle. At 768 wide the centred start would be
    // 219, but 524 - 16 - 330 gives 178, and the cluster ends at 508.
    if (undoButton.getWidth() > 0)
        c = juce::jmax (12, juce::jmin (c, undoButton.getX() - 16 - 330));

    // The parts add up to the 330 used above: 28 + 4 + 238 + 4 + 28 + 28. A change to one of these
    // widths must be made in both places.
    prevButton.setBounds (c, 8, 28, rh);
    presetField->setBounds (c + 32, 8, 238, rh);
    nextButton.setBounds (c + 274, 8, 28, rh);
    saveButton.setBounds (c + 302, 8, 28, rh);
}

juce::Rectangle<int> HeaderBar::clusterBounds() const
{
    juce::Rectangle<int> cluster;

    // The next button lies between the field and save, so the union covers it anyway. Empty bounds
    // are skipped, as they would pull the union towards their position.
    for (auto* c : std::initializer_list<const juce::Component*> { presetField.get(), &prevButton, &saveButton })
        if (! c->getBounds().isEmpty())
            cluster = cluster.isEmpty() ? c->getBounds() : cluster.getUnion (c->getBounds());

    return cluster;
}

//==============================================================================
void HeaderBar::showPresetBrowser (const juce::String& initialSearch)
{
    // A second call closes the open browser, whatever search it was given.
    if (browser != nullptr)
    {
        browser.reset();
        return;
    }

    // The browser hangs below the header, so it needs the parent's area to show in.
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    browser = std::make_unique<PresetBrowser> (processor, *presetField);
    juce::Component::SafePointer<HeaderBar> safe (this);

    browser->onClose = [safe] {
        // The close request comes from the browser itself. Deleting it at once would destroy it
        // while its own code is still running, so this waits for the next message, by which time
        // the header may be gone.
        juce::MessageManager::callAsync ([safe] {
            if (safe != nullptr)
                safe->browser.reset();
        });
    };
    browser->onSave = [safe] {
        if (safe != nullptr)
            safe->showSaveDialog();
    };
    browser->onRename = [safe] (int index) {
        if (safe == nullptr)
            return;

        auto& presets = safe->processor.presetManager();
        const auto* entry = presets.entryAt (index);

        if (entry == nullptr)
            return;

        // The prompt renames the file it was opened for, not whatever holds the index later.
        const auto file = entry->file;
        safe->showTextPrompt ("Rename preset", presets.getCurrentName(), "Rename",
                              [safe, file] (const juce::String& text) {
                                  // The prompt is answered later, so the header has to be checked
                                  // again.
                                  if (safe != nullptr)
                                      safe->renameFile (file, text);
                              });
    };
    browser->onMessage = [safe] (const juce::String& title, const juce::String& message) {
        if (safe != nullptr)
            safe->showNotice (title, message);
    };

    const auto cluster = clusterBounds();
    // At most 400 wide, and in a narrow parent 8 pixels short of each side.
    const int bw = juce::jmin (parent->getWidth(), 416) - 16;
    int x = getX() + cluster.getX() + cluster.getWidth() / 2 - bw / 2;
    // Centred under the cluster, then held 8 pixels inside the parent. With the cluster at 178 to
    // 508 and the header at 0, x is 178 + 165 - 200 = 143. A parent of 416 or less gives 8.
    x = x < 8 ? 8 : juce::jmin (x, juce::jmax (parent->getWidth() - bw, 16) - 8);
    const int y = getY() + getHeight() - 4;
    // The height stays between 220 and 430. In between it leaves 48 below: 400 of room gives 352.
    // The lower bound holds even where less room remains.
    const int height = juce::jmin (juce::jmax (parent->getHeight() - y, 268), 478) - 48;

    browser->setBounds (x, y, bw, height);
    parent->addAndMakeVisible (*browser);
    browser->toFront (false);

    if (initialSearch.isNotEmpty())
        browser->setQuery (initialSearch);

    browser->focusSearch();
}

//==============================================================================
juce::PopupMenu HeaderBar::buildSettingsMenu()
{
    juce::PopupMenu menu;
    juce::Component::SafePointer<HeaderBar> safe (this);

    menu.addSectionHeader (displayName (shortName) + "  v" + VELTO_VERSION_STRING);

    juce::PopupMenu sizes;
    const float current = processor.getUiScale();

    // The tolerance ticks a size despite rounding in the stored scale. The steps are 0.25 apart,
    // so no more than one is ticked.
    for (float s : { 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f })
        sizes.addItem (juce::String (juce::roundToInt (s * 100.0f)) + "%", true, std::abs (current - s) < 0.02f,
                       [safe, s] {
                           if (safe != nullptr && safe->onScale)
                               safe->onScale (s);
                       });

    menu.addSubMenu ("Interface size", sizes);

    // With a locked skin there is nothing to choose, so the submenu is left out.
    if (! Theme::lockedSkin().has_value())
    {
        const bool instrument = Theme::get().skin == Skin::instrument;
        juce::PopupMenu skins;
        const auto choose = [safe] (Skin skin) {
            return [safe, skin] {
                if (safe != nullptr && safe->onSkin)
                    safe->onSkin (skin);
            };
        };
        skins.addItem ("Instrument (light)", true, instrument, choose (Skin::instrument));
        skins.addItem ("Studio (dark)", true, ! instrument, choose (Skin::dark));
        menu.addSubMenu ("Skin", skins);
    }

    // Added entries come after the size and skin submenus and before the default preset.
    if (extendSettingsMenu)
        extendSettingsMenu (menu);

    menu.addItem ("Load Default preset", [safe] {
        if (safe != nullptr)
            safe->processor.presetManager().loadDefault();
    });

    return menu;
}

void HeaderBar::showSettingsMenu()
{
    // Returns at once. The chosen action runs later, which is why the menu's lambdas check the
    // header first.
    buildSettingsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton));
}
} // namespace velto

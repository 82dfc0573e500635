// The editor frame: the content's layout per skin, the window scale kept in the state, the Match
// readout, the chips, the shared look-and-feel and the corner resizer beside the Bypass chip.

#include "ShellFixture.h"

#include "velto/gui/toolkit/UserSettings.h"

namespace
{
using namespace velto;
using namespace velto::test;

using EditorFrame = ShellTest;

// Returns c's area in the ancestor's coordinates. The conversion goes through every transform in
// between, so a control inside the scaled content comes out at its size in the window.
juce::Rectangle<int> boundsIn (juce::Component& c, juce::Component& ancestor)
{
    return ancestor.getLocalArea (&c, c.getLocalBounds());
}

TEST_F (EditorFrame, ContentLayoutPerSkin)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& content = e.getContent();

    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 820, 600));
    EXPECT_EQ (e.getHeader().getBounds(), juce::Rectangle<int> (0, 0, 820, 52));
    EXPECT_EQ (e.footer.getBounds(), juce::Rectangle<int> (0, 568, 820, 32));
    // The body takes what header and footer leave: 600 - 52 - 32 = 516.
    EXPECT_EQ (e.body, juce::Rectangle<int> (0, 52, 820, 516));
    EXPECT_TRUE (content.plate.isEmpty());

    // The skin lock is lifted before other skins are applied.
    Theme::lockedSkin().reset();
    e.applySkin (Skin::instrument);
    EXPECT_EQ (content.plate, juce::Rectangle<float> (12, 10, 796, 574));
    // Header and footer keep their heights of 52 and 32 but sit inside the plate, 14 units in from
    // its sides and 4 from its top and bottom: 12 + 14 = 26, 10 + 4 = 14, and the footer ends at
    // 580 where the plate ends at 584.
    EXPECT_EQ (e.getHeader().getBounds(), juce::Rectangle<int> (26, 14, 768, 52));
    EXPECT_EQ (e.footer.getBounds(), juce::Rectangle<int> (26, 548, 768, 32));
    EXPECT_EQ (e.body, juce::Rectangle<int> (26, 66, 768, 482));

    // A content lower than a header: the header takes it all, footer and body get nothing.
    e.applySkin (Skin::dark);
    content.setSize (820, 40);
    EXPECT_EQ (e.getHeader().getHeight(), 40);
    EXPECT_EQ (e.footer.getHeight(), 0);
    EXPECT_TRUE (e.body.isEmpty());
}

TEST_F (EditorFrame, FooterChipsReadMatchDeltaBypass)
{
    ShellProduct p;
    ShellEditor e (p);

    // Chips are placed from the right: Bypass ends 8 units short of the footer's 820, then come
    // gaps of 8. The text area ends at 500, 12 units before Match.
    EXPECT_EQ (e.bypassChip.getBounds(), juce::Rectangle<int> (716, 6, 96, 22));
    EXPECT_EQ (e.deltaChip.getBounds(), juce::Rectangle<int> (624, 6, 84, 22));
    EXPECT_EQ (e.matchChip.getBounds(), juce::Rectangle<int> (512, 6, 104, 22));
    EXPECT_EQ (e.footer.textArea(), juce::Rectangle<int> (14, 2, 486, 30));
}

TEST_F (EditorFrame, StoredScaleOpensClampedAndEveryResizeIsStored)
{
    struct Case
    {
        float stored;
        int width, height;
    };

    // Stored scales are held between 0.6 and 3: 5.0 opens at 820 x 3 = 2460 wide, and 0.1 at 820 x
    // 0.6 = 492.
    for (auto c :
         { Case { 1.0f, 820, 600 }, Case { 5.0f, 2460, 1800 }, Case { 0.1f, 492, 360 }, Case { 1.5f, 1230, 900 } })
    {
        ShellProduct p;
        p.setUiScale (c.stored);
        ShellEditor e (p);
        EXPECT_EQ (e.getWidth(), c.width) << c.stored;
        EXPECT_EQ (e.getHeight(), c.height) << c.stored;
    }

    ShellProduct p;
    ShellEditor e (p);
    e.setSize (1000, 600);
    // The stored scale is the smaller of the two ratios, here min (1000 / 820, 600 / 600) = 1, so
    // extra width alone does not change it.
    EXPECT_FLOAT_EQ (p.getUiScale(), 1.0f);
    e.applyScale (2.0f);
    EXPECT_FLOAT_EQ (p.getUiScale(), 2.0f);
    EXPECT_EQ (e.getBounds().getBottomRight(), juce::Point<int> (1640, 1200));
}

TEST_F (EditorFrame, ContentTransformForWindowSizes)
{
    struct Case
    {
        int w, h;
        float scale, dx, dy;
    };

    // The content is scaled by the smaller of w / 820 and h / 600 and centred in the rest, with
    // offsets rounded down to whole pixels. At 901 x 600 the spare 81 pixels give 40, not 40.5; at
    // 1000 x 733 the height left over is about 1.3 pixels and gives 0.
    const Case cases[] = {
        { 820, 600, 1.0f, 0, 0 },  { 1000, 600, 1.0f, 90, 0 }, { 901, 600, 1.0f, 40, 0 },
        { 820, 700, 1.0f, 0, 50 }, { 1640, 1200, 2.0f, 0, 0 }, { 1000, 733, 1000.0f / 820.0f, 0, 0 },
        { 492, 400, 0.6f, 0, 20 }, { 2460, 1800, 3.0f, 0, 0 }, { 1200, 600, 1.0f, 190, 0 },
    };

    ShellProduct p;
    ShellEditor e (p);

    for (const auto& c : cases)
    {
        e.setSize (c.w, c.h);
        const auto t = e.getContent().getTransform();
        EXPECT_NEAR (t.mat00, c.scale, 1e-6) << c.w << "x" << c.h;
        EXPECT_NEAR (t.mat11, c.scale, 1e-6) << c.w << "x" << c.h;
        EXPECT_EQ (t.mat02, c.dx) << c.w << "x" << c.h;
        EXPECT_EQ (t.mat12, c.dy) << c.w << "x" << c.h;
        // Only the transform follows the window; the content keeps its design size, so the layout
        // inside stays the same at every scale.
        EXPECT_EQ (e.getContent().getBounds(), juce::Rectangle<int> (0, 0, 820, 600));
    }
}

TEST_F (EditorFrame, MatchLabelRoundsToHalvesAwayFromZero)
{
    struct Case
    {
        bool on;
        float gain;
        const char* label;
    };

    // The gain is doubled, rounded and halved: 1.24 gives 2.48, then 2, so 1.0, while 1.25 gives
    // 2.5, then 3, so 1.5. Ties go away from zero on the negative side too, and a result of zero
    // carries no sign, even from -0.2.
    const Case cases[] = {
        { true, 1.24f, "Match +1.0" },   { true, 1.25f, "Match +1.5" }, { true, -0.25f, "Match -0.5" },
        { true, 0.2f, "Match 0.0" },     { true, -0.2f, "Match 0.0" },  { true, 0.75f, "Match +1.0" },
        { true, -12.0f, "Match -12.0" }, { false, 3.0f, "Match" },      { false, 0.0f, "Match" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VeltoEditor::matchLabel (c.on, c.gain), c.label) << c.gain;

    ShellProduct p;
    ShellEditor e (p);
    p.publishMatchGain (1.25f);
    e.updateMatchReadout();
    // A published gain stays hidden until level matching is on.
    EXPECT_EQ (e.matchChip.label, "Match");

    p.setLevelMatchEnabled (true);
    e.updateMatchReadout();
    EXPECT_TRUE (e.matchChip.isOn());
    EXPECT_EQ (e.matchChip.label, "Match +1.5");
}

TEST_F (EditorFrame, MatchReadoutFollowsTheProcessorFourTimesASecond)
{
    ShellProduct p;
    ShellEditor e (p);
    p.setLevelMatchEnabled (true);
    p.publishMatchGain (2.2f);
    // Still the old label: the processor's change reaches the chip only once the message loop has
    // run.
    EXPECT_EQ (e.matchChip.label, "Match");

    // 300 ms is longer than the 250 ms between updates, so at least one is due.
    pumpMessages (300);
    EXPECT_TRUE (e.matchChip.isOn());
    EXPECT_EQ (e.matchChip.label, "Match +2.0");

    p.setLevelMatchEnabled (false);
    pumpMessages (300);
    EXPECT_FALSE (e.matchChip.isOn());
    EXPECT_EQ (e.matchChip.label, "Match");
}

TEST_F (EditorFrame, MatchOffEndsTheCompareWithoutTouchingBypass)
{
    ShellProduct p;
    ShellEditor e (p);

    e.bypassChip.onAltClick();
    EXPECT_TRUE (p.bypassCompareActive());
    EXPECT_TRUE (e.matchChip.isOn());
    // Taken while the compare is running, so the check below shows that ending it leaves the
    // bypass parameter alone.
    const auto bypass = p.getBypassParameter()->getValue();

    // Switching Match off must end both the compare and the level matching, or the loudness
    // correction would go on without its chip.
    e.matchChip.toggle();
    EXPECT_FALSE (p.bypassCompareActive());
    EXPECT_FALSE (p.levelMatchEnabled());
    EXPECT_EQ (p.getBypassParameter()->getValue(), bypass);
    EXPECT_EQ (e.matchChip.label, "Match");

    e.deltaChip.toggle();
    EXPECT_TRUE (p.deltaEnabled());
}

TEST_F (EditorFrame, ChipsAndControlsCarryTheirHelp)
{
    ShellProduct p;
    ShellEditor e (p);

    EXPECT_EQ (FooterBar::helpFor (&e.bypassChip),
               "Bypass: effect off, no clicks. Alt-click = A/B at equal loudness (Match)");
    EXPECT_EQ (e.bypassChip.getDescription(), FooterBar::helpFor (&e.bypassChip));
    EXPECT_TRUE (FooterBar::helpFor (&e.matchChip).startsWith ("Match: level"));
    EXPECT_TRUE (FooterBar::helpFor (&e.deltaChip).startsWith ("Delta: listen"));
    // A component without a help text yields an empty string.
    EXPECT_EQ (FooterBar::helpFor (&e.getContent()), "");
}

TEST_F (EditorFrame, LockedSkinIgnoresStoredDarkAndTheOverride)
{
    // Three sources compete for the skin: the lock wins over the override, and the override over
    // the stored setting. Each block removes the strongest one left and opens a new editor, as the
    // skin is read when an editor opens.
    UserSettings::setSkin (Skin::dark);
    Theme::skinOverride() = Skin::instrument;

    {
        ShellProduct p;
        ShellEditor e (p);
        EXPECT_EQ (Theme::get().skin, Skin::onyx);
    }

    Theme::lockedSkin().reset();
    {
        ShellProduct p;
        ShellEditor e (p);
        EXPECT_EQ (Theme::get().skin, Skin::instrument);
    }

    Theme::skinOverride().reset();
    {
        ShellProduct p;
        ShellEditor e (p);
        EXPECT_EQ (Theme::get().skin, Skin::dark);
    }

    // The stored setting outlives the editors, so dark is not left behind for later tests.
    UserSettings::setSkin (Skin::instrument);
}

TEST_F (EditorFrame, TheLastEditorClearsTheDefaultLookAndFeel)
{
    ShellProduct p;
    auto first = std::make_unique<ShellEditor> (p);
    auto* shared = &first->getLookAndFeel();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);

    auto second = std::make_unique<ShellEditor> (p);
    // One of two editors goes; the look-and-feel they share must stay the default for the other.
    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);

    second.reset();
    // The pointer is only compared as an address here and never followed, since its object may
    // have gone with the last editor. JUCE then supplies a default of its own, which is not of
    // this type.
    EXPECT_NE (dynamic_cast<LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), shared);
    EXPECT_EQ (dynamic_cast<LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (EditorFrame, CornerResizerLeavesTheBypassChipClickable)
{
    ShellProduct p;

    // The chip scales with the content while the corner belongs to the window, so their overlap
    // differs at each scale.
    for (float scale : { 1.0f, 2.0f, 0.6f })
    {
        p.setUiScale (scale);
        ShellEditor e (p);
        // JUCE's getComponentAt finds nothing in a hidden component.
        e.setVisible (true);
        auto* corner = e.resizableCorner.get();
        ASSERT_NE (corner, nullptr);
        ASSERT_TRUE (corner->isVisible());

        const auto chip = boundsIn (e.bypassChip, e);
        const auto cornerArea = corner->getBounds();
        ASSERT_TRUE (chip.intersects (cornerArea)) << "the case the mend is about";

        // Every pixel of the chip under the corner gets to the chip, the rest still resizes.
        int spared = 0;
        for (int y = cornerArea.getY(); y < cornerArea.getBottom(); ++y)
        {
            for (int x = cornerArea.getX(); x < cornerArea.getRight(); ++x)
            {
                const auto hit = e.getComponentAt (x, y);
                if (chip.reduced (1).contains (x, y)) // whole pixels of the scaled chip
                {
                    EXPECT_EQ (hit, &e.bypassChip) << scale << ": " << x << "," << y;
                    ++spared;
                }
            }
        }
        // Guards against a loop that passes because it never met a pixel of the chip.
        EXPECT_GT (spared, 0);
        // The bottom right point lies just outside the area, so one is taken off each way to reach
        // its last pixel. The chip ends short of the window's edges, which leaves this pixel to
        // the resizer.
        EXPECT_EQ (e.getComponentAt (cornerArea.getBottomRight() - juce::Point<int> (1, 1)), corner);
    }
}

TEST_F (EditorFrame, OpensWithoutKeyboardFocusOnAnyControl)
{
    ShellProduct p;
    ShellEditor e (p);
    auto traverser = e.createKeyboardFocusTraverser();
    // With no default component, opening the window puts the focus on none of the controls, though
    // the editor still contains focus traversal.
    EXPECT_EQ (traverser->getDefaultComponent (&e), nullptr);
    EXPECT_TRUE (e.isKeyboardFocusContainer());
}
} // namespace

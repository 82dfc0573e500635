// The font roles of Theme and the process-wide cache of the embedded faces.

#include "Fonts.h"
#include "TabularTypeface.h"
#include "Theme.h"

#include <VeltoAssets.h>

namespace velto
{
namespace
{
    // Slots 0 to 4 hold the Geist weights, 5 and 6 the plate faces, 7 to 10 the Inter weights, 11
    // and 12 the handwritten pair. The face functions below compute their slots from this layout,
    // so a new face has to change both.
    constexpr int numFaces = 13;

    // Points into the embedded asset data and owns nothing.
    struct FaceData
    {
        const char* data;
        int size;
    };

    /**
        The faces made from the embedded fonts, each parsed once per process. Deleted by JUCE at
        shutdown (before its own statics go), so no face outlives the font machinery; a request
        after that builds a new cache.
    */
    class FontCache : public juce::DeletedAtShutdown
    {
    public:
        static FontCache& get()
        {
            if (instance() == nullptr)
                instance() = new FontCache();
            return *instance();
        }

        ~FontCache() override
        {
            // Each tabular face goes before the plain face it was built from.
            for (int i = numFaces; --i >= 0;)
            {
                tabularSlots[i] = nullptr;
                slots[i] = nullptr;
            }
            // Without this, get() would go on handing out the deleted object.
            instance() = nullptr;
        }

        // The source is read only while the slot is empty, so a slot has to be requested with the
        // same source every time.
        juce::Typeface::Ptr face (int slot, FaceData source)
        {
            // A face that cannot be made leaves its slot empty; the next request tries again.
            if (slots[slot] == nullptr)
                slots[slot] = juce::Typeface::createSystemTypefaceFor (source.data, (size_t) source.size);
            return slots[slot];
        }

        // The plain face comes from face(), so both variants share one parsed font. If it is null,
        // the tabular slot stays empty, null is returned and the next request tries again.
        juce::Typeface::Ptr tabularFace (int slot, FaceData source)
        {
            if (tabularSlots[slot] == nullptr)
                if (auto plain = face (slot, source))
                    tabularSlots[slot] = new TabularTypeface (plain);
            return tabularSlots[slot];
        }

    private:
        FontCache() = default;

        // Handed out by reference so that get() and the destructor change the same pointer.
        static FontCache*& instance()
        {
            static FontCache* cache = nullptr;
            return cache;
        }

        juce::Typeface::Ptr slots[numFaces];
        juce::Typeface::Ptr tabularSlots[numFaces];
    };

    // The highest value is inclusive: weight 4 with a highest of 3 gives 3.
    int clampWeight (int weight, int highest)
    {
        return juce::jlimit (0, highest, weight);
    }

    // The rows follow the values of Weight, so reordering either one would mix up the weights.
    FaceData geistData (int weight)
    {
        static const FaceData table[] = {
            { VeltoAssets::GeistRegular_ttf, VeltoAssets::GeistRegular_ttfSize },
            { VeltoAssets::GeistMedium_ttf, VeltoAssets::GeistMedium_ttfSize },
            { VeltoAssets::GeistSemiBold_ttf, VeltoAssets::GeistSemiBold_ttfSize },
            { VeltoAssets::GeistBold_ttf, VeltoAssets::GeistBold_ttfSize },
            { VeltoAssets::GeistExtraBold_ttf, VeltoAssets::GeistExtraBold_ttfSize },
        };
        return table[clampWeight (weight, 4)];
    }

    FaceData plateData (int bold)
    {
        static const FaceData table[] = {
            { VeltoAssets::RobotoCondensedMedium_ttf, VeltoAssets::RobotoCondensedMedium_ttfSize },
            { VeltoAssets::RobotoCondensedBold_ttf, VeltoAssets::RobotoCondensedBold_ttfSize },
        };
        return table[bold != 0 ? 1 : 0];
    }

    // There are four rows here, so ExtraBold is clamped to the Bold row.
    FaceData interData (int weight)
    {
        static const FaceData table[] = {
            { VeltoAssets::InterRegular_ttf, VeltoAssets::InterRegular_ttfSize },
            { VeltoAssets::InterMedium_ttf, VeltoAssets::InterMedium_ttfSize },
            { VeltoAssets::InterSemiBold_ttf, VeltoAssets::InterSemiBold_ttfSize },
            { VeltoAssets::InterBold_ttf, VeltoAssets::InterBold_ttfSize },
        };
        return table[clampWeight (weight, 3)];
    }

    FaceData handData (bool display)
    {
        static const FaceData table[] = {
            { VeltoAssets::SedgwickAveRegular_ttf, VeltoAssets::SedgwickAveRegular_ttfSize },
            { VeltoAssets::SedgwickAveDisplayRegular_ttf, VeltoAssets::SedgwickAveDisplayRegular_ttfSize },
        };
        return table[display ? 1 : 0];
    }

    juce::Typeface::Ptr geistFace (int weight, bool tabular = false)
    {
        // Clamped before use so that the cache slot and the table row agree for an out-of-range
        // weight.
        const auto slot = clampWeight (weight, 4);
        auto& cache = FontCache::get();
        return tabular ? cache.tabularFace (slot, geistData (slot)) : cache.face (slot, geistData (slot));
    }

    juce::Typeface::Ptr plateFace (int bold, bool tabular = false)
    {
        const auto slot = 5 + (bold != 0 ? 1 : 0);
        auto& cache = FontCache::get();
        return tabular ? cache.tabularFace (slot, plateData (bold)) : cache.face (slot, plateData (bold));
    }

    juce::Typeface::Ptr interFace (int weight)
    {
        // Bold gives slot 7 + 3 = 10, and ExtraBold shares it; without the clamp it would land on
        // slot 11, a handwritten face.
        return FontCache::get().face (7 + clampWeight (weight, 3), interData (weight));
    }

    juce::Typeface::Ptr handFace (bool display)
    {
        return FontCache::get().face (display ? 12 : 11, handData (display));
    }

    juce::Font makeFont (const juce::Typeface::Ptr& face, float height)
    {
        // JUCE 7 cannot build a font from a null face: a face that failed to load gives the
        // default sans-serif font at the same height.
        if (face == nullptr)
            return juce::Font (height);
        return juce::Font (face).withHeight (height);
    }

    // Small sizes grow by a pixel (to at least 11) so they stay legible.
    float adjusted (float size)
    {
        // For example 8 becomes 11, 11 becomes 12 and 13 stays 13.
        return size >= 13.0f ? size : std::max (size + 1.0f, 11.0f);
    }

    bool underOnyx()
    {
        // Asks the interface theme on each call, so a change of skin shows in the next font
        // requested.
        return Theme::get().skin == Skin::onyx;
    }

    // The limits lie halfway between the CSS hundreds: 500 gives Medium, 600 SemiBold, and exactly
    // 650 already gives Bold.
    Weight weightForCss (float cssWeight)
    {
        if (cssWeight < 450.0f)
            return Regular;
        if (cssWeight < 550.0f)
            return Medium;
        if (cssWeight < 650.0f)
            return SemiBold;
        if (cssWeight < 750.0f)
            return Bold;
        return ExtraBold;
    }
} // namespace

juce::Font plateFont (float size, int weight, bool tabular)
{
    // Only weights above Bold take the bold plate face; Regular to Bold share the medium one. The
    // height is scaled up, so size 10 gives 13.55.
    return makeFont (plateFace (weight > Bold ? 1 : 0, tabular), 1.355f * size).withExtraKerningFactor (0.02f);
}

// Takes the real height: the roles below apply their own scale (1.12 for text, 1.08 for figures)
// before calling it.
juce::Font geist (float size, int weight, bool tabular)
{
    return makeFont (geistFace (weight, tabular), size);
}

juce::Font Theme::font (float size, Weight weight)
{
    // Onyx uses the design size unscaled but not below 12.5, so size 10 gives 12.5 here and 11.2
    // in the other skins.
    if (underOnyx())
        return makeFont (interFace (weight), std::max (size, 12.5f));
    return geist (1.12f * size, weight, false);
}

juce::Font Theme::condensed (float size, Weight weight)
{
    return underOnyx() ? plateFont (size, weight, false) : font (size, weight);
}

juce::Font Theme::numeric (float size, Weight weight)
{
    if (underOnyx())
        return plateFont (adjusted (size), weight, true);
    // The small-size adjustment comes before the scale: size 10 becomes 11, then 11.88.
    return geist (1.08f * adjusted (size), weight, true);
}

juce::Font Theme::label (float size)
{
    if (underOnyx())
        return plateFont (adjusted (size), SemiBold, false);
    // Slightly wider spacing than body text; size 10 becomes 11, then 12.32.
    return geist (1.12f * adjusted (size), Medium, false).withExtraKerningFactor (0.01f);
}

juce::Font Theme::display (float size, float cssWeight)
{
    const auto weight = weightForCss (cssWeight);
    if (underOnyx())
        return plateFont (size, weight, false);
    // Large text is set tighter, and more so from Bold (a CSS weight of 650) upwards.
    return geist (1.12f * size, weight, false).withExtraKerningFactor (weight >= Bold ? -0.025f : -0.005f);
}

// No monospaced face is embedded, so the tabular variants keep figures aligned in both branches.
juce::Font Theme::mono (float size, bool bold)
{
    if (underOnyx())
        return plateFont (adjusted (size), bold ? Bold : SemiBold, true);
    return geist (1.08f * adjusted (size), bold ? SemiBold : Regular, true);
}

juce::Font Theme::screenLabel (float size)
{
    // Only the instrument skin has its own screen captions, with tabular digits; dark and onyx
    // share label().
    if (get().skin == Skin::instrument)
        return geist (1.08f * std::max (adjusted (size), 11.0f), Medium, true);
    return label (size);
}

juce::Font Theme::pixel (float size)
{
    if (underOnyx())
        return plateFont (adjusted (size), SemiBold, false);
    // Uses the figures' scale and no extra spacing, so it runs a little smaller than label()
    // outside onyx.
    return geist (1.08f * adjusted (size), Medium, false);
}

juce::Font Theme::hand (float size, bool display)
{
    // The size is the real height here: it is neither scaled nor adjusted.
    return makeFont (handFace (display), size);
}

juce::Typeface::Ptr Theme::typeface (Weight weight)
{
    // Follows the weight rule of plateFont, so the two have to change together. Under onyx this is
    // a plate face, while font() draws with Inter.
    return underOnyx() ? plateFace (weight > Bold ? 1 : 0) : geistFace (weight);
}
} // namespace velto

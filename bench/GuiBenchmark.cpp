/*
 * Measures the two costs of the onyx plates: rendering one from scratch and drawing one that is
 * already cached. The very first render is timed alone, then each plate is rendered at three
 * scales, and last a cached plate is drawn repeatedly into an image. The order matters, because
 * any earlier render would take the one-time setup out of the first figure.
 */
#include "GuiBenchmark.h"

#include "velto/gui/onyx/PlateCache.h"
#include "velto/gui/onyx/PlateRenderer.h"

#include <cstdio>

namespace bench
{
namespace
{
    struct PlateCase
    {
        const char* name;
        juce::Point<int> size;
        int variant;
    };

    // The limiter's control plate and the output strip at the editor's design size.
    const PlateCase plates[] = { { "control plate 536 x 133", { 536, 133 }, 23 },
                                 { "output strip 76 x 496", { 76, 496 }, 37 } };

    // The last two arguments follow from the plate's size: the 536-wide plate gets 160.8 and 18,
    // the 76-wide strip 22.8 and 12.
    juce::Image render (const PlateCase& plate, float scale)
    {
        return velto::onyx::renderPlate (plate.size, scale, velto::onyx::Finish::purple, plate.variant,
                                         { 0.3f * (float) plate.size.x, 6.4f }, plate.size.x < 120 ? 12.0f : 18.0f);
    }

    double milliseconds (double seconds)
    {
        return 1000.0 * seconds;
    }
} // namespace

void runGuiBenchmark (const Options& options)
{
    std::printf ("\nGUI: onyx plate rendering, CPU ms of the message thread (best of %d)\n", options.repeats);

    // The first render of the process is what opening the editor costs.
    const auto first = threadCpuSeconds();
    // Only the time is of interest, so the image is dropped.
    render (plates[0], 2.0f);
    std::printf ("  first %s render at scale 2: %.1f ms\n", plates[0].name, milliseconds (threadCpuSeconds() - first));

    std::printf ("  %-26s %10s %10s %10s\n", "plate", "scale 1", "scale 2", "scale 3");
    for (const auto& plate : plates)
    {
        std::printf ("  %-26s", plate.name);
        for (const float scale : { 1.0f, 2.0f, 3.0f })
            std::printf (" %10.1f", milliseconds (bestCpuSeconds (options.repeats, [&] { render (plate, scale); })));
        std::printf ("\n");
    }

    // A cached plate blitted into an editor-sized image at scale 2, as every repaint does.
    juce::Component owner;
    // The owner has the editor's unscaled size; the image below is twice that each way to match
    // the scale of 2.
    owner.setBounds (0, 0, 820, 600);
    juce::Image target (juce::Image::ARGB, 1640, 1200, true);
    velto::onyx::PlateCache cache;
    const juce::Rectangle<int> bounds (142, 443, 536, 133);
    const auto paint = [&] {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        cache.paint (g, owner, bounds, velto::onyx::Finish::purple, 23);
    };
    // Fills the cache before the clock starts, so the timed calls below find the plate already
    // rendered.
    paint();

    constexpr int blits = 200;
    // A single blit is very short, so 200 are timed together and the total is divided.
    const auto blit = bestCpuSeconds (options.repeats, [&] {
        for (int i = 0; i < blits; ++i)
            paint();
    });
    std::printf ("  cached control plate blit at scale 2: %.3f ms\n", milliseconds (blit / blits));
}
} // namespace bench

#pragma once

#include "Finish.h"

#include <juce_graphics/juce_graphics.h>

namespace velto::onyx
{
/** Design units are 0.8 component pixels: plate geometry is given in them. */
constexpr float designUnit = 0.8f;

/** Pixels of margin around a plate bitmap that hold its shadows. */
constexpr int plateMargin = 32;

/**
    Renders a chamfered stone plate of the given pixel size at a render scale. The bitmap carries
    a margin of 32 px on every side; light is the centre of the light pool in pixels from the
    plate's corner, chamfer is in design units. Deterministic in its arguments.
*/
juce::Image renderPlate (juce::Point<int> size, float scale, Finish finish, int variant, juce::Point<float> light,
                         float chamfer);

/** The octagon of r with corners cut by c. */
juce::Path chamfered (juce::Rectangle<float> r, float c);

/** The stone background of a display screen, with strata and a vignette. */
void paintStone (juce::Graphics& g, juce::Rectangle<float> r);

/** A fish-scale texture of arcs of the given size. */
void paintScales (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float size);

namespace detail
{
    /** The plate's pseudo-random stream: a 32-bit linear congruential generator. */
    class PlateRandom
    {
    public:
        explicit PlateRandom (int variant) noexcept : state ((juce::uint32) variant * 2654435761u + 1234567u) {}

        /** The next draw in [0, 1). */
        float next() noexcept
        {
            state = state * 1664525u + 1013904223u;
            return (float) (state >> 8) / 16777216.0f;
        }

        /**
            Moves past n draws at once, as n calls of next() would: the step x -> a x + c composed
            with itself by squaring. The stream repeats every 2^32 draws, so counts wrap.
        */
        void skip (juce::uint32 n) noexcept
        {
            juce::uint32 a = 1664525u, c = 1013904223u, totalA = 1u, totalC = 0u;

            for (; n > 0; n >>= 1)
            {
                if ((n & 1u) != 0)
                {
                    totalA *= a;
                    totalC = totalC * a + c;
                }
                c *= a + 1u;
                a *= a;
            }

            state = state * totalA + totalC;
        }

        juce::uint32 state;
    };
} // namespace detail
} // namespace velto::onyx

/*
 * Looks up the fixed settings of a style and converts its guard margin to a linear threshold.
 */
#include "StyleConfig.h"

#include <cmath>

namespace tamrick
{
const StyleConfig& StyleConfig::forIndex (int style) noexcept
{
    static const StyleConfig styles[] = {
        { 1.0f, 0.8f, 1.0f, false, 0.16f }, // Transparent
        { 0.5f, 0.3f, 0.6f, false, 0.16f }, // Punchy
        { 0.4f, 0.5f, 0.5f, true, 0.25f },  // Loud
        { 2.0f, 1.0f, 1.5f, false, 0.1f },  // Safe
        { 1.0f, 0.8f, 1.0f, false, 0.0f },  // anything else
    };

    // Indices -1 and 4 both land on the fifth, neutral record.
    return styles[style >= 0 && style < 4 ? style : 4];
}

float StyleConfig::guardThreshold() const noexcept
{
    // A margin of 0.16 dB gives about 0.982; 0 dB gives 1.
    return std::pow (10.0f, -guardMarginDb / 20.0f);
}
} // namespace tamrick

#pragma once

#include <atomic>
#include <cmath>

namespace velto
{
/** A level in dB that a producer (often the audio thread) stores and a display loads once per frame. */
struct AtomicLevel
{
    /** Stores a level (any thread). */
    void set (float db) noexcept { value.store (db, std::memory_order_relaxed); }
    /** The latest level (any thread). */
    float get() const noexcept { return value.load (std::memory_order_relaxed); }

    /** The latest level, or silence when it is not a finite number, so a display never keeps one. */
    float getFinite (float silence) const noexcept
    {
        const auto v = get();
        return std::isfinite (v) ? v : silence;
    }

    std::atomic<float> value { 0.0f };
};
} // namespace velto

#pragma once

#include <atomic>

namespace velto
{
/** A level in dB that a producer (often the audio thread) stores and a display loads once per frame. */
struct AtomicLevel
{
    /** Stores a level (any thread). */
    void set (float db) noexcept { value.store (db, std::memory_order_relaxed); }
    /** The latest level (any thread). */
    float get() const noexcept { return value.load (std::memory_order_relaxed); }

    std::atomic<float> value { 0.0f };
};
} // namespace velto

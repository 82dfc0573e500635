#pragma once

#include <algorithm>
#include <vector>

namespace velto
{
/**
    The display side of a history feed: a fixed ring of frames drained from the engine's FIFO
    once per vertical blank, and a fractional position that scrolls through it smoothly. The
    shown position trails the newest frame by at most maxLead frames; its speed is trimmed once
    a second from the smallest lead seen, so it neither jumps nor runs dry.

    Message thread only.
*/
template <typename Frame> class ScrollingHistory
{
public:
    static constexpr int ringSize = 770;

    double framesPerSecond = 120.0;
    int maxLead = 48;

    ScrollingHistory() : ring ((size_t) ringSize) {}

    /** Copies every frame the FIFO holds into the ring, oldest first; returns how many. */
    template <typename Fifo> int drain (Fifo& fifo)
    {
        return fifo.pull ([this] (const Frame& frame) {
            ring[(size_t) writeIndex] = frame;
            writeIndex = (writeIndex + 1) % ringSize;
            framesWritten += 1.0;
        });
    }

    /** Advances the shown position by dt seconds; returns whether it moved. */
    bool scroll (double dt)
    {
        const auto before = shown;
        const auto target = shown + dt * framesPerSecond * speed;
        const auto earliest = framesWritten - maxLead;
        shown = target < earliest ? earliest : std::min (target, framesWritten);
        minLead = std::min (minLead, framesWritten - shown);
        speedTimer += dt;

        if (speedTimer >= 1.0)
        {
            speed = 1.0 + std::min ((minLead - 2.0) / framesPerSecond, 0.1);
            minLead = maxLead;
            speedTimer = 0.0;
        }

        return shown != before;
    }

    /** The frame n frames older than the newest; n below 0 gives the newest, n is limited to the ring. */
    const Frame& back (int n) const
    {
        n = std::clamp (n, 0, ringSize - 1);
        return ring[(size_t) ((writeIndex - 1 - n + 2 * ringSize) % ringSize)];
    }

    /** How many frames the shown position trails the newest one. */
    double lead() const noexcept { return framesWritten - shown; }

    double getFramesWritten() const noexcept { return framesWritten; }
    double getShown() const noexcept { return shown; }
    double getSpeed() const noexcept { return speed; }

private:
    std::vector<Frame> ring;
    int writeIndex = 0;
    double framesWritten = 0.0;
    double shown = 0.0;
    double speed = 1.0;
    double minLead = 1e9;
    double speedTimer = 0.0;
};
} // namespace velto

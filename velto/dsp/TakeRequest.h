#pragma once

#include <atomic>

namespace velto
{
/**
    Takes a request another thread raised: true once per raise. A plain load comes first
    because the exchange is a locked instruction, and requests are rare while an audio call may
    be a sample long.
*/
inline bool takeRequest (std::atomic<bool>& request) noexcept
{
    return request.load (std::memory_order_relaxed) && request.exchange (false);
}
} // namespace velto

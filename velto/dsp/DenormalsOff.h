#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace velto
{
#if defined(__x86_64__) || defined(__i386__)
/**
    Denormals flushed to zero for the scope, as juce::ScopedNoDenormals does, except that the
    status register is written only when the flags are not set yet (a nested scope, a host that
    sets them): writing it costs far more than reading it, which tells for blocks of a sample.
*/
class DenormalsOff
{
public:
    DenormalsOff() noexcept
    {
        if ((previous & mask) != mask)
            _mm_setcsr (previous | mask);
    }

    ~DenormalsOff() noexcept
    {
        if ((previous & mask) != mask)
            _mm_setcsr (previous);
    }

    DenormalsOff (const DenormalsOff&) = delete;
    DenormalsOff& operator= (const DenormalsOff&) = delete;

private:
    static constexpr unsigned int mask = 0x8040; // flush to zero, denormals are zero
    const unsigned int previous = _mm_getcsr();
};
#else
using DenormalsOff = juce::ScopedNoDenormals;
#endif
} // namespace velto

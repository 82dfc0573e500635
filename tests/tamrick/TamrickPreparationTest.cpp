// The limiter prepared at sizes no host should ask for: a rate of 2^31 - 1 Hz and blocks of
// 4 M samples. The host must never see an exception, and what comes out is finite: either the
// limited signal or, when the memory cannot be had, silence with the failure flagged.

#include "tamrick/TamrickProcessor.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <new>
#include <string>

namespace
{
using tamrick::TamrickProcessor;

/**
    Caps the process's address space while it lives, so that an absurd allocation fails at
    once instead of being promised by the kernel and then filled page by page.
*/
class ScopedAddressSpaceCap
{
public:
    explicit ScopedAddressSpaceCap (rlim_t headroomBytes)
    {
        getrlimit (RLIMIT_AS, &previous);
        auto cap = previous;
        cap.rlim_cur = std::min (previous.rlim_max, currentSize() + headroomBytes);
        active = setrlimit (RLIMIT_AS, &cap) == 0;
    }

    ~ScopedAddressSpaceCap()
    {
        if (active)
            setrlimit (RLIMIT_AS, &previous);
    }

private:
    static rlim_t currentSize()
    {
        std::ifstream status ("/proc/self/status");
        std::string line;

        while (std::getline (status, line))
            if (line.rfind ("VmSize:", 0) == 0)
                return (rlim_t) std::stoull (line.substr (7)) * 1024;

        return 0;
    }

    rlimit previous {};
    bool active = false;
};

TEST (TamrickPreparation, AbsurdRatesAndBlockSizesNeverThrowAndGiveFiniteOutput)
{
    const struct
    {
        double rate;
        int blockSize, delivered;
    } cases[] = {
        { 2147483647.0, 512, 512 },
        { 48000.0, 4 << 20, 4 << 20 },
        { 2147483647.0, 4 << 20, 70000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.blockSize));
        TamrickProcessor processor;
        processor.setRateAndBufferSizeDetails (c.rate, c.blockSize);

        {
            const ScopedAddressSpaceCap cap ((rlim_t) 1536 << 20);
            EXPECT_NO_THROW (processor.prepareToPlay (c.rate, c.blockSize));
        }

        juce::AudioBuffer<float> buffer (2, c.delivered);
        juce::MidiBuffer midi;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.delivered; ++i)
                buffer.setSample (ch, i, 0.9f * std::sin (0.01f * (float) i));

        processor.processBlock (buffer, midi);

        float peak = 0.0f;
        bool finite = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.delivered; ++i)
            {
                finite = finite && std::isfinite (buffer.getSample (ch, i));
                peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
            }

        EXPECT_TRUE (finite);
        if (processor.preparationFailed())
        {
            EXPECT_EQ (peak, 0.0f) << "silent without its memory";
        }

        // A sane preparation afterwards plays again.
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        EXPECT_FALSE (processor.preparationFailed());
    }
}

TEST (TamrickPreparation, APreparationWithoutItsMemoryReportsNoTail)
{
    // A host learns from the tail, after activating the plug-in, whether it will play at all.
    TamrickProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    ASSERT_FALSE (processor.preparationFailed());
    const auto latency = processor.getLatencySamples();
    ASSERT_GT (latency, 0);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), latency / 48000.0);

    // Blocks of 65536 samples need tens of megabytes more than blocks of 512.
    processor.setRateAndBufferSizeDetails (48000.0, 65536);
    {
        const ScopedAddressSpaceCap cap ((rlim_t) 4 << 20);
        processor.prepareToPlay (48000.0, 65536);
    }
    ASSERT_TRUE (processor.preparationFailed());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), latency / 48000.0);
}
TEST (TamrickPreparation, APreparationLeavesMemoryForTheCallsAfterIt)
{
    // What JUCE's VST3 wrapper allocates once the plug-in has prepared (a float and a double
    // buffer of the block for each of the four channels), with half a megabyte for what follows:
    // JUCE's own code does not survive every allocation that fails. Whether a preparation gets
    // its memory or not, that much is left if it was there before.
    constexpr int blockSize = 512;
    const size_t needed = 4 * blockSize * (sizeof (float) + sizeof (double)) + (512 << 10);
    int prepared = 0, failed = 0;

    // Blocks from a page up straight from the system, and the heap's free top given back, so
    // that the cap holds: memory an earlier test freed would otherwise serve them whatever the cap.
    mallopt (M_MMAP_THRESHOLD, 4096);

    for (rlim_t headroom = 0; headroom <= (rlim_t) 12 << 20; headroom += 256 << 10)
    {
        SCOPED_TRACE (juce::String ((int) (headroom >> 10)) + " kB of headroom");
        TamrickProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, blockSize);
        malloc_trim (0);
        const auto canHave = [needed] { return std::unique_ptr<char[]> (new (std::nothrow) char[needed]) != nullptr; };
        bool before = false, after = false;
        {
            const ScopedAddressSpaceCap cap (headroom);
            before = canHave();
            processor.prepareToPlay (48000.0, blockSize);
            after = canHave();
        }

        EXPECT_TRUE (after || ! before);
        ++(processor.preparationFailed() ? failed : prepared);
    }

    mallopt (M_MMAP_THRESHOLD, 128 << 10); // the default

    // The steps run from too little to enough.
    EXPECT_GT (failed, 0);
    EXPECT_GT (prepared, 0);
}
} // namespace

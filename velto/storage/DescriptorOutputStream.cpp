/*
 * Collects small writes in a 64 KiB buffer and hands those that no longer fit to the descriptor
 * directly, in order. The first error stays in status and fails every later write. flush() must
 * come before destruction, since closing drops the bytes still held.
 */
#include "DescriptorOutputStream.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace velto
{
DescriptorOutputStream::DescriptorOutputStream (int descriptor) : fd (descriptor), buffer (1 << 16) {}

DescriptorOutputStream::~DescriptorOutputStream()
{
    ::close (fd);
}

bool DescriptorOutputStream::write (const void* data, size_t bytes)
{
    if (status.failed())
        return false;

    const auto* bytesIn = static_cast<const char*> (data);
    position += (juce::int64) bytes;

    // With 65,000 bytes held, 1,000 more would pass 65,536, so both go out now, the held ones
    // first.
    if (buffered + bytes <= buffer.size())
    {
        std::memcpy (buffer.data() + buffered, bytesIn, bytes);
        buffered += bytes;
        return true;
    }

    // Larger than what is left: what is held goes first, then the rest straight through.
    return emptyBuffer() && writeOut (bytesIn, bytes);
}

void DescriptorOutputStream::flush()
{
    if (emptyBuffer() && ::fsync (fd) != 0)
        status = juce::Result::fail (std::strerror (errno));
}

bool DescriptorOutputStream::emptyBuffer()
{
    // Cleared before the write, so bytes of a failed one are not sent again.
    const auto held = buffered;
    buffered = 0;
    return writeOut (buffer.data(), held);
}

bool DescriptorOutputStream::writeOut (const char* data, size_t bytes)
{
    while (bytes > 0 && status.wasOk())
    {
        const auto written = ::write (fd, data, bytes);

        if (written < 0 && errno == EINTR)
            continue;

        // Zero counts as a failure too, or the loop could go round without end.
        if (written <= 0)
        {
            status = juce::Result::fail (written < 0 ? std::strerror (errno) : "nothing could be written");
            return false;
        }

        data += written;
        bytes -= (size_t) written;
    }

    return status.wasOk();
}
} // namespace velto

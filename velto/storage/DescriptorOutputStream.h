#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace velto
{
/**
    A buffered output stream over an open file descriptor, which it closes. A failed write (a full
    disk, a size limit) leaves the reason in getStatus() and fails every write after it; flush()
    also syncs the data to disk.

    One thread.
*/
class DescriptorOutputStream : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream (int descriptor);
    ~DescriptorOutputStream() override;

    const juce::Result& getStatus() const noexcept { return status; }

    void flush() override;
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t bytes) override;

private:
    bool writeOut (const char* data, size_t bytes);
    bool emptyBuffer();

    int fd;
    std::vector<char> buffer;
    size_t buffered = 0;
    juce::int64 position = 0;
    juce::Result status = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (DescriptorOutputStream)
};
} // namespace velto

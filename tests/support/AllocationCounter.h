#pragma once

namespace velto::test
{
/**
    Counts the heap allocations (every form of new, and malloc, calloc and realloc, which JUCE's
    buffers use) made on the current thread while it exists (the test binaries replace the
    global allocation functions to make this possible). Use it around audio-thread
    calls to show that they never allocate.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    int count() const noexcept { return allocations; }

private:
    int allocations = 0;
    ScopedAllocationCounter* previous = nullptr;
};
} // namespace velto::test

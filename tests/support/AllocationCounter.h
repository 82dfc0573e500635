#pragma once

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define VELTO_TEST_COUNTS_MALLOC 0
#else
#define VELTO_TEST_COUNTS_MALLOC 1
#endif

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

    /** Whether malloc and its family are counted; sanitizer builds keep their own malloc. */
    static constexpr bool countsMalloc = VELTO_TEST_COUNTS_MALLOC != 0;

private:
    int allocations = 0;
    ScopedAllocationCounter* previous = nullptr;
};

/**
    Makes one allocation through new fail on the current thread while it exists: the given one
    (0: the first) throws std::bad_alloc (returns null for the nothrow forms), as a large one
    does when memory runs out, and those after it succeed, as small ones still do from memory
    already had. The malloc family is left alone: JUCE's own containers take a failed malloc as
    a fault, while what code must be ready for is the exception. Not nested.
*/
class ScopedFailingNew
{
public:
    explicit ScopedFailingNew (int allocationsBeforeFailing);
    ~ScopedFailingNew();

    /** How many allocations failed so far: 1 once the given one was reached. */
    int failures() const noexcept;
};
} // namespace velto::test

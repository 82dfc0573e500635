/*
 * Replaces the global new and delete, and in builds that count malloc the malloc family too, so
 * that a test can count the current thread's allocations or make one new fail. Each new passes
 * through allocate(), which first applies the planned failure and then takes memory from malloc or
 * aligned_alloc. Counts go to the innermost living ScopedAllocationCounter. The state is per
 * thread, so a scope affects only the thread that opened it.
 */
#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// JUCE's HeapBlock (behind AudioBuffer and friends) allocates with malloc, calloc and realloc,
// not with new, so the malloc family is counted too, except in sanitizer builds.

namespace velto::test
{
namespace
{
    // The initial-exec model reads these at a fixed offset from the thread pointer. A dynamic
    // model may allocate a thread's storage on first access, which would enter malloc again from
    // inside malloc.
    __attribute__ ((tls_model ("initial-exec"))) thread_local ScopedAllocationCounter* activeCounter = nullptr;
    __attribute__ ((tls_model ("initial-exec"))) thread_local int* activeCount = nullptr;
    __attribute__ ((tls_model ("initial-exec"))) thread_local int newsBeforeFailing = -1; // below 0: none fails
    __attribute__ ((tls_model ("initial-exec"))) thread_local int failedNews = 0;
} // namespace

/** Every counted allocation ends here. */
void countAllocation() noexcept
{
    if (activeCount != nullptr)
        ++*activeCount;
}

/** Every replaced form of new ends here. */
void* allocate (std::size_t size, std::size_t alignment)
{
    // The old value is tested before the decrement: starting from 2, two calls pass, the third
    // sees 0 and fails, and the -1 left behind lets later ones succeed.
    if (newsBeforeFailing >= 0 && newsBeforeFailing-- == 0)
    {
        ++failedNews;
        return nullptr;
    }

#if ! VELTO_TEST_COUNTS_MALLOC
    // Where malloc is interposed, the call below counts itself; counting here as well would make
    // each new count twice.
    countAllocation();
#endif

    // malloc (0) may return null, which operator new would take for a failure.
    if (size == 0)
        size = 1;

    // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 128. The plain forms
    // pass 0 and so go to malloc.
    if (alignment > alignof (std::max_align_t))
        return std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment);

    return std::malloc (size);
}

ScopedAllocationCounter::ScopedAllocationCounter() : previous (activeCounter)
{
    activeCounter = this;
    activeCount = &allocations;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    // Scopes must end in reverse order of creation. What an inner one counted is not added to the
    // outer one.
    activeCounter = previous;
    activeCount = previous != nullptr ? &previous->allocations : nullptr;
}
ScopedFailingNew::ScopedFailingNew (int allocationsBeforeFailing)
{
    newsBeforeFailing = allocationsBeforeFailing;
    failedNews = 0;
}

ScopedFailingNew::~ScopedFailingNew()
{
    newsBeforeFailing = -1;
}

int ScopedFailingNew::failures() const noexcept
{
    return failedNews;
}
} // namespace velto::test

// Global replacements: every form of new ends in allocate(), every delete in free().
void* operator new (std::size_t size)
{
    if (auto* p = velto::test::allocate (size, 0))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = velto::test::allocate (size, static_cast<std::size_t> (alignment)))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return operator new (size, alignment);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return velto::test::allocate (size, 0);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return velto::test::allocate (size, 0);
}

// Memory from malloc and from aligned_alloc is both released by free, so the size and alignment
// given to the other forms can be ignored.
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}

#if VELTO_TEST_COUNTS_MALLOC
// The malloc family, interposed over glibc's and forwarded to its own entry points.
extern "C"
{
    // Forwarding to these names keeps the replacements below from calling themselves.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size) noexcept
    {
        velto::test::countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        velto::test::countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        // With glibc, size 0 releases the block instead of allocating; any other size counts once,
        // even if the block stays in place.
        if (size > 0)
            velto::test::countAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        velto::test::countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        velto::test::countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL

        velto::test::countAllocation();
        *result = __libc_memalign (alignment, size);
        // A null result for size 0 is not a failure.
        return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
    }

    void free (void* p) noexcept
    {
        __libc_free (p);
    }
}
#endif

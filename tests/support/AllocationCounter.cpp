#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace velto::test
{
namespace
{
    thread_local ScopedAllocationCounter* activeCounter = nullptr;
    thread_local int* activeCount = nullptr;
} // namespace

/** Every replaced allocation function ends here. */
void* allocate (std::size_t size, std::size_t alignment)
{
    if (activeCount != nullptr)
        ++*activeCount;

    if (size == 0)
        size = 1;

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
    activeCounter = previous;
    activeCount = previous != nullptr ? &previous->allocations : nullptr;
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

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace ty3 {

/// The size of a huge page.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

/// `bytes` (a multiple of kHugePageBytes) of fresh memory from the system, starting on a huge
/// page's border, which the system is asked to back with huge pages: first touching tens of MB
/// then costs a fault every 2 MiB instead of every 4 KiB (the request is a hint; without it the
/// memory serves all the same). Given back with munmap(). Throws std::bad_alloc.
inline std::byte* mapHugePages(std::size_t bytes)
{
    // Mapped with room to spare, then cut to a start on a huge page's border.
    void* p = ::mmap(nullptr, bytes + kHugePageBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    if (aligned > start)
        ::munmap(p, aligned - start);
    if (const std::uintptr_t tail = start + bytes + kHugePageBytes - (aligned + bytes))
        ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<std::byte*>(aligned);
}

/// An allocator for containers that may hold millions of items: a block of a huge page or more
/// is mapped by mapHugePages(), where first touching it costs far fewer faults; smaller ones come
/// from the heap.
template <typename T> struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U> HugePageAllocator(const HugePageAllocator<U>&) {}

    static std::size_t mapped(std::size_t n)
    {
        return (n * sizeof(T) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    }
    T* allocate(std::size_t n)
    {
        if (n * sizeof(T) < kHugePageBytes)
            return static_cast<T*>(::operator new(n * sizeof(T)));
        return reinterpret_cast<T*>(mapHugePages(mapped(n)));
    }
    void deallocate(T* p, std::size_t n)
    {
        if (n * sizeof(T) < kHugePageBytes)
            ::operator delete(p);
        else
            ::munmap(p, mapped(n));
    }
    template <typename U> bool operator==(const HugePageAllocator<U>&) const { return true; }
};

/// A vector whose storage comes from HugePageAllocator.
template <typename T> using HugeVector = std::vector<T, HugePageAllocator<T>>;

} // namespace ty3

#pragma once

// The heap in use and its peak, to the byte, while a piece of work runs: this program's malloc
// and free (which every library in the process, Qt and the engines included, calls) count what
// they hand out while counting is on. Blocks a data layer keeps for later are in use to the heap,
// so they are counted too. Include this header in one source file of a program only.
//
//   bench::HeapPeak peak;          // counting from here
//   ... work ...
//   peak.bytes();                  // the highest the heap in use rose above where it began
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
}

namespace bench::detail {

inline std::atomic<bool> g_counting{false};
inline std::atomic<std::int64_t> g_inUse{0};
inline std::atomic<std::int64_t> g_peak{0};

inline void counted(void* p)
{
    if (!p || !g_counting.load(std::memory_order_relaxed))
        return;
    const auto n = std::int64_t(malloc_usable_size(p));
    const std::int64_t now = g_inUse.fetch_add(n, std::memory_order_relaxed) + n;
    std::int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

inline void uncounted(void* p)
{
    if (p && g_counting.load(std::memory_order_relaxed))
        g_inUse.fetch_sub(std::int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
}

} // namespace bench::detail

extern "C" {

void* malloc(std::size_t n)
{
    void* p = __libc_malloc(n);
    bench::detail::counted(p);
    return p;
}

void free(void* p)
{
    bench::detail::uncounted(p);
    __libc_free(p);
}

void* calloc(std::size_t n, std::size_t size)
{
    void* p = __libc_calloc(n, size);
    bench::detail::counted(p);
    return p;
}

void* realloc(void* old, std::size_t n)
{
    bench::detail::uncounted(old);
    void* p = __libc_realloc(old, n);
    // A failed realloc leaves the old block as it was.
    bench::detail::counted(p ? p : (n ? old : nullptr));
    return p;
}

void* memalign(std::size_t alignment, std::size_t n)
{
    void* p = __libc_memalign(alignment, n);
    bench::detail::counted(p);
    return p;
}

void* aligned_alloc(std::size_t alignment, std::size_t n)
{
    return memalign(alignment, n);
}

void* valloc(std::size_t n)
{
    void* p = __libc_valloc(n);
    bench::detail::counted(p);
    return p;
}

void* pvalloc(std::size_t n)
{
    void* p = __libc_pvalloc(n);
    bench::detail::counted(p);
    return p;
}

int posix_memalign(void** out, std::size_t alignment, std::size_t n)
{
    void* p = memalign(alignment, n);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

} // extern "C"

namespace bench {

/// The rise of the heap in use, and its highest rise, from its construction on.
class HeapPeak {
public:
    HeapPeak()
    {
        detail::g_inUse.store(0);
        detail::g_peak.store(0);
        detail::g_counting.store(true);
    }
    ~HeapPeak() { detail::g_counting.store(false); }
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    /// The heap in use now, above where it began (below 0 when more was freed than taken).
    std::int64_t now() const { return detail::g_inUse.load(); }
    /// The highest the heap in use was above where it began.
    std::int64_t peak() const { return detail::g_peak.load(); }
};

} // namespace bench

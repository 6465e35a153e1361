/*
 * Replaces the C library's allocation, mutex-lock and memory-mapping functions, along with rand
 * and random, so that a test can tell how often a stretch of code on its own thread calls them.
 * Each replacement first bumps a thread-local tally, which happens only while an AllocationCounter
 * is alive on that thread, and then forwards the call to glibc, to the next library's definition
 * or to the kernel. A counter notes the tallies when it is constructed and reports the difference
 * since then. Building with QUOBBLE_ALLOCATION_COUNTER_OFF leaves all the replacements out.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
    // Called directly rather than looked up with dlsym, which may itself allocate and so enter the
    // replacement malloc again before its target is known.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);
}

namespace
{
// Plain thread-locals with constant initialisers: usable from the first malloc of a thread.
thread_local int countingDepth = 0;
// The tallies only grow and are never reset, because several live counters on one thread may be
// measuring from different starting points.
thread_local std::size_t allocationCount = 0;
thread_local std::size_t freeCount = 0;
thread_local std::size_t lockCount = 0;
thread_local std::size_t mappingCount = 0;
} // namespace

// Counters may nest, since each keeps its own start values and the depth is a count, not a flag.
// If the tally is 5 when an inner counter starts and 8 when it is read, the inner one reports 3,
// while an outer one that started at 0 reports 8.
AllocationCounter::AllocationCounter()
    : allocationsAtStart (allocationCount),
      freesAtStart (freeCount),
      locksAtStart (lockCount),
      mappingsAtStart (mappingCount)
{
    ++countingDepth;
}

// The depth and tallies belong to the calling thread, so a counter must be read and destroyed on
// the thread that constructed it.
AllocationCounter::~AllocationCounter() { --countingDepth; }
std::size_t AllocationCounter::allocations() const { return allocationCount - allocationsAtStart; }
std::size_t AllocationCounter::frees() const { return freeCount - freesAtStart; }
std::size_t AllocationCounter::locks() const { return lockCount - locksAtStart; }
std::size_t AllocationCounter::mappings() const { return mappingCount - mappingsAtStart; }

#if QUOBBLE_ALLOCATION_COUNTER_OFF
// Without the replacements the tallies stay at zero, so a test must ask this before it takes a
// zero as a result.
bool AllocationCounter::isAvailable() { return false; }
#else
bool AllocationCounter::isAvailable() { return true; }

namespace
{
void countAllocation()
{
    if (countingDepth > 0)
        ++allocationCount;
}

void countFree (void* p)
{
    // Freeing null releases nothing, so it is not counted.
    if (p != nullptr && countingDepth > 0)
        ++freeCount;
}

void countLock()
{
    if (countingDepth > 0)
        ++lockCount;
}

// Covers every replaced call that changes the address space or advises on it, so unmapping and
// protecting count as well as mapping.
void countMapping()
{
    if (countingDepth > 0)
        ++mappingCount;
}

// The kernel's calls themselves: no lookup that could map memory on the way.
void* mapResult (long result)
{
    if (result < 0 && result > -4096)
    {
        errno = (int) -result;
        return MAP_FAILED;
    }
    return reinterpret_cast<void*> (result);
}

int callResult (long result)
{
    if (result >= 0)
        return (int) result;
    errno = (int) -result;
    return -1;
}

// The C library's own function of that name, looked up on first use without a function-local
// static, whose guard could itself lock.
template <typename Function>
Function libraryFunction (std::atomic<Function>& cache, const char* name)
{
    // Two threads may both find the cache empty and look the name up; they store the same address,
    // so no lock is needed.
    auto function = cache.load (std::memory_order_acquire);
    if (function == nullptr)
    {
        // RTLD_NEXT skips the definition in this object; finding that one again would make the
        // replacement call itself without end.
        function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        cache.store (function, std::memory_order_release);
    }
    return function;
}

std::atomic<int (*) (pthread_mutex_t*)> libraryMutexLock { nullptr };
std::atomic<int (*)()> libraryRand { nullptr };
std::atomic<long (*)()> libraryRandom { nullptr };
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // A resize is one allocation and no free, even when the block moves.
        countAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        countFree (p);
        __libc_free (p);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        countAllocation();
        // The alignment must be a multiple of the pointer size and a power of two: 24 passes the
        // first test with 8-byte pointers, but 24 & 23 is 16, so it is refused. Errors are
        // returned, and the caller's pointer is left untouched.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        auto* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* valloc (std::size_t size)
    {
        countAllocation();
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size)
    {
        countAllocation();
        return __libc_pvalloc (size);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // Counts each call, whether or not the mutex is contended.
        countLock();
        return libraryFunction (libraryMutexLock, "pthread_mutex_lock") (mutex);
    }

    // glibc's rand and random take a lock of the C library's own, which pthread_mutex_lock does not see.
    int rand()
    {
        countLock();
        return libraryFunction (libraryRand, "rand")();
    }

    long random()
    {
        countLock();
        return libraryFunction (libraryRandom, "random")();
    }

    void* mmap (void* address, std::size_t length, int protection, int flags, int fd, off_t offset)
    {
        countMapping();
        return mapResult (syscall (SYS_mmap, address, length, protection, flags, fd, offset));
    }

    void* mmap64 (void* address, std::size_t length, int protection, int flags, int fd, off64_t offset)
    {
        countMapping();
        return mapResult (syscall (SYS_mmap, address, length, protection, flags, fd, offset));
    }

    int munmap (void* address, std::size_t length)
    {
        countMapping();
        return callResult (syscall (SYS_munmap, address, length));
    }

    void* mremap (void* address, std::size_t oldLength, std::size_t newLength, int flags, ...)
    {
        countMapping();
        void* newAddress = nullptr;
        // The fifth argument is read only when the flag says it was passed, as reading an absent
        // variadic argument is undefined.
        if ((flags & MREMAP_FIXED) != 0)
        {
            va_list rest;
            va_start (rest, flags);
            newAddress = va_arg (rest, void*);
            va_end (rest);
        }
        return mapResult (syscall (SYS_mremap, address, oldLength, newLength, flags, newAddress));
    }

    int mprotect (void* address, std::size_t length, int protection)
    {
        countMapping();
        return callResult (syscall (SYS_mprotect, address, length, protection));
    }

    int madvise (void* address, std::size_t length, int advice)
    {
        countMapping();
        return callResult (syscall (SYS_madvise, address, length, advice));
    }
}
#endif

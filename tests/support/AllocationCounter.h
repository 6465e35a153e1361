#pragma once

#include <cstddef>

// Counts, on the calling thread and while an instance is alive, the calls made to the C heap
// (malloc, calloc, realloc, free, the aligned allocators, and through them operator new and
// delete), and as locks the calls to pthread_mutex_lock and to rand and random (which lock inside
// glibc), and as mappings the calls that map, unmap, remap or advise on memory (mmap, munmap,
// mremap, mprotect, madvise). The test executable replaces those functions, so calls from JUCE,
// the C++ library and the C library count as well (the C library's own internal mappings, as
// malloc makes for large blocks, are already counted as that malloc).
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t allocations() const;
    std::size_t frees() const;
    std::size_t locks() const;
    std::size_t mappings() const;

    // False in sanitizer builds, whose runtimes own those functions: nothing is counted there.
    static bool isAvailable();

private:
    std::size_t allocationsAtStart, freesAtStart, locksAtStart, mappingsAtStart;
};

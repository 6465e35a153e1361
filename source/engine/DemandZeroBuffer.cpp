#include "engine/DemandZeroBuffer.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace vandrell
{
namespace
{
void* mapZeroed (std::size_t bytes)
{
#if defined(_WIN32)
    // Committed pages are backed by physical memory only from their first touch.
    return VirtualAlloc (nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* memory = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
#if defined(MADV_NOHUGEPAGE)
    // With transparent huge pages one first touch on the audio thread could zero 2 MB at once;
    // small pages keep each fault to 4 KB. Only advice: a refusal changes nothing else.
    madvise (memory, bytes, MADV_NOHUGEPAGE);
#endif
    return memory;
#endif
}

void unmap (void* memory, [[maybe_unused]] std::size_t bytes)
{
#if defined(_WIN32)
    VirtualFree (memory, 0, MEM_RELEASE);
#else
    munmap (memory, bytes);
#endif
}
} // namespace

DemandZeroBuffer::~DemandZeroBuffer() { release(); }

bool DemandZeroBuffer::allocate (std::size_t size)
{
    release();
    if (size == 0)
        return true;

    floats = static_cast<float*> (mapZeroed (size * sizeof (float)));
    bytes = floats != nullptr ? size * sizeof (float) : 0;
    return floats != nullptr;
}

void DemandZeroBuffer::release()
{
    if (floats != nullptr)
        unmap (floats, bytes);
    floats = nullptr;
    bytes = 0;
}
} // namespace vandrell

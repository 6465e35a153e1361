#pragma once

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace vandrell
{
// Denormal floats are flushed to zero while it lives: a decaying voice or glide would otherwise
// crawl through them at many times the cost of a normal sample.
class DenormalsOff
{
public:
#if defined(__SSE__) || defined(_M_X64)
    DenormalsOff()
        : saved (_mm_getcsr())
    {
        _mm_setcsr (saved | kFlushToZero | kDenormalsAreZero);
    }
    ~DenormalsOff() { _mm_setcsr (saved); }

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned saved;
#elif defined(__aarch64__)
    DenormalsOff()
    {
        asm volatile("mrs %0, fpcr" : "=r"(saved));
        asm volatile("msr fpcr, %0" : : "r"(saved | kFlushToZero));
    }
    ~DenormalsOff() { asm volatile("msr fpcr, %0" : : "r"(saved)); }

private:
    static constexpr unsigned long kFlushToZero = 1ul << 24;
    unsigned long saved;
#endif

public:
    DenormalsOff (const DenormalsOff&) = delete;
    DenormalsOff& operator= (const DenormalsOff&) = delete;
};
} // namespace vandrell

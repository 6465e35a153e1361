#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vandrell
{
// The first position from `start` on whose value fails `test`, or `numSamples`. A test has
// `holds (value)` and, where the processor allows, `holdsForFour (values)`, which crosses long
// runs four values at a time.
template <typename Value, typename Test>
int endOfRun (const Value* values, int start, int numSamples, const Test& test)
{
    auto end = start;
#if defined(__SSE2__)
    while (end + 4 <= numSamples && test.holdsForFour (values + end))
        end += 4;
#endif
    while (end < numSamples && test.holds (values[end]))
        ++end;
    return end;
}

// Values that compare equal to one value.
struct EqualTo
{
    explicit EqualTo (float v)
        : value (v)
    {}

    bool holds (float v) const { return v == value; }
#if defined(__SSE2__)
    bool holdsForFour (const float* v) const
    {
        return _mm_movemask_ps (_mm_cmpeq_ps (_mm_loadu_ps (v), _mm_set1_ps (value))) == 0xF;
    }
#endif

    float value;
};

// Zeros.
struct IsZero
{
    bool holds (std::int32_t v) const { return v == 0; }
#if defined(__SSE2__)
    bool holdsForFour (const std::int32_t* v) const
    {
        const auto four = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (v));
        return _mm_movemask_epi8 (_mm_cmpeq_epi32 (four, _mm_setzero_si128())) == 0xFFFF;
    }
#endif
};
} // namespace vandrell

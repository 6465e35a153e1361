#pragma once

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vandrell
{
// Moves the share p of the left wet signal into the right channel (p > 0), or the share -p of
// the right one into the left (p < 0). At ±1 one channel carries both and the other is silent;
// beyond ±1 the shares stay whole.
inline void scatterPan (float p, float& left, float& right)
{
    // The gains of the five cases p < -1, -1 ≤ p < 0, p = 0, 0 < p ≤ 1 and p > 1, in one formula.
    const auto toRight = std::min (std::max (p, 0.0f), 1.0f);
    const auto fromRight = std::min (std::max (-p, 0.0f), 1.0f);
    const auto keepLeft = 1.0f - toRight;
    const auto keepRight = 1.0f - fromRight;

    const auto l = left, r = right;
    left = keepLeft * l + fromRight * r;
    right = keepRight * r + toRight * l;
}

// scatterPan over whole signals, four samples at a time where the processor allows, with the
// very same operations in the same order: the same bits for any position but NaN. GCC leaves the
// plain loop scalar, its std::min and std::max compares kept as branches (floating-point compares
// may trap), which costs 15 % of the heavy setting's instructions.
inline void scatterPan (const float* pan, float* left, float* right, int numSamples)
{
    int i = 0;
#if defined(__SSE2__)
    const auto zero = _mm_setzero_ps();
    const auto one = _mm_set1_ps (1.0f);
    const auto sign = _mm_set1_ps (-0.0f);
    for (; i + 4 <= numSamples; i += 4)
    {
        // max (0, x) and min (1, x) return x when the two compare equal or x is NaN, as
        // std::max (x, 0) and std::min (x, 1) do.
        const auto p = _mm_loadu_ps (pan + i);
        const auto toRight = _mm_min_ps (one, _mm_max_ps (zero, p));
        const auto fromRight = _mm_min_ps (one, _mm_max_ps (zero, _mm_xor_ps (p, sign)));
        const auto l = _mm_loadu_ps (left + i);
        const auto r = _mm_loadu_ps (right + i);
        _mm_storeu_ps (left + i, _mm_add_ps (_mm_mul_ps (_mm_sub_ps (one, toRight), l), _mm_mul_ps (fromRight, r)));
        _mm_storeu_ps (right + i, _mm_add_ps (_mm_mul_ps (_mm_sub_ps (one, fromRight), r), _mm_mul_ps (toRight, l)));
    }
#endif
    for (; i < numSamples; ++i)
        scatterPan (pan[i], left[i], right[i]);
}
} // namespace vandrell

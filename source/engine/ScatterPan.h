#pragma once

#include <algorithm>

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
} // namespace vandrell

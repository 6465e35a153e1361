/*
 * Redraws a uniform value until it lies far enough from the last accepted one, in at most ten
 * tries.
 */
#include "engine/StatefulPRNG.h"

#include "engine/RandomSource.h"

#include <cmath>

namespace vandrell
{
float StatefulPRNG::generateValue()
{
    constexpr int maximumTries = 10;
    float candidate = 0.0f;

    for (int attempt = 0; attempt < maximumTries; ++attempt)
    {
        candidate = (float) nextRandomDraw() / (float) kMaximumRandomDraw;
        if (std::abs (candidate - lastValue) >= minimumDistance)
        {
            lastValue = candidate;
            return candidate;
        }
    }

    // After ten rejections the last draw is returned anyway, while lastValue keeps the earlier
    // accepted value.
    return candidate;
}
} // namespace vandrell

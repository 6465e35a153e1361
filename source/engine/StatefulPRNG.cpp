#include "engine/StatefulPRNG.h"

#include <cmath>
#include <cstdlib>

namespace vandrell
{
float StatefulPRNG::generateValue()
{
    constexpr int maximumTries = 10;
    float candidate = 0.0f;

    for (int attempt = 0; attempt < maximumTries; ++attempt)
    {
        candidate = (float) std::rand() / (float) RAND_MAX;
        if (std::abs (candidate - lastValue) >= minimumDistance)
        {
            lastValue = candidate;
            return candidate;
        }
    }

    return candidate;
}
} // namespace vandrell

#include "engine/LevelFollower.h"

#include <cmath>

namespace vandrell
{
void LevelFollower::prepare (float sampleRate)
{
    const auto period = 1.0f / sampleRate;
    attack = std::exp (period * -439.44492f);
    release = std::exp (period * -43.944492f);
}

void LevelFollower::process (float* signal, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = std::abs (signal[i]);
        const auto c = x > state ? attack : release;
        const auto y = (1.0f - c) * x + c * state;

        if (y < 0.0f)
            state = 0.0f;
        else if (y > 1.0f)
            state = 1.0f;
        else
            state = y;

        signal[i] = state;
    }
}
} // namespace vandrell

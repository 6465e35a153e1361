#include "engine/LevelFollower.h"

#include <cmath>

namespace vandrell
{
namespace
{
// One step of a follower: (1 - c) × |x| + c × state, with c the attack while |x| is above the
// state and the release otherwise, limited to 0..1. Both candidates are formed and one is
// chosen, which keeps an unpredictable branch out of the loop.
struct FollowerStep
{
    float attack, release, attackGain, releaseGain;

    float operator() (float sample, float state) const
    {
        const auto x = std::abs (sample);
        const auto rising = attackGain * x + attack * state;
        const auto falling = releaseGain * x + release * state;
        const auto y = x > state ? rising : falling;

        if (y < 0.0f)
            return 0.0f;
        if (y > 1.0f)
            return 1.0f;
        return y;
    }
};

FollowerStep stepOf (float attack, float release) { return { attack, release, 1.0f - attack, 1.0f - release }; }
} // namespace

void LevelFollower::prepare (float sampleRate)
{
    const auto period = 1.0f / sampleRate;
    attack = std::exp (period * -439.44492f);
    release = std::exp (period * -43.944492f);
}

void LevelFollower::process (LevelFollower& first, float* firstSignal, LevelFollower& second, float* secondSignal,
                             int numSamples)
{
    const auto firstStep = stepOf (first.attack, first.release);
    const auto secondStep = stepOf (second.attack, second.release);
    auto a = first.state, b = second.state;
    for (int i = 0; i < numSamples; ++i)
    {
        firstSignal[i] = a = firstStep (firstSignal[i], a);
        secondSignal[i] = b = secondStep (secondSignal[i], b);
    }
    first.state = a;
    second.state = b;
}
} // namespace vandrell

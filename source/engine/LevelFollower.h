#pragma once

namespace vandrell
{
// Envelope of |x| with a 5 ms attack and a 50 ms release (10 %–90 % times), limited to 0..1.
class LevelFollower
{
public:
    void prepare (float sampleRate);
    void clear() { state = 0.0f; }

    // Replaces each sample of each signal by its follower's envelope after it. Two followers run
    // side by side, so that their sample-by-sample chains overlap in time.
    static void process (LevelFollower& first, float* firstSignal, LevelFollower& second, float* secondSignal,
                         int numSamples);

    float getState() const { return state; }

private:
    float attack = 0.0f;
    float release = 0.0f;
    float state = 0.0f;
};
} // namespace vandrell

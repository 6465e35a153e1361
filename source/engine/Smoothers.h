#pragma once

namespace vandrell
{
// A 4 Hz one-pole glide towards a target that is constant over a block.
class OnePoleSmoother
{
public:
    void prepare (float sampleRate);

    // The next input is taken as the value at once.
    void unprime() { primed = false; }

    void fill (float* output, int numSamples, float target);

private:
    float coefficient = 0.0f;
    float value = 0.0f;
    bool primed = true;
};

// Two 400 Hz one-pole low-pass sections in series, run in place over a per-sample signal.
class TwoPoleSmoother
{
public:
    void prepare (float sampleRate);

    // The next signal's first sample becomes the state of both sections.
    void unprime() { primed = false; }

    void process (float* signal, int numSamples);

private:
    float coefficient = 0.0f;
    float stage1 = 0.0f;
    float stage2 = 0.0f;
    bool primed = false;
};
} // namespace vandrell

#pragma once

namespace vandrell
{
// A 4 Hz one-pole glide towards a target that is constant over a block.
class OnePoleSmoother
{
public:
    void prepare (float sampleRate);

    // The next fill starts at its target, with no glide.
    void jumpToNextInput() { jumpPending = true; }

    void fill (float* output, int numSamples, float target);

private:
    float coefficient = 0.0f;
    float value = 0.0f;
    bool jumpPending = false;
};

// Two 400 Hz one-pole low-pass sections in series, run in place over a per-sample signal.
class TwoPoleSmoother
{
public:
    void prepare (float sampleRate);

    // The next signal's first sample becomes the state of both sections, with no glide.
    void jumpToNextInput() { jumpPending = true; }

    void process (float* signal, int numSamples);

private:
    float coefficient = 0.0f;
    float stage1 = 0.0f;
    float stage2 = 0.0f;
    bool jumpPending = true;
};
} // namespace vandrell

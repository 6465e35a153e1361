#include "engine/Smoothers.h"

#include "engine/RunScan.h"

#include <algorithm>
#include <cmath>

namespace vandrell
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
}

void OnePoleSmoother::prepare (float sampleRate)
{
    coefficient = (float) (1.0 - std::exp (-twoPi / (0.25 * (double) sampleRate)));
}

void OnePoleSmoother::fill (float* output, int numSamples, float target)
{
    if (jumpPending)
    {
        jumpPending = false;
        value = target;
    }

    if (target == value)
    {
        std::fill_n (output, numSamples, target);
        return;
    }

    // Locals: the output could alias the members, which would keep them in memory.
    const auto c = coefficient;
    auto v = value;
    int i = 0;
    for (; i < numSamples; ++i)
    {
        const auto next = (target - v) * c + v;
        if (next == v)
            break; // settled as close as single precision gets: every further step repeats this one
        v = next;
        output[i] = v;
    }
    std::fill_n (output + i, numSamples - i, v);
    value = v;
}

void TwoPoleSmoother::prepare (float sampleRate)
{
    const auto period = 0.0025f * sampleRate;
    coefficient = 1.0f - std::exp ((float) (-twoPi / (double) period));
}

void TwoPoleSmoother::process (float* signal, int numSamples)
{
    if (numSamples <= 0)
        return;

    if (jumpPending)
    {
        jumpPending = false;
        stage1 = stage2 = signal[0];
    }

    const auto c = coefficient;
    auto s1 = stage1, s2 = stage2;
    int i = 0;
    while (i < numSamples)
    {
        const auto x = signal[i];
        const auto next1 = (x - s1) * c + s1;
        const auto next2 = (next1 - s2) * c + s2;
        const auto settled = next1 == s1 && next2 == s2;
        s1 = next1;
        s2 = next2;
        signal[i++] = s2;

        // Once a step leaves both sections unchanged, every further step with the same input
        // does too; gates and pan positions hold still for most of a sub-step.
        if (settled)
        {
            const auto end = endOfRun (signal, i, numSamples, EqualTo (x));
            std::fill (signal + i, signal + end, s2);
            i = end;
        }
    }
    stage1 = s1;
    stage2 = s2;
}
} // namespace vandrell

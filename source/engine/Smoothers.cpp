#include "engine/Smoothers.h"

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
    if (! primed)
    {
        primed = true;
        value = target;
    }

    if (target == value)
    {
        std::fill_n (output, numSamples, target);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        value = (target - value) * coefficient + value;
        output[i] = value;
    }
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

    if (! primed)
    {
        primed = true;
        stage1 = stage2 = signal[0];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        stage1 = (signal[i] - stage1) * coefficient + stage1;
        stage2 = (stage1 - stage2) * coefficient + stage2;
        signal[i] = stage2;
    }
}
} // namespace vandrell

#include "engine/ToneFilter.h"

#include <algorithm>
#include <cmath>

namespace vandrell
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double butterworthDamping = 1.4142135623730951; // 1 / Q with Q = 1 / sqrt (2)

// A glide of about 50 ms; closer than this to its target, the setting takes it.
constexpr double glideSeconds = 0.05;
constexpr float snapDistance = 1.0e-4f;

struct Channel
{
    double& s1;
    double& s2;
};

// The blend moves from `blendFrom` by `blendStep` a sample, so that it never steps.
template <bool highPass>
void run (float* signal, int numSamples, Channel state, double a1, double a2, double a3, double blendFrom,
          double blendStep)
{
    auto s1 = state.s1, s2 = state.s2;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto blend = blendFrom + blendStep * (double) (i + 1);
        const auto x = (double) signal[i];
        const auto v3 = x - s2;
        const auto v1 = a1 * s1 + a2 * v3;
        const auto v2 = s2 + a2 * s1 + a3 * v3;
        s1 = 2.0 * v1 - s1;
        s2 = 2.0 * v2 - s2;
        const auto filtered = highPass ? x - butterworthDamping * v1 - v2 : v2;
        signal[i] = (float) (x + (filtered - x) * blend);
    }
    state.s1 = s1;
    state.s2 = s2;
}
} // namespace

void ToneFilter::prepare (float newSampleRate)
{
    sampleRate = (double) newSampleRate;
    glideCoefficient = (float) (1.0 - std::exp (-(double) kUpdateInterval / (glideSeconds * sampleRate)));
    reset();
}

void ToneFilter::reset()
{
    primed = false;
    running = false;
    current = target = 0.0f;
}

double ToneFilter::cutoffFor (float tone)
{
    const auto amount = (double) std::abs (tone);
    return tone < 0.0f ? 20000.0 * std::pow (200.0 / 20000.0, amount) : 20.0 * std::pow (5000.0 / 20.0, amount);
}

ToneFilter::Coefficients ToneFilter::coefficientsFor (float tone) const
{
    Coefficients c;
    // At 0 on its way out, the filter takes the type it is heading for, at its open end.
    c.highPass = (tone != 0.0f ? tone : target) > 0.0f;
    const auto amount = (double) std::abs (tone);
    const auto cutoff = c.highPass ? 20.0 * std::pow (5000.0 / 20.0, amount)
                                   : 20000.0 * std::pow (200.0 / 20000.0, amount);
    // Held below the Nyquist frequency, where the prewarping would fold over.
    const auto g = std::tan (pi * std::min (cutoff, 0.49 * sampleRate) / sampleRate);
    c.a1 = 1.0 / (1.0 + g * (g + butterworthDamping));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    c.blend = std::min (1.0, amount / (double) kBlendRange);
    return c;
}

void ToneFilter::glide (int numSamples)
{
    // One step per update interval, as a per-sample glide of the same time would move.
    const auto steps = (float) numSamples / (float) kUpdateInterval;
    current += (target - current) * std::min (1.0f, glideCoefficient * steps);
    if (std::abs (target - current) < snapDistance)
        current = target;
}

void ToneFilter::process (float* left, float* right, int numSamples, float tone)
{
    target = tone;
    if (! primed)
    {
        primed = true;
        current = target;
    }

    for (int start = 0; start < numSamples && isRunning(); start += kUpdateInterval)
    {
        const auto wasRunning = running;
        running = true;
        const auto n = std::min (kUpdateInterval, numSamples - start);
        const auto wasHighPass = coefficients.highPass;
        coefficients = coefficientsFor (current);
        const auto& c = coefficients;
        // A filter that starts, from off or with a change of type at 0, starts settled on the
        // present input: a high-pass from rest, a low-pass holding it.
        if (! wasRunning || coefficients.highPass != wasHighPass)
        {
            left1 = right1 = 0.0;
            left2 = c.highPass ? 0.0 : (double) left[start];
            right2 = c.highPass || right == nullptr ? 0.0 : (double) right[start];
        }

        // From the blend the last interval ended on; a new run starts from none.
        const auto blendFrom = wasRunning && coefficients.highPass == wasHighPass ? previousBlend : 0.0;
        const auto blendStep = (c.blend - blendFrom) / (double) n;
        previousBlend = c.blend;
        const auto filter = c.highPass ? run<true> : run<false>;
        filter (left + start, n, { left1, left2 }, c.a1, c.a2, c.a3, blendFrom, blendStep);
        if (right != nullptr)
            filter (right + start, n, { right1, right2 }, c.a1, c.a2, c.a3, blendFrom, blendStep);
        glide (n);
    }

    if (! isRunning())
        running = false;
}
} // namespace vandrell

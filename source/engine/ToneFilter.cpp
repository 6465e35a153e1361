#include "engine/ToneFilter.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vandrell
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double butterworthDamping = 1.4142135623730951; // 1 / Q with Q = 1 / sqrt (2)

// A glide of about 50 ms; closer than this to its target, the setting takes it.
constexpr double glideSeconds = 0.05;
constexpr float snapDistance = 1.0e-4f;

// Both channels' values side by side, in one SSE2 register where the processor has one. Each
// operation acts on either channel as the same double operation would: the same bits either way.
struct ChannelPair
{
#if defined(__SSE2__)
    __m128d v;

    static ChannelPair of (double left, double right) { return { _mm_set_pd (right, left) }; }
    static ChannelPair both (double x) { return { _mm_set1_pd (x) }; }
    static ChannelPair load (const double* values) { return { _mm_loadu_pd (values) }; }
    void store (double* values) const { _mm_storeu_pd (values, v); }
    void storeAsFloats (float* left, float* right) const
    {
        const auto rounded = _mm_cvtpd_ps (v);
        _mm_store_ss (left, rounded);
        if (right != nullptr)
            _mm_store_ss (right, _mm_shuffle_ps (rounded, rounded, 1));
    }
    friend ChannelPair operator+ (ChannelPair a, ChannelPair b) { return { _mm_add_pd (a.v, b.v) }; }
    friend ChannelPair operator- (ChannelPair a, ChannelPair b) { return { _mm_sub_pd (a.v, b.v) }; }
    friend ChannelPair operator* (ChannelPair a, ChannelPair b) { return { _mm_mul_pd (a.v, b.v) }; }
#else
    double l, r;

    static ChannelPair of (double left, double right) { return { left, right }; }
    static ChannelPair both (double x) { return { x, x }; }
    static ChannelPair load (const double* values) { return { values[0], values[1] }; }
    void store (double* values) const
    {
        values[0] = l;
        values[1] = r;
    }
    void storeAsFloats (float* left, float* right) const
    {
        *left = (float) l;
        if (right != nullptr)
            *right = (float) r;
    }
    friend ChannelPair operator+ (ChannelPair a, ChannelPair b) { return { a.l + b.l, a.r + b.r }; }
    friend ChannelPair operator- (ChannelPair a, ChannelPair b) { return { a.l - b.l, a.r - b.r }; }
    friend ChannelPair operator* (ChannelPair a, ChannelPair b) { return { a.l * b.l, a.r * b.r }; }
#endif
};

// Filters both channels at once (a mono signal runs on the left one, the right one idling on
// silence). While `ramp` the blend moves from `blendFrom` by `blendStep` a sample, so that it never
// steps; otherwise it stands at `blendFrom`.
template <bool stereo, bool highPass, bool ramp>
void run (float* left, float* right, int numSamples, double* states, const double (&a)[3], double blendFrom,
          double blendStep, int intoInterval)
{
    const auto a1 = ChannelPair::both (a[0]), a2 = ChannelPair::both (a[1]), a3 = ChannelPair::both (a[2]);
    const auto damping = ChannelPair::both (butterworthDamping), two = ChannelPair::both (2.0);
    const auto settledBlend = ChannelPair::both (blendFrom);
    auto s1 = ChannelPair::load (states), s2 = ChannelPair::load (states + 2);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto blend = ramp ? ChannelPair::both (blendFrom + blendStep * (double) (intoInterval + i + 1))
                                : settledBlend;
        const auto x = ChannelPair::of ((double) left[i], stereo ? (double) right[i] : 0.0);
        const auto v3 = x - s2;
        const auto v1 = a1 * s1 + a2 * v3;
        const auto v2 = s2 + a2 * s1 + a3 * v3;
        s1 = two * v1 - s1;
        s2 = two * v2 - s2;
        const auto filtered = highPass ? x - damping * v1 - v2 : v2;
        (x + (filtered - x) * blend).storeAsFloats (left + i, stereo ? right + i : nullptr);
    }
    s1.store (states);
    s2.store (states + 2);
}

template <bool stereo, bool highPass>
void runWithBlend (float* left, float* right, int numSamples, double* states, const double (&a)[3], double blendFrom,
                   double blendStep, int intoInterval)
{
    // A blend that stands is the same at every sample: blendFrom + 0 * (i + 1) is blendFrom.
    if (blendStep != 0.0)
        run<stereo, highPass, true> (left, right, numSamples, states, a, blendFrom, blendStep, intoInterval);
    else
        run<stereo, highPass, false> (left, right, numSamples, states, a, blendFrom, blendStep, intoInterval);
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
    intervalRuns = false;
    intoInterval = 0;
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
    c.a[0] = 1.0 / (1.0 + g * (g + butterworthDamping));
    c.a[1] = g * c.a[0];
    c.a[2] = g * c.a[1];
    c.blend = std::min (1.0, amount / (double) kBlendRange);
    return c;
}

void ToneFilter::glide()
{
    current += (target - current) * std::min (1.0f, glideCoefficient);
    if (std::abs (target - current) < snapDistance)
        current = target;
}

void ToneFilter::beginInterval (float firstLeft, float firstRight)
{
    intervalRuns = isRunning();
    if (! intervalRuns)
    {
        running = false;
        return;
    }

    const auto wasRunning = running;
    running = true;
    // Once the setting stands where the coefficients were computed, they and the blend stand too.
    intervalSettled = wasRunning && current == target && current == coefficientsSetting;
    if (intervalSettled)
    {
        blendFrom = previousBlend;
        blendStep = 0.0;
        return;
    }

    const auto wasHighPass = coefficients.highPass;
    coefficients = coefficientsFor (current);
    coefficientsSetting = current;
    const auto& c = coefficients;
    // A filter that starts, from off or with a change of type at 0, starts settled on the present
    // input: a high-pass from rest, a low-pass holding it.
    if (! wasRunning || c.highPass != wasHighPass)
    {
        states[0] = states[1] = 0.0;
        states[2] = c.highPass ? 0.0 : (double) firstLeft;
        states[3] = c.highPass ? 0.0 : (double) firstRight;
    }

    // From the blend the last interval ended on; a new run starts from none.
    blendFrom = wasRunning && c.highPass == wasHighPass ? previousBlend : 0.0;
    blendStep = (c.blend - blendFrom) / (double) kUpdateInterval;
    previousBlend = c.blend;
    glide();
}

void ToneFilter::process (float* left, float* right, int numSamples, float tone)
{
    target = tone;
    if (! primed)
    {
        primed = true;
        current = target;
    }

    // The coefficients follow the glide on a grid of kUpdateInterval samples that runs on from
    // one block to the next, so that where the blocks begin changes nothing.
    for (int start = 0; start < numSamples;)
    {
        if (intoInterval == 0)
            beginInterval (left[start], right != nullptr ? right[start] : 0.0f);

        // A filter that stands (settled, or off) stays so until the setting moves, which only a new
        // block can do: the rest of the block runs at once.
        const auto standing = current == target && (intervalSettled || ! intervalRuns);
        const auto n = standing ? numSamples - start : std::min (kUpdateInterval - intoInterval, numSamples - start);
        if (intervalRuns)
        {
            const auto filter = right != nullptr
                                    ? (coefficients.highPass ? runWithBlend<true, true> : runWithBlend<true, false>)
                                    : (coefficients.highPass ? runWithBlend<false, true> : runWithBlend<false, false>);
            filter (left + start, right == nullptr ? nullptr : right + start, n, states, coefficients.a, blendFrom,
                    blendStep, intoInterval);
        }
        intoInterval = (intoInterval + n) % kUpdateInterval;
        start += n;
    }
}
} // namespace vandrell

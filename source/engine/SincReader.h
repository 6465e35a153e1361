#pragma once

#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vandrell
{
// Reads a slice between its samples without aliasing or images: a Kaiser-windowed sinc kernel of
// 24 taps, which passes 0.4 of the sample rate flat and stops from 0.6 of it on (74 dB down), so
// that what a slower read spreads out carries no images of the sample rate. A faster read widens
// the kernel by its speed, so that what would fold back from above the new Nyquist is removed
// first. Samples outside the slice count as silence.
class SincReader
{
public:
    static constexpr int kTaps = 24;
    static constexpr int kHalfTaps = kTaps / 2; // the kernel's reach on either side
    // Kernel positions per sample: a read at the slice's own rate uses the nearest, at most 1/8192
    // of a sample away; a faster one draws between the two nearest.
    static constexpr int kPhases = 4096;

    // Built once, the first time a voice is prepared; read-only after that.
    static const SincReader& shared();

    // The slice at `position` (in samples, any sign), band-limited to its own sample rate.
    // Inline: a slower repeat calls it for every frame.
    float read (const float* slice, std::int32_t length, double position) const;
    // The slice at `position` band-limited to 1/speed of its sample rate, for a read that moves
    // `speed` (more than 1) samples a frame.
    float readFaster (const float* slice, std::int32_t length, double position, double speed) const;

    // The kernel at `t` samples from its centre, 0 from 12 samples away on.
    static double kernel (double t);

private:
    SincReader();

    static float dot (const float* weights, const float* samples);

    // kPhases rows of kTaps: row r weighs the samples from 11 before to 12 after a position r/kPhases
    // past a sample; each row sums to 1.
    std::vector<float> rows;
    // The kernel at every 1/kPhases of a sample from -12 to +12, for the widened reads.
    std::vector<float> dense;
};

// Four lanes summed as SSE2 sums them: the same bits in either build.
inline float SincReader::dot (const float* weights, const float* samples)
{
#if defined(__SSE2__)
    auto sum = _mm_mul_ps (_mm_loadu_ps (weights), _mm_loadu_ps (samples));
    for (int n = 4; n < kTaps; n += 4)
        sum = _mm_add_ps (sum, _mm_mul_ps (_mm_loadu_ps (weights + n), _mm_loadu_ps (samples + n)));
    float lanes[4];
    _mm_storeu_ps (lanes, sum);
#else
    float lanes[4];
    for (int l = 0; l < 4; ++l)
        lanes[l] = weights[l] * samples[l];
    for (int n = 4; n < kTaps; n += 4)
        for (int l = 0; l < 4; ++l)
            lanes[l] = lanes[l] + weights[n + l] * samples[n + l];
#endif
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

inline float SincReader::read (const float* slice, std::int32_t length, double position) const
{
    auto i = (std::int32_t) position;
    if (position < (double) i)
        --i;
    // Never negative, so truncation rounds; std::lround would be a call in the innermost loop.
    auto phase = (std::int32_t) ((position - (double) i) * kPhases + 0.5); // NOLINT(bugprone-incorrect-roundings)
    if (phase == kPhases)
    {
        ++i;
        phase = 0;
    }
    const auto* row = rows.data() + (std::ptrdiff_t) phase * kTaps;
    const auto first = i - (kHalfTaps - 1);
    if (first >= 0 && first + kTaps <= length)
        return dot (row, slice + first);

    float padded[kTaps];
    for (int n = 0; n < kTaps; ++n)
    {
        const auto at = first + n;
        padded[n] = at >= 0 && at < length ? slice[at] : 0.0f;
    }
    return dot (row, padded);
}
} // namespace vandrell

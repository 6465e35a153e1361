#include "engine/SincReader.h"

#include <algorithm>
#include <cmath>

namespace vandrell
{
namespace
{
constexpr int kHalf = SincReader::kHalfTaps;
// The Kaiser window's shape: sidelobes 74 dB down over a transition of 0.2 of the sample rate.
constexpr double kBeta = 7.2;

// The modified Bessel function of the first kind, order 0, by its power series.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    const auto quarterSquare = 0.25 * x * x;
    for (int k = 1; k < 64 && term > 1.0e-17 * sum; ++k)
    {
        term *= quarterSquare / ((double) k * (double) k);
        sum += term;
    }
    return sum;
}

} // namespace

double SincReader::kernel (double t)
{
    const auto x = t / (double) kHalf;
    if (std::abs (x) >= 1.0)
        return 0.0;
    constexpr double pi = 3.14159265358979323846;
    const auto sinc = t == 0.0 ? 1.0 : std::sin (pi * t) / (pi * t);
    return sinc * besselI0 (kBeta * std::sqrt (1.0 - x * x)) / besselI0 (kBeta);
}

SincReader::SincReader()
    : rows ((size_t) kPhases * kTaps),
      dense ((size_t) kTaps * kPhases + 1)
{
    for (int r = 0; r < kPhases; ++r)
    {
        double weights[kTaps];
        double sum = 0.0;
        for (int n = 0; n < kTaps; ++n)
        {
            weights[n] = kernel ((double) (n - (kHalf - 1)) - (double) r / kPhases);
            sum += weights[n];
        }
        for (int n = 0; n < kTaps; ++n)
            rows[(size_t) r * kTaps + (size_t) n] = (float) (weights[n] / sum);
    }
    for (size_t k = 0; k < dense.size(); ++k)
        dense[k] = (float) kernel ((double) k / kPhases - (double) kHalf);
}

const SincReader& SincReader::shared()
{
    static const SincReader reader;
    return reader;
}

float SincReader::readFaster (const float* slice, std::int32_t length, double position, double speed) const
{
    const auto reach = (double) kHalf * speed;
    const auto first = std::max ((std::int32_t) std::ceil (position - reach), std::int32_t { 0 });
    const auto last = std::min ((std::int32_t) std::floor (position + reach), length - 1);
    // Tap t weighs kernel ((t - position) / speed) / speed, drawn between the two nearest of the
    // dense points, which the bounds above keep inside the table.
    const auto step = (double) kPhases / speed;
    auto index = ((double) first - position) * step + (double) (kHalf * kPhases);
    float sum = 0.0f;
    for (auto t = first; t <= last; ++t, index += step)
    {
        const auto k = std::min ((std::int32_t) index, kTaps * kPhases - 1);
        const auto a = dense[(size_t) k], b = dense[(size_t) k + 1];
        sum += slice[t] * (a + (b - a) * (float) (index - (double) k));
    }
    return sum / (float) speed;
}
} // namespace vandrell

#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace vandrell
{
// The power spectrum of a signal, for pictures and measurements of the sound: under a 4-term
// Blackman-Harris window (sidelobes 92 dB down, so that a tone's own leakage stays below what is
// looked for beside it), zero-padded to a power of two, from 0 Hz to half the sample rate.
class PowerSpectrum
{
public:
    PowerSpectrum (const float* signal, std::size_t n, double rate)
        : sampleRate (rate)
    {
        std::size_t size = 1;
        while (size < n)
            size *= 2;
        std::vector<std::complex<double>> bins (size);
        constexpr double pi = 3.14159265358979323846;
        for (std::size_t i = 0; i < n; ++i)
        {
            const auto x = 2.0 * pi * (double) i / (double) (n - 1);
            const auto window = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x)
                                - 0.01168 * std::cos (3.0 * x);
            bins[i] = (double) signal[i] * window;
        }
        transform (bins);
        power.resize (size / 2 + 1);
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] = std::norm (bins[k]);
    }

    // The energy of the bins whose frequency (Hz) the predicate takes.
    template <typename Predicate>
    double energyWhere (Predicate takes) const
    {
        double sum = 0.0;
        for (std::size_t k = 0; k < power.size(); ++k)
            if (takes (frequencyOf (k)))
                sum += power[k];
        return sum;
    }

    // The energy of the bins from `low` to `high` Hz.
    double energy (double low, double high) const
    {
        return energyWhere ([&] (double f) { return f >= low && f <= high; });
    }

    double total() const { return energy (0.0, sampleRate); }

    // The energy outside `width` Hz either side of `frequency`, over the whole, in dB.
    double decibelsOutside (double frequency, double width) const
    {
        return 10.0 * std::log10 ((total() - energy (frequency - width, frequency + width)) / total());
    }

    std::size_t size() const { return power.size(); }
    double at (std::size_t bin) const { return power[bin]; }
    double frequencyOf (std::size_t bin) const { return (double) bin * sampleRate / (double) ((power.size() - 1) * 2); }

private:
    static void transform (std::vector<std::complex<double>>& a)
    {
        const auto n = a.size();
        for (std::size_t i = 1, j = 0; i < n; ++i)
        {
            auto bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (a[i], a[j]);
        }
        constexpr double pi = 3.14159265358979323846;
        for (std::size_t len = 2; len <= n; len <<= 1)
        {
            const auto angle = -2.0 * pi / (double) len;
            for (std::size_t i = 0; i < n; i += len)
                for (std::size_t k = 0; k < len / 2; ++k)
                {
                    const auto w = std::polar (1.0, angle * (double) k);
                    const auto u = a[i + k], v = a[i + k + len / 2] * w;
                    a[i + k] = u + v;
                    a[i + k + len / 2] = u - v;
                }
        }
    }

    double sampleRate;
    std::vector<double> power;
};
} // namespace vandrell

#include "offline/Resampler.h"

#include <soxr.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <type_traits>
#include <vector>

namespace vandrell
{
namespace
{
// Input samples between two looks at `keepGoing`.
constexpr int kChunk = 16384;
// Loop samples put before and after the loop, longer than the filter's reach at any ratio we take.
constexpr juce::int64 kLeastPadding = 4096;

// Padding of at least kLeastPadding input samples that is a whole number of output samples, so
// that the loop's first sample falls on an output sample.
juce::int64 paddingFor (double fromRate, double toRate)
{
    const auto from = (juce::int64) fromRate, to = (juce::int64) toRate;
    if ((double) from != fromRate || (double) to != toRate)
        return kLeastPadding; // rates with fractions: the start moves by less than a sample
    const auto step = from / std::gcd (from, to);
    return (kLeastPadding + step - 1) / step * step;
}

struct SoxrDeleter
{
    void operator() (soxr_t resampler) const { soxr_delete (resampler); }
};
} // namespace

juce::AudioBuffer<float> resampleLoop (const juce::AudioBuffer<float>& audio, double fromRate, double toRate,
                                       const KeepGoing& keepGoing)
{
    if (fromRate == toRate)
        return audio;

    const auto channels = audio.getNumChannels();
    const auto length = audio.getNumSamples();
    const auto ratio = toRate / fromRate;
    const auto outputLength = juce::jmax (1, (int) std::ceil ((double) length * toRate / fromRate));
    const auto padding = paddingFor (fromRate, toRate);
    const auto skip = (juce::int64) std::llround ((double) padding * ratio);
    const auto paddedLength = length + 2 * padding;

    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    const auto runtime = soxr_runtime_spec (1); // one thread: the same output every time
    soxr_error_t error = nullptr;
    const std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter> resampler (
        soxr_create (fromRate, toRate, (unsigned) channels, &error, &io, &quality, &runtime));
    if (error != nullptr || resampler == nullptr)
        return {};

    const auto wanted = skip + outputLength;
    std::vector<std::vector<float>> produced ((size_t) channels, std::vector<float> ((size_t) wanted));
    // The loop with its end before it and its start after it, as many times round as it takes,
    // a chunk at a time.
    std::vector<std::vector<float>> chunk ((size_t) channels, std::vector<float> ((size_t) kChunk));
    juce::int64 fed = 0, made = 0;
    std::vector<const float*> in ((size_t) channels);
    std::vector<float*> out ((size_t) channels);

    while (made < wanted)
    {
        if (keepGoing && ! keepGoing ((double) fed / (double) paddedLength))
            return {};

        const auto n = juce::jmin ((juce::int64) kChunk, paddedLength - fed);
        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* loop = audio.getReadPointer (channel);
            auto& part = chunk[(size_t) channel];
            for (juce::int64 i = 0; i < n; ++i)
                part[(size_t) i] = loop[(((fed + i - padding) % length) + length) % length];
            in[(size_t) channel] = part.data();
            out[(size_t) channel] = produced[(size_t) channel].data() + made;
        }
        size_t used = 0, done = 0;
        // Once all is fed, no input says "flush what is left".
        error = soxr_process (resampler.get(), n > 0 ? in.data() : nullptr, (size_t) n, &used, out.data(),
                              (size_t) (wanted - made), &done);
        if (error != nullptr || (n == 0 && done == 0))
            return {};
        fed += (juce::int64) used;
        made += (juce::int64) done;
    }

    juce::AudioBuffer<float> converted (channels, outputLength);
    for (int channel = 0; channel < channels; ++channel)
        converted.copyFrom (channel, 0, produced[(size_t) channel].data() + skip, outputLength);
    return converted;
}
} // namespace vandrell

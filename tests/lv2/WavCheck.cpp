// What the tests of third-party LV2 hosts ask of WAV files: the hosts write them with libsndfile,
// the render tool with JUCE, each with chunks of its own, so they are compared by their samples.
//     quobble_wav_check noise OUT.wav CHANNELS SECONDS SEED
//         writes 48 kHz 32-bit float noise, at most half of full scale, the same for the same SEED
//     quobble_wav_check same A.wav B.wav
//         every sample of A is the sample of B, bit for bit, and A is not silent
//     quobble_wav_check same-channels FILE.wav A B FROM
//         channel B (counted from 1) is channel A from frame FROM on, and A is not silent there
//     quobble_wav_check differ-channels FILE.wav A B FROM RATIO
//         from frame FROM on, channel B differs from channel A by at least RATIO times A's level
//         (both RMS), and A is not silent there
// Exits 0 when the file or the check holds, 1 when it does not (saying how), 2 on wrong use.
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace
{
// Quieter than this (RMS) is silence, in which any two signals look the same.
constexpr double kSilence = 1.0e-3;

struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

std::optional<Audio> read (const juce::String& path)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (path)));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > (1 << 28))
    {
        std::cerr << "wav-check: cannot read audio from " << path << "\n";
        return std::nullopt;
    }
    Audio audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true))
    {
        std::cerr << "wav-check: cannot read the samples of " << path << "\n";
        return std::nullopt;
    }
    return audio;
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

double rms (const float* samples, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) samples[i] * (double) samples[i];
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

int writeNoise (const juce::String& path, int channels, double seconds, juce::int64 seed)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> noise (channels, (int) std::lround (seconds * rate));
    juce::Random random (seed);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (channel, i, random.nextFloat() - 0.5f);

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
    {
        std::cerr << "wav-check: cannot write " << path << "\n";
        return 1;
    }
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) channels, 32, {}, 0));
    if (writer == nullptr)
        return 1;
    stream.release(); // the writer owns it
    return writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples()) && writer->flush() ? 0 : 1;
}

int same (const Audio& a, const Audio& b)
{
    if (a.samples.getNumChannels() != b.samples.getNumChannels()
        || a.samples.getNumSamples() != b.samples.getNumSamples() || a.sampleRate != b.sampleRate)
    {
        std::cerr << "wav-check: " << a.samples.getNumChannels() << " channels of " << a.samples.getNumSamples()
                  << " frames at " << a.sampleRate << " Hz against " << b.samples.getNumChannels() << " of "
                  << b.samples.getNumSamples() << " at " << b.sampleRate << " Hz\n";
        return 1;
    }
    long long differing = 0;
    float largest = 0.0f;
    int firstFrame = -1, firstChannel = -1;
    for (int channel = 0; channel < a.samples.getNumChannels(); ++channel)
    {
        for (int i = 0; i < a.samples.getNumSamples(); ++i)
        {
            const auto x = a.samples.getSample (channel, i);
            const auto y = b.samples.getSample (channel, i);
            if (sameBits (x, y))
                continue;
            ++differing;
            largest = std::max (largest, std::abs (x - y));
            if (firstFrame < 0 || i < firstFrame)
            {
                firstFrame = i;
                firstChannel = channel;
            }
        }
    }
    if (differing > 0)
    {
        std::cerr << "wav-check: " << differing << " samples differ, the first at frame " << firstFrame
                  << " of channel " << firstChannel + 1 << " (" << a.samples.getSample (firstChannel, firstFrame)
                  << " against " << b.samples.getSample (firstChannel, firstFrame) << "), by up to " << largest << "\n";
        return 1;
    }
    for (int channel = 0; channel < a.samples.getNumChannels(); ++channel)
        if (rms (a.samples.getReadPointer (channel), a.samples.getNumSamples()) > kSilence)
            return 0;
    std::cerr << "wav-check: both files are silent\n";
    return 1;
}

int compareChannels (const Audio& audio, int a, int b, int from, std::optional<double> ratio)
{
    const auto frames = audio.samples.getNumSamples() - from;
    if (a < 1 || b < 1 || a > audio.samples.getNumChannels() || b > audio.samples.getNumChannels() || from < 0
        || frames <= 0)
    {
        std::cerr << "wav-check: the file has " << audio.samples.getNumChannels() << " channels of "
                  << audio.samples.getNumSamples() << " frames\n";
        return 2;
    }
    const auto* x = audio.samples.getReadPointer (a - 1, from);
    const auto* y = audio.samples.getReadPointer (b - 1, from);
    const auto level = rms (x, frames);
    if (level <= kSilence)
    {
        std::cerr << "wav-check: channel " << a << " is silent (RMS " << level << ")\n";
        return 1;
    }

    juce::HeapBlock<float> difference ((size_t) frames);
    int first = -1;
    for (int i = 0; i < frames; ++i)
    {
        difference[i] = y[i] - x[i];
        if (first < 0 && ! sameBits (x[i], y[i]))
            first = i;
    }
    const auto relative = rms (difference, frames) / level;

    if (! ratio.has_value())
    {
        if (first < 0)
            return 0;
        std::cerr << "wav-check: channel " << b << " differs from channel " << a << " from frame " << from + first
                  << " (" << y[first] << " against " << x[first] << "), by " << relative
                  << " of its level over the frames from " << from << "\n";
        return 1;
    }
    if (relative >= *ratio)
        return 0;
    std::cerr << "wav-check: channel " << b << " differs from channel " << a << " by only " << relative
              << " of its level, not " << *ratio << "\n";
    return 1;
}

int usage()
{
    std::cerr << "usage: quobble_wav_check noise OUT.wav CHANNELS SECONDS SEED | same A.wav B.wav\n"
                 "       | same-channels FILE.wav A B FROM | differ-channels FILE.wav A B FROM RATIO\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    const auto number = [&] (int index) { return juce::String (argv[index]).getIntValue(); };

    if (command == "noise" && argc == 6)
        return writeNoise (argv[2], number (3), juce::String (argv[4]).getDoubleValue(), number (5));

    if (command == "same" && argc == 4)
    {
        const auto a = read (argv[2]);
        const auto b = read (argv[3]);
        return a && b ? same (*a, *b) : 2;
    }

    if ((command == "same-channels" && argc == 6) || (command == "differ-channels" && argc == 7))
    {
        const auto audio = read (argv[2]);
        if (! audio)
            return 2;
        const auto ratio = command == "differ-channels"
                               ? std::optional<double> (juce::String (argv[6]).getDoubleValue())
                               : std::nullopt;
        return compareChannels (*audio, number (3), number (4), number (5), ratio);
    }
    return usage();
}

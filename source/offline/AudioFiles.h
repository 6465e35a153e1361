#pragma once

#include "offline/KeepGoing.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vandrell
{
// Sample rates the player and the render tool process at; far beyond them the voice buffers alone
// would take gigabytes.
constexpr double kLowestSampleRate = 8000.0;
constexpr double kHighestSampleRate = 384000.0;

// A number as a user would write it: no exponent, no trailing zeros.
juce::String numberText (double value);

// Empty when the rate is one we process at, otherwise why not, naming the rate as `what`.
juce::String sampleRateProblem (const juce::String& what, double sampleRate);

// A mono or stereo WAV or AIFF file read whole, or why it could not be.
struct AudioFileContents
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    juce::String error; // empty when read
};

// Both read and write a chunk of kAudioFileChunk samples at a time and ask `keepGoing` before each;
// when it says no, the read gives no audio and the write fails.
constexpr int kAudioFileChunk = 32768;

AudioFileContents readAudioFile (const juce::File& file, const KeepGoing& keepGoing = {});

// Writes `audio` to `file` as WAV, naming `target` in the error: 24-bit integer samples, or at
// `bitsPerSample` 32 the floats themselves.
juce::Result writeWavFile (const juce::File& file, const juce::File& target, const juce::AudioBuffer<float>& audio,
                           double sampleRate, const KeepGoing& keepGoing = {}, int bitsPerSample = 24);
} // namespace vandrell

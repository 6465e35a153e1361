/*
 * Answers JUCE's questions about an audio device from two numbers given at construction. Opening,
 * starting, stopping and closing change nothing, so it reports itself open and playing from the
 * start. It keeps no callback and runs no thread: blocks reach a callback only when the test calls
 * it.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// A device that is never opened: it only tells a callback its rate and buffer size, so that a
// callback can be driven by hand.
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice (double rate, int bufferSize)
        : juce::AudioIODevice ("Fake", "Fake"),
          sampleRate (rate),
          bufferSizeSamples (bufferSize)
    {}

    juce::StringArray getOutputChannelNames() override { return { "Out" }; }
    juce::StringArray getInputChannelNames() override { return { "In" }; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSizeSamples }; }
    int getDefaultBufferSize() override { return bufferSizeSamples; }
    // The requested channels, rate and size are ignored, so the constructor's values stand; the
    // empty string is JUCE's sign of success.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSizeSamples; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    // A bit mask, not a count: 1 is channel 0 alone, and the 3 below is binary 11, input channels
    // 0 and 1.
    juce::BigInteger getActiveOutputChannels() const override { return 1; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double sampleRate;
    int bufferSizeSamples;
};

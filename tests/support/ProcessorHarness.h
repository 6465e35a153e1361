#pragma once

#include "plugin/PluginProcessor.h"
#include "support/Generated.h"
#include "support/TestPlayHead.h"

// A prepared processor in one bus layout with a play head the test drives.
class ProcessorHarness
{
public:
    using Set = juce::AudioChannelSet;

    ProcessorHarness (const Set& in, const Set& out, double sampleRate, int blockSize)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        processor.setBusesLayout (layout);
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Sets a parameter to a plain value, as a host would.
    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void play (double quarterNotes, double bpm)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setPpqPosition (quarterNotes);
        playHead.position = info;
    }

    void stop (double bpm = 120.0)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (bpm);
        playHead.position = info;
    }

    void process (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); }

    // Fills every channel from the generator (channel, sample index from the start) and processes.
    void process (juce::AudioBuffer<float>& buffer, const SignalGenerator& input)
    {
        fillFromGenerator (buffer, input, elapsed);
        elapsed += buffer.getNumSamples();
        process (buffer);
    }

    VandrellTemplateAudioProcessor processor;
    TestPlayHead playHead;
    juce::MidiBuffer midi;
    long long elapsed = 0;
};

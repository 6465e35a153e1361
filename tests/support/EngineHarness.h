#pragma once

#include "engine/Engine.h"
#include "support/Generated.h"

#include <optional>

// A prepared engine with one or two inputs and outputs, the parameters and the host position
// the test sets, driven block by block as the processor drives it.
class EngineHarness
{
public:
    EngineHarness (int numInputs, int numOutputs, double sampleRate, int blockSize, std::uint64_t seed = 1)
        : engine (seed),
          inputs (numInputs),
          outputs (numOutputs)
    {
        engine.prepare ((float) sampleRate, blockSize);
    }

    void play (double quarterNotes, double bpm) { position = vandrell::HostPosition { bpm, quarterNotes, true, true }; }

    void stop (double bpm = 120.0) { position = vandrell::HostPosition { bpm, 0.0, false, false }; }

    void process (juce::AudioBuffer<float>& buffer, vandrell::NoteEvents notes = {})
    {
        engine.process ({ buffer.getArrayOfWritePointers(), inputs, outputs, buffer.getNumSamples() }, values, position,
                        notes);
    }

    // Fills every channel from the generator (channel, sample index from the start) and processes.
    void process (juce::AudioBuffer<float>& buffer, const SignalGenerator& input)
    {
        fillFromGenerator (buffer, input, elapsed);
        elapsed += buffer.getNumSamples();
        process (buffer);
    }

    vandrell::Engine engine;
    vandrell::EngineParameters values;
    std::optional<vandrell::HostPosition> position; // empty: the host says nothing
    long long elapsed = 0;

private:
    int inputs, outputs;
};

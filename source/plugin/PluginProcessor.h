#pragma once

#include "editor/GestureKeyboard.h"
#include "engine/Engine.h"
#include "engine/PlainValues.h"
#include "parameters/PreferenceManager.h"
#include "plugin/ProcessorEdits.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <optional>

// A seed from the system's entropy source, so that new instances differ from each other and from
// one launch to the next.
std::uint64_t freshSeed();

class VandrellTemplateAudioProcessor : public juce::AudioProcessor
{
public:
    VandrellTemplateAudioProcessor();
    ~VandrellTemplateAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The instance's random seed. A new instance takes a fresh one from the system; the host state
    // keeps it, presets do not. Safe to call from any thread.
    std::uint64_t getSeed() const { return engine.getSeed(); }
    void setSeed (std::uint64_t newSeed) { engine.setSeed (newSeed); }

    // The engine, for the editor's display state and for inspection while no block runs.
    const vandrell::Engine& getEngine() const { return engine; }

    // The undo history and A/B compare of the window; the history is not part of the saved state.
    vandrell::ProcessorEdits& getEdits() { return *edits; }

    // The gesture keys of the window and the app, and how notes play: the host state keeps those
    // settings, presets do not.
    vandrell::GestureKeyboard& getGestureKeyboard() { return gestureKeyboard; }

    juce::AudioProcessorValueTreeState parameters;
    vandrell::PresetManager presetManager;
    vandrell::PreferenceManager preferenceManager;

private:
    std::optional<vandrell::HostPosition> readHostPosition();
    vandrell::EngineParameters readParameters() const;

    // The notes of a block, up to kMaxNotes of them (the rest of a crowded block is dropped).
    vandrell::NoteEvents readNotes (const juce::MidiBuffer& midi, int numSamples);

    class Keyboard : public vandrell::GestureKeyboard
    {
    public:
        Keyboard (vandrell::Engine& engineToPlay, juce::AudioProcessor& processorToTell)
            : engine (engineToPlay),
              processor (processorToTell)
        {}
        void pressKey (int gesture) override { keys.press (gesture); }
        void releaseKey (int gesture) override { keys.release (gesture); }
        vandrell::GestureSettings getSettings() const override { return engine.getGestureSettings(); }
        // The host keeps the settings with its project: a change marks the project changed.
        void setSettings (const vandrell::GestureSettings& settings) override;

        vandrell::Engine& engine;
        juce::AudioProcessor& processor;
        vandrell::ScreenKeys keys;
    };

    vandrell::Engine engine;
    Keyboard gestureKeyboard { engine, *this };
    static constexpr int kMaxNotes = 1024;
    std::array<vandrell::NoteEvent, kMaxNotes> notes {};
    std::unique_ptr<vandrell::ProcessorEdits> edits; // made once the parameters exist

    // The raw values of the fifteen, in host order.
    std::array<std::atomic<float>*, vandrell::kParameterCount> raw {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VandrellTemplateAudioProcessor)
};

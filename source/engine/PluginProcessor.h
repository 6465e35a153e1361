#pragma once

#include "engine/BarPhase.h"
#include "engine/LevelDisplay.h"
#include "engine/LevelFollower.h"
#include "engine/RepeatCount.h"
#include "engine/Repeater.h"
#include "engine/Smoothers.h"
#include "engine/StatefulPRNG.h"
#include "engine/StepClock.h"
#include "engine/WorkBuffers.h"
#include "parameters/PreferenceManager.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace vandrell
{
// Where the host's transport stands at the start of a block.
struct HostPosition
{
    double tempo = 120.0; // beats per minute, as the host reports it
    double quarterNotes = 0.0; // musical position
    bool playing = false;
};

// The ten parameters as the engine uses them, read once per block.
struct EngineParameters
{
    int rateNumerator = 1;
    int rateDenominator = 16;
    float swing = 0.5f; // fraction
    float probability = 1.0f; // fraction
    bool through = false;
    int divisions = 8;
    bool sync = false;
    bool stereo = false;
    float scatter = 0.0f; // fraction
    float mix = 1.0f; // fraction
};
} // namespace vandrell

class VandrellTemplateAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int kDisplayLength = vandrell::kDisplayLength;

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

    // Display state shared with the editor: written by the audio thread, read by the editor's timer.
    std::atomic<float> currentTempo { 120.0f };
    std::atomic<int> displayHead { 0 };
    std::array<std::atomic<float>, kDisplayLength> inputLevelHistory;
    std::array<std::atomic<float>, kDisplayLength> wetLevelHistory;

    juce::AudioProcessorValueTreeState parameters;
    vandrell::PresetManager presetManager;
    vandrell::PreferenceManager preferenceManager;

private:
    vandrell::HostPosition readHostPosition();
    vandrell::EngineParameters readParameters() const;
    void handleTransport (const vandrell::HostPosition& position);
    void processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                       const vandrell::EngineParameters& values);
    void runVoices (int numSamples, const vandrell::EngineParameters& values, float tempo, float ratio, bool stereoOut);
    static void runChannel (vandrell::Repeater& voiceA, vandrell::Repeater& voiceB, std::int32_t subStep,
                            const float* input, float* wet, float* gate, int start, int end);
    void decideTriggers (std::int32_t subStep, float pairSeconds, const vandrell::RepeatCount& repeatCount,
                         const vandrell::EngineParameters& values);
    void applyScatter (int numSamples);
    void applyThrough (int numSamples, bool stereoOut);
    void followLevels (int numSamples, bool stereoOut);
    void mixDryAndWet (int numSamples, bool stereoOut);
    std::array<vandrell::Repeater*, 4> voices();

    vandrell::WorkBuffers work;

    float panTarget = 0.0f;
    vandrell::LevelFollower inputLevelFollower, wetLevelFollower;
    vandrell::TwoPoleSmoother panSmoother, gateLeftSmoother, gateRightSmoother;
    vandrell::OnePoleSmoother scatterSmoother, mixSmoother;
    vandrell::Repeater voiceLeftA, voiceRightA, voiceLeftB, voiceRightB;
    // Each source keeps its draws this far apart: fire decisions, repeat counts, pan positions.
    vandrell::StatefulPRNG probabilityLeftRandom { 0.25f }, probabilityRightRandom { 0.25f };
    vandrell::StatefulPRNG repeatsRandom { 0.1f }, panRandom { 0.15f };
    vandrell::StepClock stepClock;
    vandrell::BarPhase barPhase;
    bool wasPlaying = false;

    struct RawParameters
    {
        std::atomic<float>* rateNumerator = nullptr;
        std::atomic<float>* rateDenominator = nullptr;
        std::atomic<float>* swing = nullptr;
        std::atomic<float>* probability = nullptr;
        std::atomic<float>* through = nullptr;
        std::atomic<float>* divisions = nullptr;
        std::atomic<float>* sync = nullptr;
        std::atomic<float>* stereo = nullptr;
        std::atomic<float>* scatter = nullptr;
        std::atomic<float>* mix = nullptr;
    } raw;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VandrellTemplateAudioProcessor)
};

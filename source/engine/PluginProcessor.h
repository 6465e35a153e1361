#pragma once

#include "engine/BarPhase.h"
#include "engine/LevelDisplay.h"
#include "engine/LevelFollower.h"
#include "engine/RandomSource.h"
#include "engine/RepeatCount.h"
#include "engine/Repeater.h"
#include "engine/Smoothers.h"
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
    bool hasMusicalPosition = false; // the host gave a usable quarterNotes
    bool playing = false;
};

// What one sub-step decided.
struct SubStepDecision
{
    std::int64_t songIndex = -1; // two per pair from the song's start; -1 without a musical position
    bool firesLeft = false; // both channels when linked
    bool firesRight = false; // in stereo mode
    int countLeft = 0; // repeats of a channel that fired
    int countRight = 0;
    float pan = 0.0f; // -1..1, before Scatter scales it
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

    // The instance's random seed. A new instance takes a fresh one from the system; the host state
    // keeps it, presets do not. Safe to call from any thread: the engine takes a new seed at the
    // start of its next block.
    std::uint64_t getSeed() const { return seed.load (std::memory_order_relaxed); }
    void setSeed (std::uint64_t newSeed) { seed.store (newSeed, std::memory_order_relaxed); }

    // The last decisions of the sub-steps, for inspection on the audio thread or while no block
    // runs: decision n (counted from 0 since construction) is at n % kDecisionHistory.
    static constexpr int kDecisionHistory = 256;
    const std::array<vandrell::SubStepDecision, kDecisionHistory>& getRecentDecisions() const
    {
        return recentDecisions;
    }
    std::uint64_t getDecisionCount() const { return decisionCount; }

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
    void handleTransport (const vandrell::HostPosition& position, int numSamples);
    void processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                       const vandrell::EngineParameters& values);
    void runVoices (int numSamples, const vandrell::EngineParameters& values, float tempo, float ratio, bool stereoOut);
    static void runChannel (vandrell::Repeater& voiceA, vandrell::Repeater& voiceB, std::int32_t subStep,
                            const float* input, float* wet, float* gate, int start, int end);
    // Decides and starts the voices of a sub-step that begins; returns its scatter position.
    float decideTriggers (std::int32_t subStep, std::int32_t trigger, float pairSeconds,
                          const vandrell::RepeatCount& repeatCount, const vandrell::EngineParameters& values);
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
    std::atomic<std::uint64_t> seed;
    vandrell::RandomSource random;
    // The host plays and gives a musical position: draws follow the place in the song.
    bool drawsFollowSong = false;
    // Where the song will be at the next block, counted on from the host's last placing of it.
    double countedQuarterNotes = 0.0;
    std::array<vandrell::SubStepDecision, kDecisionHistory> recentDecisions {};
    std::uint64_t decisionCount = 0;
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

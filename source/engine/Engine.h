#pragma once

// The engine: everything that runs per sample, from the host's block to the output and the
// display state. This folder is plain C++: it includes no JUCE header and no other folder of
// source/, and its library links nothing of JUCE (the build gives it no JUCE include path), so
// that it is tested and benchmarked on its own. The plug-in's processor only adapts it to the host.

#include "engine/BarPhase.h"
#include "engine/DisplayState.h"
#include "engine/Gestures.h"
#include "engine/LevelFollower.h"
#include "engine/RandomSource.h"
#include "engine/RepeatCount.h"
#include "engine/Repeater.h"
#include "engine/Smoothers.h"
#include "engine/StepClock.h"
#include "engine/ToneFilter.h"
#include "engine/WorkBuffers.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace vandrell
{
// Where the host's transport stands at the start of a block.
struct HostPosition
{
    double tempo = 120.0; // beats per minute, as the host reports it; finite
    double quarterNotes = 0.0; // musical position
    bool hasMusicalPosition = false; // the host gave a usable quarterNotes
    bool playing = false;
};

// What one sub-step decided.
struct SubStepDecision
{
    bool followsSong = false; // the host plays: the sub-step has a place in the song
    std::int64_t songIndex = 0; // that place, two per pair from the song's start (negative before it)
    int sample = 0; // where in its block the sub-step started
    bool firesLeft = false; // both channels when linked
    bool firesRight = false; // in stereo mode
    int countLeft = 0; // repeats of a channel that fired
    int countRight = 0;
    bool reversedLeft = false; // the repeats after the first play backwards
    bool reversedRight = false;
    bool heldLeft = false; // replays the slice the voice holds
    bool heldRight = false;
    float pan = 0.0f; // -1..1, before Scatter scales it
    std::uint32_t gestures = 0; // bit l: gesture lane l played (GestureLanes::Lane)
    int roll = -1; // the roll that set the sub-step's length, 0 (1/4) .. 6 (1/64)
    float pitch = 0.0f; // semitones each repeat moved
    float reverseChance = 0.0f;
};

// The parameters as the engine uses them, read once per block. At their defaults the five added
// after the first ten leave every output sample as it was without them.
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
    float decay = 0.0f; // fraction of gain each repeat loses
    float pitch = 0.0f; // semitones each repeat moves
    float reverse = 0.0f; // chance, 0..1, that a fired sub-step replays backwards
    float tone = 0.0f; // -1..1: low-pass below 0, high-pass above, off at 0
    bool hold = false; // every sub-step replays the slice its voice holds
};

// One block's audio, processed in place: the first `inputs` channels carry the input, the first
// `outputs` take the output. One input or two; one output or two, never fewer than inputs.
struct AudioChannels
{
    float* const* channels = nullptr;
    int inputs = 0;
    int outputs = 0;
    int numSamples = 0;
};

class Engine
{
public:
    explicit Engine (std::uint64_t seed);

    // Allocates; not on the audio thread. A block longer than the maximum is processed in pieces.
    void prepare (float sampleRate, int maximumBlockSize);

    // Forgets what plays and glides, keeping the preparation.
    void reset();

    // `position` is empty for a block the host said nothing about; `notes` are played at their
    // samples. Without notes (and none held) the output is what it was before notes existed.
    void process (const AudioChannels& audio, const EngineParameters& values,
                  const std::optional<HostPosition>& position, NoteEvents notes = {});

    // The random seed. Safe to call from any thread: the engine takes a new seed at the start of
    // its next block.
    std::uint64_t getSeed() const { return seed.load (std::memory_order_relaxed); }
    void setSeed (std::uint64_t newSeed) { seed.store (newSeed, std::memory_order_relaxed); }

    // How notes play. Safe to call from any thread; taken at the start of the next block. A new
    // base note lets go of every key held.
    GestureSettings getGestureSettings() const;
    void setGestureSettings (const GestureSettings& settings);

    // The last decisions of the sub-steps, for inspection on the audio thread or while no block
    // runs: decision n (counted from 0 since construction) is at n % kDecisionHistory.
    static constexpr int kDecisionHistory = 256;
    const std::array<SubStepDecision, kDecisionHistory>& getRecentDecisions() const { return recentDecisions; }
    std::uint64_t getDecisionCount() const { return decisionCount; }

    const DisplayState& getDisplayState() const { return display; }

private:
    HostPosition placeTransport (const std::optional<HostPosition>& reported);
    void processWithGestures (const AudioChannels& audio, const EngineParameters& values, NoteEvents notes);
    // Plays what the keys ask of each lane that is due now; returns how many samples, up to
    // `limit`, play before a lane is due, and sets `startsSubStep` where a sub-step starts now.
    int playDueGestures (const EngineParameters& values, const GestureLanes& wanted, bool quantised, int limit,
                         bool& startsSubStep);
    void switchRoll (const EngineParameters& values, const GestureLane& lane);
    // Samples from now to the next sub-step start of the grid playing, or `limit`.
    int samplesToNextSubStep (int limit);
    // Samples from now to where the roll's grid next begins a sub-step, or `limit`.
    int samplesToRollStart (int roll, int limit) const;
    EngineParameters playedValues (const EngineParameters& values) const;
    void startTake();
    void handleTransport (const HostPosition& position, int numSamples, bool pairLengthChanged);
    // `startsSubStep`: the sub-step playing starts again at the first sample.
    void processChunk (const AudioChannels& audio, int startSample, int numSamples, const EngineParameters& values,
                       bool startsSubStep = false);
    void runVoices (int firstSample, int numSamples, const EngineParameters& values, float tempo, float ratio,
                    bool stereoOut);
    static void runChannel (Repeater& voiceA, Repeater& voiceB, std::int32_t subStep, const float* input, float* wet,
                            float* gate, int start, int end);
    // Decides and starts the voices of a sub-step that begins; returns its scatter position.
    float decideTriggers (std::int32_t subStep, std::int32_t trigger, int sampleInBlock, float pairSeconds,
                          const RepeatCount& repeatCount, const EngineParameters& values);
    // Starts one channel's voice for a sub-step of `segmentSeconds` that fires; returns its plays.
    static int startVoice (Repeater& voice, float segmentSeconds, int drawnCount, const ReplayShape& shape, bool hold,
                           bool& held);
    void applyScatter (int numSamples);
    void applyThrough (int numSamples, bool stereoOut);
    void followLevels (int numSamples, bool stereoOut);
    void mixDryAndWet (int numSamples, bool stereoOut);
    std::array<Repeater*, 4> voices();

    WorkBuffers work;
    DisplayState display;

    float panTarget = 0.0f;
    LevelFollower inputLevelFollower, wetLevelFollower;
    TwoPoleSmoother panSmoother, gateLeftSmoother, gateRightSmoother;
    OnePoleSmoother scatterSmoother, mixSmoother;
    ToneFilter toneFilter;
    Repeater voiceLeftA, voiceRightA, voiceLeftB, voiceRightB;
    std::atomic<std::uint64_t> seed;
    RandomSource random;
    // Where the song will be at the next block, counted on from the host's last placing of it, and
    // the tempo it was counted at.
    double countedQuarterNotes = 0.0;
    double countedTempo = 0.0;
    std::array<SubStepDecision, kDecisionHistory> recentDecisions {};
    std::uint64_t decisionCount = 0;
    StepClock stepClock;
    BarPhase barPhase;
    // The host plays: the draws follow the place in the song.
    bool wasPlaying = false;

    // The song's sample while the host plays, counted on while it stands: the grid rolls follow.
    double timeline = 0.0;
    // Samples processed since construction: the ramps of the bending gestures step on this grid.
    std::uint64_t processedSamples = 0;
    std::atomic<int> gestureBaseNote { GestureSettings::kDefaultBaseNote };
    std::atomic<bool> gesturesQuantised { true };
    int baseNote = GestureSettings::kDefaultBaseNote;
    GestureKeys keys;
    GestureLanes playing;
    std::array<std::uint64_t, GestureLanes::count> laneStarts {};
};
} // namespace vandrell

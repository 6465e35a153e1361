#include "engine/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "engine/MusicalTime.h"
#include "engine/RunScan.h"
#include "engine/ScatterPan.h"
#include "parameters/ParameterFactory.h"
#include "parameters/ParameterIds.h"
#include "parameters/StateFormat.h"
#include "plugin/ProductIdentity.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace vandrell;

namespace
{
bool isUsable (juce::Optional<double> value) { return value.hasValue() && std::isfinite (*value); }

// The engine's signals add a few of these at a time (voices, through, channels): held this far
// below the float range, some 600 dB above full scale, no sum can overflow.
constexpr float kLargestInput = 0x1p100f;

// A NaN or infinity that reached a voice, a smoother or a level follower would stay there and
// poison every later block, so non-finite input counts as silence.
void copyFinite (const float* source, std::size_t n, float* destination)
{
    for (std::size_t i = 0; i < n; ++i)
        destination[i] = std::isfinite (source[i]) ? std::clamp (source[i], -kLargestInput, kLargestInput) : 0.0f;
}

// A seed from the system's entropy source, so that new instances differ from each other and from
// one launch to the next.
std::uint64_t freshSeed()
{
    try
    {
        std::random_device device;
        return ((std::uint64_t) device() << 32) ^ (std::uint64_t) device();
    }
    catch (...)
    {
        // No entropy source: the clock and this call's address still differ between instances.
        return (std::uint64_t) juce::Time::getHighResolutionTicks() ^ (std::uint64_t) (std::uintptr_t) &freshSeed;
    }
}

// At 0 % nothing fires, not even on a draw of exactly 0.
bool fires (float draw, float probability) { return draw <= probability && probability > 0.0f; }

// Starts `voice` on a slice of `segmentSeconds` / `count` unless the slice is empty. Lengths
// beyond the int range saturate; the voice cuts them to its 64 seconds anyway.
void startSlice (Repeater& voice, float segmentSeconds, int count)
{
    const auto slice = segmentSeconds / (float) count;
    if (slice > 0.0f && count > 0)
    {
        const auto samples = slice * voice.getSampleRate();
        constexpr auto largestLength = 2147483520.0f; // the largest float below 2^31
        voice.start (samples < largestLength ? (std::int32_t) samples : (std::int32_t) largestLength, count);
    }
}

// The next sample after `start` where a sub-step begins, or `numSamples`. Sub-steps last
// hundreds of samples or more.
int nextSubStepStart (const std::int32_t* triggers, int start, int numSamples)
{
    return endOfRun (triggers, start + 1, numSamples, IsZero());
}
} // namespace

VandrellTemplateAudioProcessor::VandrellTemplateAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr),
      presetManager (parameters),
      seed (freshSeed())
{
    random.setSeed (seed.load());
    addPluginParameters (parameters);

    raw.rateNumerator = parameters.getRawParameterValue (kParameter_RateN);
    raw.rateDenominator = parameters.getRawParameterValue (kParameter_RateD);
    raw.swing = parameters.getRawParameterValue (kParameter_Swing);
    raw.probability = parameters.getRawParameterValue (kParameter_Probability);
    raw.through = parameters.getRawParameterValue (kParameter_Through);
    raw.divisions = parameters.getRawParameterValue (kParameter_Divisions);
    raw.sync = parameters.getRawParameterValue (kParameter_Sync);
    raw.stereo = parameters.getRawParameterValue (kParameter_Stereo);
    raw.scatter = parameters.getRawParameterValue (kParameter_Scatter);
    raw.mix = parameters.getRawParameterValue (kParameter_DryWetMix);

    displayHead.store (0);
    for (int i = 0; i < kDisplayLength; ++i)
    {
        inputLevelHistory[(size_t) i].store (0.0f);
        wetLevelHistory[(size_t) i].store (0.0f);
    }
}

VandrellTemplateAudioProcessor::~VandrellTemplateAudioProcessor() = default;

const juce::String VandrellTemplateAudioProcessor::getName() const { return kProductName; }

std::array<Repeater*, 4> VandrellTemplateAudioProcessor::voices()
{
    return { &voiceLeftA, &voiceRightA, &voiceLeftB, &voiceRightB };
}

void VandrellTemplateAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto fs = (float) sampleRate;

    work.allocate (maximumExpectedSamplesPerBlock);
    for (auto* voice : voices())
        voice->prepare (fs);

    stepClock.prepare (fs);
    inputLevelFollower.prepare (fs);
    wetLevelFollower.prepare (fs);
    barPhase.prepare (fs);

    for (auto* smoother : { &panSmoother, &gateLeftSmoother, &gateRightSmoother })
        smoother->prepare (fs);
    scatterSmoother.prepare (fs);
    mixSmoother.prepare (fs);
}

void VandrellTemplateAudioProcessor::releaseResources()
{
    // Buffers stay until the next preparation or destruction.
}

void VandrellTemplateAudioProcessor::reset()
{
    for (auto* voice : voices())
        voice->clear();

    for (auto* smoother : { &panSmoother, &gateLeftSmoother, &gateRightSmoother })
        smoother->jumpToNextInput();
    scatterSmoother.jumpToNextInput();
    mixSmoother.jumpToNextInput();

    inputLevelFollower.clear();
    wetLevelFollower.clear();

    // Each level stands alone for the editor, which may see a mix of old and new ones anyway: plain
    // stores, without the fence of each ordered one, which would make these 2240 stores the
    // largest cost of reset().
    for (int i = 0; i < kDisplayLength; ++i)
    {
        inputLevelHistory[(size_t) i].store (0.0f, std::memory_order_relaxed);
        wetLevelHistory[(size_t) i].store (0.0f, std::memory_order_relaxed);
    }
}

HostPosition VandrellTemplateAudioProcessor::readHostPosition()
{
    HostPosition position;

    if (auto* hostPlayHead = getPlayHead())
    {
        if (const auto info = hostPlayHead->getPosition())
        {
            // Non-finite values count as not supplied: they must never reach an integer conversion.
            // Nor may a tempo beyond the float range, which the engine keeps as a float.
            if (const auto bpm = info->getBpm(); isUsable (bpm) && std::isfinite ((float) *bpm))
                position.tempo = *bpm;
            if (const auto ppq = info->getPpqPosition(); isUsable (ppq))
            {
                position.quarterNotes = *ppq;
                position.hasMusicalPosition = true;
            }
            position.playing = info->getIsPlaying();
            currentTempo.store (juce::jmax (1.0f, (float) position.tempo));
            return position;
        }
    }

    // LV2 hosts send the transport only when it changes (and JUCE's wrapper then reports nothing
    // for the blocks between): a song that was playing plays on at the tempo it had.
    if (wasPlaying && drawsFollowSong)
    {
        position.tempo = (double) currentTempo.load (std::memory_order_relaxed);
        position.playing = true;
        return position;
    }

    currentTempo.store (juce::jmax (1.0f, (float) position.tempo));
    return position;
}

EngineParameters VandrellTemplateAudioProcessor::readParameters() const
{
    EngineParameters values;
    values.rateNumerator = (int) raw.rateNumerator->load();
    values.rateDenominator = (int) raw.rateDenominator->load();
    values.swing = raw.swing->load() * 0.01f;
    values.probability = raw.probability->load() * 0.01f;
    values.through = raw.through->load() != 0.0f;
    values.divisions = (int) raw.divisions->load();
    values.sync = raw.sync->load() != 0.0f;
    values.stereo = raw.stereo->load() != 0.0f;
    values.scatter = raw.scatter->load() * 0.01f;
    values.mix = raw.mix->load() * 0.01f;
    return values;
}

void VandrellTemplateAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();

    for (int channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (work.size == 0)
        return;

    const auto position = readHostPosition();
    const auto values = readParameters();
    if (const auto newSeed = seed.load (std::memory_order_relaxed); newSeed != random.getSeed())
        random.setSeed (newSeed);

    // The host position belongs to the block's first sample: the clock is resynchronised once
    // and then runs on through every piece of the block.
    // The clock finds its place in the song with this block's pair length, not the last one's.
    stepClock.setBlockTiming (currentTempo.load (std::memory_order_relaxed),
                              (float) values.rateNumerator / (float) values.rateDenominator, values.swing);
    handleTransport (position, numSamples);

    // A block longer than the prepared maximum runs in pieces that fit the work buffers.
    for (int start = 0; start < numSamples; start += work.size)
        processChunk (buffer, start, juce::jmin (work.size, numSamples - start), values);
}

void VandrellTemplateAudioProcessor::handleTransport (const HostPosition& position, int numSamples)
{
    if (! position.playing)
    {
        // The clock runs on freely and the voices finish what they play.
        wasPlaying = false;
        drawsFollowSong = false;
        return;
    }

    const auto starting = ! wasPlaying;
    if (starting)
    {
        // What played and glided while the transport stood must not colour the take.
        for (auto* voice : voices())
            voice->stop();
        panTarget = 0.0f;
        for (auto* smoother : { &panSmoother, &gateLeftSmoother, &gateRightSmoother })
            smoother->jumpToNextInput();
    }
    wasPlaying = true;

    // Hosts that count in ticks report positions rounded to a fraction of a beat, and some report
    // one only now and then. While the host stays that close to the quarter notes counted since
    // it last placed the song, or gives none, the count goes on; a real move places it anew.
    constexpr double tolerance = 1.0 / 480.0;
    const auto onCourse = ! starting && drawsFollowSong
                          && (! position.hasMusicalPosition
                              || std::abs (position.quarterNotes - countedQuarterNotes) <= tolerance);
    drawsFollowSong = onCourse || position.hasMusicalPosition;
    const auto quarterNotes = onCourse ? countedQuarterNotes : position.quarterNotes;

    const auto samplePosition = StepClock::hostSamplePosition (quarterNotes, position.tempo, stepClock.getSampleRate());
    stepClock.resynchronise (samplePosition);
    barPhase.setPendingPosition (samplePosition);

    const auto tempo = position.tempo > 0.0 ? position.tempo : 1.0;
    countedQuarterNotes = quarterNotes + (double) numSamples * tempo / (60.0 * (double) stepClock.getSampleRate());
}

void VandrellTemplateAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                                   const EngineParameters& values)
{
    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();
    const auto stereoOut = outs > 1;
    const auto n = (size_t) numSamples;
    const auto tempo = currentTempo.load (std::memory_order_relaxed);
    const auto ratio = (float) values.rateNumerator / (float) values.rateDenominator;

    copyFinite (buffer.getReadPointer (0, startSample), n, work.inputLeft.get());
    if (ins > 1)
        copyFinite (buffer.getReadPointer (1, startSample), n, work.inputRight.get());
    else if (stereoOut)
        std::copy_n (work.inputLeft.get(), n, work.inputRight.get());

    scatterSmoother.fill (work.scatterBuffer.get(), numSamples, values.scatter);
    mixSmoother.fill (work.mixBuffer.get(), numSamples, values.mix);

    stepClock.run (work.subStepBuffer.get(), work.triggerBuffer.get(), numSamples);

    runVoices (numSamples, values, tempo, ratio, stereoOut);

    if (stereoOut)
        applyScatter (numSamples);

    if (values.through)
        applyThrough (numSamples, stereoOut);

    barPhase.fill (work.barPhaseBuffer.get(), numSamples, tempo);
    followLevels (numSamples, stereoOut);
    writeLevelDisplay (work.barPhaseBuffer.get(), work.inputLevelBuffer.get(), work.wetLevelBuffer.get(), numSamples,
                       displayHead, inputLevelHistory.data(), wetLevelHistory.data());

    mixDryAndWet (numSamples, stereoOut);

    std::copy_n (work.outputLeft.get(), n, buffer.getWritePointer (0, startSample));
    if (stereoOut)
        std::copy_n (work.outputRight.get(), n, buffer.getWritePointer (1, startSample));
}

void VandrellTemplateAudioProcessor::runVoices (int numSamples, const EngineParameters& values, float tempo,
                                                float ratio, bool stereoOut)
{
    const RepeatCount repeatCount (values.divisions);
    const auto pairSeconds = (kWholeNoteSecondsAtOneBpm / tempo) * (2.0f * ratio);
    const auto* subSteps = work.subStepBuffer.get();
    const auto* triggers = work.triggerBuffer.get();

    // From one sub-step start to the next, the channels' voices do not meet: each channel runs
    // through the stretch on its own, which is the same as running them sample by sample in turn.
    int start = 0;
    while (start < numSamples)
    {
        const auto subStep = subSteps[start];
        if (triggers[start] != 0)
            work.panBuffer[(size_t) start] = decideTriggers (subStep, triggers[start], pairSeconds, repeatCount,
                                                             values);

        const auto end = nextSubStepStart (triggers, start, numSamples);

        runChannel (voiceLeftA, voiceLeftB, subStep, work.inputLeft.get(), work.wetLeft.get(),
                    work.gateLeftBuffer.get(), start, end);
        if (stereoOut)
            runChannel (voiceRightA, voiceRightB, subStep, work.inputRight.get(), work.wetRight.get(),
                        work.gateRightBuffer.get(), start, end);
        start = end;
    }
}

void VandrellTemplateAudioProcessor::runChannel (Repeater& voiceA, Repeater& voiceB, std::int32_t subStep,
                                                 const float* input, float* wet, float* gate, int start, int end)
{
    const auto n = end - start;
    const auto activeA = voiceA.process (input + start, wet + start, n, false);
    const auto activeB = voiceB.process (input + start, wet + start, n, true);

    // 0 while the sub-step's own voice plays: the through signal gives way to it.
    const auto busy = subStep == 0 ? activeA : activeB;
    std::fill_n (gate + start, busy, 0.0f);
    std::fill_n (gate + start + busy, n - busy, 1.0f);
}

float VandrellTemplateAudioProcessor::decideTriggers (std::int32_t subStep, std::int32_t trigger, float pairSeconds,
                                                      const RepeatCount& repeatCount, const EngineParameters& values)
{
    SubStepDecision decision;
    if (drawsFollowSong)
        decision.songIndex = stepClock.songIndexOf (trigger, subStep);
    const auto& draws = drawsFollowSong ? random.atSongIndex (decision.songIndex) : random.next();

    const auto segmentSeconds = subStep == 0 ? pairSeconds * values.swing : pairSeconds * (1.0f - values.swing);
    auto& left = subStep == 0 ? voiceLeftA : voiceLeftB;
    auto& right = subStep == 0 ? voiceRightA : voiceRightB;

    decision.firesLeft = fires (draws.fireLeft, values.probability);
    if (decision.firesLeft)
        decision.countLeft = repeatCount.fromDraw (draws.countLeft, values.sync);

    if (values.stereo)
    {
        decision.firesRight = fires (draws.fireRight, values.probability);
        if (decision.firesRight)
            decision.countRight = repeatCount.fromDraw (draws.countRight, values.sync);
    }
    else
    {
        decision.firesRight = decision.firesLeft;
        decision.countRight = decision.countLeft;
    }

    if (decision.firesLeft)
        startSlice (left, segmentSeconds, decision.countLeft);
    if (decision.firesRight)
        startSlice (right, segmentSeconds, decision.countRight);

    // Scatter takes a new position at every sub-step start, whether it fired or not.
    decision.pan = 2.0f * draws.pan - 1.0f;
    recentDecisions[(size_t) (decisionCount++ % kDecisionHistory)] = decision;
    return decision.pan;
}

void VandrellTemplateAudioProcessor::applyScatter (int numSamples)
{
    const auto* triggers = work.triggerBuffer.get();
    const auto* __restrict scatter = work.scatterBuffer.get();
    auto* __restrict pan = work.panBuffer.get();
    auto* __restrict wetLeft = work.wetLeft.get();
    auto* __restrict wetRight = work.wetRight.get();

    // From one sub-step start to the next the position holds: those stretches vectorise.
    auto target = panTarget;
    int start = 0;
    while (start < numSamples)
    {
        // runVoices left the position each sub-step start decided at that start.
        if (triggers[start] != 0)
            target = pan[start];
        const auto end = nextSubStepStart (triggers, start, numSamples);
        for (int i = start; i < end; ++i)
            pan[i] = target * scatter[i];
        start = end;
    }
    panTarget = target;

    panSmoother.process (pan, numSamples);

    scatterPan (pan, wetLeft, wetRight, numSamples);
}

void VandrellTemplateAudioProcessor::applyThrough (int numSamples, bool stereoOut)
{
    gateLeftSmoother.process (work.gateLeftBuffer.get(), numSamples);
    for (int i = 0; i < numSamples; ++i)
        work.wetLeft[(size_t) i] += work.inputLeft[(size_t) i] * work.gateLeftBuffer[(size_t) i];

    if (! stereoOut)
        return;

    gateRightSmoother.process (work.gateRightBuffer.get(), numSamples);
    for (int i = 0; i < numSamples; ++i)
        work.wetRight[(size_t) i] += work.inputRight[(size_t) i] * work.gateRightBuffer[(size_t) i];
}

void VandrellTemplateAudioProcessor::followLevels (int numSamples, bool stereoOut)
{
    auto* inputLevels = work.inputLevelBuffer.get();
    auto* wetLevels = work.wetLevelBuffer.get();

    if (stereoOut)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            inputLevels[i] = (work.inputLeft[(size_t) i] + work.inputRight[(size_t) i]) * 0.5f;
            wetLevels[i] = (work.wetLeft[(size_t) i] + work.wetRight[(size_t) i]) * 0.5f;
        }
    }
    else
    {
        std::copy_n (work.inputLeft.get(), (size_t) numSamples, inputLevels);
        std::copy_n (work.wetLeft.get(), (size_t) numSamples, wetLevels);
    }

    LevelFollower::process (inputLevelFollower, inputLevels, wetLevelFollower, wetLevels, numSamples);
}

void VandrellTemplateAudioProcessor::mixDryAndWet (int numSamples, bool stereoOut)
{
    const auto* mix = work.mixBuffer.get();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = mix[i];
        work.outputLeft[(size_t) i] = (1.0f - m) * work.inputLeft[(size_t) i] + m * work.wetLeft[(size_t) i];
    }

    if (! stereoOut)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = mix[i];
        work.outputRight[(size_t) i] = (1.0f - m) * work.inputRight[(size_t) i] + m * work.wetRight[(size_t) i];
    }
}

double VandrellTemplateAudioProcessor::getTailLengthSeconds() const { return 300.0; }
bool VandrellTemplateAudioProcessor::acceptsMidi() const { return false; }
bool VandrellTemplateAudioProcessor::producesMidi() const { return false; }
bool VandrellTemplateAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VandrellTemplateAudioProcessor::createEditor()
{
    return new VandrellTemplateAudioProcessorEditor (*this);
}

bool VandrellTemplateAudioProcessor::hasEditor() const { return true; }
int VandrellTemplateAudioProcessor::getNumPrograms() { return 1; }
int VandrellTemplateAudioProcessor::getCurrentProgram() { return 0; }
void VandrellTemplateAudioProcessor::setCurrentProgram (int) {}

const juce::String VandrellTemplateAudioProcessor::getProgramName (int index)
{
    // VST3 validators reject a program list whose only entry has no name.
    return index == 0 ? juce::String ("Default") : juce::String();
}

void VandrellTemplateAudioProcessor::changeProgramName (int, const juce::String&) {}

void VandrellTemplateAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeHostState (parameters, presetManager.getPresetPath(), getSeed(), destData);
}

void VandrellTemplateAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto state = readHostState (data, sizeInBytes);
    if (! state.has_value())
        return;

    if (state->parameterTree.isValid())
        replaceParameterState (parameters, state->parameterTree);

    if (isAbsolutePathOnThisPlatform (state->presetPath))
        presetManager.setPresetPath (state->presetPath);

    if (state->seed.has_value())
        setSeed (*state->seed);
}

bool VandrellTemplateAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    return (in == mono && out == mono) || (in == mono && out == stereo) || (in == stereo && out == stereo);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VandrellTemplateAudioProcessor(); }

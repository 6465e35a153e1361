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
      presetManager (parameters)
{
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
        smoother->unprime();
    scatterSmoother.unprime();
    mixSmoother.unprime();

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
                position.quarterNotes = *ppq;
            position.playing = info->getIsPlaying();
        }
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

    // The host position belongs to the block's first sample: the clock is resynchronised once
    // and then runs on through every piece of the block.
    handleTransport (position);

    // A block longer than the prepared maximum runs in pieces that fit the work buffers.
    for (int start = 0; start < numSamples; start += work.size)
        processChunk (buffer, start, juce::jmin (work.size, numSamples - start), values);
}

void VandrellTemplateAudioProcessor::handleTransport (const HostPosition& position)
{
    if (! position.playing)
    {
        // The clock runs on freely and the voices finish what they play.
        wasPlaying = false;
        return;
    }

    if (! wasPlaying)
        for (auto* voice : voices())
            voice->stop();
    wasPlaying = true;

    const auto samplePosition = StepClock::hostSamplePosition (position.quarterNotes, position.tempo,
                                                               stepClock.getSampleRate());
    stepClock.resynchronise (samplePosition);
    barPhase.setPendingPosition (samplePosition);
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

    stepClock.setBlockTiming (tempo, ratio, values.swing);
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
            decideTriggers (subStep, pairSeconds, repeatCount, values);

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

void VandrellTemplateAudioProcessor::decideTriggers (std::int32_t subStep, float pairSeconds,
                                                     const RepeatCount& repeatCount, const EngineParameters& values)
{
    const auto segmentSeconds = subStep == 0 ? pairSeconds * values.swing : pairSeconds * (1.0f - values.swing);
    auto& left = subStep == 0 ? voiceLeftA : voiceLeftB;
    auto& right = subStep == 0 ? voiceRightA : voiceRightB;

    if (! values.stereo)
    {
        if (! fires (probabilityLeftRandom.generateValue(), values.probability))
            return;

        const auto count = repeatCount.fromDraw (repeatsRandom.generateValue(), values.sync);
        startSlice (left, segmentSeconds, count);
        startSlice (right, segmentSeconds, count);
        return;
    }

    if (fires (probabilityLeftRandom.generateValue(), values.probability))
        startSlice (left, segmentSeconds, repeatCount.fromDraw (repeatsRandom.generateValue(), values.sync));

    if (fires (probabilityRightRandom.generateValue(), values.probability))
        startSlice (right, segmentSeconds, repeatCount.fromDraw (repeatsRandom.generateValue(), values.sync));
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
        // A new position at every sub-step start, whether the sub-step fired or not.
        if (triggers[start] != 0)
            target = 2.0f * panRandom.generateValue() - 1.0f;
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
    writeHostState (parameters, presetManager.getPresetPath(), destData);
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

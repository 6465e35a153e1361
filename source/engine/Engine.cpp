#include "engine/Engine.h"

#include "engine/DenormalsOff.h"
#include "engine/MusicalTime.h"
#include "engine/RunScan.h"
#include "engine/ScatterPan.h"

#include <algorithm>
#include <cmath>

namespace vandrell
{
namespace
{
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

float displayTempo (double tempo) { return std::max (1.0f, (float) tempo); }

// At 0 % nothing fires, not even on a draw of exactly 0.
bool fires (float draw, float probability) { return draw <= probability && probability > 0.0f; }

// A length in whole samples. Lengths beyond the int range saturate; the voice cuts them to its
// 64 seconds anyway.
std::int32_t wholeSamples (float samples)
{
    constexpr auto largestLength = 2147483520.0f; // the largest float below 2^31
    return samples < largestLength ? (std::int32_t) samples : (std::int32_t) largestLength;
}

// Starts `voice` on a slice of `segmentSeconds` / `count` unless the slice is empty.
void startSlice (Repeater& voice, float segmentSeconds, int count, const ReplayShape& shape)
{
    const auto slice = segmentSeconds / (float) count;
    if (slice > 0.0f && count > 0)
        voice.start (wholeSamples (slice * voice.getSampleRate()), count, shape);
}

// The next sample after `start` where a sub-step begins, or `numSamples`. Sub-steps last
// hundreds of samples or more.
int nextSubStepStart (const std::int32_t* triggers, int start, int numSamples)
{
    return endOfRun (triggers, start + 1, numSamples, IsZero());
}

// Pitch and Tone bend over the first whole note a key is held, in steps this long.
constexpr int kBendInterval = 64;
constexpr float kLargestBend = 12.0f; // semitones each repeat moves, at velocity 127

float depthOf (const GestureLane& lane) { return (float) lane.velocity / 127.0f; }
} // namespace

Engine::Engine (std::uint64_t initialSeed)
    : seed (initialSeed)
{
    random.setSeed (initialSeed);
}

std::array<Repeater*, 4> Engine::voices() { return { &voiceLeftA, &voiceRightA, &voiceLeftB, &voiceRightB }; }

void Engine::prepare (float sampleRate, int maximumBlockSize)
{
    work.allocate (maximumBlockSize);
    for (auto* voice : voices())
        voice->prepare (sampleRate);

    stepClock.prepare (sampleRate);
    inputLevelFollower.prepare (sampleRate);
    wetLevelFollower.prepare (sampleRate);
    barPhase.prepare (sampleRate);

    for (auto* smoother : { &panSmoother, &gateLeftSmoother, &gateRightSmoother })
        smoother->prepare (sampleRate);
    scatterSmoother.prepare (sampleRate);
    mixSmoother.prepare (sampleRate);
    toneFilter.prepare (sampleRate);
}

void Engine::reset()
{
    for (auto* voice : voices())
        voice->clear();

    for (auto* smoother : { &panSmoother, &gateLeftSmoother, &gateRightSmoother })
        smoother->jumpToNextInput();
    scatterSmoother.jumpToNextInput();
    mixSmoother.jumpToNextInput();

    toneFilter.reset();
    // A host that resets has stopped: no key stays down through it.
    keys.releaseAll();
    playing = {};
    display.keysDown.store (0, std::memory_order_relaxed);
    display.lanesPlaying.store (0, std::memory_order_relaxed);
    inputLevelFollower.clear();
    wetLevelFollower.clear();
    display.clearLevels();
}

GestureSettings Engine::getGestureSettings() const
{
    return { gestureBaseNote.load (std::memory_order_relaxed), gesturesQuantised.load (std::memory_order_relaxed) };
}

void Engine::setGestureSettings (const GestureSettings& settings)
{
    gestureBaseNote.store (std::clamp (settings.baseNote, 0, GestureSettings::kHighestBaseNote),
                           std::memory_order_relaxed);
    gesturesQuantised.store (settings.quantised, std::memory_order_relaxed);
}

void Engine::process (const AudioChannels& audio, const EngineParameters& values,
                      const std::optional<HostPosition>& position, NoteEvents notes)
{
    const DenormalsOff denormalsOff;

    for (int channel = audio.inputs; channel < audio.outputs; ++channel)
        std::fill_n (audio.channels[channel], audio.numSamples, 0.0f);

    if (work.size == 0)
        return;

    const auto placed = placeTransport (position);
    if (const auto newSeed = seed.load (std::memory_order_relaxed); newSeed != random.getSeed())
        random.setSeed (newSeed);

    // The host position belongs to the block's first sample: the clock is placed once and then
    // runs on through every piece of the block. It finds its place in the song with this block's
    // pair length, not the last one's.
    // A roll that plays keeps its grid.
    const auto previousPairLength = stepClock.getPairLength();
    const auto timing = playing[GestureLanes::roll].isOn() ? playedValues (values) : values;
    stepClock.setBlockTiming (display.tempo.load (std::memory_order_relaxed),
                              (float) timing.rateNumerator / (float) timing.rateDenominator, timing.swing);
    handleTransport (placed, audio.numSamples, stepClock.getPairLength() != previousPairLength);

    if (const auto newBaseNote = gestureBaseNote.load (std::memory_order_relaxed); newBaseNote != baseNote)
    {
        // The keys held were named by the old base note: their releases would not find them.
        keys.releaseAll();
        baseNote = newBaseNote;
    }

    if (notes.count > 0 || keys.downMask() != 0 || playing.anyOn())
        processWithGestures (audio, values, notes);
    else
        // A block longer than the prepared maximum runs in pieces that fit the work buffers.
        for (int start = 0; start < audio.numSamples; start += work.size)
            processChunk (audio, start, std::min (work.size, audio.numSamples - start), values);

    display.keysDown.store (keys.downMask(), std::memory_order_relaxed);
    std::uint32_t lanes = 0;
    for (int lane = 0; lane < GestureLanes::count; ++lane)
        lanes |= playing[lane].isOn() ? 1u << lane : 0u;
    display.lanesPlaying.store (lanes, std::memory_order_relaxed);
}

void Engine::processWithGestures (const AudioChannels& audio, const EngineParameters& values, NoteEvents notes)
{
    const auto quantised = gesturesQuantised.load (std::memory_order_relaxed);
    const auto sampleOf = [&] (int note) { return std::clamp (notes.events[note].sample, 0, audio.numSamples - 1); };

    int next = 0;
    for (int start = 0; start < audio.numSamples;)
    {
        // A note earlier than one before it plays with it.
        for (; next < notes.count && sampleOf (next) <= start; ++next)
        {
            const auto& event = notes.events[next];
            if (event.note == NoteEvent::kAllNotesOff)
            {
                keys.releaseAll();
                continue;
            }
            const auto gesture = gestureOf (event.note, baseNote);
            if (gesture < 0)
                continue;
            if (event.velocity > 0)
                keys.press (gesture, std::min (event.velocity, 127));
            else
                keys.release (gesture);
        }

        auto length = std::min (audio.numSamples - start, work.size);
        if (next < notes.count)
            length = std::min (length, sampleOf (next) - start);

        auto startsSubStep = false;
        length = playDueGestures (values, GestureLanes::wantedBy (keys), quantised, length, startsSubStep);
        processChunk (audio, start, length, playedValues (values), startsSubStep);
        start += length;
    }
}

int Engine::playDueGestures (const EngineParameters& values, const GestureLanes& wanted, bool quantised, int limit,
                             bool& startsSubStep)
{
    auto length = limit;
    // The roll first: a roll that starts or ends lays the grid the other lanes wait for. It starts
    // where its own grid begins a sub-step, and ends where the grid it plays does.
    if (const auto& roll = wanted[GestureLanes::roll]; roll != playing[GestureLanes::roll])
    {
        const auto due = ! quantised   ? 0
                         : roll.isOn() ? samplesToRollStart (roll.which, limit)
                                       : samplesToNextSubStep (limit);
        if (due == 0)
            switchRoll (values, roll);
        else
            length = std::min (length, due);
    }

    auto waiting = false;
    for (const auto lane : { GestureLanes::hold, GestureLanes::reverse, GestureLanes::pitch, GestureLanes::tone })
    {
        if (wanted[lane] == playing[lane])
            continue;
        if (quantised)
        {
            waiting = true;
            continue;
        }
        // At the note: what changes the repeats begins a sub-step of its own.
        startsSubStep = startsSubStep || lane != GestureLanes::tone;
        playing[lane] = wanted[lane];
        laneStarts[(size_t) lane] = processedSamples;
    }

    if (waiting)
    {
        // On the next sub-step of the grid playing.
        if (const auto due = samplesToNextSubStep (length); due > 0)
            length = due;
        else
            for (const auto lane :
                 { GestureLanes::hold, GestureLanes::reverse, GestureLanes::pitch, GestureLanes::tone })
                if (wanted[lane] != playing[lane])
                {
                    playing[lane] = wanted[lane];
                    laneStarts[(size_t) lane] = processedSamples;
                }
    }

    if (playing[GestureLanes::pitch].isOn() || playing[GestureLanes::tone].isOn())
        length = std::min (length, kBendInterval - (int) (processedSamples % kBendInterval));
    return length;
}

void Engine::switchRoll (const EngineParameters& values, const GestureLane& lane)
{
    playing[GestureLanes::roll] = lane;
    laneStarts[(size_t) GestureLanes::roll] = processedSamples;
    const auto tempo = display.tempo.load (std::memory_order_relaxed);
    if (lane.isOn())
    {
        const auto rate = rollRate (lane.which);
        stepClock.setBlockTiming (tempo, (float) rate.numerator / (float) rate.denominator, 0.5f);
    }
    else
    {
        stepClock.setBlockTiming (tempo, (float) values.rateNumerator / (float) values.rateDenominator, values.swing);
    }
    // The new grid lies over the song, and its sub-step starts here; what played gives way to it.
    stepClock.startSubStepAt (timeline);
    for (auto* voice : voices())
        voice->fadeOut();
}

int Engine::samplesToNextSubStep (int limit)
{
    auto probe = stepClock;
    probe.run (work.subStepBuffer.get(), work.triggerBuffer.get(), limit);
    return endOfRun (work.triggerBuffer.get(), 0, limit, IsZero());
}

int Engine::samplesToRollStart (int roll, int limit) const
{
    // The roll's grid in the clock's own arithmetic: straight sub-steps of half its pair.
    auto probe = stepClock;
    const auto rate = rollRate (roll);
    probe.setBlockTiming (display.tempo.load (std::memory_order_relaxed),
                          (float) rate.numerator / (float) rate.denominator, 0.5f);
    const auto subStep = 0.5 * (double) probe.getPairLength();
    if (! (subStep > 0.0))
        return 0;
    const auto due = std::max (std::ceil (std::ceil (timeline / subStep) * subStep) - timeline, 0.0);
    return due < (double) limit ? (int) due : limit;
}

EngineParameters Engine::playedValues (const EngineParameters& values) const
{
    auto played = values;
    const auto& hold = playing[GestureLanes::hold];
    const auto& roll = playing[GestureLanes::roll];
    if (hold.isOn())
        played.hold = true;
    if (roll.isOn())
    {
        // Every sub-step of the roll fires, straight.
        const auto rate = rollRate (roll.which);
        played.rateNumerator = rate.numerator;
        played.rateDenominator = rate.denominator;
        played.swing = 0.5f;
        played.probability = 1.0f;
    }
    // The velocity of the Hold or roll pressed last sets how wet they play.
    if (hold.isOn() || roll.isOn())
        played.mix = depthOf ((! roll.isOn() || (hold.isOn() && hold.order > roll.order)) ? hold : roll);
    if (const auto& reverse = playing[GestureLanes::reverse]; reverse.isOn())
        played.reverse = depthOf (reverse);

    // Pitch and Tone move from their settings to the key's depth over a whole note.
    const auto bendPoint = processedSamples - processedSamples % kBendInterval;
    const auto bent = [&] (int lane)
    {
        const auto started = laneStarts[(size_t) lane];
        const auto held = bendPoint > started ? (double) (bendPoint - started) : 0.0;
        const auto wholeNote = (double) stepClock.getSampleRate() * (double) kWholeNoteSecondsAtOneBpm
                               / (double) display.tempo.load (std::memory_order_relaxed);
        return (float) std::min (held / wholeNote, 1.0);
    };
    if (const auto& pitch = playing[GestureLanes::pitch]; pitch.isOn())
    {
        const auto target = (pitch.which == 0 ? -kLargestBend : kLargestBend) * depthOf (pitch);
        played.pitch = values.pitch + (target - values.pitch) * bent (GestureLanes::pitch);
    }
    if (const auto& tone = playing[GestureLanes::tone]; tone.isOn())
        played.tone = values.tone + (-depthOf (tone) - values.tone) * bent (GestureLanes::tone);
    return played;
}

HostPosition Engine::placeTransport (const std::optional<HostPosition>& reported)
{
    if (reported.has_value())
    {
        display.tempo.store (displayTempo (reported->tempo));
        return *reported;
    }

    // LV2 hosts send the transport only when it changes (and JUCE's wrapper then reports nothing
    // for the blocks between): a song that was playing plays on at the tempo it had.
    HostPosition position;
    if (wasPlaying)
    {
        position.tempo = countedTempo;
        position.playing = true;
        return position;
    }

    display.tempo.store (displayTempo (position.tempo));
    return position;
}

void Engine::startTake()
{
    // What played and glided while the transport stood must not colour the take: a take sounds
    // the same whatever came before it.
    for (auto* voice : voices())
        voice->clear();
    panTarget = 0.0f;
    for (auto* smoother : { &panSmoother, &gateLeftSmoother, &gateRightSmoother })
        smoother->jumpToNextInput();
    scatterSmoother.jumpToNextInput();
    mixSmoother.jumpToNextInput();
    toneFilter.reset();
}

void Engine::handleTransport (const HostPosition& position, int numSamples, bool pairLengthChanged)
{
    if (! position.playing)
    {
        // The clock runs on freely and the voices finish what they play.
        wasPlaying = false;
        return;
    }

    const auto starting = ! wasPlaying;
    if (starting)
        startTake();
    wasPlaying = true;

    const auto tempo = position.tempo > 0.0 ? position.tempo : 1.0;
    const auto sampleRate = (double) stepClock.getSampleRate();
    const auto toSamples = [&] (double quarterNotes)
    { return StepClock::hostSamplePosition (quarterNotes, tempo, stepClock.getSampleRate()); };

    // Hosts that count in ticks report positions rounded to a fraction of a beat, and some report
    // one only now and then: while the host stays that close to the quarter notes counted since
    // it last placed the song, or gives none, the count goes on. A host without any musical
    // position counts from the transport's start.
    constexpr double tolerance = 1.0 / 480.0;
    const auto reported = position.hasMusicalPosition ? position.quarterNotes : (starting ? 0.0 : countedQuarterNotes);
    const auto jumped = starting || std::abs (reported - countedQuarterNotes) > tolerance;
    auto quarterNotes = countedQuarterNotes;
    if (jumped)
    {
        quarterNotes = reported;
        stepClock.resynchronise (toSamples (quarterNotes));
    }
    else if (tempo != countedTempo)
    {
        // Under tempo automation the grid follows the host's own positions.
        quarterNotes = reported;
        stepClock.follow (toSamples (quarterNotes));
    }
    else if (pairLengthChanged)
    {
        // A new rate lays a new grid over the song.
        stepClock.resynchronise (toSamples (quarterNotes));
    }
    if (jumped || tempo != countedTempo || pairLengthChanged)
        timeline = std::round (toSamples (quarterNotes));

    barPhase.setPendingPosition (toSamples (quarterNotes));
    countedQuarterNotes = quarterNotes + (double) numSamples * tempo / (60.0 * sampleRate);
    countedTempo = tempo;
}

void Engine::processChunk (const AudioChannels& audio, int startSample, int numSamples, const EngineParameters& values,
                           bool startsSubStep)
{
    const auto stereoOut = audio.outputs > 1;
    const auto n = (size_t) numSamples;
    const auto tempo = display.tempo.load (std::memory_order_relaxed);
    const auto ratio = (float) values.rateNumerator / (float) values.rateDenominator;

    copyFinite (audio.channels[0] + startSample, n, work.inputLeft.get());
    if (audio.inputs > 1)
        copyFinite (audio.channels[1] + startSample, n, work.inputRight.get());
    else if (stereoOut)
        std::copy_n (work.inputLeft.get(), n, work.inputRight.get());

    scatterSmoother.fill (work.scatterBuffer.get(), numSamples, values.scatter);
    mixSmoother.fill (work.mixBuffer.get(), numSamples, values.mix);

    stepClock.run (work.subStepBuffer.get(), work.triggerBuffer.get(), numSamples);
    if (startsSubStep && work.triggerBuffer[0] == 0)
    {
        // The sub-step playing, from here: what it played gives way.
        work.triggerBuffer[0] = 1;
        for (auto* voice : voices())
            voice->fadeOut();
    }
    processedSamples += (std::uint64_t) numSamples;
    timeline += (double) numSamples;

    runVoices (startSample, numSamples, values, tempo, ratio, stereoOut);
    toneFilter.process (work.wetLeft.get(), stereoOut ? work.wetRight.get() : nullptr, numSamples, values.tone);

    if (stereoOut)
        applyScatter (numSamples);

    if (values.through)
        applyThrough (numSamples, stereoOut);

    barPhase.fill (work.barPhaseBuffer.get(), numSamples, tempo);
    followLevels (numSamples, stereoOut);
    writeLevelDisplay (work.barPhaseBuffer.get(), work.inputLevelBuffer.get(), work.wetLevelBuffer.get(), numSamples,
                       display.head, display.inputLevels.data(), display.wetLevels.data());

    mixDryAndWet (numSamples, stereoOut);

    std::copy_n (work.outputLeft.get(), n, audio.channels[0] + startSample);
    if (stereoOut)
        std::copy_n (work.outputRight.get(), n, audio.channels[1] + startSample);
}
void Engine::runVoices (int firstSample, int numSamples, const EngineParameters& values, float tempo, float ratio,
                        bool stereoOut)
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
            work.panBuffer[(size_t) start] = decideTriggers (subStep, triggers[start], firstSample + start, pairSeconds,
                                                             repeatCount, values);

        const auto end = nextSubStepStart (triggers, start, numSamples);

        runChannel (voiceLeftA, voiceLeftB, subStep, work.inputLeft.get(), work.wetLeft.get(),
                    work.gateLeftBuffer.get(), start, end);
        if (stereoOut)
            runChannel (voiceRightA, voiceRightB, subStep, work.inputRight.get(), work.wetRight.get(),
                        work.gateRightBuffer.get(), start, end);
        start = end;
    }
}

void Engine::runChannel (Repeater& voiceA, Repeater& voiceB, std::int32_t subStep, const float* input, float* wet,
                         float* gate, int start, int end)
{
    const auto n = end - start;
    const auto activeA = voiceA.process (input + start, wet + start, n, false);
    const auto activeB = voiceB.process (input + start, wet + start, n, true);

    // 0 while the sub-step's own voice plays: the through signal gives way to it.
    const auto busy = subStep == 0 ? activeA : activeB;
    std::fill_n (gate + start, busy, 0.0f);
    std::fill_n (gate + start + busy, n - busy, 1.0f);
}

float Engine::decideTriggers (std::int32_t subStep, std::int32_t trigger, int sampleInBlock, float pairSeconds,
                              const RepeatCount& repeatCount, const EngineParameters& values)
{
    SubStepDecision decision;
    decision.sample = sampleInBlock;
    decision.followsSong = wasPlaying;
    if (wasPlaying)
        decision.songIndex = stepClock.songIndexOf (trigger, subStep);
    const auto& draws = wasPlaying ? random.atSongIndex (decision.songIndex) : random.next();

    const auto segmentSeconds = subStep == 0 ? pairSeconds * values.swing : pairSeconds * (1.0f - values.swing);
    auto& left = subStep == 0 ? voiceLeftA : voiceLeftB;
    auto& right = subStep == 0 ? voiceRightA : voiceRightB;
    // A held slice ends with its sub-step, also where a new grid made the sub-step shorter.
    (subStep == 0 ? voiceLeftB : voiceLeftA).fadeOutHeld();
    (subStep == 0 ? voiceRightB : voiceRightA).fadeOutHeld();

    // Hold fires every sub-step, whatever the probability.
    decision.firesLeft = values.hold || fires (draws.fireLeft, values.probability);
    if (decision.firesLeft)
        decision.countLeft = repeatCount.fromDraw (draws.countLeft, values.sync);
    // The reverse draws follow all others, and only a Reverse above 0 asks for them.
    const auto reverses = [&] (bool rightChannel)
    { return values.reverse > 0.0f && random.reverseDraw (rightChannel) < (double) values.reverse; };
    decision.reversedLeft = decision.firesLeft && reverses (false);

    if (values.stereo)
    {
        decision.firesRight = values.hold || fires (draws.fireRight, values.probability);
        if (decision.firesRight)
            decision.countRight = repeatCount.fromDraw (draws.countRight, values.sync);
        decision.reversedRight = decision.firesRight && reverses (true);
    }
    else
    {
        decision.firesRight = decision.firesLeft;
        decision.countRight = decision.countLeft;
        decision.reversedRight = decision.reversedLeft;
    }

    if (decision.firesLeft)
        decision.countLeft = startVoice (left, segmentSeconds, decision.countLeft,
                                         { values.decay, values.pitch, decision.reversedLeft }, values.hold,
                                         decision.heldLeft);
    if (decision.firesRight)
        decision.countRight = startVoice (right, segmentSeconds, decision.countRight,
                                          { values.decay, values.pitch, decision.reversedRight }, values.hold,
                                          decision.heldRight);

    // Scatter takes a new position at every sub-step start, whether it fired or not.
    decision.pan = 2.0f * draws.pan - 1.0f;
    for (int lane = 0; lane < GestureLanes::count; ++lane)
        decision.gestures |= playing[lane].isOn() ? 1u << lane : 0u;
    decision.roll = playing[GestureLanes::roll].which;
    decision.pitch = values.pitch;
    decision.reverseChance = values.reverse;
    recentDecisions[(size_t) (decisionCount++ % kDecisionHistory)] = decision;
    return decision.pan;
}

int Engine::startVoice (Repeater& voice, float segmentSeconds, int drawnCount, const ReplayShape& shape, bool hold,
                        bool& held)
{
    if (hold && voice.getHeldLength() > 0)
    {
        // As many whole plays of the held slice as fit the sub-step; one when none fits, cut with a
        // fade at the sub-step's end so that the next start never breaks into a waveform.
        const auto segment = segmentSeconds * voice.getSampleRate();
        const auto fitting = segment / (float) voice.getHeldLength();
        const auto plays = fitting >= 2.0f ? (int) std::min (fitting, 1.0e6f) : 1;
        held = voice.replayHeld (plays, shape, std::max (wholeSamples (segment), std::int32_t { 1 }));
        return plays;
    }

    // Captures anew, also under Hold while the voice holds nothing yet.
    startSlice (voice, segmentSeconds, drawnCount, shape);
    return drawnCount;
}

void Engine::applyScatter (int numSamples)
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

void Engine::applyThrough (int numSamples, bool stereoOut)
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

void Engine::followLevels (int numSamples, bool stereoOut)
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

void Engine::mixDryAndWet (int numSamples, bool stereoOut)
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

} // namespace vandrell

#include "app/DeviceHost.h"
#include "app/Player.h"
#include "parameters/ParameterIds.h"
#include "support/AllocationCounter.h"
#include "support/EngineHarness.h"
#include "support/FakeAudioDevice.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace vandrell;
using Set = juce::AudioChannelSet;

// The engine's process and reset, and the processor's processBlock and reset around them (which
// also read the parameters and the play head), all run on the audio thread.
namespace
{
struct Setting
{
    const juce::String* id;
    float values[3]; // as the host sets them
    void (*toEngine) (EngineParameters&, float); // the same value in the engine's units
};

// Every parameter, cycled through values that fire every sub-step, switch the modes, shape the
// repeats and move the grid (rate 1/32 at 300 BPM down to 8/1 at 1 BPM).
const Setting settings[] = {
    { &kParameter_RateN, { 1.0f, 8.0f, 3.0f }, [] (EngineParameters& p, float v) { p.rateNumerator = (int) v; } },
    { &kParameter_RateD, { 32.0f, 1.0f, 7.0f }, [] (EngineParameters& p, float v) { p.rateDenominator = (int) v; } },
    { &kParameter_Swing, { 25.0f, 75.0f, 50.0f }, [] (EngineParameters& p, float v) { p.swing = v / 100.0f; } },
    { &kParameter_Probability,
      { 100.0f, 100.0f, 40.0f },
      [] (EngineParameters& p, float v) { p.probability = v / 100.0f; } },
    { &kParameter_Through, { 1.0f, 0.0f, 1.0f }, [] (EngineParameters& p, float v) { p.through = v != 0.0f; } },
    { &kParameter_Divisions, { 32.0f, 2.0f, 13.0f }, [] (EngineParameters& p, float v) { p.divisions = (int) v; } },
    { &kParameter_Sync, { 0.0f, 1.0f, 1.0f }, [] (EngineParameters& p, float v) { p.sync = v != 0.0f; } },
    { &kParameter_Stereo, { 1.0f, 0.0f, 1.0f }, [] (EngineParameters& p, float v) { p.stereo = v != 0.0f; } },
    { &kParameter_Scatter, { 100.0f, 0.0f, 63.0f }, [] (EngineParameters& p, float v) { p.scatter = v / 100.0f; } },
    { &kParameter_DryWetMix, { 100.0f, 0.0f, 55.0f }, [] (EngineParameters& p, float v) { p.mix = v / 100.0f; } },
    { &kParameter_Decay, { 60.0f, 0.0f, 100.0f }, [] (EngineParameters& p, float v) { p.decay = v / 100.0f; } },
    { &kParameter_Pitch, { -12.0f, 7.0f, 0.0f }, [] (EngineParameters& p, float v) { p.pitch = v; } },
    { &kParameter_Reverse, { 100.0f, 30.0f, 0.0f }, [] (EngineParameters& p, float v) { p.reverse = v / 100.0f; } },
    { &kParameter_Tone, { -100.0f, 100.0f, 0.0f }, [] (EngineParameters& p, float v) { p.tone = v / 100.0f; } },
    { &kParameter_Hold, { 1.0f, 0.0f, 1.0f }, [] (EngineParameters& p, float v) { p.hold = v != 0.0f; } },
};

const Setting& settingOf (const juce::String& id)
{
    return *std::find_if (std::begin (settings), std::end (settings), [&] (const Setting& s) { return *s.id == id; });
}

struct Layout
{
    Set in, out;
    const char* name;
};

const Layout layouts[] = {
    { Set::stereo(), Set::stereo(), "stereo to stereo" },
    { Set::mono(), Set::stereo(), "mono to stereo" },
    { Set::mono(), Set::mono(), "mono to mono" },
};

void apply (ProcessorHarness& harness, const Setting& setting, float value) { harness.set (*setting.id, value); }
void apply (EngineHarness& harness, const Setting& setting, float value) { setting.toEngine (harness.values, value); }

void reportNothing (ProcessorHarness& harness) { harness.playHead.position = {}; }
void reportNothing (EngineHarness& harness) { harness.position.reset(); }

void reset (ProcessorHarness& harness) { harness.processor.reset(); }
void reset (EngineHarness& harness) { harness.engine.reset(); }

struct Counts
{
    std::size_t allocations = 0, frees = 0, locks = 0, mappings = 0;
    int blocks = 0;

    void add (const AllocationCounter& counter)
    {
        allocations += counter.allocations();
        frees += counter.frees();
        locks += counter.locks();
        mappings += counter.mappings();
    }
};

// Ninety blocks with the settings, the transport and the block size changing between them;
// counts only the calls made while a block is processed.
template <typename Harness>
Counts countWhileProcessing (Harness& harness)
{
    // Shorter, equal to and longer than the prepared size.
    const int blockSizes[] = { 512, 1, 100, 1300, 512 };
    juce::AudioBuffer<float> buffer (2, 1300);
    Counts counts;
    for (int round = 0; round < 3; ++round)
    {
        for (const auto& setting : settings)
            apply (harness, setting, setting.values[round]);

        for (int step = 0; step < 30; ++step)
        {
            // The transport starts and stops every few blocks, at ordinary, pre-roll and odd
            // positions and tempos; in between the host reports nothing at all.
            switch (step % 6)
            {
                case 0: harness.play (step * 0.37 - 2.0, 300.0); break;
                case 1: harness.play (step * 0.37 - 1.9, round == 1 ? 1.0 : 300.0); break;
                case 2: harness.stop (120.0); break;
                case 3: harness.play (-1.0e12, 0.0); break;
                case 4: reportNothing (harness); break;
                default: harness.stop (90.0); break;
            }

            // A parameter moves between blocks, as automation would.
            const auto& moving = settings[step % 10];
            apply (harness, moving, moving.values[(round + step) % 3]);

            const auto n = blockSizes[step % 5];
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (i + 7 * step + ch)));

            const AllocationCounter counter;
            harness.process (buffer);
            counts.add (counter);
            ++counts.blocks;
        }
    }
    return counts;
}

void expectNone (const Counts& counts)
{
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    EXPECT_EQ (counts.locks, 0u);
    EXPECT_EQ (counts.mappings, 0u);
}

// Rate 8/1 at 30 BPM with two divisions: all four voices capture slices of many seconds; then
// counts the calls made by one reset.
template <typename Harness>
Counts countResetAfterLongSlices (Harness& harness)
{
    apply (harness, settingOf (kParameter_RateN), 8.0f);
    apply (harness, settingOf (kParameter_RateD), 1.0f);
    apply (harness, settingOf (kParameter_Divisions), 2.0f);
    apply (harness, settingOf (kParameter_Probability), 100.0f);
    apply (harness, settingOf (kParameter_Stereo), 1.0f);
    juce::AudioBuffer<float> buffer (2, 4096);

    for (int block = 0; block < 200; ++block)
    {
        harness.play (block * 4096 / (48000.0 * 2.0), 30.0);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (i + block * 4096 + ch)));
        harness.process (buffer);
    }

    Counts counts;
    const AllocationCounter counter;
    reset (harness);
    counts.add (counter);
    return counts;
}
} // namespace

TEST (EngineRealTimeSafety, ProcessNeitherAllocatesNorLocksNorMaps)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc and the lock functions in this build";
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        EngineHarness harness (layout.in.size(), layout.out.size(), 48000.0, 512);
        const auto counts = countWhileProcessing (harness);
        EXPECT_EQ (counts.blocks, 90);
        expectNone (counts);
    }
}

TEST (EngineRealTimeSafety, ProcessBlockNeitherAllocatesNorLocksNorMaps)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc and the lock functions in this build";
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        ProcessorHarness harness (layout.in, layout.out, 48000.0, 512);
        const auto counts = countWhileProcessing (harness);
        EXPECT_EQ (counts.blocks, 90);
        expectNone (counts);
    }
}

// Hosts may call reset() on the audio thread (JUCE's VST3 wrapper does from setProcessing).
TEST (EngineRealTimeSafety, ResetAfterLongSlicesNeitherAllocatesNorLocksNorMaps)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc and the lock functions in this build";
    {
        SCOPED_TRACE ("engine");
        EngineHarness harness (2, 2, 48000.0, 4096);
        expectNone (countResetAfterLongSlices (harness));
    }
    {
        SCOPED_TRACE ("processor");
        ProcessorHarness harness (Set::stereo(), Set::stereo(), 48000.0, 4096);
        expectNone (countResetAfterLongSlices (harness));
    }
}

// The Standalone app's player runs the processor on the audio thread: it takes a new source,
// wraps the loop, stops at the end of a source that does not loop, follows tempo changes and
// passes live input, all without allocating, freeing, locking or mapping.
TEST (EngineRealTimeSafety, PlayerNeitherAllocatesNorLocksNorMaps)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc and the lock functions in this build";

    VandrellTemplateAudioProcessor processor;
    for (const auto& setting : settings)
        processor.parameters.getParameter (*setting.id)
            ->setValueNotifyingHost (
                processor.parameters.getParameter (*setting.id)->convertTo0to1 (setting.values[0]));
    Player player (processor);
    player.prepare (48000.0, 1024);

    auto makeSource = [] (int length)
    {
        auto source = std::make_unique<PlayerSource>();
        source->audio.setSize (2, length);
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
                source->audio.setSample (ch, i, 0.5f * std::sin (0.02f * (float) (i + ch)));
        return source;
    };

    juce::AudioBuffer<float> buffer (2, 1024);
    Counts counts;
    for (int step = 0; step < 60; ++step)
    {
        // Between blocks, as the message thread would: a new source, the transport's buttons.
        if (step % 15 == 0)
        {
            player.collectGarbage();
            player.setSource (makeSource (3000 + 1000 * step));
        }
        auto& transport = player.getTransport();
        transport.setLooping (step < 30);
        transport.setTempo (step % 7 == 0 ? 300.0 : 97.0);
        if (step % 10 == 9)
            transport.stop();
        else
            transport.play();
        player.setLiveInput (step % 20 == 19);

        const auto n = step % 3 == 0 ? 1024 : 333;
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
        const AllocationCounter counter;
        player.process (block);
        counts.add (counter);
        ++counts.blocks;
    }

    EXPECT_EQ (counts.blocks, 60);
    expectNone (counts);
}

// The app's player with notes: notes of every gesture at any sample, more in a block than the
// room made for them, and the window's or the computer keyboard's keys pressed, let go and
// renamed by a new base note between blocks.
TEST (EngineRealTimeSafety, PlayerWithNotesNeitherAllocatesNorLocksNorMaps)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc and the lock functions in this build";

    VandrellTemplateAudioProcessor processor;
    Player player (processor);
    player.prepare (48000.0, 1024);
    auto source = std::make_unique<PlayerSource>();
    source->audio.setSize (2, 48000);
    for (int i = 0; i < 48000; ++i)
        for (int ch = 0; ch < 2; ++ch)
            source->audio.setSample (ch, i, 0.5f * std::sin (0.02f * (float) (i + ch)));
    player.setSource (std::move (source));
    player.getTransport().setLooping (true);
    player.getTransport().play();
    auto& keyboard = processor.getGestureKeyboard();

    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer notes;
    notes.ensureSize (8 * Player::kMidiBytes);
    juce::Random random (7);
    Counts counts;
    for (int step = 0; step < 80; ++step)
    {
        const auto n = step % 3 == 0 ? 1024 : 1 + random.nextInt (1024);
        notes.clear();
        const auto count = step % 20 == 19 ? 4000 : random.nextInt (12);
        for (int i = 0; i < count; ++i)
        {
            const auto note = 30 + random.nextInt (24);
            const auto sample = random.nextInt (n);
            notes.addEvent (random.nextBool()
                                ? juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127)))
                                : juce::MidiMessage::noteOff (1, note),
                            sample);
        }
        if (step % 37 == 36)
            notes.addEvent (juce::MidiMessage::allNotesOff (1), n - 1);

        const auto gesture = random.nextInt (kGestureCount);
        random.nextBool() ? keyboard.pressKey (gesture) : keyboard.releaseKey (gesture);
        if (step % 25 == 24)
            keyboard.setSettings ({ 30 + random.nextInt (12), random.nextBool() });

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
        const AllocationCounter counter;
        player.process (block, notes);
        counts.add (counter);
        ++counts.blocks;
    }
    EXPECT_EQ (counts.blocks, 80);
    expectNone (counts);
    EXPECT_NE (processor.getEngine().getDisplayState().keysDown.load(), 0u) << "the keys played";
}

// The app's device callback takes the MIDI inputs' notes from JUCE's collector: that allocates,
// frees and maps nothing; the collector's own lock, which its MIDI thread holds only to add one
// message, is the one lock of a block.
TEST (EngineRealTimeSafety, DeviceCallbackWithNotesNeitherAllocatesNorLocks)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc and the lock functions in this build";

    constexpr int kSamples = 512;
    VandrellTemplateAudioProcessor processor;
    Player player (processor);
    DeviceHost host (player);
    FakeAudioDevice device (48000.0, kSamples);
    host.audioDeviceAboutToStart (&device);

    std::vector<float> input (kSamples, 0.25f), left (kSamples), right (kSamples);
    const float* inputs[] = { input.data(), input.data() };
    float* outputs[] = { left.data(), right.data() };
    Counts counts;
    for (int step = 0; step < 40; ++step)
    {
        // As a MIDI input's thread would, between blocks.
        const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
        for (int i = 0; i < step % 6; ++i)
        {
            auto message = i % 2 == 0 ? juce::MidiMessage::noteOn (1, 36 + (step + i) % 12, (juce::uint8) 100)
                                      : juce::MidiMessage::noteOff (1, 36 + (step + i - 1) % 12);
            message.setTimeStamp (now);
            host.getMidiInputs().handleIncomingMidiMessage (nullptr, message);
        }

        const AllocationCounter counter;
        host.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, kSamples, {});
        counts.add (counter);
        ++counts.blocks;
    }
    host.audioDeviceStopped();

    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    EXPECT_EQ (counts.mappings, 0u);
    EXPECT_EQ (counts.locks, 0u);
}

/*
 * Plays an audio device's part towards a DeviceHost, handing it buffers directly, and checks what
 * it writes to the outputs and what notes its processor receives. Each run keeps the device's
 * order of calls: audioDeviceAboutToStart, then one or more callbacks, then audioDeviceStopped.
 * The Player and its processor are declared before the host, so they outlive it.
 */
#include "app/DeviceHost.h"
#include "support/FakeAudioDevice.h"
#include "support/NoteRecorder.h"
#include "support/PositionRecorder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vandrell;

namespace
{
// Live input through a processor that passes it on: what the device hears is what it gave.
std::vector<std::vector<float>> playThrough (float left, float right, int outputChannels)
{
    constexpr int kSamples = 256;
    PositionRecorder passThrough;
    Player player (passThrough);
    player.setLiveInput (true);
    DeviceHost host (player);
    FakeAudioDevice device (48000.0, kSamples);
    host.audioDeviceAboutToStart (&device);

    const std::vector<float> leftIn (kSamples, left), rightIn (kSamples, right);
    const float* inputs[] = { leftIn.data(), rightIn.data() };
    // Outputs start at -9, a value no test expects, so a channel the callback leaves unwritten
    // fails the checks instead of passing for silence.
    std::vector<std::vector<float>> heard ((size_t) outputChannels, std::vector<float> (kSamples, -9.0f));
    std::vector<float*> outputs;
    for (auto& channel : heard)
        outputs.push_back (channel.data());
    host.audioDeviceIOCallbackWithContext (inputs, 2, outputs.data(), outputChannels, kSamples, {});
    host.audioDeviceStopped();
    return heard;
}
} // namespace

TEST (DeviceHost, AMonoDeviceHearsBothChannelsFolded)
{
    // The inputs differ so that the fold can be told from a dropped channel: (1.0 + 0.5) / 2 is
    // 0.75, while one channel alone would give 1.0 or 0.5.
    const auto heard = playThrough (1.0f, 0.5f, 1);
    for (const auto sample : heard[0])
        ASSERT_FLOAT_EQ (sample, 0.75f) << "(L + R) / 2";
}

TEST (DeviceHost, AStereoDeviceHearsEachChannelAndFurtherOutputsSilence)
{
    const auto heard = playThrough (1.0f, 0.5f, 3);
    for (size_t i = 0; i < heard[0].size(); ++i)
    {
        // Compared exactly, as the samples have to pass through unchanged. The third output has no
        // input to match and must be written as zeros over its -9 fill.
        ASSERT_EQ (heard[0][i], 1.0f);
        ASSERT_EQ (heard[1][i], 0.5f);
        ASSERT_EQ (heard[2][i], 0.0f);
    }
}

// What MIDI inputs send between two device blocks reaches the processor in the next block, in
// the order it arrived; the block after has none of it.
TEST (DeviceHost, NotesFromMidiInputsReachTheProcessorInTheNextBlock)
{
    constexpr int kSamples = 256;
    NoteRecorder recorder;
    Player player (recorder);
    DeviceHost host (player);
    FakeAudioDevice device (48000.0, kSamples);
    host.audioDeviceAboutToStart (&device);

    std::vector<float> silence (kSamples, 0.0f), left (kSamples), right (kSamples);
    const float* inputs[] = { silence.data(), silence.data() };
    float* outputs[] = { left.data(), right.data() };
    const auto runBlock = [&] { host.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, kSamples, {}); };
    // This is block 0 and carries no notes, so the messages sent below are expected in block 1.
    runBlock();

    // The counter gives milliseconds and the time stamps are set in seconds, hence the factor.
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    const juce::MidiMessage sent[] = { juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90),
                                       juce::MidiMessage::noteOn (2, 40, (juce::uint8) 127),
                                       juce::MidiMessage::noteOff (1, 36),
                                       juce::MidiMessage::noteOn (1, 47, (juce::uint8) 1) };
    for (auto message : sent)
    {
        message.setTimeStamp (now);
        host.getMidiInputs().handleIncomingMidiMessage (nullptr, message);
    }
    runBlock();

    ASSERT_EQ (recorder.notes.size(), std::size (sent));
    // Pairs of note number and velocity. The note-off for 36 is recorded with velocity 0.
    const std::pair<int, int> expected[] = { { 36, 90 }, { 40, 127 }, { 36, 0 }, { 47, 1 } };
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (recorder.notes[i].block, 1u);
        EXPECT_EQ (recorder.notes[i].number, expected[i].first);
        EXPECT_EQ (recorder.notes[i].velocity, expected[i].second);
        // Positions depend on the clock, so only their order and range are checked: none comes
        // before its predecessor, and each lies within 0..255.
        EXPECT_GE (recorder.notes[i].sample, i == 0 ? 0 : recorder.notes[i - 1].sample);
        EXPECT_LT (recorder.notes[i].sample, kSamples);
    }

    // An empty third block must leave the count at four, which shows that the messages were
    // consumed and not played twice.
    runBlock();
    EXPECT_EQ (recorder.notes.size(), std::size (sent));
    host.audioDeviceStopped();
}

#include "parameters/ParameterIds.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace vandrell;
using Set = juce::AudioChannelSet;

// The engine's output, bit for bit: renders over a table of settings, each reduced to a checksum of
// every output sample and of the display state left behind. Any change of a single bit, a signed
// zero included, changes it.
//
// The cases of Divisions 32 recorded from the engine that fades a slice shorter than its two fades
// over halves of itself (before, such a slice ended on a step, a click); the same engine with the
// earlier fades rendered every case's recorded bits, and the other five cases, whose slices are
// all longer, keep them. Recorded before that from the engine whose grid keeps the fraction of a sample where a pair is no whole
// number of samples (before, a placing that dropped it could lose a sub-step's start at one block
// size and not at another: "stereo, odd grid" and "mono to mono"), and whose transport start
// also clears the glides of Scatter and Mix, the Tone filter and the held slices, so that a take
// sounds the same whatever came before it (a fresh instance's first take no longer glides Scatter
// and Mix from 0: the other cases). Recorded before that from the engine whose random draws belong
// to the instance and follow the place in the song (each case's seed is the instance's), whose
// clock finds its place with the block's own pair length at the nearest whole sample. Before that
// from the engine whose voices read
// the stored sample directly, where the earlier one ran a four-point interpolation at a fraction
// of 0 over it.
namespace
{
struct Checksum
{
    std::uint64_t value = 14695981039346656037ull; // FNV-1a, 64 bits

    void add (std::uint32_t word)
    {
        for (int byte = 0; byte < 4; ++byte)
        {
            value ^= (word >> (8 * byte)) & 0xFFu;
            value *= 1099511628211ull;
        }
    }

    void add (float sample)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &sample, sizeof bits);
        add (bits);
    }
};

// Music with stretches of silence, signed zeros and denormals: the values where skipping
// arithmetic could change a result's bits.
float input (int channel, long long i)
{
    if ((i / 9000) % 5 == 3)
        return 0.0f;
    if (i % 97 == 5)
        return -0.0f;
    if (i % 89 == 7)
        return (channel == 0 ? -1.0f : 1.0f) * 1.0e-40f;
    return 0.6f * std::sin (0.031f * (float) i + 1.3f * (float) channel) * std::sin (0.00041f * (float) i)
           + 0.2f * std::sin (0.17f * (float) i);
}

enum class Transport
{
    stopped,
    playing,
    startStopAndJump // plays, stops after a third, plays on from elsewhere after two thirds
};

enum class Event
{
    none,
    resetHalfway,
    preparedAgainHalfway // at 44.1 kHz and the same block size
};

struct Case
{
    const char* name;
    Set in, out;
    double sampleRate;
    int preparedBlock, hostBlock;
    double seconds;
    Transport transport;
    double bpm;
    std::vector<std::pair<const juce::String*, float>> parameters;
    Event event;
    unsigned int seed;
    std::uint64_t expected;
};

std::uint64_t render (const Case& c)
{
    ProcessorHarness harness (c.in, c.out, c.sampleRate, c.preparedBlock);
    harness.processor.setSeed (c.seed);
    for (const auto& [id, value] : c.parameters)
        harness.set (*id, value);

    const auto channels = c.out.size();
    juce::AudioBuffer<float> buffer (channels, c.hostBlock);
    const auto blocks = (int) (c.seconds * c.sampleRate) / c.hostBlock;
    auto sampleRate = c.sampleRate;
    double quarterNotes = 0.0;
    Checksum sum;

    for (int block = 0; block < blocks; ++block)
    {
        if (block == blocks / 2 && c.event == Event::resetHalfway)
            harness.processor.reset();
        if (block == blocks / 2 && c.event == Event::preparedAgainHalfway)
        {
            sampleRate = 44100.0;
            harness.processor.setRateAndBufferSizeDetails (sampleRate, c.preparedBlock);
            harness.processor.prepareToPlay (sampleRate, c.preparedBlock);
        }

        const auto playing = c.transport == Transport::playing
                             || (c.transport == Transport::startStopAndJump
                                 && (block < blocks / 3 || block >= 2 * blocks / 3));
        if (c.transport == Transport::startStopAndJump && block == 2 * blocks / 3)
            quarterNotes += 13.37;
        if (playing)
            harness.play (quarterNotes, c.bpm);
        else
            harness.stop (c.bpm);
        quarterNotes += c.hostBlock / (sampleRate * 60.0 / c.bpm);

        harness.process (buffer, input);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < c.hostBlock; ++i)
                sum.add (buffer.getSample (ch, i));
    }

    sum.add ((std::uint32_t) harness.processor.getEngine().getDisplayState().head.load());
    for (size_t k = 0; k < (size_t) kDisplayLength; ++k)
    {
        sum.add (harness.processor.getEngine().getDisplayState().inputLevels[k].load());
        sum.add (harness.processor.getEngine().getDisplayState().wetLevels[k].load());
    }
    return sum.value;
}

const std::vector<std::pair<const juce::String*, float>> heavy {
    { &kParameter_Probability, 100.0f }, { &kParameter_Divisions, 32.0f }, { &kParameter_Scatter, 100.0f },
    { &kParameter_Through, 1.0f },       { &kParameter_Stereo, 1.0f },
};
} // namespace

TEST (EngineRecordedOutput, EverySettingRendersTheRecordedBits)
{
    const auto stereo = Set::stereo();
    const auto mono = Set::mono();
    const Case cases[] = {
        { "defaults",
          stereo,
          stereo,
          48000.0,
          512,
          512,
          3.0,
          Transport::stopped,
          120.0,
          {},
          Event::none,
          1,
          0xcd3c52a67539da4aull },
        { "heavy", stereo, stereo, 48000.0, 512, 512, 3.0, Transport::playing, 120.0, heavy, Event::none, 2,
          0x9a97735a46cc07fcull },
        { "stereo, odd grid, partial firing",
          stereo,
          stereo,
          44100.0,
          300,
          300,
          3.0,
          Transport::startStopAndJump,
          97.0,
          { { &kParameter_RateN, 3.0f },
            { &kParameter_RateD, 32.0f },
            { &kParameter_Swing, 62.0f },
            { &kParameter_Probability, 60.0f },
            { &kParameter_Divisions, 13.0f },
            { &kParameter_Stereo, 1.0f },
            { &kParameter_Scatter, 63.0f },
            { &kParameter_Through, 1.0f },
            { &kParameter_DryWetMix, 55.0f } },
          Event::none,
          3,
          0x4f041dfa06602fc9ull },
        { "fastest grid, sync",
          stereo,
          stereo,
          48000.0,
          64,
          64,
          2.0,
          Transport::playing,
          300.0,
          { { &kParameter_RateD, 32.0f }, { &kParameter_Divisions, 32.0f }, { &kParameter_Sync, 1.0f } },
          Event::none,
          4,
          0x062f4fa30eaa33c1ull },
        { "long slices, swing 25",
          stereo,
          stereo,
          8000.0,
          256,
          256,
          12.0,
          Transport::startStopAndJump,
          60.0,
          { { &kParameter_RateN, 1.0f },
            { &kParameter_RateD, 2.0f },
            { &kParameter_Divisions, 2.0f },
            { &kParameter_Swing, 25.0f },
            { &kParameter_Through, 1.0f } },
          Event::none,
          5,
          0x93cc74f2c7154441ull },
        { "mono to mono",
          mono,
          mono,
          48000.0,
          512,
          512,
          3.0,
          Transport::playing,
          133.0,
          { { &kParameter_Probability, 40.0f }, { &kParameter_Through, 1.0f }, { &kParameter_Stereo, 1.0f } },
          Event::none,
          6,
          0x1ad22b65c7edd74dull },
        { "mono to stereo",
          mono,
          stereo,
          96000.0,
          1024,
          1024,
          2.0,
          Transport::stopped,
          110.0,
          { { &kParameter_Scatter, 100.0f }, { &kParameter_Stereo, 1.0f }, { &kParameter_Sync, 1.0f } },
          Event::none,
          7,
          0xf38f77ea54da6918ull },
        { "blocks longer than prepared", stereo, stereo, 48000.0, 256, 700, 3.0, Transport::playing, 120.0, heavy,
          Event::none, 8, 0x60f54ad73b83b0a2ull },
        { "reset halfway", stereo, stereo, 48000.0, 512, 512, 3.0, Transport::startStopAndJump, 120.0, heavy,
          Event::resetHalfway, 9, 0xc8e30ee335402e92ull },
        { "prepared again halfway", stereo, stereo, 48000.0, 512, 512, 3.0, Transport::playing, 120.0, heavy,
          Event::preparedAgainHalfway, 10, 0x8f64d8110ab73355ull },
    };

    for (const auto& c : cases)
    {
        const auto actual = render (c);
        EXPECT_EQ (actual, c.expected) << c.name << ": rendered 0x" << std::hex << actual;
    }
}

#include "Lv2TestHost.h"

#include "fuzz/Lv2StateInput.h"

#include "engine/Engine.h"
#include "parameters/ParameterFactory.h"
#include "parameters/ParameterIds.h"
#include "parameters/StateFormat.h"
#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

using namespace vandrell;

namespace
{
struct TimedEvent
{
    std::uint32_t frame = 0;
    std::optional<HostPosition> position; // a time:Position ...
    int beatUnit = 4; // ... in this unit
    int parameter = -1; // or a patch:Set of a 2.1 property
    float value = 0.0f;
};

struct Take
{
    double sampleRate = 48000.0;
    std::uint64_t seed = 1;
    PlainValues ports {};
    std::vector<TimedEvent> events; // by frame
    bool stereoIn = true, stereoOut = true;
    std::uint32_t length = 0;

    std::string describe() const
    {
        std::ostringstream text;
        text << "rate " << sampleRate << ", seed " << seed << ", " << length << " frames, "
             << (stereoIn ? "stereo" : "mono") << " in, " << (stereoOut ? "stereo" : "mono") << " out, ports";
        for (auto value : ports)
            text << ' ' << value;
        text << "; events:";
        for (const auto& event : events)
        {
            text << " @" << event.frame;
            if (event.position)
                text << " pos(bpm " << event.position->tempo << ", beat " << event.position->quarterNotes << "/"
                     << event.beatUnit << (event.position->playing ? ", playing)" : ", stopped)");
            else
                text << " set(" << event.parameter << " = " << event.value << ")";
        }
        return text.str();
    }
};

float inputSample (int channel, std::uint32_t frame)
{
    // Plucked notes that change every 3001 frames, so that every repeat differs from its neighbours.
    const auto note = frame / 3001;
    const auto phase = (double) (frame % 3001);
    return (float) (0.4 * std::exp (-phase / 900.0)
                    * std::sin (phase * (0.03 + 0.011 * (double) (note % 7)) + channel));
}

std::vector<float> inputChannel (int channel, std::uint32_t length)
{
    std::vector<float> samples (length);
    for (std::uint32_t i = 0; i < length; ++i)
        samples[i] = inputSample (channel, i);
    return samples;
}

Lv2TestHost::State seedState (Lv2TestHost& host, std::uint64_t seed)
{
    (void) host;
    const auto text = std::to_string (seed);
    Lv2TestHost::State state;
    state[lv2::kSeedKey] = { host.map (LV2_ATOM__String), std::string (text.c_str(), text.size() + 1) };
    return state;
}

// The take through the engine itself, split where the events are.
std::pair<std::vector<float>, std::vector<float>> renderWithEngine (const Take& take)
{
    Engine engine (take.seed);
    engine.prepare ((float) take.sampleRate, 4096);
    engine.reset();
    auto left = inputChannel (0, take.length);
    auto right = take.stereoIn ? inputChannel (1, take.length) : std::vector<float> (take.length, 0.0f);
    if (! take.stereoIn && take.stereoOut)
        right = left;
    auto values = take.ports;
    // Where nothing is reported, a playing song counts on, and a stopped one keeps its tempo.
    std::optional<HostPosition> position, lastReported;
    std::uint32_t done = 0;
    const auto play = [&] (std::uint32_t end)
    {
        if (end <= done)
            return;
        float* channels[2] { left.data() + done, right.data() + done };
        engine.process (
            { channels, take.stereoIn && take.stereoOut ? 2 : 1, take.stereoOut ? 2 : 1, (int) (end - done) },
            engineParametersFrom (values), position);
        position = lastReported.has_value() && ! lastReported->playing ? lastReported : std::nullopt;
        done = end;
    };
    for (const auto& event : take.events)
    {
        play (event.frame);
        if (event.position)
        {
            auto inQuarters = *event.position;
            // The host sends the tempo as a float, as Ardour does.
            inQuarters.tempo = (double) (float) inQuarters.tempo * 4.0 / event.beatUnit;
            inQuarters.quarterNotes *= 4.0 / event.beatUnit;
            position = lastReported = inQuarters;
        }
        else
            values[(size_t) event.parameter] = event.value;
    }
    play (take.length);
    return { left, right };
}

// The take through the plug-in in blocks of the sizes `nextBlock` gives.
template <typename NextBlock>
std::pair<std::vector<float>, std::vector<float>> renderWithPlugin (const Take& take, NextBlock nextBlock,
                                                                    bool inPlace = false)
{
    Lv2TestHost::Options options;
    options.sampleRate = take.sampleRate;
    options.stereoIn = take.stereoIn && take.stereoOut;
    options.stereoOut = take.stereoOut;
    options.inPlace = inPlace;
    Lv2TestHost host (options);
    host.restore (seedState (host, take.seed));
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, take.ports[(size_t) i]);

    auto left = inputChannel (0, take.length);
    auto right = inputChannel (1, take.length);
    size_t next = 0;
    for (std::uint32_t done = 0; done < take.length;)
    {
        const auto frames = std::min<std::uint32_t> (nextBlock(), take.length - done);
        for (; next < take.events.size() && take.events[next].frame < done + frames; ++next)
        {
            const auto& event = take.events[next];
            const auto at = event.frame - done;
            if (event.position)
                host.addPosition (at, event.position->tempo, event.position->quarterNotes, event.position->playing,
                                  event.beatUnit);
            else
                host.addPropertySet (at, pluginParameterSpecs()[(size_t) event.parameter].id.toStdString(),
                                     event.value);
        }
        host.run (left.data() + done, right.data() + done, frames);
        done += frames;
    }
    return { left, right };
}

PlainValues defaultValues()
{
    PlainValues values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = pluginParameterSpecs()[i].defaultValue;
    return values;
}

float randomValue (std::mt19937_64& random, int parameter)
{
    const auto& spec = pluginParameterSpecs()[(size_t) parameter];
    std::uniform_real_distribution<float> within (spec.minimum, spec.maximum);
    const auto value = within (random);
    return spec.kind == ParameterKind::continuous ? value : std::round (value);
}

Take randomTake (std::uint64_t caseSeed)
{
    std::mt19937_64 random (caseSeed);
    Take take;
    const double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    take.sampleRate = rates[random() % 5];
    take.seed = random();
    take.length = (std::uint32_t) (take.sampleRate * std::uniform_real_distribution<double> (0.5, 2.5) (random));
    take.stereoOut = random() % 4 != 0;
    take.stereoIn = take.stereoOut && random() % 3 != 0;
    take.ports = defaultValues();
    for (int i = 0; i < kParameterCount; ++i)
        if (random() % 2 == 0)
            take.ports[(size_t) i] = randomValue (random, i);
    // Fast grids show misplaced frames soonest.
    take.ports[1] = (float) (8 + random() % 25);

    const auto count = 1 + random() % 12;
    double tempo = std::uniform_real_distribution<double> (40.0, 240.0) (random);
    for (size_t i = 0; i < count; ++i)
    {
        TimedEvent event;
        event.frame = i == 0 && random() % 2 == 0 ? 0 : (std::uint32_t) (random() % take.length);
        if (random() % 3 != 0)
        {
            HostPosition position;
            if (random() % 3 == 0)
                tempo = std::uniform_real_distribution<double> (40.0, 240.0) (random);
            position.tempo = tempo;
            position.quarterNotes = std::uniform_real_distribution<double> (-4.0, 64.0) (random);
            position.hasMusicalPosition = true;
            position.playing = random() % 5 != 0;
            event.position = position;
            event.beatUnit = random() % 4 == 0 ? 8 : 4;
        }
        else
        {
            event.parameter = (int) (random() % kParameterCount);
            event.value = randomValue (random, event.parameter);
        }
        take.events.push_back (event);
    }
    std::stable_sort (take.events.begin(), take.events.end(),
                      [] (const auto& a, const auto& b) { return a.frame < b.frame; });
    return take;
}

void expectSame (const std::pair<std::vector<float>, std::vector<float>>& expected,
                 const std::pair<std::vector<float>, std::vector<float>>& actual, bool stereoOut,
                 const std::string& what)
{
    ASSERT_EQ (expected.first.size(), actual.first.size());
    for (size_t i = 0; i < expected.first.size(); ++i)
    {
        const auto same = std::memcmp (&expected.first[i], &actual.first[i], sizeof (float)) == 0
                          && (! stereoOut || std::memcmp (&expected.second[i], &actual.second[i], sizeof (float)) == 0);
        ASSERT_TRUE (same) << what << ": first difference at frame " << i;
    }
}

// Takes found failing once, kept.
const std::uint64_t kKnownCases[] { 1, 2 };
} // namespace

TEST (Lv2Instance, EveryPositionAndPropertyTakesEffectAtItsFrameAtEveryBlockSize)
{
    std::vector<std::uint64_t> cases (std::begin (kKnownCases), std::end (kKnownCases));
    for (std::uint64_t i = 0; i < 30; ++i)
        cases.push_back (0x5eed0000 + i);

    for (const auto caseSeed : cases)
    {
        const auto take = randomTake (caseSeed);
        const auto expected = renderWithEngine (take);
        std::mt19937 sizes ((unsigned) caseSeed);
        const std::pair<std::string, std::function<std::uint32_t()>> blockings[] {
            { "one block", [] { return 1u << 30; } },
            { "blocks of 1", [] { return 1u; } },
            { "blocks of 127", [] { return 127u; } },
            { "blocks of 4099", [] { return 4099u; } },
            { "a new size every block", [&sizes] { return 1u + sizes() % 5000; } },
        };
        for (const auto& [name, nextBlock] : blockings)
        {
            if (name == "blocks of 1" && take.length > 60000)
                continue; // slow, and covered by the shorter takes
            expectSame (expected, renderWithPlugin (take, nextBlock), take.stereoOut,
                        "case " + std::to_string (caseSeed) + ", " + name + " (" + take.describe() + ")");
        }
        expectSame (expected,
                    renderWithPlugin (
                        take, [] { return 512u; }, true),
                    take.stereoOut, "case " + std::to_string (caseSeed) + ", in place (" + take.describe() + ")");
    }
}

TEST (Lv2Instance, PortValuesAreKeptWithinTheirRangeAndSteps)
{
    struct Case
    {
        const juce::String* id;
        float given, played;
    };
    const Case cases[] {
        { &kParameter_Probability, 150.0f, 100.0f }, { &kParameter_Probability, -3.0f, 0.0f },
        { &kParameter_Swing, NAN, 50.0f },           { &kParameter_Swing, INFINITY, 50.0f },
        { &kParameter_Divisions, 7.6f, 8.0f },       { &kParameter_Divisions, 1.0f, 2.0f },
        { &kParameter_RateD, 3.4f, 3.0f },           { &kParameter_Through, 0.4f, 0.0f },
        { &kParameter_Through, 0.6f, 1.0f },         { &kParameter_Pitch, -40.0f, -12.0f },
    };
    for (const auto& c : cases)
    {
        const auto index = (int) (std::find (kParametersInHostOrder.begin(), kParametersInHostOrder.end(), *c.id)
                                  - kParametersInHostOrder.begin());
        Take take;
        take.length = 48000;
        take.seed = 9;
        take.ports = defaultValues();
        take.ports[2] = 60.0f;
        take.ports[3] = 70.0f;
        take.ports[1] = 16.0f;
        take.events.push_back ({ 0, HostPosition { 120.0, 0.0, true, true }, 4, -1, 0.0f });
        auto played = take;
        take.ports[(size_t) index] = c.given;
        played.ports[(size_t) index] = c.played;
        expectSame (renderWithEngine (played), renderWithPlugin (take, [] { return 256u; }), true,
                    c.id->toStdString() + " = " + std::to_string (c.given));
    }
}

TEST (Lv2Instance, APortCountsWhenItChangesSoAPropertySetHoldsUntilThen)
{
    Take take;
    take.length = 24000;
    take.seed = 5;
    take.ports = defaultValues();
    take.ports[3] = 60.0f;
    Lv2TestHost host;
    host.restore (seedState (host, take.seed));
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, take.ports[(size_t) i]);
    auto left = inputChannel (0, take.length);
    auto right = inputChannel (1, take.length);
    const auto block = 4000u;
    // Swing through the 2.1 property in the first block, the port unchanged in the second, the
    // port moved in the third.
    host.addPosition (0, 120.0, 0.0, true);
    host.addPropertySet (0, "Swing", 70.0f);
    host.run (left.data(), right.data(), block);
    host.run (left.data() + block, right.data() + block, block);
    host.setParameter (2, 30.0f);
    host.run (left.data() + 2 * block, right.data() + 2 * block, take.length - 2 * block);

    take.events.push_back ({ 0, HostPosition { 120.0, 0.0, true, true }, 4, -1, 0.0f });
    take.events.push_back ({ 0, std::nullopt, 4, 2, 70.0f });
    take.events.push_back ({ 2 * block, std::nullopt, 4, 2, 30.0f });
    expectSame (renderWithEngine (take), { left, right }, true, "Swing");
}

TEST (Lv2Instance, WithoutAUriMapItPlaysItsPortsAsAHostWithoutTransport)
{
    Take take;
    take.length = 30000;
    take.ports = defaultValues();
    // Every decision the same whatever the seed: every sub-step fires and repeats twice.
    take.ports[3] = 100.0f;
    take.ports[5] = 2.0f;
    take.ports[6] = 1.0f;
    Lv2TestHost::Options options;
    options.mapUris = false;
    Lv2TestHost host (options);
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, take.ports[(size_t) i]);
    auto left = inputChannel (0, take.length);
    auto right = inputChannel (1, take.length);
    for (std::uint32_t i = 0; i < take.length; ++i)
        host.run (left.data() + i, right.data() + i, 1);
    expectSame (renderWithEngine (take), { left, right }, true, "lv2apply's way");
}

TEST (Lv2Instance, TheStateKeepsTheSeedThePresetPathAndTheCompareSetting)
{
    Lv2TestHost first;
    auto state = first.save();
    const auto text = [] (const std::string& s) { return std::string (s.c_str(), s.size() + 1); };
    state[lv2::kPresetPathKey] = { first.map (LV2_ATOM__String), text ("/home/someone/Quobble/User/Mine.qp") };
    state[lv2::kCompareKey] = { first.map (LV2_ATOM__String), text ("<Vandrell><Compare shown=\"B\"/></Vandrell>") };
    state[lv2::kSeedKey] = { first.map (LV2_ATOM__String), text ("18446744073709551615") };

    Lv2TestHost second;
    second.restore (state);
    const auto saved = second.save();
    for (const auto* key : { lv2::kSeedKey, lv2::kPresetPathKey, lv2::kCompareKey })
    {
        ASSERT_EQ (saved.count (key), 1u) << key;
        EXPECT_EQ (saved.at (key).second, state.at (key).second) << key;
        EXPECT_EQ (second.uriOf (saved.at (key).first), LV2_ATOM__String) << key;
    }

    // A fresh instance has a seed of its own, which the state keeps.
    Lv2TestHost third;
    EXPECT_NE (third.save().at (lv2::kSeedKey).second, first.save().at (lv2::kSeedKey).second);
}

TEST (Lv2Instance, HostileStateTextChangesNothingItCannotRead)
{
    Lv2TestHost host;
    const auto before = host.save();
    auto state = before;
    const auto stringType = host.map (LV2_ATOM__String);
    // No terminating zero, a seed too large, not digits, a wrong type, and a 2.1 string that is
    // not base64.
    state[lv2::kSeedKey] = { stringType, "18446744073709551616" };
    state[lv2::kLegacyStateKey] = { stringType, std::string ("12.@@@@", 7) };
    host.restore (state);
    EXPECT_EQ (host.save().at (lv2::kSeedKey), before.at (lv2::kSeedKey));
    state[lv2::kSeedKey] = { host.map (LV2_ATOM__Int), std::string ("\x05\0\0\0", 4) };
    host.restore (state);
    EXPECT_EQ (host.save().at (lv2::kSeedKey), before.at (lv2::kSeedKey));
    state[lv2::kSeedKey] = { stringType, std::string ("12", 2) }; // unterminated but whole
    host.restore (state);
    EXPECT_EQ (host.save().at (lv2::kSeedKey).second, std::string ("12\0", 3));
}

namespace
{
// A state string of the 2.1 LV2, as its wrapper saved the processor's state.
std::string legacyStateOf (VandrellTemplateAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto text = block.toBase64Encoding().toStdString();
    return std::string (text.c_str(), text.size() + 1);
}
} // namespace

TEST (Lv2Instance, A21StatePlaysItsValuesAndSeedUntilThePortsChange)
{
    std::mt19937_64 random (21);
    for (int round = 0; round < 8; ++round)
    {
        VandrellTemplateAudioProcessor processor;
        processor.setSeed (random());
        for (int i = 0; i < kParameterCount; ++i)
            if (random() % 2 == 0)
                if (auto* parameter = processor.parameters.getParameter (kParametersInHostOrder[(size_t) i]))
                    parameter->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (random));

        Take take;
        take.length = 20000;
        take.seed = processor.getSeed();
        for (int i = 0; i < kParameterCount; ++i)
            take.ports[(size_t) i] = *processor.parameters.getRawParameterValue (kParametersInHostOrder[(size_t) i]);
        take.events.push_back ({ 0, HostPosition { 126.0, 0.0, true, true }, 4, -1, 0.0f });

        Lv2TestHost host;
        Lv2TestHost::State state;
        state[lv2::kLegacyStateKey] = { host.map (LV2_ATOM__String), legacyStateOf (processor) };
        for (int i = 0; i < kParameterCount; ++i)
            host.setParameter (i, pluginParameterSpecs()[(size_t) i].defaultValue);
        host.restore (state);
        auto left = inputChannel (0, take.length);
        auto right = inputChannel (1, take.length);
        host.addPosition (0, 126.0, 0.0, true);
        host.run (left.data(), right.data(), 10000);
        // The ports stay at their defaults: the restored values play on. Then Scatter's port moves.
        host.run (left.data() + 10000, right.data() + 10000, 5000);
        host.setParameter (8, 80.0f);
        host.run (left.data() + 15000, right.data() + 15000, 5000);
        take.events.push_back ({ 15000, std::nullopt, 4, 8, 80.0f });
        expectSame (renderWithEngine (take), { left, right }, true, "round " + std::to_string (round));
        EXPECT_EQ (host.save().at (lv2::kSeedKey).second.c_str(), std::to_string (take.seed));
    }
}

TEST (Lv2Instance, TheSavedSessionOf20RestoresItsValues)
{
    std::ifstream file (QUOBBLE_SESSION20_LV2_STATE);
    std::stringstream text;
    text << file.rdbuf();
    const auto ttl = text.str();
    const auto start = ttl.find ("StateString> \"");
    ASSERT_NE (start, std::string::npos);
    const auto from = start + std::strlen ("StateString> \"");
    const auto legacy = ttl.substr (from, ttl.find ('"', from) - from);

    VandrellTemplateAudioProcessor processor;
    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (legacy));
    processor.setStateInformation (block.getData(), (int) block.getSize());

    Take take;
    take.length = 30000;
    take.seed = processor.getSeed();
    for (int i = 0; i < kParameterCount; ++i)
        take.ports[(size_t) i] = *processor.parameters.getRawParameterValue (kParametersInHostOrder[(size_t) i]);
    take.events.push_back ({ 0, HostPosition { 120.0, 0.0, true, true }, 4, -1, 0.0f });
    EXPECT_NE (take.ports, defaultValues());

    Lv2TestHost host;
    Lv2TestHost::State state;
    state[lv2::kLegacyStateKey] = { host.map (LV2_ATOM__String), legacy + '\0' };
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, pluginParameterSpecs()[(size_t) i].defaultValue);
    host.restore (state);
    auto left = inputChannel (0, take.length);
    auto right = inputChannel (1, take.length);
    host.addPosition (0, 120.0, 0.0, true);
    host.run (left.data(), right.data(), take.length);
    expectSame (renderWithEngine (take), { left, right }, true, "session of 2.0");
}

TEST (Lv2Instance, RunsWithoutAllocatingLockingOrMapping)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizers own the allocator";
    Lv2TestHost::Options options;
    options.inPlace = true; // the host itself copies nothing
    Lv2TestHost host (options);
    std::vector<float> left (4096, 0.1f), right (4096, -0.1f);
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, pluginParameterSpecs()[(size_t) i].defaultValue);
    host.setParameter (11, 7.0f); // pitched repeats read through the band-limited reader
    host.setParameter (1, 32.0f);
    host.addPosition (0, 133.0, 0.0, true);
    host.run (left.data(), right.data(), 512);
    for (int block = 0; block < 50; ++block)
    {
        host.addPosition (17, 133.0, 0.25 * block, true);
        host.addPropertySet (300, "Scatter", 40.0f);
        host.setParameter (3, (float) (block % 100));
        AllocationCounter counter;
        host.run (left.data(), right.data(), block % 2 == 0 ? 4096u : 1u);
        ASSERT_EQ (counter.allocations(), 0u);
        ASSERT_EQ (counter.frees(), 0u);
        ASSERT_EQ (counter.locks(), 0u);
        ASSERT_EQ (counter.mappings(), 0u);
    }
}

TEST (Lv2Instance, BypassedItPassesTheInputAndReportsNoLatencyAndNoMessages)
{
    Lv2TestHost host;
    for (int i = 0; i < kParameterCount; ++i)
        host.setParameter (i, pluginParameterSpecs()[(size_t) i].defaultValue);
    const auto length = 9000u;
    auto left = inputChannel (0, length);
    auto right = inputChannel (1, length);
    host.addPosition (0, 120.0, 0.0, true);
    host.run (left.data(), right.data(), 3000);
    EXPECT_EQ (host.latency(), 0.0f);
    EXPECT_EQ (host.uriOf (host.notification().type), LV2_ATOM__Sequence);
    EXPECT_EQ (host.notification().size, sizeof (LV2_Atom_Sequence_Body));

    host.setEnabled (false);
    auto bypassedLeft = inputChannel (0, length);
    auto bypassedRight = inputChannel (1, length);
    host.run (bypassedLeft.data() + 3000, bypassedRight.data() + 3000, 3000);
    for (auto i = 3000u; i < 6000u; ++i)
    {
        ASSERT_EQ (bypassedLeft[i], inputSample (0, i)) << i;
        ASSERT_EQ (bypassedRight[i], inputSample (1, i)) << i;
    }
}

// The fuzzer's seeds and findings, replayed: each state restores to finite sound, and what the
// instance then saves restores into a new one that saves it again unchanged.
TEST (Lv2Instance, EveryStateOfTheFuzzCorpusRestoresAndSavesAgainUnchanged)
{
    const auto files = juce::File (QUOBBLE_LV2_STATE_CORPUS)
                           .findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    ASSERT_GE (files.size(), 5);
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        Lv2TestHost host;
        Lv2TestHost::State state;
        for (const auto& field :
             fuzz::lv2StateFields (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()))
            state[field.key] = { host.map (field.type.c_str()), field.value };
        host.restore (state);
        for (int i = 0; i < kParameterCount; ++i)
            host.setParameter (i, pluginParameterSpecs()[(size_t) i].defaultValue);
        auto left = inputChannel (0, 2048);
        auto right = inputChannel (1, 2048);
        host.run (left.data(), right.data(), 2048);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;

        const auto saved = host.save();
        Lv2TestHost copy;
        copy.restore (saved);
        EXPECT_EQ (copy.save(), saved);
    }
}

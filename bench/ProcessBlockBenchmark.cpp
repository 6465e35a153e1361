// Cost of the engine's process: stereo, 48 kHz, 512-sample blocks.
//
// Each case reports `realtime`, seconds of audio processed per second of CPU. At the end the
// program prints the best and median real-time factor of each case over the repetitions, the
// ratios of cases measured in this run, and how many stereo frames went through the engine in
// all (for instructions per frame under callgrind, see README.md).

#include "Soak.h"
#include "support/EngineHarness.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vandrell;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

long long framesProcessed = 0;

struct Scenario
{
    bool playing;
    double bpm;
    EngineParameters values;
    bool jumpEveryBlock = false; // the host lands somewhere else in the song at every block
    bool playedLive = false; // notes play gestures all the time
};

// A part played live at 120 BPM (a bar is 187.5 blocks): in every bar a sixteenth roll for its first
// half, then Hold with Reverse, and Pitch falling through the whole second bar of every two.
int liveNotes (long long block, NoteEvent* notes)
{
    constexpr int base = GestureSettings::kDefaultBaseNote;
    const auto inBar = block % 188, inTwoBars = block % 376;
    int count = 0;
    const auto note = [&] (int gesture, int velocity) { notes[count++] = { 100, base + gesture, velocity }; };
    if (inBar == 0)
        note ((int) Gesture::roll16, 120);
    if (inBar == 94)
    {
        note ((int) Gesture::roll16, 0);
        note ((int) Gesture::hold, 100);
        note ((int) Gesture::reverse, 80);
    }
    if (inBar == 187)
    {
        note ((int) Gesture::hold, 0);
        note ((int) Gesture::reverse, 0);
    }
    if (inTwoBars == 188)
        note ((int) Gesture::pitchDown, 127);
    if (inTwoBars == 375)
        note ((int) Gesture::pitchDown, 0);
    return count;
}

void processScenario (benchmark::State& state, const Scenario& scenario)
{
    auto harness = std::make_unique<EngineHarness> (2, 2, sampleRate, blockSize);
    harness->values = scenario.values;

    // Four seconds of input, looped, as a host would hand over new audio every block.
    constexpr int inputBlocks = (int) (4.0 * sampleRate) / blockSize;
    juce::AudioBuffer<float> input (2, inputBlocks * blockSize), buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, 0.5f * std::sin (0.013f * (float) i + (float) ch) * std::sin (0.0002f * (float) i));

    const auto quarterNotesPerBlock = blockSize / (sampleRate * 60.0 / scenario.bpm);
    double quarterNotes = 0.0;
    int inputBlock = 0;
    juce::Random jumps (17);
    long long blocks = 0;
    NoteEvent notes[kGestureCount];
    auto processOneBlock = [&]
    {
        if (scenario.jumpEveryBlock)
            quarterNotes = jumps.nextDouble() * 4000.0;
        if (scenario.playing)
            harness->play (quarterNotes, scenario.bpm);
        else
            harness->stop (scenario.bpm);
        quarterNotes += quarterNotesPerBlock;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, inputBlock * blockSize, blockSize);
        inputBlock = (inputBlock + 1) % inputBlocks;
        harness->process (buffer, { notes, scenario.playedLive ? liveNotes (blocks++, notes) : 0 });
        framesProcessed += blockSize;
    };

    // Two seconds first, so that the voices, smoothers and followers are in their running state.
    for (int block = 0; block < (int) (2.0 * sampleRate) / blockSize; ++block)
        processOneBlock();

    for (auto _ : state)
    {
        processOneBlock();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}

const Scenario defaultSettings { false, 120.0, {} };

EngineParameters heavyValues()
{
    EngineParameters values;
    values.probability = 1.0f;
    values.divisions = 32;
    values.scatter = 1.0f;
    values.through = true;
    values.stereo = true;
    return values;
}

const Scenario heavySettings { true, 120.0, heavyValues() };

EngineParameters rate (int numerator, int denominator)
{
    EngineParameters values;
    values.rateNumerator = numerator;
    values.rateDenominator = denominator;
    return values;
}

// The extremes of the grid while the host plays: at 1 BPM and rate 8/1 a pair is 184 million
// samples, at 300 BPM and rate 1/32 it is 300.
const Scenario slowestGrid { true, 1.0, rate (8, 1) };
const Scenario fastestGrid { true, 300.0, rate (1, 32) };

// Heavy, with the host jumping to a random place in the first 1000 bars at every block: each block
// begins by finding the draws of the sub-step it lands in.
Scenario jumpingSettings()
{
    auto scenario = heavySettings;
    scenario.jumpEveryBlock = true;
    return scenario;
}

// Heavy, played live with notes all the time.
Scenario playedLiveSettings()
{
    auto scenario = heavySettings;
    scenario.playedLive = true;
    return scenario;
}

// Heavy with the sound of the later parameters: fading, falling, half backwards, darkened.
EngineParameters heavy21Values()
{
    auto values = heavyValues();
    values.decay = 0.5f;
    values.pitch = -5.0f;
    values.reverse = 0.5f;
    values.tone = -0.4f;
    return values;
}

const Scenario heavy21Settings { true, 120.0, heavy21Values() };

// heavy21 rising instead: every repeat a fifth above the one before, up to four octaves, each
// read through a kernel as many times wider as it is faster.
EngineParameters risingValues()
{
    auto values = heavy21Values();
    values.pitch = 7.0f;
    return values;
}

const Scenario risingSettings { true, 120.0, risingValues() };

// A session's worth of instances: 64 engines at 48 kHz and 64-sample blocks, processed in turn on
// one thread as a host's audio thread would, half at heavy21 and half at the defaults, each on
// its own input. Reports the median, 99th percentile and worst time of one round of all 64 as a
// share of the 1.33 ms that a 64-sample block lasts.
void studio (benchmark::State& state)
{
    constexpr int instances = 64, studioBlock = 64;
    constexpr int inputLength = (int) sampleRate; // one second each, looped
    struct Instance
    {
        std::unique_ptr<EngineHarness> harness;
        juce::AudioBuffer<float> input;
        bool heavy;
    };
    std::vector<Instance> session;
    for (int n = 0; n < instances; ++n)
    {
        Instance instance { std::make_unique<EngineHarness> (2, 2, sampleRate, studioBlock, (std::uint64_t) n + 1),
                            juce::AudioBuffer<float> (2, inputLength), n % 2 == 0 };
        if (instance.heavy)
            instance.harness->values = heavy21Values();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < inputLength; ++i)
                instance.input.setSample (ch, i,
                                          0.5f * std::sin ((0.011f + 0.0003f * (float) n) * (float) i + (float) ch));
        session.push_back (std::move (instance));
    }

    juce::AudioBuffer<float> buffer (2, studioBlock);
    long long position = 0;
    const auto quarterNotesPerSample = 120.0 / (60.0 * sampleRate);
    auto round = [&]
    {
        const auto offset = (int) (position % inputLength);
        for (auto& instance : session)
        {
            // Half play in a song, half stand stopped, as the scenarios above do.
            if (instance.heavy)
                instance.harness->play ((double) position * quarterNotesPerSample, 120.0);
            else
                instance.harness->stop();
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, instance.input, ch, std::min (offset, inputLength - studioBlock), studioBlock);
            instance.harness->process (buffer);
        }
        position += studioBlock;
    };

    // Two seconds first, so that every instance is in its running state.
    for (int block = 0; block < (int) (2.0 * sampleRate) / studioBlock; ++block)
        round();

    std::vector<double> seconds;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        round();
        seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    framesProcessed += (long long) seconds.size() * studioBlock * instances;

    std::sort (seconds.begin(), seconds.end());
    const auto blockDuration = studioBlock / sampleRate;
    const auto share = [&] (double quantile)
    { return seconds[std::min (seconds.size() - 1, (size_t) (quantile * (double) seconds.size()))] / blockDuration; };
    state.counters["median"] = share (0.5);
    state.counters["p99"] = share (0.99);
    state.counters["worst"] = seconds.back() / blockDuration;
}

void defaults (benchmark::State& state) { processScenario (state, defaultSettings); }
void heavy (benchmark::State& state) { processScenario (state, heavySettings); }
void heavy21 (benchmark::State& state) { processScenario (state, heavy21Settings); }
void heavy21Rising (benchmark::State& state) { processScenario (state, risingSettings); }
void resyncSlowestGrid (benchmark::State& state) { processScenario (state, slowestGrid); }
void resyncFastestGrid (benchmark::State& state) { processScenario (state, fastestGrid); }
void heavyJumpEveryBlock (benchmark::State& state) { processScenario (state, jumpingSettings()); }
void heavyPlayedLive (benchmark::State& state) { processScenario (state, playedLiveSettings()); }

BENCHMARK (defaults);
BENCHMARK (heavy);
BENCHMARK (heavy21);
BENCHMARK (heavy21Rising);
BENCHMARK (resyncSlowestGrid);
BENCHMARK (resyncFastestGrid);
BENCHMARK (heavyJumpEveryBlock);
BENCHMARK (heavyPlayedLive);
BENCHMARK (studio)->MinTime (5.0);

// Prints the console table, then for each case the best and the median real-time factor
// over the repetitions, and the ratios of median CPU time per block of cases run together.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter()
        : ConsoleReporter (OO_Tabular)
    {}

    void ReportRuns (const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns (reports);
        for (const auto& run : reports)
            if (run.run_type == Run::RT_Iteration && ! run.error_occurred && run.iterations > 0
                && run.counters.count ("realtime") != 0)
                secondsPerBlock[run.run_name.function_name].push_back (run.cpu_accumulated_time
                                                                       / (double) run.iterations);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();

        std::printf ("\nreal-time factor (seconds of audio per second of CPU), best and median of the runs:\n");
        for (auto& [name, times] : secondsPerBlock)
        {
            std::sort (times.begin(), times.end());
            std::printf ("  %-20s %8.0f %8.0f   (%zu runs)\n", name.c_str(), blockSeconds / times.front(),
                         blockSeconds / median (name), times.size());
        }

        printRatio ("heavy / defaults", "heavy", "defaults");
        printRatio ("heavy21 / heavy", "heavy21", "heavy");
        printRatio ("heavy21Rising / heavy21", "heavy21Rising", "heavy21");
        printRatio ("heavyPlayedLive / heavy", "heavyPlayedLive", "heavy");
        printRatio ("resync 1 BPM 8/1 / 300 BPM 1/32", "resyncSlowestGrid", "resyncFastestGrid");
        printRatio ("heavy, jumping every block / heavy", "heavyJumpEveryBlock", "heavy");
        std::printf ("stereo frames processed: %lld\n", framesProcessed);
    }

private:
    static constexpr double blockSeconds = blockSize / sampleRate;

    double median (const std::string& name)
    {
        auto values = secondsPerBlock[name];
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    void printRatio (const char* label, const std::string& numerator, const std::string& denominator)
    {
        if (secondsPerBlock.count (numerator) != 0 && secondsPerBlock.count (denominator) != 0)
            std::printf ("ratio of median CPU time per block, %s: %.3f\n", label,
                         median (numerator) / median (denominator));
    }

    std::map<std::string, std::vector<double>> secondsPerBlock;
};
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // `--soak [SECONDS]`: the long run at extreme settings instead of the benchmarks.
    if (argc > 1 && std::string (argv[1]) == "--soak")
        return runSoak (argc > 2 ? std::atof (argv[2]) : 3600.0);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}

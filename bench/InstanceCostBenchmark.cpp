// What one instance costs besides its processing: resident memory, reset(), the first block
// after preparation and after reset, the first block of a new instance, and capturing a
// 64-second slice into untouched memory.

#include "engine/Repeater.h"
#include "parameters/ParameterIds.h"
#include "support/ProcessorHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace vandrell;

namespace
{
constexpr int blockSize = 512;
using Clock = std::chrono::steady_clock;

// Resident memory of this process, from /proc/self/statm (in pages).
double residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    double size = 0.0, resident = 0.0;
    statm >> size >> resident;
    return resident * 4096.0;
}

long minorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

double secondsOf (Clock::duration d) { return std::chrono::duration<double> (d).count(); }

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

// A stereo instance at its defaults with the transport stopped, fed music block by block.
struct Instance
{
    explicit Instance (double rate)
        : sampleRate (rate),
          harness (std::make_unique<ProcessorHarness> (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(),
                                                       rate, blockSize))
    {
        harness->stop (120.0);
    }

    double processBlock()
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i,
                                  0.5f * std::sin (0.013f * (float) (elapsed + i) + (float) ch)
                                      * std::sin (0.0002f * (float) (elapsed + i)));
        elapsed += blockSize;

        const auto start = Clock::now();
        harness->process (buffer);
        return secondsOf (Clock::now() - start);
    }

    void processSeconds (double seconds)
    {
        for (int block = 0; block < (int) (seconds * sampleRate) / blockSize; ++block)
            processBlock();
    }

    double sampleRate;
    std::unique_ptr<ProcessorHarness> harness;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    long long elapsed = 0;
};

// Memory added by one more instance, prepared and then run for 10 s at its defaults.
void residentMemory (benchmark::State& state)
{
    // One instance already runs, so that what the process sets up once is not counted.
    Instance first (48000.0);
    first.processSeconds (1.0);

    double added = 0.0;
    for (auto _ : state)
    {
        const auto before = residentBytes();
        Instance instance ((double) state.range (0));
        instance.processSeconds (10.0);
        added = residentBytes() - before;
    }
    state.counters["MB"] = added / 1.0e6;
}

// reset() after 10 s at the defaults, and after each further second of processing.
void resetAfterProcessing (benchmark::State& state)
{
    Instance instance ((double) state.range (0));
    instance.processSeconds (10.0);

    for (auto _ : state)
    {
        const auto start = Clock::now();
        instance.harness->processor.reset();
        state.SetIterationTime (secondsOf (Clock::now() - start));
        instance.processSeconds (1.0);
    }
}

// reset() right after all four voices captured a 64-second slice: hosts may call it on the
// audio thread, so it must not cost more after a long slice than after a short one.
void resetAfterLongSlice (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    for (auto _ : state)
    {
        Instance instance (rate);
        // Rate 8/1 at 15 BPM: a pair of 128 s; two divisions: slices of 32 s to the voices' 64.
        auto& harness = *instance.harness;
        harness.set (kParameter_RateN, 8.0f);
        harness.set (kParameter_RateD, 1.0f);
        harness.set (kParameter_Divisions, 2.0f);
        harness.set (kParameter_Swing, 75.0f);
        harness.set (kParameter_Probability, 100.0f);
        harness.set (kParameter_Stereo, 1.0f);
        harness.play (0.0, 15.0);
        instance.processSeconds (64.0);

        const auto start = Clock::now();
        harness.processor.reset();
        state.SetIterationTime (secondsOf (Clock::now() - start));
    }
}

// The first block after prepareToPlay and after reset, each as a ratio of the median block.
void firstBlock (benchmark::State& state)
{
    Instance instance (48000.0);
    std::vector<double> afterPrepare, afterReset, steady;

    for (auto _ : state)
    {
        instance.harness->processor.prepareToPlay (48000.0, blockSize);
        afterPrepare.push_back (instance.processBlock());
        for (int block = 0; block < 100; ++block)
            steady.push_back (instance.processBlock());

        instance.harness->processor.reset();
        afterReset.push_back (instance.processBlock());
        for (int block = 0; block < 100; ++block)
            steady.push_back (instance.processBlock());
    }

    const auto typical = median (steady);
    state.counters["median_us"] = typical * 1.0e6;
    state.counters["afterPrepare/median"] = median (afterPrepare) / typical;
    state.counters["afterReset/median"] = median (afterReset) / typical;
}

// The first block of a new instance, constructed and prepared at 48 kHz / 512, against the
// median of the 200 blocks that follow, with the minor page faults of that first block. The first
// instance of the process also pays for whatever the process does only once.
void newInstanceFirstBlock (benchmark::State& state)
{
    std::vector<double> ratios;
    std::vector<double> faults;
    double firstOfProcess = 0.0;
    for (auto _ : state)
    {
        Instance instance (48000.0);
        const auto faultsBefore = minorFaults();
        const auto first = instance.processBlock();
        faults.push_back ((double) (minorFaults() - faultsBefore));
        std::vector<double> following;
        for (int block = 0; block < 200; ++block)
            following.push_back (instance.processBlock());
        ratios.push_back (first / median (following));
        if (ratios.size() == 1)
            firstOfProcess = ratios.front();
    }

    state.counters["firstOfProcess/median"] = firstOfProcess;
    state.counters["first/median"] = median (ratios);
    state.counters["first_faults"] = median (faults);
}

// One voice capturing a 64-second slice at 48 kHz in 512-sample blocks: into pages that the
// capture touches first, then again into the same pages, now resident.
void longSliceCapture (benchmark::State& state)
{
    constexpr float rate = 48000.0f;
    std::vector<float> input (blockSize), output (blockSize);
    for (int i = 0; i < blockSize; ++i)
        input[(size_t) i] = std::sin (0.01f * (float) i);

    std::vector<double> fresh, resident;
    for (auto _ : state)
    {
        Repeater voice;
        voice.prepare (rate);
        for (auto* times : { &fresh, &resident })
        {
            voice.clear();
            voice.start (voice.getCapacity(), 1);
            for (int first = 0; first < voice.getCapacity(); first += blockSize)
            {
                const auto start = Clock::now();
                voice.process (input.data(), output.data(), blockSize, false);
                times->push_back (secondsOf (Clock::now() - start));
                benchmark::DoNotOptimize (output.data());
            }
        }
    }

    state.counters["fresh_median_us"] = median (fresh) * 1.0e6;
    state.counters["fresh_worst_us"] = *std::max_element (fresh.begin(), fresh.end()) * 1.0e6;
    state.counters["resident_median_us"] = median (resident) * 1.0e6;
    state.counters["resident_worst_us"] = *std::max_element (resident.begin(), resident.end()) * 1.0e6;
}
} // namespace

BENCHMARK (residentMemory)->Arg (48000)->Arg (192000)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (resetAfterProcessing)
    ->Arg (48000)
    ->Arg (192000)
    ->Iterations (50)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (resetAfterLongSlice)
    ->Arg (48000)
    ->Arg (192000)
    ->Iterations (3)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (firstBlock)->Iterations (30)->Unit (benchmark::kMillisecond);
BENCHMARK (newInstanceFirstBlock)->Iterations (30)->Unit (benchmark::kMillisecond);
BENCHMARK (longSliceCapture)->Iterations (3)->Unit (benchmark::kMillisecond);

/*
 * Runs one engine for a given length of audio, fed with synthetic notes, while the tempo, rate and
 * continuous parameters keep changing. Every minute the transport jumps to a new position and
 * takes the next corner of the grid; within the minute it plays on without gaps. Around each block
 * the run measures time and page faults, then inspects every output sample. Only NaN, infinite or
 * denormal output decides the exit code; timing, faults and resident memory are printed for the
 * reader to judge.
 */
#include "Soak.h"

#include "support/EngineHarness.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace vandrell;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Minor page faults of the calling thread so far: first touches of memory, the system's zeroing
// of a fresh page among them.
long minorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The first two fields of statm are the total and the resident size, both in pages, hence the
// factor of the page size. If the file can't be read, the result is 0.
long long residentBytes()
{
    long long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return resident * sysconf (_SC_PAGESIZE);
}

// The four corners of the grid: 1 and 300 BPM, each at rate 8/1 and 1/32.
struct Grid
{
    double bpm;
    int rateNumerator, rateDenominator;
};
// The order matters to short runs: each corner lasts a minute, so a run under three minutes never
// reaches 300 BPM at rate 1/32. The default hour goes round all four 15 times.
constexpr Grid grids[] = { { 1.0, 8, 1 }, { 1.0, 1, 32 }, { 300.0, 8, 1 }, { 300.0, 1, 32 } };

// Plucked notes twice a second that ring out into the last ten seconds of every minute, which
// are silent, so the engine's tails decay towards the denormal range.
float input (int channel, long long i)
{
    // The remainder is taken on the integer sample count before any conversion to floating point,
    // so precision doesn't fade as the run gets longer.
    const auto secondInMinute = (double) (i % (long long) (60.0 * sampleRate)) / sampleRate;
    if (secondInMinute >= 50.0)
        return 0.0f;
    // A note starts every 24000 samples, and its sine starts again from phase zero. By the next
    // note the envelope has fallen to 0.6 * exp(-3), about 0.03. The channels sound at 220 and 330
    // Hz.
    const auto sinceNote = (float) (i % (long long) (0.5 * sampleRate)) / (float) sampleRate;
    return 0.6f * std::exp (-6.0f * sinceNote)
           * std::sin (2.0f * 3.14159265f * (220.0f + 110.0f * (float) channel) * sinceNote);
}
} // namespace

// Returns 0 if no output sample was NaN, infinite or denormal, otherwise 1, for use as the
// program's exit code.
int runSoak (double seconds)
{
    EngineHarness harness (2, 2, sampleRate, blockSize);
    harness.values.divisions = 32;
    harness.values.through = true;
    harness.values.sync = true;
    harness.values.stereo = true;

    // The fixed seed gives every run the same jumps and automation, so a bad sample can be chased
    // by running again. Adding, removing or reordering a draw changes everything that follows it.
    juce::Random random (2024);
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Only whole blocks are run: 3600 s make 337500 of them.
    const auto blocks = (long long) (seconds * sampleRate / blockSize);
    // Exactly 5625 blocks, so the changes of grid stay aligned with the silent ends of the minutes
    // in the input.
    const auto blocksPerMinute = (long long) (60.0 * sampleRate / blockSize);
    long long nanSamples = 0, infiniteSamples = 0, denormalSamples = 0;
    double worstBlockSeconds = 0.0, quarterNotes = 0.0;
    long faults = 0, mostFaultsInABlock = 0, faultsInWorstBlock = 0, blocksWithFaults = 0;
    long long startResident = 0, halfwayResident = 0;

    for (long long block = 0; block < blocks; ++block)
    {
        // Each minute the next corner of the grid; the transport jumps there and plays on.
        const auto& grid = grids[(block / blocksPerMinute) % 4];
        // True for block 0 as well, so the rate and position are set before the engine processes
        // anything.
        if (block % blocksPerMinute == 0)
        {
            harness.values.rateNumerator = grid.rateNumerator;
            harness.values.rateDenominator = grid.rateDenominator;
            quarterNotes = random.nextDouble() * 64.0;
        }
        // The engine is given the position of the block's first sample, so the advance comes
        // after. At 300 BPM a block moves on by 512 * 300 / 2880000, about 0.053 quarter notes.
        harness.play (quarterNotes, grid.bpm);
        quarterNotes += blockSize * grid.bpm / (60.0 * sampleRate);

        // Random automation of the continuous parameters at every block.
        harness.values.swing = 0.25f + 0.5f * random.nextFloat();
        harness.values.probability = random.nextFloat();
        harness.values.scatter = random.nextFloat();
        harness.values.mix = random.nextFloat();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, input (ch, harness.elapsed + i));
        harness.elapsed += blockSize;

        // The fault counter is read outside the two clock readings, so its system calls don't add
        // to the block's time. Making the input and checking the output are left out as well.
        const auto faultsBefore = minorFaults();
        const auto started = std::chrono::steady_clock::now();
        harness.process (buffer);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        const auto blockFaults = minorFaults() - faultsBefore;
        faults += blockFaults;
        blocksWithFaults += blockFaults > 0 ? 1 : 0;
        mostFaultsInABlock = std::max (mostFaultsInABlock, blockFaults);
        // Keeps the faults of the slowest block beside its time, to show whether paging may
        // explain it. The block with the most faults may be a different one.
        if (took.count() > worstBlockSeconds)
        {
            worstBlockSeconds = took.count();
            faultsInWorstBlock = blockFaults;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                // The three classes exclude one another, so a sample is counted at most once.
                const auto y = buffer.getSample (ch, i);
                nanSamples += std::isnan (y) ? 1 : 0;
                infiniteSamples += std::isinf (y) ? 1 : 0;
                denormalSamples += std::fpclassify (y) == FP_SUBNORMAL ? 1 : 0;
            }

        // Read after the block, so the memory touched by the first call of process is part of the
        // starting figure.
        if (block == 0)
            startResident = residentBytes();
        if (block == blocks / 2)
            halfwayResident = residentBytes();
    }

    const auto endResident = residentBytes();
    const auto blockDuration = blockSize / sampleRate;
    std::printf ("soak: %.0f s of audio in %lld blocks of %d at %.0f Hz (1 and 300 BPM, rate 8/1 and 1/32, "
                 "Divisions 32, all switches on, random automation)\n",
                 (double) blocks * blockDuration, blocks, blockSize, sampleRate);
    std::printf ("soak: output samples NaN %lld, infinite %lld, denormal %lld\n", nanSamples, infiniteSamples,
                 denormalSamples);
    // The voice buffers are taken at preparation and paged in as captures first reach into them.
    std::printf ("soak: resident memory %.1f MB after the first block, %.1f MB halfway, %.1f MB at the end\n",
                 (double) startResident / 1.0e6, (double) halfwayResident / 1.0e6, (double) endResident / 1.0e6);
    // The time is wall-clock time, so it includes moments when the system ran something else. A
    // ratio above 1 means that the block took longer than the audio it holds, 10.67 ms.
    std::printf ("soak: worst block %.3f ms of %.3f ms, ratio %.4f, with %ld minor page faults\n",
                 worstBlockSeconds * 1000.0, blockDuration * 1000.0, worstBlockSeconds / blockDuration,
                 faultsInWorstBlock);
    std::printf (
        "soak: minor page faults in the engine's process: %ld in all, %.4f per block, in %ld blocks, at most %ld in "
        "one block\n",
        faults, (double) faults / (double) blocks, blocksWithFaults, mostFaultsInABlock);
    return nanSamples + infiniteSamples + denormalSamples == 0 ? 0 : 1;
}

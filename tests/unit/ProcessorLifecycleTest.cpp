/*
 * Exercises the processor through the calls a host makes: layout queries, preparation, processing,
 * reset and release. Some tests measure the process around those calls, reading heap use, mapped
 * memory, allocation counts or the floating-point control register, so where a reading is taken
 * matters as much as the call. Others read the engine's display state, whose atomics hold the
 * level histories and the tempo after a block has run.
 */
#include "parameters/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <fstream>
#include <malloc.h>
#include <unistd.h>
#include <xmmintrin.h>

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layoutOf (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// Large blocks that malloc maps directly are reported in hblkhd and not in uordblks, so both are
// needed for the total.
std::size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Everything the process has mapped, resident or not, from /proc/self/statm.
double mappedBytes()
{
    std::ifstream statm ("/proc/self/statm");
    double size = 0.0;
    // The first field of statm is the total size in pages, hence the multiplication by the page
    // size.
    statm >> size;
    return size * (double) sysconf (_SC_PAGESIZE);
}

// Bits of the SSE control register: 0x8000 flushes denormal results to zero and 0x0040 treats
// denormal inputs as zero.
constexpr unsigned int flushAndDenormalsAreZero = 0x8040;
} // namespace

TEST (ProcessorBuses, AcceptsExactlyTheThreeLayouts)
{
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // The output may be as wide as the input or widen mono to stereo, but not narrow it. A
    // disabled bus on either side is refused.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    VandrellTemplateAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted);
    }
}

TEST (ProcessorAnswers, FixedHostQueries)
{
    VandrellTemplateAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Quobble v2");
    EXPECT_EQ (processor.getTailLengthSeconds(), 300.0);
    EXPECT_TRUE (processor.acceptsMidi()); // notes play the gestures
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // An index beyond the single program is ignored.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Fatal, because getBus returns null for a bus that does not exist and the lines below
    // dereference it.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST (ProcessorLifecycle, RepeatedPreparationDoesNotGrowMemory)
{
    VandrellTemplateAudioProcessor processor;
    // The first preparation uses the highest rate and the largest block of the test, so the
    // baseline already includes the biggest buffers needed later.
    processor.prepareToPlay (96000.0, 4096);
    const auto afterFirst = heapInUse();

    const int sizes[] = { 64, 4096, 512, 1, 2048, 4096 };
    const double rates[] = { 44100.0, 96000.0, 48000.0 };
    for (int round = 0; round < 20; ++round)
        processor.prepareToPlay (rates[round % 3], sizes[round % 6]);
    // Back to the baseline settings, so that like is compared with like. The slack covers 21
    // further preparations: a leak of 4 KiB in each would add 84 KiB and exceed the 64 KiB
    // allowed.
    processor.prepareToPlay (96000.0, 4096);

    EXPECT_LE (heapInUse(), afterFirst + 64 * 1024);
}

// The voice buffers are mapped from the system rather than taken from the heap.
TEST (ProcessorLifecycle, RepeatedPreparationDoesNotGrowMappedMemory)
{
    VandrellTemplateAudioProcessor processor;
    processor.prepareToPlay (96000.0, 4096);
    const auto afterFirst = mappedBytes();

    const int sizes[] = { 64, 4096, 512, 1, 2048, 4096 };
    const double rates[] = { 44100.0, 96000.0, 48000.0 };
    for (int round = 0; round < 20; ++round)
        processor.prepareToPlay (rates[round % 3], sizes[round % 6]);
    processor.prepareToPlay (96000.0, 4096);

    // Over the 21 repeats this leaves less than 48 kB apiece, so a leaked audio buffer of any size
    // worth mapping would show.
    EXPECT_LE (mappedBytes(), afterFirst + 1.0e6);
}

TEST (ProcessorLifecycle, ReleaseKeepsBuffersAndProcessingWorks)
{
    VandrellTemplateAudioProcessor processor;
    // prepareToPlay does not itself store the rate and block size in the base class; a host sets
    // them beforehand, and so does this test.
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    processor.releaseResources();

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

TEST (ProcessorLifecycle, ResetClearsTheLevelHistories)
{
    ProcessorHarness harness (Set::stereo(), Set::stereo(), 48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 20; ++block)
        harness.process (buffer, [] (int, long long) { return 0.5f; });

    // A reference, not a copy, so the checks after the reset see the live state.
    const auto& display = harness.processor.getEngine().getDisplayState();
    const auto head = display.head.load();
    // These two make sure there is something to clear; with silent histories the zero checks below
    // would pass without a reset.
    ASSERT_GT (display.inputLevels[(size_t) head].load(), 0.0f);
    ASSERT_GT (display.wetLevels[(size_t) head].load(), 0.0f);

    harness.processor.reset();

    for (size_t i = 0; i < (size_t) vandrell::kDisplayLength; ++i)
    {
        ASSERT_EQ (display.inputLevels[i].load(), 0.0f) << i;
        ASSERT_EQ (display.wetLevels[i].load(), 0.0f) << i;
    }
    // Reset empties the ring but leaves the write position where it was.
    EXPECT_EQ (display.head.load(), head);
}

TEST (ProcessorLifecycle, FlushesDenormalsDuringTheBlockAndRestoresTheModeAfter)
{
    // Through passes the input at unity: only a flushing multiply turns a denormal input into 0.
    ProcessorHarness harness (Set::stereo(), Set::stereo(), 48000.0, 128);
    harness.set (vandrell::kParameter_Through, 1.0f);
    harness.set (vandrell::kParameter_Probability, 0.0f);
    harness.set (vandrell::kParameter_DryWetMix, 100.0f);
    harness.processor.reset(); // the smoothers start at their targets

    const auto before = _mm_getcsr();
    // Both bits are cleared first, so that any flushing seen in the output was switched on by the
    // processing itself.
    _mm_setcsr (before & ~flushAndDenormalsAreZero);
    const auto modeBefore = _mm_getcsr();

    // Below the smallest normal float, about 1.18e-38, yet not zero.
    constexpr float denormal = 1.0e-40f;
    juce::AudioBuffer<float> buffer (2, 128);
    harness.process (buffer, [] (int, long long) { return denormal; });

    const auto modeAfter = _mm_getcsr();
    // Restored before the assertions, since a failing ASSERT leaves the test at once and would
    // carry the changed mode into later tests.
    _mm_setcsr (before);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << ch << ", " << i;
    EXPECT_EQ (modeAfter, modeBefore);
}

TEST (ProcessorLifecycle, ProcessBlockDoesNotAllocateEvenForBlocksLongerThanPrepared)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc and the lock functions in this build";
    VandrellTemplateAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    // Almost four times the prepared 256 samples, so buffers sized for the prepared block do not
    // cover it in one piece.
    juce::AudioBuffer<float> buffer (2, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        buffer.setSample (0, i, std::sin ((float) i * 0.01f));
        buffer.setSample (1, i, std::cos ((float) i * 0.01f));
    }
    juce::MidiBuffer midi;

    std::size_t allocations = 0, frees = 0;
    {
        // The counter lives just around the processing calls. Its totals are copied out before the
        // assertions, whose own allocations would otherwise be at risk of being counted.
        const AllocationCounter counter;
        for (int block = 0; block < 8; ++block)
            processor.processBlock (buffer, midi);
        allocations = counter.allocations();
        frees = counter.frees();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
}

TEST (ProcessorTempo, CurrentTempoFollowsTheHostAndIsAtLeastOne)
{
    struct Case
    {
        juce::Optional<double> bpm;
        bool hasPosition;
        float expected;
    };
    // A finite tempo below 1 is raised to 1, whereas one that is absent, not finite or too large
    // falls back to 120. 1.0e300 is finite as a double but exceeds the range of a float. The last
    // case has a tempo of 90 that is not passed on, so 120 is expected.
    const Case cases[] = {
        { 133.5, true, 133.5f },
        { 0.25, true, 1.0f },
        { -20.0, true, 1.0f },
        { {}, true, 120.0f },
        { std::numeric_limits<double>::quiet_NaN(), true, 120.0f },
        { std::numeric_limits<double>::infinity(), true, 120.0f },
        { 1.0e300, true, 120.0f },
        { 90.0, false, 120.0f },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, so that no tempo carries over from the one before.
        VandrellTemplateAudioProcessor processor;
        TestPlayHead playHead;
        if (c.hasPosition)
        {
            juce::AudioPlayHead::PositionInfo info;
            info.setBpm (c.bpm);
            playHead.position = info;
        }
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        EXPECT_FLOAT_EQ (processor.getEngine().getDisplayState().tempo.load(), c.expected);
    }
}

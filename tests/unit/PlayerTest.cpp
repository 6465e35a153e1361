/*
 * Checks what a processor receives and gives back when a Player drives it from a source or from
 * the device input. The tests that look at single blocks put a recorder in the processor's place;
 * it keeps one entry per block handed to it, so a device block split at the source's end shows as
 * two entries. Players are prepared before their first block, and changes to the transport show in
 * the blocks processed after them.
 */
#include "app/Player.h"
#include "offline/OfflineRender.h"
#include "offline/TestPattern.h"
#include "parameters/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "support/NoteRecorder.h"
#include "support/PositionRecorder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vandrell;

namespace
{
constexpr double kRate = 48000.0;

// Settings far from the defaults, so that stutters, pan and reverse all sound.
void setUp (VandrellTemplateAudioProcessor& processor)
{
    const std::pair<const juce::String*, float> values[] = {
        { &kParameter_Probability, 80.0f }, { &kParameter_Divisions, 5.0f }, { &kParameter_Scatter, 70.0f },
        { &kParameter_Reverse, 40.0f },     { &kParameter_Swing, 62.0f },    { &kParameter_DryWetMix, 90.0f },
    };
    for (const auto& [id, value] : values)
    {
        auto* parameter = processor.parameters.getParameter (*id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    // Both processors of the comparison need the same seed, or their random choices could differ
    // and the exact match would fail.
    processor.setSeed (20261216);
}

// Copies the audio, so the caller's buffer stays usable, as the comparison with the pattern needs
// after the source is handed over.
std::unique_ptr<PlayerSource> sourceOf (const juce::AudioBuffer<float>& audio)
{
    auto source = std::make_unique<PlayerSource>();
    source->name = "test";
    source->audio = audio;
    return source;
}

// A ramp, so that each sample says where in the source it came from.
juce::AudioBuffer<float> ramp (int length)
{
    // Sample i holds i + 1, so position 512 reads as 513 and the value 0 occurs nowhere; a
    // recorded 0 therefore means silence.
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
        for (int channel = 0; channel < 2; ++channel)
            audio.setSample (channel, i, (float) (i + 1));
    return audio;
}

void playBlocks (Player& player, int count, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int i = 0; i < count; ++i)
    {
        // The player works in the buffer itself, so without this the output of one block would be
        // the device input of the next.
        buffer.clear();
        player.process (buffer);
    }
}

// Samples over the rate are seconds, and tempo over 60 is beats per second: 960 samples at 120 bpm
// are 0.02 s * 2 = 0.04.
double quarterNotesAt (juce::int64 sample, double tempo) { return (double) sample * tempo / (60.0 * kRate); }
} // namespace

// The player, fed by a device in blocks of any size, plays the same song as the render tool.
class PlayerMatchesOfflineRender : public testing::TestWithParam<int>
{};

TEST_P (PlayerMatchesOfflineRender, EightBarsAt120BpmBitForBit)
{
    const auto blockSize = GetParam();
    const auto pattern = makeTestPattern (16.0, kRate, 120.0); // 8 bars

    VandrellTemplateAudioProcessor offline;
    setUp (offline);
    ASSERT_TRUE (setRenderLayout (offline, 2));
    // Rendered in blocks of 512 in each case, so with the other sizes the match also shows that
    // the block size has no effect on the sound.
    const auto expected = renderOffline (offline, pattern, kRate, 120.0, 512);

    VandrellTemplateAudioProcessor live;
    setUp (live);
    Player player (live);
    player.getTransport().setTempo (120.0);
    player.prepare (kRate, blockSize);
    player.setSource (sourceOf (pattern));
    player.getTransport().play();

    juce::AudioBuffer<float> buffer (2, blockSize);
    // Counted rather than checked one by one, so a mismatch gives one message with its first
    // position instead of one per sample.
    int mismatches = 0, firstMismatch = -1;
    for (int start = 0; start < pattern.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 768000 samples in blocks of 441 leave 219. The block
        // below only refers to the memory of the buffer.
        const auto n = juce::jmin (blockSize, pattern.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
        block.clear();
        player.process (block);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < n; ++i)
                if (block.getSample (channel, i) != expected.getSample (channel, start + i))
                {
                    ++mismatches;
                    if (firstMismatch < 0)
                        firstMismatch = start + i;
                }
    }
    EXPECT_EQ (mismatches, 0) << "first at sample " << firstMismatch;
    // The comparison means something: the effect changed the pattern.
    juce::AudioBuffer<float> difference (expected);
    for (int channel = 0; channel < 2; ++channel)
        difference.addFrom (channel, 0, pattern, channel, 0, pattern.getNumSamples(), -1.0f);
    EXPECT_GT (difference.getMagnitude (0, difference.getNumSamples()), 0.1f);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, PlayerMatchesOfflineRender, testing::Values (512, 441, 1024, 64));

struct LoopCase
{
    bool looping;
    // The test compares these except for two: the quarter notes, which it works out from
    // timeInSamples, and the tempo.
    std::vector<PositionRecorder::Block> expected; // numSamples, playing, timeInSamples, quarter notes, tempo, input
    const char* name;
};

// GoogleTest finds this by its name and the parameter's type, and uses it to print the case
// instead of its raw bytes.
static void PrintTo (const LoopCase& test, std::ostream* out) { *out << "loop " << test.name; }

// A source of 1000 samples played in blocks of 512: the second block reaches its end.
class PlayerAtTheEnd : public testing::TestWithParam<LoopCase>
{};

TEST_P (PlayerAtTheEnd, WrapsOrStopsAndThePlayHeadFollows)
{
    const auto& test = GetParam();
    PositionRecorder recorder;
    Player player (recorder);
    player.prepare (kRate, 512);
    player.setSource (sourceOf (ramp (1000)));
    player.getTransport().setLooping (test.looping);
    player.getTransport().play();

    // Three device blocks make four for the processor, because the second is split at sample 1000:
    // 512, then 488 and 24, then 512.
    playBlocks (player, 3, 512);

    ASSERT_EQ (recorder.blocks.size(), test.expected.size());
    for (size_t i = 0; i < test.expected.size(); ++i)
    {
        const auto& seen = recorder.blocks[i];
        const auto& expected = test.expected[i];
        SCOPED_TRACE ("block " + std::to_string (i));
        EXPECT_EQ (seen.numSamples, expected.numSamples);
        EXPECT_EQ (seen.playing, expected.playing);
        EXPECT_EQ (seen.timeInSamples, expected.timeInSamples);
        EXPECT_DOUBLE_EQ (seen.quarterNotes, quarterNotesAt (expected.timeInSamples, 120.0));
        EXPECT_EQ (seen.firstInput, expected.firstInput);
    }
    EXPECT_EQ (player.getTransport().isPlaying(), test.looping);
}

// With the loop on, the 24 samples after the split start again at position 0 and the next block at
// 24, where the ramp reads 25. With it off, the same 24 samples and the block after them come as
// not playing, at position 0, with silence.
INSTANTIATE_TEST_SUITE_P (Loop, PlayerAtTheEnd,
                          testing::Values (LoopCase { true,
                                                      { { 512, true, 0, 0, 120, 1.0f },
                                                        { 488, true, 512, 0, 120, 513.0f },
                                                        { 24, true, 0, 0, 120, 1.0f },
                                                        { 512, true, 24, 0, 120, 25.0f } },
                                                      "on" },
                                           LoopCase { false,
                                                      { { 512, true, 0, 0, 120, 1.0f },
                                                        { 488, true, 512, 0, 120, 513.0f },
                                                        { 24, false, 0, 0, 120, 0.0f },
                                                        { 512, false, 0, 0, 120, 0.0f } },
                                                      "off" }),
                          [] (const testing::TestParamInfo<LoopCase>& param)
                          { return std::string (param.param.name); });

TEST (Player, StopTellsTheProcessorNotPlayingAndGoesBackToBarOne)
{
    PositionRecorder recorder;
    Player player (recorder);
    player.prepare (kRate, 256);
    player.setSource (sourceOf (ramp (48000)));
    player.getTransport().play();
    playBlocks (player, 4, 256);
    // Shows that the position had moved, or the return to "1.1" at the end would prove nothing.
    EXPECT_GT (player.getTransport().getShownQuarterNotes(), 0.0);

    player.getTransport().stop();
    playBlocks (player, 2, 256);

    ASSERT_EQ (recorder.blocks.size(), 6u);
    EXPECT_TRUE (recorder.blocks[3].playing);
    for (size_t i = 4; i < 6; ++i)
    {
        EXPECT_FALSE (recorder.blocks[i].playing);
        EXPECT_EQ (recorder.blocks[i].timeInSamples, 0);
        EXPECT_EQ (recorder.blocks[i].firstInput, 0.0f) << "a stopped player feeds silence";
    }
    EXPECT_EQ (barBeatText (player.getTransport().getShownQuarterNotes()), "1.1");
}

TEST (Player, ATempoChangeKeepsTheMusicalPositionContinuous)
{
    PositionRecorder recorder;
    Player player (recorder);
    player.prepare (kRate, 480);
    player.setSource (sourceOf (ramp (480000)));
    player.getTransport().play();
    playBlocks (player, 2, 480);
    player.getTransport().setTempo (90.0);
    playBlocks (player, 2, 480);

    ASSERT_EQ (recorder.blocks.size(), 4u);
    // Two blocks of 480 at 120 bpm reach 960 samples or 0.04 quarter notes. Working the position
    // out again from the sample count at 90 bpm would give 0.03, a jump back; instead it goes on
    // from 0.04 and reaches 0.055 one block later.
    const auto atChange = quarterNotesAt (960, 120.0);
    EXPECT_DOUBLE_EQ (recorder.blocks[2].quarterNotes, atChange);
    EXPECT_EQ (recorder.blocks[2].tempo, 90.0);
    EXPECT_DOUBLE_EQ (recorder.blocks[3].quarterNotes, atChange + quarterNotesAt (480, 90.0));
}

TEST (Player, TempoStaysWithin20And300Bpm)
{
    Transport transport;
    for (const auto& [asked, used] :
         { std::pair { 5.0, 20.0 }, { 20.0, 20.0 }, { 133.5, 133.5 }, { 300.0, 300.0 }, { 1000.0, 300.0 } })
    {
        transport.setTempo (asked);
        EXPECT_EQ (transport.getTempo(), used) << asked;
    }
}

TEST (Player, LiveInputPassesTheDeviceInputAndTheTransportRunsOn)
{
    PositionRecorder recorder;
    Player player (recorder);
    player.prepare (kRate, 512);
    // Shorter than the two blocks of 512 together, so playing the source would split the second
    // block after 88 samples; live input must not.
    player.setSource (sourceOf (ramp (600)));
    player.setLiveInput (true);
    player.getTransport().play();

    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < 2; ++i)
    {
        buffer.clear();
        // Negative, so it cannot be mistaken for a value of the ramp. It is set anew each time
        // because the buffer is cleared.
        buffer.setSample (0, 0, -0.5f);
        player.process (buffer);
    }

    ASSERT_EQ (recorder.blocks.size(), 2u) << "no split at the source's end";
    EXPECT_EQ (recorder.blocks[0].firstInput, -0.5f);
    EXPECT_EQ (recorder.blocks[1].firstInput, -0.5f);
    EXPECT_EQ (recorder.blocks[1].timeInSamples, 512);
}

TEST (Player, BarBeatText)
{
    // Bars have four quarter notes, both numbers count from 1, and a part of a beat is rounded
    // down: 29 = 7 * 4 + 1 gives bar 8, beat 2.
    EXPECT_EQ (barBeatText (0.0), "1.1");
    EXPECT_EQ (barBeatText (0.99), "1.1");
    EXPECT_EQ (barBeatText (1.0), "1.2");
    EXPECT_EQ (barBeatText (3.5), "1.4");
    EXPECT_EQ (barBeatText (4.0), "2.1");
    EXPECT_EQ (barBeatText (29.0), "8.2");
}

// Live input lets the transport run past the source's end (600 samples); back on the source, the
// player wraps to bar 1 when looping or stops, and never gives the processor an empty block.
class PlayerAfterLiveInput : public testing::TestWithParam<bool>
{};

TEST_P (PlayerAfterLiveInput, WrapsOrStopsWhenTheTransportRanPastTheEnd)
{
    const auto looping = GetParam();
    PositionRecorder recorder;
    Player player (recorder);
    player.prepare (kRate, 512);
    player.setSource (sourceOf (ramp (600)));
    player.getTransport().setLooping (looping);
    player.setLiveInput (true);
    player.getTransport().play();
    // Two live blocks take the transport to 1024, which is 424 past the end.
    playBlocks (player, 2, 512);

    player.setLiveInput (false);
    playBlocks (player, 1, 512);

    ASSERT_EQ (recorder.blocks.size(), 3u);
    const auto& after = recorder.blocks[2];
    EXPECT_EQ (after.numSamples, 512);
    EXPECT_EQ (after.playing, looping);
    // Wrapping goes to 0 and not to 1024 - 600 = 424, so the 512 samples fit before the end and
    // the block is not split.
    EXPECT_EQ (after.timeInSamples, 0);
    EXPECT_EQ (after.firstInput, looping ? 1.0f : 0.0f);
    EXPECT_EQ (player.getTransport().isPlaying(), looping);
}

INSTANTIATE_TEST_SUITE_P (Loop, PlayerAfterLiveInput, testing::Bool(),
                          [] (const testing::TestParamInfo<bool>& param) { return param.param ? "on" : "off"; });

// Any block size, source length and sequence of live input, loop, play and stop: every block the
// processor gets is a part of the device's block, and a playing source is read within its length.
TEST (Player, EveryBlockLiesWithinTheDeviceBlockAndTheSource)
{
    constexpr int kMaximumBlock = 1024;
    // Each seed fixes the whole sequence, so the seed and step in a failure message are enough to
    // run it again.
    for (int seed = 1; seed <= 200; ++seed)
    {
        juce::Random random (seed);
        // From 1 to 3000 samples, so a source may be far shorter than one device block and loop
        // many times within it.
        const auto sourceLength = 1 + random.nextInt (3000);
        PositionRecorder recorder;
        Player player (recorder);
        player.prepare (kRate, kMaximumBlock);
        player.setSource (sourceOf (ramp (sourceLength)));
        player.getTransport().play();

        juce::AudioBuffer<float> buffer (2, kMaximumBlock);
        for (int step = 0; step < 40; ++step)
        {
            // The values 4 and 5 fall to the default, so about a third of the steps change nothing
            // and let the song run on.
            switch (random.nextInt (6))
            {
                case 0: player.setLiveInput (! player.isLiveInput()); break;
                case 1: player.getTransport().setLooping (! player.getTransport().isLooping()); break;
                case 2: player.getTransport().play(); break;
                case 3: player.getTransport().stop(); break;
                default: break;
            }
            const auto n = 1 + random.nextInt (kMaximumBlock);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
            block.clear();
            const auto first = recorder.blocks.size();
            player.process (block);

            int covered = 0;
            for (auto i = first; i < recorder.blocks.size(); ++i)
            {
                const auto& seen = recorder.blocks[i];
                ASSERT_GT (seen.numSamples, 0) << "seed " << seed << ", step " << step;
                covered += seen.numSamples;
                // The source's length binds only while the source is what plays: live input lets
                // the transport run past it.
                if (seen.playing && ! player.isLiveInput())
                {
                    ASSERT_GE (seen.timeInSamples, 0) << "seed " << seed << ", step " << step;
                    ASSERT_LE (seen.timeInSamples + seen.numSamples, sourceLength)
                        << "seed " << seed << ", step " << step;
                }
            }
            ASSERT_EQ (covered, n) << "seed " << seed << ", step " << step;
        }
    }
}

// Notes that come with a device's block reach the processor in the part of the block they fall
// in, at their samples from that part's start: a loop of 1000 samples splits the second block of
// 512 after 488.
TEST (Player, NotesLandInThePartOfTheBlockTheyFallIn)
{
    NoteRecorder recorder;
    Player player (recorder);
    player.prepare (kRate, 512);
    player.setSource (sourceOf (ramp (1000)));
    player.getTransport().setLooping (true);
    player.getTransport().play();
    juce::AudioBuffer<float> buffer (2, 512);

    struct Block
    {
        std::vector<std::pair<int, int>> given; // sample in the device's block, note
        // Each note is given as the processor's block counted from the start of the test, the
        // sample in that block, the number and the velocity.
        std::vector<NoteRecorder::Note> expected;
    };
    // The second device block becomes processor blocks 1 and 2, so sample 488 is sample 0 of block
    // 2 and 511 is 23. The third gives block 3, from position 24 to 536, and the last starts with
    // block 4, where sample 100 comes well before the split at 464.
    const Block blocks[] = {
        { { { 0, 36 }, { 511, 37 } }, { { 0, 0, 36, 100 }, { 0, 511, 37, 100 } } },
        { { { 0, 38 }, { 487, 39 }, { 488, 40 }, { 511, 41 } },
          { { 1, 0, 38, 100 }, { 1, 487, 39, 100 }, { 2, 0, 40, 100 }, { 2, 23, 41, 100 } } },
        // A block without notes gives none, not those of the block before.
        { {}, {} },
        { { { 100, 42 } }, { { 4, 100, 42, 100 } } },
    };
    for (size_t i = 0; i < std::size (blocks); ++i)
    {
        SCOPED_TRACE (i);
        juce::MidiBuffer notes;
        for (const auto& [sample, note] : blocks[i].given)
            notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), sample);
        // Only the notes are cleared; the block count runs on, as the numbers expected above need.
        recorder.notes.clear();
        buffer.clear();
        player.process (buffer, notes);
        EXPECT_EQ (recorder.notes, blocks[i].expected);
    }
}

// More notes in one block than the room made for them: the first ones play, the rest are dropped.
TEST (Player, ACrowdedBlockKeepsTheNotesThatFit)
{
    NoteRecorder recorder;
    Player player (recorder);
    player.prepare (kRate, 512);
    juce::MidiBuffer notes;
    constexpr int kGiven = 3000;
    // The sample positions never decrease, so the buffer keeps the notes in the order they are
    // added, with 5 or 6 on each sample.
    for (int i = 0; i < kGiven; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 1), i * 512 / kGiven);
    juce::AudioBuffer<float> buffer (2, 512);
    player.process (buffer, notes);

    // A note-on takes 9 bytes there: 4 for its sample, 2 for its size, 3 for itself.
    constexpr int kFitting = Player::kMidiBytes / 9;
    ASSERT_EQ ((int) recorder.notes.size(), kFitting);
    for (int i = 0; i < kFitting; ++i)
    {
        // Number and sample both follow from i, so these checks show that the notes kept are the
        // first ones, in order.
        ASSERT_EQ (recorder.notes[(size_t) i].number, i % 128) << i;
        ASSERT_EQ (recorder.notes[(size_t) i].sample, i * 512 / kGiven) << i;
    }
}

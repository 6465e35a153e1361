/*
 * Plays keys to the engine as timed notes and checks what comes out, first in hand-written
 * sequences and then in random parts. A test fills a take::Setup with notes, settings and a host
 * position, take::record renders it at a chosen block size, and the resulting Take gives sub-step
 * starts, decisions and output samples to compare. Settings start from probability 0 in most
 * tests, so that a fired sub-step can be traced to a key. The tests of held keys, setting limits
 * and screen keys call Engine and ScreenKeys directly, and the last one feeds raw MIDI bytes to
 * noteOfMidi.
 */
#include "engine/Gestures.h"
#include "support/TakeRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vandrell;
using take::BlockSizes;
using take::Take;
using take::TakeNote;

// Notes played to the engine: which sub-steps start where, what they play, and that a part of
// notes sounds the same at every block size.
namespace
{
// The key of a gesture is the base note plus its place in the Gesture enum, so reordering the enum
// moves these notes, while the literal note numbers in the screen-key test stay where they are.
constexpr int base = GestureSettings::kDefaultBaseNote;
constexpr int hold = base + (int) Gesture::hold;
constexpr int roll4 = base + (int) Gesture::roll4;
constexpr int roll8 = base + (int) Gesture::roll8;
constexpr int roll8Triplet = base + (int) Gesture::roll8Triplet;
constexpr int roll16 = base + (int) Gesture::roll16;
constexpr int reverse = base + (int) Gesture::reverse;
constexpr int pitchDown = base + (int) Gesture::pitchDown;
constexpr int pitchUp = base + (int) Gesture::pitchUp;
constexpr int toneSweep = base + (int) Gesture::toneSweep;

constexpr std::uint32_t laneBit (int lane) { return 1u << lane; }

// 120 BPM at 48 kHz: a sixteenth is 6000 samples, an eighth 12000, a quarter 24000.
take::Setup songSetup (std::vector<TakeNote> notes, long long length = 96000)
{
    take::Setup setup;
    setup.values.probability = 0.0f; // only what the keys fire fires
    setup.length = length;
    // The host plays from song position 0, so sample numbers in a take are also song positions and
    // can be read straight off the grid.
    setup.host = take::steadyHost (120.0, 48000.0, 0);
    setup.notes = std::move (notes);
    return setup;
}

// A sub-step as a key plays it: where it starts, whether it fired, the roll and the lanes.
struct Step
{
    long long sample;
    bool fires;
    int roll;
    std::uint32_t gestures;

    // EXPECT_EQ on two vectors of steps compares them element by element with this.
    bool operator== (const Step& other) const
    {
        return sample == other.sample && fires == other.fires && roll == other.roll && gestures == other.gestures;
    }
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Step. Without it a failed comparison would print raw bytes.
std::ostream& operator<< (std::ostream& os, const Step& s)
{
    return os << "{ " << s.sample << ", fires " << s.fires << ", roll " << s.roll << ", lanes " << s.gestures << " }";
}

// Joins two lists of the take by index: decision i belongs to start i, so there must be at least
// as many starts as decisions. Of the two channels' triggers it reads the left one.
std::vector<Step> stepsOf (const Take& t)
{
    std::vector<Step> steps;
    for (std::size_t i = 0; i < t.decisions.size(); ++i)
        steps.push_back (
            { t.starts[i].sample, t.decisions[i].firesLeft, t.decisions[i].roll, t.decisions[i].gestures });
    return steps;
}

// The steps from `from` on.
std::vector<Step> stepsFrom (const std::vector<Step>& steps, long long from)
{
    std::vector<Step> later;
    std::copy_if (steps.begin(), steps.end(), std::back_inserter (later),
                  [&] (const Step& s) { return s.sample >= from; });
    return later;
}

// One table row: the notes to play and the complete list of steps they must give. A missing or
// extra sub-step fails as surely as a wrong one, because whole lists are compared.
struct SequenceCase
{
    const char* name;
    std::vector<TakeNote> notes;
    bool quantised;
    // In samples, the end not included: with a length of 42000 the last sixteenth listed is 36000,
    // and the one at 42000 is outside.
    long long length;
    std::vector<Step> expected; // every sub-step that starts in the take
};

// One bit for each lane, so that gestures sounding together are written with |, as in the cases
// with a roll and Reverse or Hold.
const std::uint32_t holdLane = laneBit (GestureLanes::hold);
const std::uint32_t rollLane = laneBit (GestureLanes::roll);
const std::uint32_t reverseLane = laneBit (GestureLanes::reverse);

// Roll is -1 without a roll, otherwise 0 for quarters, 1 for eighths, 2 for eighth triplets and 3
// for sixteenths. In the case of two rolls, roll16 is pressed at 13000 and takes over at 18000,
// the next sixteenth. It is released at 25000, but roll8 can come back only on an eighth, so the
// sixteenths go on through 30000 until 36000. Roll8, released at 40000, plays out its eighth up to
// 48000.
const SequenceCase sequences[] = {
    { "Hold waits for the next sixteenth and ends on the one after its release",
      { { 10000, hold, 100 }, { 25000, hold, 0 } },
      true,
      42000,
      { { 0, false, -1, 0 },
        { 6000, false, -1, 0 },
        { 12000, true, -1, holdLane },
        { 18000, true, -1, holdLane },
        { 24000, true, -1, holdLane },
        { 30000, false, -1, 0 },
        { 36000, false, -1, 0 } } },
    { "at the note, Hold starts and ends a sub-step there",
      { { 10000, hold, 100 }, { 25000, hold, 0 } },
      false,
      36000,
      { { 0, false, -1, 0 },
        { 6000, false, -1, 0 },
        { 10000, true, -1, holdLane },
        { 12000, true, -1, holdLane },
        { 18000, true, -1, holdLane },
        { 24000, true, -1, holdLane },
        { 25000, false, -1, 0 },
        { 30000, false, -1, 0 } } },
    { "an eighth roll starts on the next eighth and plays out its last eighth",
      { { 1000, roll8, 100 }, { 30000, roll8, 0 } },
      true,
      54000,
      { { 0, false, -1, 0 },
        { 6000, false, -1, 0 },
        { 12000, true, 1, rollLane },
        { 24000, true, 1, rollLane },
        { 36000, false, -1, 0 },
        { 42000, false, -1, 0 },
        { 48000, false, -1, 0 } } },
    { "a quarter roll waits for the quarter",
      { { 1000, roll4, 100 }, { 50000, roll4, 0 } },
      true,
      80000,
      { { 0, false, -1, 0 },
        { 6000, false, -1, 0 },
        { 12000, false, -1, 0 },
        { 18000, false, -1, 0 },
        { 24000, true, 0, rollLane },
        { 48000, true, 0, rollLane },
        { 72000, false, -1, 0 },
        { 78000, false, -1, 0 } } },
    { "an eighth-triplet roll lies on its own grid of 8000 samples",
      { { 1000, roll8Triplet, 100 }, { 20000, roll8Triplet, 0 } },
      true,
      30000,
      { { 0, false, -1, 0 },
        { 6000, false, -1, 0 },
        { 8000, true, 2, rollLane },
        { 16000, true, 2, rollLane },
        { 24000, false, -1, 0 } } },
    { "at the note, a roll starts there and ends at its release",
      { { 1000, roll8, 100 }, { 30000, roll8, 0 } },
      false,
      40000,
      { { 0, false, -1, 0 },
        { 1000, true, 1, rollLane },
        { 12000, true, 1, rollLane },
        { 24000, true, 1, rollLane },
        { 30000, false, -1, 0 },
        { 36000, false, -1, 0 } } },
    { "the roll pressed last plays, and the one still held takes over on its own grid",
      { { 1000, roll8, 100 }, { 13000, roll16, 100 }, { 25000, roll16, 0 }, { 40000, roll8, 0 } },
      true,
      54000,
      { { 0, false, -1, 0 },
        { 6000, false, -1, 0 },
        { 12000, true, 1, rollLane },
        { 18000, true, 3, rollLane },
        { 24000, true, 3, rollLane },
        { 30000, true, 3, rollLane },
        { 36000, true, 1, rollLane },
        { 48000, false, -1, 0 } } },
    { "a roll and Reverse play together",
      { { 1000, roll16, 100 }, { 1000, reverse, 127 }, { 14000, roll16, 0 }, { 14000, reverse, 0 } },
      true,
      24000,
      { { 0, false, -1, 0 },
        { 6000, true, 3, rollLane | reverseLane },
        { 12000, true, 3, rollLane | reverseLane },
        { 18000, false, -1, 0 } } },
    { "Hold and a roll: the held slices at the roll's rate",
      { { 1000, hold, 100 }, { 1000, roll8, 100 }, { 26000, roll8, 0 }, { 26000, hold, 0 } },
      true,
      40000,
      { { 0, false, -1, 0 },
        { 6000, true, -1, holdLane },
        { 12000, true, 1, holdLane | rollLane },
        { 24000, true, 1, holdLane | rollLane },
        { 36000, false, -1, 0 } } },
    { "notes outside the octave and a release without a press do nothing",
      { { 1000, base - 1, 100 }, { 2000, base + 12, 100 }, { 3000, reverse, 0 } },
      true,
      20000,
      { { 0, false, -1, 0 }, { 6000, false, -1, 0 }, { 12000, false, -1, 0 }, { 18000, false, -1, 0 } } },
    { "all notes off lets go of every key",
      { { 1000, hold, 100 }, { 1000, roll8, 100 }, { 14000, NoteEvent::kAllNotesOff, 0 } },
      true,
      40000,
      { { 0, false, -1, 0 },
        { 6000, true, -1, holdLane },
        { 12000, true, 1, holdLane | rollLane },
        { 24000, false, -1, 0 },
        { 30000, false, -1, 0 },
        { 36000, false, -1, 0 } } },
};

TEST (EngineGestures, NoteSequencesStartRollAndReleaseWhereTheirGridsSay)
{
    for (const auto& sequence : sequences)
    {
        auto setup = songSetup (sequence.notes, sequence.length);
        setup.gestures.quantised = sequence.quantised;
        // The first number is a fixed block size; with 0 there, the second seeds sizes that vary.
        // Blocks of 1000 begin exactly on the sixteenths, as 6 × 1000 = 6000, while with 4096 the
        // same sixteenth falls 1904 samples into the second block. Both must give the same steps.
        for (const auto sizes : { BlockSizes { 4096, 0 }, BlockSizes { 1000, 0 }, BlockSizes { 0, 7 } })
            EXPECT_EQ (stepsOf (take::record (setup, sizes)), sequence.expected)
                << sequence.name << ", " << sizes.name();
    }
}

TEST (EngineGestures, VelocitySetsEachGesturesDepth)
{
    // Reverse: the chance a fired sub-step plays backwards.
    for (const auto velocity : { 1, 64, 127 })
    {
        // The roll makes sub-steps fire although probability is 0. Neither key is released, so the
        // last decision of the take is made with both down. At velocity 64 its chance must be 64 /
        // 127, about 0.504.
        auto setup = songSetup ({ { 1000, reverse, velocity }, { 1000, roll16, 127 } }, 20000);
        const auto t = take::record (setup, { 4096, 0 });
        const auto& last = t.decisions.back();
        EXPECT_FLOAT_EQ (last.reverseChance, (float) velocity / 127.0f) << velocity;
    }

    // Hold and the rolls: how wet. At velocity 0 of 127 the effect would be dry; at 64 the
    // output is half way between the input and what velocity 127 plays.
    const auto wetAt = [] (int velocity)
    {
        auto setup = songSetup ({ { 0, roll16, velocity } }, 30000);
        // With the Mix setting at 0, what is heard of the effect comes from the key's velocity
        // alone.
        setup.values.mix = 0.0f;
        return take::record (setup, { 4096, 0 });
    };
    const auto full = wetAt (127), half = wetAt (64);
    // No notes and no mix: this take is the dry end of the line between input and full effect,
    // passed through the engine like the other two so that samples can be compared by index.
    auto dry = songSetup ({}, 30000);
    dry.values.mix = 0.0f;
    const auto input = take::record (dry, { 4096, 0 });
    // Past the mix's glide.
    for (long long i = 20000; i < 30000; i += 97)
    {
        // A linear blend: 64 / 127 is about 0.504, so the expected sample lies just past the
        // middle between input and full effect. The stride of 97 does not divide a sixteenth of
        // 6000 samples, so the checks fall at differing places within the sub-steps.
        const auto expected = input.output[0][(size_t) i]
                              + (64.0f / 127.0f) * (full.output[0][(size_t) i] - input.output[0][(size_t) i]);
        EXPECT_NEAR (half.output[0][(size_t) i], expected, 2.0e-3f) << i;
    }
}

TEST (EngineGestures, PitchBendsFromItsSettingToTheKeysDepthOverAWholeNote)
{
    // At 120 BPM a whole note is 96000 samples.
    for (const auto& [key, velocity, sign] : { std::tuple { pitchDown, 127, -1.0f }, std::tuple { pitchUp, 64, 1.0f } })
    {
        // The roll supplies fired sub-steps to read the pitch from. At 140000 samples the take
        // outlasts the bend of 96000, so its last decision shows the pitch resting at the target.
        auto setup = songSetup ({ { 0, key, velocity }, { 0, roll16, 127 } }, 140000);
        setup.values.pitch = 2.0f;
        // Varying block sizes show that the bend follows the sample position and not the number of
        // blocks processed.
        const auto t = take::record (setup, { 0, 3 });
        // Twelve semitones at velocity 127: pitchDown ends at -12, and pitchUp at velocity 64 at
        // about 6.05.
        const auto target = sign * 12.0f * (float) velocity / 127.0f;
        auto previous = 2.0f;
        for (std::size_t i = 0; i < t.decisions.size(); ++i)
        {
            const auto pitch = t.decisions[i].pitch;
            const auto sample = t.starts[i].sample;
            // The integer division rounds the position down to a multiple of 64, since the pitch
            // moves in steps of 64 samples. For pitchDown at 6000 that gives 5952, which is 0.062
            // of the bend, so 2 - 14 × 0.062 = 1.132. From 96000 on, the minimum holds the share
            // at 1.
            const auto shouldBe = 2.0f + (target - 2.0f) * std::min ((float) (sample / 64 * 64) / 96000.0f, 1.0f);
            EXPECT_NEAR (pitch, shouldBe, 1.0e-4f) << "at " << sample;
            // Equality is allowed because the pitch stays put once the bend is over.
            EXPECT_TRUE (sign < 0.0f ? pitch <= previous : pitch >= previous) << "at " << sample;
            previous = pitch;
        }
        EXPECT_NEAR (t.decisions.back().pitch, target, 1.0e-5f);
    }
}

TEST (EngineGestures, ToneSweepClosesTheWetOverAWholeNote)
{
    // A low-pass that closes: the wet's sample-to-sample changes, its high frequencies, fall as
    // the key stays down, and less at a lower velocity.
    const auto roughness = [] (int velocity, long long from, long long to)
    {
        // Hold keeps the effect sounding through both windows, so the sums compare wet signal with
        // wet signal.
        auto setup = songSetup ({ { 0, toneSweep, velocity }, { 0, hold, 127 } }, 120000);
        setup.values.probability = 1.0f;
        const auto t = take::record (setup, { 512, 0 });
        double sum = 0.0;
        // Starts one past `from` because each term looks back one sample, which also keeps index
        // -1 out of reach when `from` is 0. `to` must not exceed the take's 120000 samples.
        for (auto i = from + 1; i < to; ++i)
            sum += std::abs (t.output[0][(size_t) i] - t.output[0][(size_t) i - 1]);
        return sum;
    };
    // The early window is the first eighth of the sweep; the late one begins at 96000, where the
    // whole note is complete.
    const auto early = roughness (127, 0, 12000), late = roughness (127, 96000, 108000);
    EXPECT_LT (late, early * 0.2);
    EXPECT_LT (late, roughness (40, 96000, 108000));
}

TEST (EngineGestures, AKeyBaseNoteOfTheSettingsNamesTheOctave)
{
    auto setup = songSetup ({ { 1000, 60, 100 }, { 1000, hold, 100 } }, 20000);
    setup.gestures.baseNote = 60; // Hold
    const auto t = take::record (setup, { 4096, 0 });
    // The sub-step at 0 starts before the keys go down at 1000, so the check begins with the first
    // sixteenth after the press.
    const auto steps = stepsFrom (stepsOf (t), 6000);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE (steps.empty());
    for (const auto& s : steps)
        EXPECT_EQ (s.gestures, holdLane) << s; // note 36 is the sixth below: nothing
}

TEST (EngineGestures, ANewBaseNoteLetsGoOfTheKeysHeld)
{
    Engine engine (1);
    engine.prepare (48000.0f, 512);
    std::vector<float> left (512), right (512);
    float* channels[2] = { left.data(), right.data() };
    // No release follows this press in the test, so the key can only come up through the change of
    // base note.
    const NoteEvent press { 0, hold, 100 };
    engine.process ({ channels, 2, 2, 512 }, {}, std::nullopt, { &press, 1 });
    EXPECT_EQ (engine.getDisplayState().keysDown.load(), 1u);

    engine.setGestureSettings ({ 48, true });
    // The key is seen to be up after another block has run, and this block carries no notes that
    // could have released it.
    engine.process ({ channels, 2, 2, 512 }, {}, std::nullopt);
    EXPECT_EQ (engine.getDisplayState().keysDown.load(), 0u);
    EXPECT_EQ (engine.getGestureSettings().baseNote, 48);
}

TEST (EngineGestures, SettingsOutsideTheRangeAreHeldInIt)
{
    Engine engine (1);
    // The engine is shared by the four pairs, so each call must replace the previous setting. A
    // base of 116 is kept because its twelve keys end at 116 + 11 = 127, the last MIDI note.
    for (const auto& [given, kept] : { std::pair { -5, 0 }, std::pair { 200, GestureSettings::kHighestBaseNote },
                                       std::pair { 116, 116 }, std::pair { 0, 0 } })
    {
        engine.setGestureSettings ({ given, false });
        EXPECT_EQ (engine.getGestureSettings().baseNote, kept) << given;
        // Limiting the base note must leave the other setting as given.
        EXPECT_FALSE (engine.getGestureSettings().quantised);
    }
}

TEST (EngineGestures, ScreenKeysBecomeNotesOnceForEachChange)
{
    ScreenKeys keys;
    // Room for one change of each key, the most that a single call can report here.
    NoteEvent notes[kGestureCount];
    // Collects the changes since the last call as pairs of note and velocity. Within this test the
    // name hides the namespace take.
    const auto take = [&] (int baseNote)
    {
        std::vector<std::pair<int, int>> played;
        const auto count = keys.takeChanges (notes, baseNote);
        for (int i = 0; i < count; ++i)
        {
            // Screen keys carry no time of their own, so their notes fall on the first sample of
            // the block.
            EXPECT_EQ (notes[i].sample, 0);
            played.emplace_back (notes[i].note, notes[i].velocity);
        }
        return played;
    };
    using Played = std::vector<std::pair<int, int>>;

    EXPECT_EQ (take (36), Played {});
    keys.press (0);
    keys.press (4);
    // Note is base plus key index: keys 0 and 4 give 36 and 40, at full velocity. The changes come
    // in key order.
    EXPECT_EQ (take (36), (Played { { 36, 127 }, { 40, 127 } }));
    // Taking the changes uses them up: keys that are merely still held are not played again.
    EXPECT_EQ (take (36), Played {});
    keys.release (4);
    keys.press (11);
    // Key 4 is released with velocity 0 and key 11 is new at 36 + 11 = 47. Key 0 is still down and
    // unchanged, so it is absent.
    EXPECT_EQ (take (36), (Played { { 40, 0 }, { 47, 127 } }));
    // A new base note let go of every key: those held go down again under it.
    EXPECT_EQ (take (48), (Played { { 48, 127 }, { 59, 127 } }));
    // So does a reset.
    keys.pressHeldAgain();
    EXPECT_EQ (take (48), (Played { { 48, 127 }, { 59, 127 } }));
    keys.releaseAll();
    // The releases use the base note last taken, 48, so they match the presses sent before them.
    EXPECT_EQ (take (48), (Played { { 48, 0 }, { 59, 0 } }));
    EXPECT_EQ (keys.heldMask(), 0u);
}

TEST (EngineGestures, WithoutKeysTheOutputIsTheSameAsWithoutNotes)
{
    // Notes that play nothing split the blocks where they fall: that must not change a sample.
    std::mt19937_64 draws (2718);
    // Stereo alternates between trials, and each draws a new seed.
    for (int trial = 0; trial < 8; ++trial)
    {
        auto setup = songSetup ({}, 60000);
        setup.seed = draws();
        setup.values.probability = 0.6f;
        setup.values.tone = -0.4f;
        setup.values.pitch = -3.0f;
        setup.values.stereo = trial % 2 == 0;
        // Must be rendered before the loop below adds notes to the same setup; seed and settings
        // are then shared by both takes.
        const auto plain = take::record (setup, { 4096, 0 });
        // Gaps of 1 to 3000 samples put splits at irregular places. Notes run from base + 12 to
        // base + 51, all above the octave, and a drawn velocity of 0 makes some of them releases.
        for (long long at = 37; at < setup.length; at += 1 + (long long) (draws() % 3000))
            setup.notes.push_back ({ at, base + 12 + (int) (draws() % 40), (int) (draws() % 128) });
        const auto withNotes = take::record (setup, { 4096, 0 });
        ASSERT_EQ (plain.output[0], withNotes.output[0]) << "trial " << trial;
        ASSERT_EQ (plain.output[1], withNotes.output[1]) << "trial " << trial;
    }
}

// A part of notes sounds the same, bit for bit, at every block size: seeded random parts over
// tempos, rates, sample rates, playing or not, quantised or at the note.
struct PartCase
{
    std::uint64_t seed;
    double sampleRate;
    double bpm;
    bool playing;
    bool quantised;
    EngineParameters values;
    // In order of time. A release may lie beyond the end of the take.
    std::vector<TakeNote> notes;
    long long length;
};

std::string describe (const PartCase& c)
{
    std::ostringstream s;
    // Seventeen significant digits are enough to read a double back exactly, so a failing tempo
    // can be copied from the message.
    s.precision (17);
    s << "{ seed " << c.seed << ", " << c.sampleRate << " Hz, " << c.bpm << " BPM, "
      << (c.playing ? "playing" : "stopped") << ", " << (c.quantised ? "quantised" : "at the note") << ", rate "
      << c.values.rateNumerator << "/" << c.values.rateDenominator << ", swing " << c.values.swing << ", notes";
    for (const auto& n : c.notes)
        s << " (" << n.sample << " " << n.note << " " << n.velocity << ")";
    return s.str() + " }";
}

// The order of the draws is part of the test: the parts share one generator, so adding, removing
// or moving a draw changes the rest of this part and those after it.
PartCase drawPart (std::mt19937_64& draws)
{
    // The shift keeps 53 random bits, the precision of a double, and the factor 2^-53 scales them
    // to 0 up to just below 1. Unlike the standard distributions, this does not depend on the
    // library's choice of algorithm.
    const auto uniform = [&] (double low, double high)
    { return low + (high - low) * (double) (draws() >> 11) * 0x1p-53; };
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    PartCase c;
    c.seed = draws();
    c.sampleRate = rates[draws() % 5];
    c.bpm = uniform (60.0, 190.0);
    c.playing = draws() % 4 != 0;
    c.quantised = draws() % 3 != 0;
    c.values.rateNumerator = 1 + (int) (draws() % 3);
    // Gives 4, 8 or 16.
    c.values.rateDenominator = 4 << (draws() % 3);
    c.values.swing = (float) uniform (0.3, 0.7);
    c.values.probability = (float) uniform (0.0, 1.0);
    c.values.divisions = 2 + (int) (draws() % 15);
    c.values.stereo = draws() % 2 == 0;
    c.values.scatter = (float) uniform (0.0, 1.0);
    c.values.tone = (float) uniform (-0.5, 0.5);
    c.length = (long long) (c.sampleRate * uniform (1.5, 3.0));

    // Presses and releases of random keys, some outside the octave.
    long long at = (long long) (draws() % 2000);
    // Runs at least once: the first press falls before sample 2000, and the shortest take is 1.5
    // seconds at 44100 Hz, or 66150 samples.
    while (at < c.length)
    {
        // Fifteen notes from base - 2 to base + 12: the twelve keys and three that lie outside the
        // octave.
        const auto note = base - 2 + (int) (draws() % 15);
        c.notes.push_back ({ at, note, 1 + (int) (draws() % 127) });
        const auto held = (long long) (uniform (0.02, 0.8) * c.sampleRate);
        // About one press in five gets no release and stays down to the end, unless a later
        // release of the same note lifts it.
        if (draws() % 5 != 0)
            c.notes.push_back ({ at + held, note, 0 });
        // The next press comes at most 0.4 seconds later while a key may be held for 0.8, so held
        // keys overlap.
        at += (long long) (uniform (0.0, 0.4) * c.sampleRate);
    }
    // A release is appended right after its press but often falls later than the presses that
    // follow, so the list has to be put in order of time. Being stable, the sort leaves notes on
    // the same sample in the order they were drawn.
    std::stable_sort (c.notes.begin(), c.notes.end(),
                      [] (const TakeNote& a, const TakeNote& b) { return a.sample < b.sample; });
    return c;
}

Take renderPart (const PartCase& c, const BlockSizes& sizes)
{
    take::Setup setup;
    setup.seed = c.seed;
    setup.sampleRate = c.sampleRate;
    setup.values = c.values;
    setup.length = c.length;
    setup.notes = c.notes;
    setup.gestures.quantised = c.quantised;
    // A stopped host still reports its tempo but leaves the other fields of the position at their
    // defaults, so sub-steps have no song position to follow.
    if (c.playing)
        setup.host = take::steadyHost (c.bpm, c.sampleRate, 0);
    else
        setup.host = [bpm = c.bpm] (long long, int)
        {
            HostPosition position;
            position.tempo = bpm;
            return std::optional<HostPosition> (position);
        };
    return take::record (setup, sizes);
}

// The first sample where two outputs differ, or -1.
long long firstDifference (const Take& a, const Take& b)
{
    // Left is searched before right: differences at 500 on the left and 20 on the right give 500.
    // Both takes must have the same length, as std::mismatch reads the second as far as the first
    // goes.
    for (int ch = 0; ch < 2; ++ch)
        if (a.output[ch] != b.output[ch])
        {
            const auto at = std::mismatch (a.output[ch].begin(), a.output[ch].end(), b.output[ch].begin());
            return at.first - a.output[ch].begin();
        }
    return -1;
}

void expectSameAtEveryBlockSize (const PartCase& c)
{
    const auto reference = renderPart (c, { 4096, 0 });
    // Single samples put a block boundary everywhere, 127 divides none of the usual grid lengths
    // evenly, and the last entry varies the sizes by the part's own seed.
    for (const auto sizes : { BlockSizes { 1, 0 }, BlockSizes { 127, 0 }, BlockSizes { 0, c.seed } })
    {
        const auto t = renderPart (c, sizes);
        // Starts are compared before sound, so a shifted sub-step is reported as such and not as a
        // differing sample. A failure leaves this function, but the caller goes on to the next
        // part.
        ASSERT_EQ (t.starts, reference.starts) << describe (c) << ", " << sizes.name();
        ASSERT_EQ (firstDifference (t, reference), -1) << describe (c) << ", " << sizes.name();
    }
}

TEST (EngineGestures, APartOfNotesSoundsTheSameAtEveryBlockSize)
{
    // A fixed seed, so that every run tests the same twelve parts.
    std::mt19937_64 draws (20261218);
    for (int trial = 0; trial < 12; ++trial)
        expectSameAtEveryBlockSize (drawPart (draws));
}
} // namespace

// What a MIDI message plays, as the VST3, the LV2 and the render tool read it.
TEST (NoteOfMidi, ReadsNotesAndAllNotesOffOnEveryChannel)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        std::optional<NoteEvent> expected;
    };
    // Compares note and velocity but not the sample. Testing `! a` first keeps empty results from
    // being dereferenced.
    const auto same = [] (const std::optional<NoteEvent>& a, const std::optional<NoteEvent>& b)
    { return a.has_value() == b.has_value() && (! a || (a->note == b->note && a->velocity == b->velocity)); };
    // The low half of the status byte is the channel, so 0x9f is a note-on on the sixteenth. A
    // note-on with velocity 0 is a release, and the release velocity 64 of the note-off is dropped
    // to 0. Controllers 123 and 120 both let go of all keys. The sustain pedal, pitch bend and
    // program change give nothing, nor does a note-on cut short before its velocity.
    const Case cases[] {
        { { 0x90, 36, 100 }, NoteEvent { 0, 36, 100 } },
        { { 0x9f, 47, 1 }, NoteEvent { 0, 47, 1 } },
        { { 0x90, 36, 0 }, NoteEvent { 0, 36, 0 } },
        { { 0x83, 40, 64 }, NoteEvent { 0, 40, 0 } },
        { { 0xb0, 123, 0 }, NoteEvent { 0, NoteEvent::kAllNotesOff, 0 } },
        { { 0xb5, 120, 0 }, NoteEvent { 0, NoteEvent::kAllNotesOff, 0 } },
        { { 0xb0, 64, 127 }, std::nullopt },
        { { 0xe0, 0, 64 }, std::nullopt },
        { { 0xc0, 5 }, std::nullopt },
        { { 0x90, 36 }, std::nullopt },
    };
    // The size goes along with the pointer, so the two-byte messages test that a short message is
    // recognised by its length.
    for (const auto& c : cases)
        EXPECT_TRUE (same (noteOfMidi (c.bytes.data(), (int) c.bytes.size()), c.expected))
            << "status " << (int) c.bytes[0] << ", " << c.bytes.size() << " bytes";
}

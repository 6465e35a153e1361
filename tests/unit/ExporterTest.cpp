/*
 * Exports are checked against two references, the command-line render tool run as a child process
 * and the Player stepped block by block, both given the same parameter values and seed as the
 * fixture's processor. The fixture sets that processor up before a test's body runs and gives it a
 * temporary folder for loops and exports. The other tests steer run() through its callback, which
 * receives the fraction done and cancels by returning false, or give it targets and sources that
 * must fail. Several of them then count what is left in the folder, so a loop written there counts
 * too.
 */
#include "app/Exporter.h"
#include "app/Player.h"
#include "app/SourceLoader.h"
#include "offline/AudioFiles.h"
#include "parameters/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace vandrell;

namespace
{
// One table feeds both the processor under test and the tool's command line, so a changed value
// reaches both sides of the comparison. Values are in the parameters' own units. The ids are held
// by address, so building the table copies no string during static initialisation.
const std::pair<const juce::String*, float> kSettings[] = {
    { &kParameter_Probability, 90.0f }, { &kParameter_Divisions, 7.0f }, { &kParameter_Scatter, 50.0f },
    { &kParameter_Pitch, -5.0f },       { &kParameter_Tone, 30.0f },     { &kParameter_DryWetMix, 80.0f },
};
// The processor and the render tool must share the seed, otherwise their random draws differ and a
// comparison sample by sample cannot hold.
constexpr std::uint64_t kSeed = 987654321;

// Brings a processor to the state that the tool gets from its --set and --seed arguments. A
// processor that is compared with an export needs this first, as the live one of the player test
// does.
void setUp (VandrellTemplateAudioProcessor& processor)
{
    for (const auto& [id, value] : kSettings)
    {
        auto* parameter = processor.parameters.getParameter (*id);
        // The host-facing setter takes 0 to 1, so a value such as -5 has to go through the
        // parameter's own range first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    processor.setSeed (kSeed);
}

// quobble-render as a user would run it, with the same settings and seed.
void runRenderTool (const juce::StringArray& extraArguments, const juce::File& output)
{
    juce::StringArray command { QUOBBLE_RENDER_TOOL, "--seed", juce::String (kSeed) };
    for (const auto& [id, value] : kSettings)
        command.addArray ({ "--set", *id + "=" + numberText (value) });
    command.addArray (extraArguments);
    command.add (output.getFullPathName());

    juce::ChildProcess tool;
    // A failed ASSERT leaves just this helper. The calling test goes on and then fails again when
    // it reads the output that was not written.
    ASSERT_TRUE (tool.start (command));
    // Reading to the end of the output waits for the tool to close it, so the exit code is asked
    // for afterwards, and what the tool said can go into the failure message.
    const auto said = tool.readAllProcessOutput();
    ASSERT_EQ (tool.getExitCode(), 0u) << said;
}

// A mono 44.1 kHz loop of noise bursts.
juce::File writeMonoLoop (const juce::File& folder)
{
    juce::AudioBuffer<float> audio (1, 44100 * 3);
    // The fixed seed gives the same noise on every run.
    juce::Random random (7);
    // Stretches of 5000 samples alternate: 0 to 4999 are noise between -0.5 and 0.5, 5000 to 9999
    // are silent, 10000 to 14999 are noise again, up to 132300 samples (3 s).
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, (i / 5000) % 2 == 0 ? random.nextFloat() - 0.5f : 0.0f);
    const auto file = folder.getChildFile ("loop.wav");
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE (writeWavFile (file, file, audio, 44100.0).wasOk());
    return file;
}

// Compares the decoded samples for exact equality, not the bytes of the files, so differing
// headers would not matter.
void expectSameSamples (const juce::File& a, const juce::File& b)
{
    const auto first = readAudioFile (a);
    const auto second = readAudioFile (b);
    ASSERT_TRUE (first.error.isEmpty()) << first.error;
    ASSERT_TRUE (second.error.isEmpty()) << second.error;
    // The formats are asserted before the samples are read: the loop below takes its limits from
    // the first file and would index past the end of a shorter second one.
    ASSERT_EQ (first.sampleRate, second.sampleRate);
    ASSERT_EQ (first.audio.getNumChannels(), second.audio.getNumChannels());
    ASSERT_EQ (first.audio.getNumSamples(), second.audio.getNumSamples());
    // Mismatches are counted and reported once, since files that differ may do so in hundreds of
    // thousands of samples.
    int mismatches = 0;
    for (int channel = 0; channel < first.audio.getNumChannels(); ++channel)
        for (int i = 0; i < first.audio.getNumSamples(); ++i)
            mismatches += first.audio.getSample (channel, i) != second.audio.getSample (channel, i) ? 1 : 0;
    EXPECT_EQ (mismatches, 0);
    // Two silent files would be equal as well, so the sound itself must be there.
    EXPECT_GT (first.audio.getMagnitude (0, first.audio.getNumSamples()), 0.01f);
}
} // namespace

class ExporterTest : public testing::Test
{
protected:
    void SetUp() override { setUp (processor); }

    const juce::TemporaryFile folderName;
    // Members are initialised in the order they are declared, so this must stay below folderName,
    // whose path it turns into a directory.
    const juce::File folder = [this]
    {
        folderName.getFile().createDirectory();
        return folderName.getFile();
    }();
    // An export of `source` as the player plays it at `rate`.
    Exporter exporterFor (const juce::File& source, double tempo, const juce::File& target, double rate = 48000.0)
    {
        // The Exporter takes ownership of a second, fresh processor. Only the fixture's processor
        // has had setUp applied, so the settings in the export have to come from that one.
        return Exporter (processor, std::make_unique<VandrellTemplateAudioProcessor>(), source, tempo, rate, target);
    }

    VandrellTemplateAudioProcessor processor;
};

TEST_F (ExporterTest, ThePatternIsWhatTheRenderToolWrites)
{
    const auto exported = folder.getChildFile ("pattern.wav");
    // An empty source file asks for the pattern without a loop.
    auto exporter = exporterFor ({}, 120.0, exported);
    ASSERT_EQ (exporter.run(), Exporter::Outcome::written) << exporter.getError();

    const auto rendered = folder.getChildFile ("rendered.wav");
    // At 120 BPM 8 seconds are 16 quarter notes, which at 48 kHz makes 384000 samples, and the
    // export must have exactly that length. No sample rate is passed, so the comparison also holds
    // the tool's default to the 48 kHz of exporterFor.
    runRenderTool ({ "--tempo", "120", "--seconds", "8" }, rendered);
    expectSameSamples (exported, rendered);
}

// The loop (44.1 kHz) exported at its own rate and at another: what the render tool writes at
// that rate.
TEST_F (ExporterTest, ALoopFileIsWhatTheRenderToolWritesAtTheSameRate)
{
    const auto loop = writeMonoLoop (folder);
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        // The rate is part of both file names, so the second pass cannot read a file of the first.
        const auto exported = folder.getChildFile ("loop out " + juce::String (rate) + ".wav");
        auto exporter = exporterFor (loop, 97.5, exported, rate);
        ASSERT_EQ (exporter.run(), Exporter::Outcome::written) << exporter.getError();

        const auto rendered = folder.getChildFile ("rendered " + juce::String (rate) + ".wav");
        juce::StringArray arguments { "--tempo", "97.5", "--input", loop.getFullPathName() };
        // At the loop's own rate the option is left out, which checks that the tool takes its rate
        // from the input file.
        if (rate != 44100.0)
            arguments.addArray ({ "--sample-rate", juce::String ((int) rate) });
        runRenderTool (arguments, rendered);
        expectSameSamples (exported, rendered);
        // The comparison above would also pass if both files had the same wrong rate.
        EXPECT_EQ (readAudioFile (exported).sampleRate, rate);
    }
}

TEST_F (ExporterTest, CancelLeavesNoFile)
{
    const auto target = folder.getChildFile ("cancelled.wav");
    int asked = 0;
    auto exporter = exporterFor ({}, 120.0, target);
    // The callback answers true 19 times and false on the 20th call. That the count stays at 20
    // shows that it is not asked again after it has cancelled.
    EXPECT_EQ (exporter.run ([&] (double) { return ++asked < 20; }), Exporter::Outcome::cancelled);
    EXPECT_EQ (asked, 20);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0)
        << "no file, hidden or not, is left";
}

TEST_F (ExporterTest, ProgressRisesToTheEnd)
{
    std::vector<double> progress;
    auto exporter = exporterFor ({}, 240.0, folder.getChildFile ("out.wav"));
    ASSERT_EQ (exporter.run (
                   [&] (double done)
                   {
                       progress.push_back (done);
                       return true;
                   }),
               Exporter::Outcome::written);
    // This comes before front() and back(), which need a vector that is not empty, and it rules
    // out an export that reports just its start and end.
    ASSERT_GT (progress.size(), 100u);
    EXPECT_EQ (progress.front(), 0.0);
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    EXPECT_EQ (progress.back(), 1.0);
}

// The target is a function because the temporary folder exists only once a fixture has been built,
// while the test values are made before that. A plain function pointer suffices, as the lambdas
// capture nothing.
struct FailureCase
{
    const char* name;
    juce::File (*target) (const juce::File& folder);
    const char* messagePart;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. It prints the name in place of the struct's raw bytes.
static void PrintTo (const FailureCase& test, std::ostream* out) { *out << test.name; }

class ExporterFailure : public ExporterTest,
                        public testing::WithParamInterface<FailureCase>
{};

TEST_P (ExporterFailure, GivesAMessageAndLeavesNoFile)
{
    const auto target = GetParam().target (folder);
    auto exporter = exporterFor ({}, 120.0, target);
    EXPECT_EQ (exporter.run(), Exporter::Outcome::failed);
    EXPECT_TRUE (exporter.getError().contains (GetParam().messagePart)) << exporter.getError();
    EXPECT_FALSE (target.exists());
    // Directories are counted too, so in the MissingFolder case this also shows that "gone" was
    // not created on the way.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Targets, ExporterFailure,
    testing::Values (
        // Not even root may create files in /proc.
        FailureCase { "UnwritableFolder", [] (const juce::File&) { return juce::File ("/proc/quobble-export.wav"); },
                      "Cannot export: cannot write /proc/quobble-export.wav" },
        FailureCase { "MissingFolder", [] (const juce::File& f) { return f.getChildFile ("gone/out.wav"); },
                      "does not exist" }),
    [] (const testing::TestParamInfo<FailureCase>& param) { return std::string (param.param.name); });

// A disk that fills up during the write: the process may not write files larger than 64 KiB.
TEST_F (ExporterTest, AFullDiskGivesAMessageAndLeavesNoFile)
{
    const auto target = folder.getChildFile ("full.wav");
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, and the exporter has to handle that.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Just the soft limit is lowered. With the hard limit left alone, a process without privileges
    // may raise it back afterwards.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    auto exporter = exporterFor ({}, 120.0, target);
    // The outcome is kept and checked later: no assertion stands between lowering the limit and
    // restoring it, so none can leave the process with the small limit.
    const auto outcome = exporter.run();

    // The limit goes back before the signal handler, so the default action of SIGXFSZ does not
    // return while the small limit still holds.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (outcome, Exporter::Outcome::failed);
    EXPECT_TRUE (exporter.getError().contains ("room on the disk")) << exporter.getError();
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

TEST_F (ExporterTest, AnUnreadableLoopGivesAMessageAndNoFile)
{
    const auto notAudio = folder.getChildFile ("notes.wav");
    // The name ends in .wav but the content is text, so reading has to fail on the content. This
    // file stays in the folder, which is why the test looks at the target alone.
    notAudio.replaceWithText ("not audio");
    const auto target = folder.getChildFile ("out.wav");
    auto exporter = exporterFor (notAudio, 120.0, target);
    EXPECT_EQ (exporter.run(), Exporter::Outcome::failed);
    EXPECT_TRUE (exporter.getError().contains ("cannot read audio from")) << exporter.getError();
    EXPECT_FALSE (target.exists());
}

TEST_F (ExporterTest, ALoopAtAnotherRateExportsWhatThePlayerPlays)
{
    const auto loop = writeMonoLoop (folder); // 44.1 kHz
    const auto exported = folder.getChildFile ("at 48k.wav");
    auto exporter = exporterFor (loop, 97.5, exported, 48000.0);
    ASSERT_EQ (exporter.run(), Exporter::Outcome::written) << exporter.getError();
    const auto written = readAudioFile (exported);
    ASSERT_EQ (written.sampleRate, 48000.0);

    VandrellTemplateAudioProcessor live;
    setUp (live);
    Player player (live);
    player.getTransport().setTempo (97.5);
    // Played once and not around again, to match a file that holds the loop once.
    player.getTransport().setLooping (false);
    player.prepare (48000.0, 480);
    auto loaded = SourceLoader::readFile (loop, 48000.0);
    ASSERT_NE (loaded.source, nullptr) << loaded.error;
    // Taken before the source is moved into the player, after which loaded.source is null. The
    // loop's 3 seconds make 144000 samples at 48 kHz, or 300 blocks of 480.
    const auto length = loaded.source->audio.getNumSamples();
    ASSERT_EQ (written.audio.getNumSamples(), length);
    player.setSource (std::move (loaded.source));
    player.getTransport().play();

    // The file holds 24 bits from -1 to 1: the played samples rounded and clipped to them.
    constexpr float kStep = 1.0f / 8388608.0f;
    juce::AudioBuffer<float> buffer (2, 480);
    int mismatches = 0, firstMismatch = -1;
    for (int start = 0; start < length; start += 480)
    {
        const auto n = juce::jmin (480, length - start);
        // Refers to the memory of buffer without copying and is n samples long, so a last block
        // shorter than 480 would not run past the loop's end.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
        // Leftovers of the block before must not pass for output of the player.
        block.clear();
        player.process (block);
        // One step of difference is allowed. A played sample of 1.2 is clipped to 1.0 here, while
        // the highest 24-bit value is 8388607 / 8388608, exactly one step lower.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < n; ++i)
                if (std::abs (juce::jlimit (-1.0f, 1.0f, block.getSample (channel, i))
                              - written.audio.getSample (channel, start + i))
                    > kStep)
                {
                    ++mismatches;
                    if (firstMismatch < 0)
                        firstMismatch = start + i;
                }
    }
    EXPECT_EQ (mismatches, 0) << "first at sample " << firstMismatch;
    EXPECT_GT (written.audio.getMagnitude (0, length), 0.01f);
}

namespace
{
// A long stereo loop at 44.1 kHz, exported at 48 kHz: every stage has work to do.
struct Stage
{
    // A part of the export, given by the range of the fractions that run() reports during it.
    const char* name;
    double starts, ends;
    bool onInput; // its samples are the loop's; otherwise the converted loop's
};

// The borders come from the Exporter itself, and a stage ends where the next one starts, so
// shifting the weights of the stages needs no change here.
const Stage kStages[] = { { "reading", Exporter::kReadingStarts, Exporter::kConvertingStarts, true },
                          { "converting", Exporter::kConvertingStarts, Exporter::kRenderingStarts, true },
                          { "rendering", Exporter::kRenderingStarts, Exporter::kWritingStarts, false },
                          { "writing", Exporter::kWritingStarts, 1.0, false } };

constexpr int kLongLoop = 300000;

juce::File writeLongLoop (const juce::File& folder)
{
    juce::AudioBuffer<float> audio (2, kLongLoop);
    juce::Random random (3);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < kLongLoop; ++i)
            audio.setSample (channel, i, 0.5f * random.nextFloat() - 0.25f);
    const auto file = folder.getChildFile ("long.wav");
    EXPECT_TRUE (writeWavFile (file, file, audio, 44100.0).wasOk());
    return file;
}

// Reading and converting go through the loop's 300000 samples. Rendering and writing go through
// the converted ones: 300000 * 48000 / 44100 is 326530.6, rounded up to 326531.
int samplesIn (const Stage& stage)
{
    return stage.onInput ? kLongLoop : (int) std::ceil (kLongLoop * 48000.0 / 44100.0);
}
} // namespace

// A cancel is seen within a chunk of samples in every stage, reading and writing included, however
// fast the machine: the fraction done never moves by more than a chunk's share of a stage.
TEST_F (ExporterTest, LooksAtCancelAtLeastEveryChunkInEveryStage)
{
    const auto loop = writeLongLoop (folder);
    std::vector<double> progress;
    auto exporter = exporterFor (loop, 120.0, folder.getChildFile ("out.wav"), 48000.0);
    ASSERT_EQ (exporter.run (
                   [&] (double done)
                   {
                       progress.push_back (done);
                       return true;
                   }),
               Exporter::Outcome::written);

    for (const auto& stage : kStages)
    {
        // The stage's width times the share of its samples that one chunk makes up. A stage 0.2
        // wide whose samples fill 100 chunks may advance by 0.002 between looks. The tiny addend
        // absorbs floating-point rounding.
        const auto mostPerLook = (stage.ends - stage.starts) * kAudioFileChunk / samplesIn (stage) + 1.0e-12;
        std::vector<double> inStage;
        // Both ends are included, so a look exactly on a border counts for the stage before and
        // the stage after it.
        for (const auto done : progress)
            if (done >= stage.starts && done <= stage.ends)
                inStage.push_back (done);
        ASSERT_GE (inStage.size(), 2u) << stage.name;
        // The gaps at the stage's two ends are limited as well as those between looks. Otherwise a
        // long stretch without a look at the start or end of a stage would go unnoticed.
        EXPECT_LE (inStage.front() - stage.starts, mostPerLook) << stage.name;
        EXPECT_LE (stage.ends - inStage.back(), mostPerLook) << stage.name;
        for (size_t i = 1; i < inStage.size(); ++i)
            ASSERT_LE (inStage[i] - inStage[i - 1], mostPerLook) << stage.name << " after " << inStage[i - 1];
    }
}

class ExporterCancelledIn : public ExporterTest,
                            public testing::WithParamInterface<Stage>
{};

TEST_P (ExporterCancelledIn, LeavesNoFile)
{
    const auto loop = writeLongLoop (folder);
    const auto target = folder.getChildFile ("cancelled.wav");
    auto exporter = exporterFor (loop, 120.0, target, 48000.0);
    double stoppedAt = -1.0;
    EXPECT_EQ (exporter.run (
                   [&] (double done)
                   {
                       // Lets the export run through the earlier stages and the very start of this
                       // one, then cancels at the first look beyond it.
                       if (done <= GetParam().starts)
                           return true;
                       stoppedAt = done;
                       return false;
                   }),
               Exporter::Outcome::cancelled);
    // The cancel fell inside the stage under test and not in a later one.
    EXPECT_LT (stoppedAt, GetParam().ends);
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "only the loop is left";
}

INSTANTIATE_TEST_SUITE_P (Stages, ExporterCancelledIn, testing::ValuesIn (kStages),
                          [] (const testing::TestParamInfo<Stage>& param) { return std::string (param.param.name); });

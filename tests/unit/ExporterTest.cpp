#include "app/Exporter.h"
#include "app/AudioFiles.h"
#include "parameters/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

using namespace vandrell;

namespace
{
const std::pair<const juce::String*, float> kSettings[] = {
    { &kParameter_Probability, 90.0f }, { &kParameter_Divisions, 7.0f }, { &kParameter_Scatter, 50.0f },
    { &kParameter_Pitch, -5.0f },       { &kParameter_Tone, 30.0f },     { &kParameter_DryWetMix, 80.0f },
};
constexpr std::uint64_t kSeed = 987654321;

void setUp (VandrellTemplateAudioProcessor& processor)
{
    for (const auto& [id, value] : kSettings)
    {
        auto* parameter = processor.parameters.getParameter (*id);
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
    ASSERT_TRUE (tool.start (command));
    const auto said = tool.readAllProcessOutput();
    ASSERT_EQ (tool.getExitCode(), 0u) << said;
}

// A mono 44.1 kHz loop of noise bursts.
juce::File writeMonoLoop (const juce::File& folder)
{
    juce::AudioBuffer<float> audio (1, 44100 * 3);
    juce::Random random (7);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, (i / 5000) % 2 == 0 ? random.nextFloat() - 0.5f : 0.0f);
    const auto file = folder.getChildFile ("loop.wav");
    EXPECT_TRUE (writeWavFile (file, file, audio, 44100.0).wasOk());
    return file;
}

void expectSameSamples (const juce::File& a, const juce::File& b)
{
    const auto first = readAudioFile (a);
    const auto second = readAudioFile (b);
    ASSERT_TRUE (first.error.isEmpty()) << first.error;
    ASSERT_TRUE (second.error.isEmpty()) << second.error;
    ASSERT_EQ (first.sampleRate, second.sampleRate);
    ASSERT_EQ (first.audio.getNumChannels(), second.audio.getNumChannels());
    ASSERT_EQ (first.audio.getNumSamples(), second.audio.getNumSamples());
    int mismatches = 0;
    for (int channel = 0; channel < first.audio.getNumChannels(); ++channel)
        for (int i = 0; i < first.audio.getNumSamples(); ++i)
            mismatches += first.audio.getSample (channel, i) != second.audio.getSample (channel, i) ? 1 : 0;
    EXPECT_EQ (mismatches, 0);
    EXPECT_GT (first.audio.getMagnitude (0, first.audio.getNumSamples()), 0.01f);
}
} // namespace

class ExporterTest : public testing::Test
{
protected:
    void SetUp() override { setUp (processor); }

    const juce::TemporaryFile folderName;
    const juce::File folder = [this]
    {
        folderName.getFile().createDirectory();
        return folderName.getFile();
    }();
    VandrellTemplateAudioProcessor processor;
};

TEST_F (ExporterTest, ThePatternIsWhatTheRenderToolWrites)
{
    const auto exported = folder.getChildFile ("pattern.wav");
    Exporter exporter (processor, {}, 120.0, exported);
    ASSERT_EQ (exporter.run(), Exporter::Outcome::written) << exporter.getError();

    const auto rendered = folder.getChildFile ("rendered.wav");
    runRenderTool ({ "--tempo", "120", "--seconds", "8" }, rendered);
    expectSameSamples (exported, rendered);
}

TEST_F (ExporterTest, ALoopFileIsWhatTheRenderToolWrites)
{
    const auto loop = writeMonoLoop (folder);
    const auto exported = folder.getChildFile ("loop out.wav");
    Exporter exporter (processor, loop, 97.5, exported);
    ASSERT_EQ (exporter.run(), Exporter::Outcome::written) << exporter.getError();

    const auto rendered = folder.getChildFile ("rendered.wav");
    runRenderTool ({ "--tempo", "97.5", "--input", loop.getFullPathName() }, rendered);
    expectSameSamples (exported, rendered);
    EXPECT_EQ (readAudioFile (exported).sampleRate, 44100.0);
}

TEST_F (ExporterTest, CancelLeavesNoFile)
{
    const auto target = folder.getChildFile ("cancelled.wav");
    int asked = 0;
    Exporter exporter (processor, {}, 120.0, target);
    EXPECT_EQ (exporter.run ([&] (double) { return ++asked < 20; }), Exporter::Outcome::cancelled);
    EXPECT_EQ (asked, 20);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0)
        << "no file, hidden or not, is left";
}

TEST_F (ExporterTest, ProgressRisesToTheEnd)
{
    std::vector<double> progress;
    Exporter exporter (processor, {}, 240.0, folder.getChildFile ("out.wav"));
    ASSERT_EQ (exporter.run (
                   [&] (double done)
                   {
                       progress.push_back (done);
                       return true;
                   }),
               Exporter::Outcome::written);
    ASSERT_GT (progress.size(), 100u);
    EXPECT_EQ (progress.front(), 0.0);
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    EXPECT_EQ (progress.back(), 1.0);
}

struct FailureCase
{
    const char* name;
    juce::File (*target) (const juce::File& folder);
    const char* messagePart;
};

static void PrintTo (const FailureCase& test, std::ostream* out) { *out << test.name; }

class ExporterFailure : public ExporterTest,
                        public testing::WithParamInterface<FailureCase>
{};

TEST_P (ExporterFailure, GivesAMessageAndLeavesNoFile)
{
    const auto target = GetParam().target (folder);
    Exporter exporter (processor, {}, 120.0, target);
    EXPECT_EQ (exporter.run(), Exporter::Outcome::failed);
    EXPECT_TRUE (exporter.getError().contains (GetParam().messagePart)) << exporter.getError();
    EXPECT_FALSE (target.exists());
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
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    Exporter exporter (processor, {}, 120.0, target);
    const auto outcome = exporter.run();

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
    notAudio.replaceWithText ("not audio");
    const auto target = folder.getChildFile ("out.wav");
    Exporter exporter (processor, notAudio, 120.0, target);
    EXPECT_EQ (exporter.run(), Exporter::Outcome::failed);
    EXPECT_TRUE (exporter.getError().contains ("cannot read audio from")) << exporter.getError();
    EXPECT_FALSE (target.exists());
}

/*
 * Covers how the player gets its sound and how its settings last from one run to the next. The
 * loader tests write small WAV files into a temporary folder and load them back, either directly
 * with readFile or through loadFile, whose results arrive in onLoaded while messages are pumped.
 * The settings tests set up a TemporaryHome first, then change values in one AppSettings object
 * and mostly read them through another, so that a value has to pass through the file.
 */
#include "app/AppSettings.h"
#include "app/SourceLoader.h"
#include "offline/AudioFiles.h"
#include "parameters/PreferenceManager.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vandrell;

namespace
{
// Channel c holds a sine that advances 0.01 * (c + 1) radians per sample, so the channels differ
// and a swap would show. The channel count goes into the file name, hence "loop 2" below.
juce::File writeLoop (const juce::File& folder, int channels, double rate, int length)
{
    juce::AudioBuffer<float> audio (channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            audio.setSample (channel, i, 0.25f * (float) std::sin (i * 0.01 * (channel + 1)));
    const auto file = folder.getChildFile ("loop " + juce::String (channels) + ".wav");
    EXPECT_TRUE (writeWavFile (file, file, audio, rate).wasOk());
    return file;
}
} // namespace

TEST (SourceLoader, ReadsALoopAtItsOwnRateUnchanged)
{
    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto file = writeLoop (folder.getFile(), 2, 48000.0, 12000);

    const auto loaded = SourceLoader::readFile (file, 48000.0);
    ASSERT_TRUE (loaded.error.isEmpty()) << loaded.error;
    ASSERT_NE (loaded.source, nullptr);
    EXPECT_EQ (loaded.source->name, "loop 2");
    EXPECT_EQ (loaded.file, file);
    EXPECT_EQ (loaded.source->audio.getNumSamples(), 12000);
    EXPECT_EQ (loaded.source->audio.getSample (1, 100), readAudioFile (file).audio.getSample (1, 100));
}

TEST (SourceLoader, ConvertsALoopToThePlaybackRate)
{
    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto file = writeLoop (folder.getFile(), 1, 44100.0, 44100);

    const auto loaded = SourceLoader::readFile (file, 48000.0);
    ASSERT_NE (loaded.source, nullptr);
    EXPECT_EQ (loaded.source->audio.getNumChannels(), 1);
    EXPECT_EQ (loaded.source->audio.getNumSamples(), 48000) << "one second stays one second";
    // The same sine, now 44.1/48 as fast per sample.
    EXPECT_NEAR (loaded.source->audio.getSample (0, 4800), 0.25f * std::sin (4800 * 0.01 * 44100.0 / 48000.0), 1e-3);
}

TEST (SourceLoader, AFileThatIsNotAudioGivesAClearErrorAndNoSource)
{
    const juce::TemporaryFile notAudio (".wav");
    // Begins with the letters a real WAV file begins with, so the name and the first four bytes
    // are not enough to pass it.
    notAudio.getFile().replaceWithText ("RIFF but not really");
    const auto loaded = SourceLoader::readFile (notAudio.getFile(), 48000.0);
    EXPECT_EQ (loaded.source, nullptr);
    EXPECT_EQ (loaded.error,
               "cannot read audio from " + notAudio.getFile().getFullPathName() + " (WAV or AIFF expected)");
}

TEST (SourceLoader, ThePatternLastsFourBarsAtItsTempo)
{
    const auto loaded = SourceLoader::makePatternSource (150.0, 44100.0);
    ASSERT_NE (loaded.source, nullptr);
    EXPECT_EQ (loaded.file, juce::File());
    // Four bars of four beats are 16 beats of 60 / 150 = 0.4 s, so 6.4 s or about 282240 samples,
    // rounded up.
    EXPECT_EQ (loaded.source->audio.getNumSamples(), (int) std::ceil (16 * 0.4 * 44100.0));
    EXPECT_GT (loaded.source->audio.getMagnitude (0, loaded.source->audio.getNumSamples()), 0.1f);
}

TEST (SourceLoader, DeliversOnTheMessageThreadAfterReadingElsewhere)
{
    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto file = writeLoop (folder.getFile(), 2, 48000.0, 4800);
    const auto missing = folder.getFile().getChildFile ("missing.wav");

    SourceLoader loader;
    std::vector<LoadedSource> delivered;
    loader.onLoaded = [&] (LoadedSource loaded)
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        delivered.push_back (std::move (loaded));
    };
    // The missing file is asked for first: its error must arrive as a result of its own, ahead of
    // the good file and without stopping it.
    loader.loadFile (missing, 48000.0);
    loader.loadFile (file, 48000.0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return delivered.size() == 2; }));

    ASSERT_EQ (delivered.size(), 2u);
    EXPECT_EQ (delivered[0].error, "input file not found: " + missing.getFullPathName());
    EXPECT_EQ (delivered[1].source->audio.getNumSamples(), 4800);
}

TEST (AppSettings, RemembersSourceTempoAndLoopInAFileOfItsOwn)
{
    const TemporaryHome home;
    const auto loop = home.getFolder().getChildFile ("my loop.wav");
    {
        // The scope ends this object, which writes its changes, before the second one below reads
        // the file.
        AppSettings settings;
        EXPECT_EQ (settings.getSourceFile(), juce::File()) << "the built-in pattern at first";
        EXPECT_EQ (settings.getTempo(), 120.0);
        EXPECT_TRUE (settings.getLooping());
        settings.setSourceFile (loop);
        settings.setTempo (87.5);
        settings.setLooping (false);
    }
    AppSettings settings;
    EXPECT_EQ (settings.getSourceFile(), loop);
    EXPECT_EQ (settings.getTempo(), 87.5);
    EXPECT_FALSE (settings.getLooping());

    EXPECT_EQ (settings.getFile().getFileName(), "Quobble v2 Standalone.settings");
    const auto folder = settings.getFile().getParentDirectory();
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "the plug-in's preferences are not touched";

    {
        PreferenceManager pluginPreferences;
        pluginPreferences.setPreference (kPreference_EditorScale, 1.4);
    }
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_FALSE (settings.getFile().loadFileAsString().contains (kPreference_EditorScale));
    EXPECT_EQ (AppSettings().getTempo(), 87.5);
}

TEST (AppSettings, ATempoOutOfRangeIsBroughtIntoIt)
{
    const TemporaryHome home;
    for (const auto& [stored, used] : { std::pair { 5.0, 20.0 }, { 999.0, 300.0 } })
    {
        // The temporary is destroyed at the end of the statement, and that writes the tempo; the
        // next line reads it with a new object.
        AppSettings().setTempo (stored);
        EXPECT_EQ (AppSettings().getTempo(), used);
    }
}

TEST (AppSettings, AreWrittenOnceTheTempoSettlesNotAtEveryStep)
{
    const TemporaryHome home;
    AppSettings settings;
    // No messages are pumped here, so a write put off to the message thread cannot have happened
    // yet. The last step sets 100 + 100 * 0.1 = 110.
    for (int step = 0; step <= 100; ++step)
        settings.setTempo (100.0 + step * 0.1);
    EXPECT_FALSE (settings.getFile().exists()) << "written while the slider still moves";

    // The settings object is still alive, so this write comes during the wait and not from its
    // destructor.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return settings.getFile().exists(); }, 10000));
    EXPECT_EQ (AppSettings().getTempo(), 110.0);
}

TEST (AppSettings, AChangeNotYetSettledIsWrittenAtQuit)
{
    const TemporaryHome home;
    {
        AppSettings settings;
        // No messages are pumped before the scope ends, so the destructor has to do the writing.
        settings.setLooping (false);
    }
    EXPECT_FALSE (AppSettings().getLooping());
}

// Another app reading the file meanwhile sees the old file or the new one, never a mix: a write
// makes a new file and renames it over the old one, which a reader that has it open keeps whole.
TEST (AppSettings, AWriteReplacesTheWholeFile)
{
    const TemporaryHome home;
    AppSettings().setTempo (90.0);
    AppSettings settings;
    const auto before = settings.getFile().loadFileAsString();
    const auto reader = settings.getFile().getSiblingFile ("held by another app");
    // A hard link is a second name for the same file on disk. A write in place would change what
    // both names show; a rename leaves the link with the old contents.
    ASSERT_EQ (::link (settings.getFile().getFullPathName().toRawUTF8(), reader.getFullPathName().toRawUTF8()), 0);

    settings.setTempo (95.0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return settings.getFile().loadFileAsString() != before; }, 10000));

    EXPECT_EQ (reader.loadFileAsString(), before) << "the old file was written over in place";
    // The settings file and the link make 2.
    EXPECT_EQ (settings.getFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2)
        << "no temporary file is left";
}

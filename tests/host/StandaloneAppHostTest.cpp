#include <juce_audio_formats/juce_audio_formats.h>

// The Standalone is built on Linux only.
#if JUCE_LINUX
#include "host/ScreenPointer.h"
#include "support/Display.h"
#include "support/TemporaryHome.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using quobble::test::ScreenArea;

// Where the app's controls are in its window: the transport bar's two rows, the plug-in's window below.
constexpr int kPlayX = 36, kPlayY = 18;
constexpr int kExportX = 108, kExportY = 46;
constexpr int kBarHeight = 64, kEditorWidth = 616, kEditorHeight = 336;

bool waitFor (const std::function<bool()>& condition, int milliseconds)
{
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
         juce::Time::getMillisecondCounter() < end;)
    {
        if (condition())
            return true;
        juce::Thread::sleep (50);
    }
    return condition();
}

void writeLoop (const juce::File& file, int length)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
        for (int channel = 0; channel < 2; ++channel)
            audio.setSample (channel, i, (i / 3000) % 2 == 0 ? 0.5f * (float) std::sin (i * 0.03) : 0.0f);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, length));
}

// The app, started as a user would (with a loop to open, or none), and closed when the test ends.
struct RunningApp
{
    explicit RunningApp (const juce::StringArray& files = {})
    {
        juce::StringArray command { QUOBBLE_STANDALONE };
        command.addArray (files);
        started = process.start (command, 0);
    }
    ~RunningApp() { process.kill(); }

    juce::ChildProcess process;
    bool started = false;
};

// A sound card for a machine without one: ALSA's default output, pointed by an .asoundrc in the
// test's home at a FIFO the test reads. ALSA's null device takes any format and JUCE asks for
// 32-bit float first, so the FIFO carries the app's stereo output as interleaved floats. Writes
// block while the FIFO is full: the app plays exactly as fast as the test listens.
class FifoSoundCard
{
public:
    explicit FifoSoundCard (const juce::File& home)
    {
        const auto fifo = home.getChildFile ("output.fifo").getFullPathName();
        if (mkfifo (fifo.toRawUTF8(), 0600) == 0)
            fd = ::open (fifo.toRawUTF8(), O_RDONLY | O_NONBLOCK);
        home.getChildFile (".asoundrc")
            .replaceWithText ("pcm.!default {\n"
                              "    type file\n"
                              "    slave.pcm \"null\"\n"
                              "    file \""
                              + fifo
                              + "\"\n"
                                "    format \"raw\"\n"
                                "}\n");
    }
    ~FifoSoundCard()
    {
        if (fd >= 0)
            ::close (fd);
    }
    bool isReady() const { return fd >= 0; }

    // The next `count` samples the app plays (both channels, interleaved), or fewer if it stops
    // playing for more than five seconds.
    std::vector<float> listen (size_t count)
    {
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while (bytes.size() < count * sizeof (float) && juce::Time::getMillisecondCounter() < end)
        {
            char chunk[16384];
            const auto n = ::read (fd, chunk, sizeof chunk);
            if (n > 0)
                bytes.insert (bytes.end(), chunk, chunk + n);
            else
                juce::Thread::sleep (5);
        }
        std::vector<float> samples (std::min (count, bytes.size() / sizeof (float)));
        std::memcpy (samples.data(), bytes.data(), samples.size() * sizeof (float));
        bytes.erase (bytes.begin(), bytes.begin() + (std::ptrdiff_t) (samples.size() * sizeof (float)));
        return samples;
    }

private:
    int fd = -1;
    std::vector<char> bytes;
};

// Listens `count` samples at a time until they are as wanted, for up to ten seconds. The app plays
// as fast as it is read, so how long a click takes to arrive is a matter of the clock, not of how
// much was played.
bool listenFor (FifoSoundCard& soundCard, size_t count, const std::function<bool (const std::vector<float>&)>& wanted)
{
    return waitFor ([&] { return wanted (soundCard.listen (count)); }, 10000);
}

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const auto sample : samples)
        peak = std::isfinite (sample) ? std::max (peak, std::abs (sample)) : INFINITY;
    return peak;
}

// Waits for the app's window to stand at its size, the bar over the editor.
bool waitForTheWindow (ScreenArea& window)
{
    return waitFor (
        [&]
        {
            window = quobble::test::findTopLevelWindow ("Quobble v2");
            return window.width == kEditorWidth && window.height == kBarHeight + kEditorHeight;
        },
        20000);
}

// Tests that start the real app on the display and drive it as a person would.
class StandaloneApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay() || ! quobble::test::canDriveThePointer())
            GTEST_SKIP() << "needs a display with the XTEST extension (scripts/test provides one with Xvfb)";
        if (quobble::test::findTopLevelWindow ("Quobble v2").width > 0)
            GTEST_SKIP() << "another Quobble v2 window is open on this display";
    }
};
} // namespace

// The Standalone app on a display with no audio device, driven through real input: the file named
// on its command line loads, Play starts the activity display moving, and Export writes the loop.
TEST_F (StandaloneApp, PlaysALoopWithoutAnAudioDeviceAndExportsIt)
{
    const TemporaryHome home;
    const auto loop = home.getFolder().getChildFile ("Drum Loop.wav");
    writeLoop (loop, 72000);
    const auto settings = home.getFolder().getChildFile ("Vandrell/Quobble v2/Quobble v2 Standalone.settings");

    RunningApp app (juce::StringArray { loop.getFullPathName() });
    ASSERT_TRUE (app.started);

    ScreenArea window;
    ASSERT_TRUE (waitForTheWindow (window))
        << "the window opens at the size of the bar over the editor, not " << window.width << " x " << window.height;

    EXPECT_TRUE (waitFor ([&] { return settings.loadFileAsString().contains (loop.getFullPathName()); }, 10000))
        << "the loop loads and is remembered";
    // Where the window stands once it has settled: a slow start may show it first elsewhere.
    window = quobble::test::findTopLevelWindow ("Quobble v2");

    const ScreenArea display { window.x, window.y + kBarHeight, kEditorWidth, kEditorHeight };
    const auto before = quobble::test::capture (display);
    ASSERT_FALSE (before.empty());
    ASSERT_TRUE (quobble::test::clickAt (window.x + kPlayX, window.y + kPlayY));
    EXPECT_TRUE (waitFor ([&] { return quobble::test::capture (display) != before; }, 5000))
        << "the activity display starts moving";
    const auto playing = quobble::test::capture (display);
    EXPECT_TRUE (waitFor ([&] { return quobble::test::capture (display) != playing; }, 5000)) << "and keeps moving";

    // The save dialog proposes "Drum Loop - Quobble.wav" beside the loop; Return accepts it.
    ASSERT_TRUE (quobble::test::clickAt (window.x + kExportX, window.y + kExportY));
    ASSERT_TRUE (waitFor ([] { return quobble::test::findTopLevelWindow ("Export").width > 0; }, 10000));
    juce::Thread::sleep (500);
    ASSERT_TRUE (quobble::test::typeKey (XK_Return));

    const auto exported = home.getFolder().getChildFile ("Drum Loop - Quobble.wav");
    EXPECT_TRUE (waitFor ([&] { return exported.existsAsFile(); }, 30000)) << "export writes the file";
    juce::Thread::sleep (200);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (exported));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, 72000);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_TRUE (app.process.isRunning());
}

// With a sound card, a new user's first Play is heard: silence while stopped, the built-in pattern
// through the effect once Play is pressed, silence again soon after Stop.
TEST_F (StandaloneApp, PlaysThroughTheSoundCardAndFallsSilentOnStop)
{
    const TemporaryHome home;
    FifoSoundCard soundCard (home.getFolder());
    ASSERT_TRUE (soundCard.isReady());
    RunningApp app;
    ASSERT_TRUE (app.started);

    ScreenArea window;
    ASSERT_TRUE (waitForTheWindow (window));
    const auto stopped = soundCard.listen (48000);
    ASSERT_EQ (stopped.size(), 48000u) << "the app plays to the default sound card";
    EXPECT_EQ (peakOf (stopped), 0.0f) << "silence while stopped";

    window = quobble::test::findTopLevelWindow ("Quobble v2");
    ASSERT_TRUE (quobble::test::clickAt (window.x + kPlayX, window.y + kPlayY));
    ASSERT_TRUE (listenFor (soundCard, 24000, [] (const std::vector<float>& chunk) { return peakOf (chunk) > 0.01f; }))
        << "Play is heard";
    const auto playing = soundCard.listen (4 * 96000);
    ASSERT_EQ (playing.size(), 4u * 96000u);
    EXPECT_GT (peakOf (playing), 0.01f);
    EXPECT_LT (peakOf (playing), 2.0f) << "finite, at a sane level";

    ASSERT_TRUE (quobble::test::clickAt (window.x + kPlayX, window.y + kPlayY));
    // A whole second of silence, longer than a sub-step at the defaults: the repeats have ended.
    ASSERT_TRUE (listenFor (soundCard, 96000,
                            [] (const std::vector<float>& chunk)
                            { return chunk.size() == 96000 && peakOf (chunk) == 0.0f; }))
        << "Stop falls silent";
    const auto after = soundCard.listen (4 * 96000);
    ASSERT_EQ (after.size(), 4u * 96000u);
    EXPECT_EQ (peakOf (after), 0.0f) << "and stays silent";
    EXPECT_TRUE (app.process.isRunning());
}
#endif

#include <juce_audio_formats/juce_audio_formats.h>

// The Standalone is built on Linux only.
#if JUCE_LINUX
#include "host/ScreenPointer.h"
#include "support/Display.h"
#include "support/TemporaryHome.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// The app, started as a user would, and closed when the test ends.
struct RunningApp
{
    explicit RunningApp (const juce::File& loop)
    {
        started = process.start (juce::StringArray { QUOBBLE_STANDALONE, loop.getFullPathName() }, 0);
    }
    ~RunningApp() { process.kill(); }

    juce::ChildProcess process;
    bool started = false;
};
} // namespace

// The Standalone app on a display with no audio device, driven through real input: the file named
// on its command line loads, Play starts the activity display moving, and Export writes the loop.
TEST (StandaloneApp, PlaysALoopWithoutAnAudioDeviceAndExportsIt)
{
    if (! hasDisplay() || ! quobble::test::canDriveThePointer())
        GTEST_SKIP() << "needs a display with the XTEST extension (scripts/test provides one with Xvfb)";
    if (quobble::test::findTopLevelWindow ("Quobble v2").width > 0)
        GTEST_SKIP() << "another Quobble v2 window is open on this display";

    const TemporaryHome home;
    const auto loop = home.getFolder().getChildFile ("Drum Loop.wav");
    writeLoop (loop, 72000);
    const auto settings = home.getFolder().getChildFile ("Vandrell/Quobble v2/Quobble v2 Standalone.settings");

    RunningApp app (loop);
    ASSERT_TRUE (app.started);

    ScreenArea window;
    ASSERT_TRUE (waitFor (
        [&]
        {
            window = quobble::test::findTopLevelWindow ("Quobble v2");
            return window.width == kEditorWidth && window.height == kBarHeight + kEditorHeight;
        },
        20000))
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
#endif

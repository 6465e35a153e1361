#include "app/PlayerWindow.h"
#include "editor/Theme.h"
#include "offline/AudioFiles.h"
#include "plugin/PluginEditor.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/Pixels.h"
#include "support/PositionRecorder.h"
#include "support/TemporaryHome.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using namespace vandrell;

namespace
{
juce::Image snapshotOfDisplay (PlayerComponent& player)
{
    auto& editor = player.getEditor();
    return editor.createComponentSnapshot (editor.getLocalBounds());
}

bool differ (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (first.getPixelColour (x, y) != second.getPixelColour (x, y))
                return true;
    return false;
}

juce::File writeLoop (const juce::File& file, int length)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
        for (int channel = 0; channel < 2; ++channel)
            audio.setSample (channel, i, (i / 2400) % 2 == 0 ? 0.6f * (float) std::sin (i * 0.05) : 0.0f);
    EXPECT_TRUE (writeWavFile (file, file, audio, 48000.0).wasOk());
    return file;
}

bool anyMessageShown() { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }
} // namespace

// The app's window on a display, in a home of its own, with its settings as a test leaves them.
class PlayerWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display; scripts/test runs the tests under Xvfb";
        // Probing the devices loads ALSA's JACK plug-in, which takes libjack with it when it is
        // unloaded; what libjack's globals held would then read as leaks under LeakSanitizer. Kept
        // loaded, they stay reachable.
        dlopen ("libjack.so.0", RTLD_LAZY | RTLD_NODELETE);
    }

    PlayerWindow& openWindow()
    {
        opened = std::make_unique<PlayerWindow> (processor, settings);
        return *opened;
    }

    const TemporaryHome home;
    AppSettings settings;
    VandrellTemplateAudioProcessor processor;
    std::unique_ptr<PlayerWindow> opened;
};

// The app's window as a user meets it: with or without an audio device, play makes the activity
// display move, a loop dropped on the window opens, a file that is not audio is refused with a
// message, live input warns first, and export writes the loop through the effect.
TEST_F (PlayerWindowTest, PlaysOpensAndExportsWithoutAnAudioDevice)
{
    settings.setTempo (97.0); // as a last session left them
    settings.setLooping (false);
    auto& window = openWindow();
    auto& player = window.getPlayer();
    auto& bar = player.getTransportBar();

    if (player.hasOutput())
        EXPECT_TRUE (bar.statusLabel.getText().startsWith ("Audio: "));
    else
        EXPECT_EQ (bar.statusLabel.getText(), "No audio output is available; export still works.");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return bar.sourceLabel.getText() == "Built-in pattern"; }));
    EXPECT_EQ (bar.tempoField.getTempo(), 97.0);
    EXPECT_FALSE (bar.loopButton.getToggleState());
    bar.loopButton.triggerClick();
    bar.tempoField.setTempo (120.0, juce::sendNotificationSync);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return settings.getLooping(); }));
    EXPECT_EQ (settings.getTempo(), 120.0);

    const auto stopped = snapshotOfDisplay (player);
    bar.playButton.triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return bar.playButton.getButtonText() == "Stop"; }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return differ (stopped, snapshotOfDisplay (player)); }, 5000))
        << "the activity display moves";
    const auto playing = snapshotOfDisplay (player);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return differ (playing, snapshotOfDisplay (player)); }, 5000))
        << "and keeps moving";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return bar.positionLabel.getText() != "1.1"; }, 5000));

    const auto loop = writeLoop (home.getFolder().getChildFile ("Drum Loop.wav"), 96000);
    EXPECT_TRUE (player.isInterestedInFileDrag ({ loop.getFullPathName() }));
    EXPECT_TRUE (player.isInterestedInFileDrag ({ "/music/Break.AIFF" }));
    EXPECT_FALSE (player.isInterestedInFileDrag ({ "/music/song.mp3" }));
    player.filesDropped ({ loop.getFullPathName() }, 10, 10);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return bar.sourceLabel.getText() == "Drum Loop"; }));
    EXPECT_EQ (settings.getSourceFile(), loop);

    const auto notAudio = home.getFolder().getChildFile ("notes.wav");
    notAudio.replaceWithText ("no audio here");
    player.openFile (notAudio);
    EXPECT_TRUE (pumpMessagesUntil (anyMessageShown)) << "a message says why";
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpMessagesFor (50);
    EXPECT_EQ (bar.sourceLabel.getText(), "Drum Loop") << "and nothing changes";
    EXPECT_EQ (settings.getSourceFile(), loop);

    // Live input asks first; until the user agrees, the loop plays on.
    bar.liveInputButton.triggerClick();
    EXPECT_TRUE (pumpMessagesUntil (anyMessageShown)) << "the feedback warning";
    EXPECT_FALSE (bar.liveInputButton.getToggleState());
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpMessagesFor (50);
    EXPECT_FALSE (bar.liveInputButton.getToggleState());

    const auto exported = home.getFolder().getChildFile ("Drum Loop - Quobble.wav");
    player.exportTo (exported);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! player.isExporting(); }, 30000));
    const auto contents = readAudioFile (exported);
    ASSERT_TRUE (contents.error.isEmpty()) << contents.error;
    EXPECT_EQ (contents.audio.getNumSamples(), 96000);
    EXPECT_EQ (contents.audio.getNumChannels(), 2);
    EXPECT_EQ (bar.statusLabel.getText(), "Exported Drum Loop - Quobble.wav");
}

namespace
{
// Tells when it first processes a block and when it is destroyed.
class ObservedProcessor : public PositionRecorder
{
public:
    ~ObservedProcessor() override
    {
        if (onDestroyed)
            onDestroyed();
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        started.signal();
        PositionRecorder::processBlock (buffer, midi);
    }

    juce::WaitableEvent started { true };
    std::function<void()> onDestroyed;
};
} // namespace

// Quitting the app during an export destroys its progress window (made with a display): the
// export's thread has to end before the exporter and its processor go.
TEST_F (PlayerWindowTest, QuittingDuringAnExportStopsItsThreadBeforeTheExporterGoes)
{
    const auto folder = home.getFolder().getChildFile ("exports");
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("quit.wav");
    PositionRecorder settingsFrom;
    auto renderer = std::make_unique<ObservedProcessor>();
    auto& observed = *renderer;
    auto progress = std::make_unique<ExportProgress> (
        std::make_unique<Exporter> (settingsFrom, std::move (renderer), juce::File(), 20.0, 48000.0, target), nullptr);

    std::atomic<bool> threadRanOn { true };
    observed.onDestroyed = [&threadRanOn, thread = progress.get()] { threadRanOn = thread->isThreadRunning(); };
    progress->startThread();
    ASSERT_TRUE (observed.started.wait (10000));
    progress.reset();

    EXPECT_FALSE (threadRanOn.load());
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

namespace
{
// What assistive technology calls the focused control.
juce::String focusedTitle()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr)
        return "(none)";
    if (auto* handler = focused->getAccessibilityHandler())
        return handler->getTitle();
    return "(no handler)";
}
} // namespace

// Tab walks the bar's controls before the plug-in's, with the window's ring; every one has a name
// for screen readers. Space plays and stops wherever no text field (or control of its own) uses it.
TEST_F (PlayerWindowTest, TabReachesTheBarAndSpacePlaysUnlessATextFieldHasTheFocus)
{
    auto& window = openWindow();
    auto& player = window.getPlayer();
    auto& bar = player.getTransportBar();
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return player.hasKeyboardFocus (false); }));

    const juce::KeyPress tab (juce::KeyPress::tabKey), space (juce::KeyPress::spaceKey, {}, ' ');
    const juce::StringArray barControls { "Play", "Tempo", "Loop", "Open...", "Export...", "Live input", "Audio..." };
    juce::StringArray walked;
    for (int i = 0; i < barControls.size(); ++i)
    {
        peer->handleKeyPress (tab);
        walked.add (focusedTitle());
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr);
        EXPECT_TRUE (bar.isParentOf (focused)) << walked.joinIntoString (", ");
        EXPECT_TRUE (focused->getAccessibilityHandler()->getHelp().isNotEmpty()) << focusedTitle();
    }
    EXPECT_EQ (walked.joinIntoString (", "), barControls.joinIntoString (", "));
    // On into the plug-in's window.
    for (int i = 0; i < 3 && focusedTitle() != "Zoom out"; ++i)
        peer->handleKeyPress (tab);
    EXPECT_EQ (focusedTitle(), "Zoom out");

    // The ring a Tab shows, as in the window below.
    bar.playButton.grabKeyboardFocus();
    EXPECT_TRUE (bar.playButton.isShowingFocusRing());
    const auto ring = snapshotOf (bar.playButton);
    EXPECT_TRUE (closeColours (ring.getPixelAt (ring.getWidth() / 2, 1), Colours::white, 60))
        << ring.getPixelAt (ring.getWidth() / 2, 1).toDisplayString (true);

    // Space on the focused button presses it: play.
    EXPECT_TRUE (peer->handleKeyPress (space));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return bar.playButton.getButtonText() == "Stop"; }));
    // Where nothing uses it (the window itself, the plug-in's window), Space stops and plays.
    player.grabKeyboardFocus();
    EXPECT_TRUE (peer->handleKeyPress (space));
    EXPECT_EQ (bar.playButton.getButtonText(), "Play");
    player.getEditor().grabKeyboardFocus();
    EXPECT_TRUE (peer->handleKeyPress (space));
    EXPECT_EQ (bar.playButton.getButtonText(), "Stop");

    // A click on the tempo starts typing it; there Space is text.
    const auto centre = bar.tempoField.getLocalBounds().getCentre().toFloat();
    SyntheticMouse mouse (bar.tempoField);
    mouse.press (centre.x, centre.y);
    mouse.release();
    auto* typing = bar.tempoField.getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return typing->hasKeyboardFocus (false); }));
    peer->handleKeyPress (space);
    pumpMessagesFor (50);
    EXPECT_EQ (bar.playButton.getButtonText(), "Stop");

    // Undo reaches the plug-in's history from the bar too.
    processor.getEdits().asOneStep ([&] { processor.setSeed (processor.getSeed() + 1); });
    const auto changedSeed = processor.getSeed();
    bar.loopButton.grabKeyboardFocus();
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (processor.getSeed(), changedSeed - 1);
    window.removeFromDesktop();
}

// The letters A W S E D F T G Y H U J play the gesture keys through the processor, whose engine
// has the key down from its next block and up after the letter is let go; the window's keys show
// their letters. A letter typed into the tempo field is text and plays nothing.
TEST_F (PlayerWindowTest, LettersPlayTheGestureKeysUnlessATextFieldTakesThem)
{
    auto& window = openWindow();
    auto& player = window.getPlayer();
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return player.hasKeyboardFocus (false); }));
    const auto& display = processor.getEngine().getDisplayState();
    const auto keysDown = [&] { return display.keysDown.load(); };

    auto* pluginWindow = dynamic_cast<VandrellTemplateAudioProcessorEditor*> (&player.getEditor());
    ASSERT_NE (pluginWindow, nullptr);
    pluginWindow->getContent().setKeysOpen (true);
    ASSERT_NE (pluginWindow->getContent().getKeyStrip(), nullptr);
    auto& strip = *pluginWindow->getContent().getKeyStrip();
    for (int g = 0; g < kGestureCount; ++g)
        EXPECT_EQ (strip.getKey (g).getLetter(),
                   juce::String::charToString ((juce::juce_wchar) ComputerKeys::kLetters[g]));
    EXPECT_TRUE (strip.getKey (2).getTooltip().endsWith ("(key S)")) << strip.getKey (2).getTooltip();
    // The window grows with the strip.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return player.getHeight() == TransportBar::kHeight + 456; }));
    for (const auto& [typed, pressed] : { std::pair ('s', 2), std::pair ('j', 11) })
    {
        // Named copies: a lambda cannot capture a structured binding in C++17.
        const auto letter = typed;
        const auto gesture = pressed;
        SCOPED_TRACE (letter);
        // The letters reach the player wherever the focus is in it; the new strip may have taken
        // it, and the display may take it from a window that has just come up.
        player.grabKeyboardFocus();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return player.hasKeyboardFocus (true); }));
        EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (letter, {}, (juce::juce_wchar) letter)));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return keysDown() == 1u << gesture; }, 5000));
        EXPECT_EQ (player.getComputerKeys().heldMask(), 1u << gesture);
        // Letting go: when a letter is up is read from the display's keyboard state, which a test
        // cannot set on a shared display (ComputerKeys' tests cover it with a state of their own);
        // what the letters let go of, as when the window goes to the back, reaches the engine.
        player.releaseComputerKeys();
        EXPECT_EQ (player.getComputerKeys().heldMask(), 0u);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return keysDown() == 0u; }, 5000));
    }

    // Typing into the tempo field.
    auto& bar = player.getTransportBar();
    const auto centre = bar.tempoField.getLocalBounds().getCentre().toFloat();
    SyntheticMouse mouse (bar.tempoField);
    mouse.press (centre.x, centre.y);
    mouse.release();
    auto* typing = bar.tempoField.getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return typing->hasKeyboardFocus (false); }));
    peer->handleKeyPress (juce::KeyPress ('d', {}, 'd'));
    EXPECT_EQ (player.getComputerKeys().heldMask(), 0u);
    pumpMessagesFor (100);
    EXPECT_EQ (keysDown(), 0u);
    window.removeFromDesktop();
}

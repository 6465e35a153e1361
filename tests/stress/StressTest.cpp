// Hosts call a plug-in from several threads at once. For a bounded time (QUOBBLE_STRESS_SECONDS,
// default 60) this drives one processor the way a busy session does, all at the same time:
// - an audio thread processes stereo blocks of varied length while the transport starts, stops
//   and jumps, with now and then a non-finite input sample;
// - a host thread automates all fifteen parameters with random values inside change gestures;
// - a second host thread saves the state and restores saved states;
// - the message thread steps, loads and saves presets in a temporary preset folder, and opens,
//   zooms and closes the editor while its timer runs (in a real window when there is a display).
// The output must stay finite and bounded, the last restored state must read back exactly, and a
// watchdog ends the run with a failure when a thread stops making progress.
#include "editor/Editor.h"
#include "editor/ShapeButton.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

std::chrono::milliseconds runTime()
{
    const auto* text = std::getenv ("QUOBBLE_STRESS_SECONDS");
    const auto seconds = text != nullptr ? std::atof (text) : 60.0;
    return std::chrono::milliseconds ((long long) (juce::jmax (1.0, seconds) * 1000.0));
}

// The rounds a thread has completed, so that the watchdog sees when it stops moving.
struct Heartbeat
{
    const char* name;
    std::atomic<long long> beats { 0 };
};

// Ends the process with a failure when a heartbeat stands still for `limit`: a deadlock or a
// livelock must fail the run, not hang it.
class Watchdog
{
public:
    Watchdog (std::vector<Heartbeat*> heartbeatsToWatch, std::chrono::seconds limit)
        : heartbeats (std::move (heartbeatsToWatch)),
          thread ([this, limit] { watch (limit); })
    {}

    ~Watchdog()
    {
        stopped.store (true);
        thread.join();
    }

private:
    void watch (std::chrono::seconds limit)
    {
        std::vector<long long> lastBeats (heartbeats.size(), -1);
        std::vector<Clock::time_point> lastChange (heartbeats.size(), Clock::now());

        while (! stopped.load())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            for (size_t i = 0; i < heartbeats.size(); ++i)
            {
                const auto beats = heartbeats[i]->beats.load();
                if (beats != lastBeats[i])
                {
                    lastBeats[i] = beats;
                    lastChange[i] = Clock::now();
                }
                else if (Clock::now() - lastChange[i] > limit)
                {
                    std::fprintf (stderr, "stress: the %s thread made no progress for %lld s (deadlock?)\n",
                                  heartbeats[i]->name, (long long) limit.count());
                    std::_Exit (3);
                }
            }
        }
    }

    std::vector<Heartbeat*> heartbeats;
    std::atomic<bool> stopped { false };
    std::thread thread;
};

struct AudioFindings
{
    long long blocks = 0, nonFiniteSamples = 0;
    float loudest = 0.0f;
};

// The audio thread: the play head and the buffers are its own, as in a host.
AudioFindings runAudio (VandrellTemplateAudioProcessor& processor, const std::atomic<bool>& stop, Heartbeat& heartbeat)
{
    constexpr int maximumBlock = 512;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);

    juce::Random random (1);
    juce::AudioBuffer<float> buffer (2, 2 * maximumBlock);
    juce::MidiBuffer midi;
    AudioFindings findings;
    double quarterNotes = 0.0, bpm = 120.0;
    bool playing = false;
    long long elapsed = 0;

    while (! stop.load())
    {
        // Every few blocks the transport starts, stops or jumps, at tempos from 1 to 300.
        if (findings.blocks % 16 == 0)
        {
            const auto choice = random.nextInt (4);
            playing = choice != 0;
            if (choice == 2)
                quarterNotes = random.nextDouble() * 1000.0 - 8.0;
            bpm = 1.0 + random.nextDouble() * 299.0;
        }
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        info.setPpqPosition (quarterNotes);
        playHead.position = info;

        // Blocks shorter and longer than the prepared maximum.
        const auto n = 1 + random.nextInt (2 * maximumBlock);
        buffer.setSize (2, n, false, false, true);
        const auto poisoned = findings.blocks % 97 == 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i,
                                  poisoned && i % 7 == 0
                                      ? std::numeric_limits<float>::quiet_NaN()
                                      : 0.5f * std::sin (0.02f * (float) (elapsed + i) + (float) ch));

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const auto y = buffer.getSample (ch, i);
                if (! std::isfinite (y))
                    ++findings.nonFiniteSamples;
                else
                    findings.loudest = juce::jmax (findings.loudest, std::abs (y));
            }

        elapsed += n;
        if (playing)
            quarterNotes += n * bpm / (60.0 * 48000.0);
        ++findings.blocks;
        heartbeat.beats.fetch_add (1);
    }

    processor.setPlayHead (nullptr);
    return findings;
}

// A host thread automating every parameter with random values, inside change gestures. Returns
// how many gestures each parameter had.
std::vector<int> runAutomation (VandrellTemplateAudioProcessor& processor, const std::atomic<bool>& stop,
                                Heartbeat& heartbeat)
{
    juce::Random random (2);
    const auto& parameters = processor.getParameters();
    std::vector<int> gestures ((size_t) parameters.size(), 0);
    while (! stop.load())
    {
        const auto index = random.nextInt (parameters.size());
        ++gestures[(size_t) index];
        auto* parameter = parameters[index];
        parameter->beginChangeGesture();
        for (int step = random.nextInt (6); step >= 0; --step)
            parameter->setValueNotifyingHost (random.nextFloat());
        parameter->endChangeGesture();
        heartbeat.beats.fetch_add (1);
        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (500)));
    }
    return gestures;
}

// A host thread saving the state and restoring states it saved. Returns the last state it saved.
juce::MemoryBlock runStateSaves (VandrellTemplateAudioProcessor& processor, const std::atomic<bool>& stop,
                                 Heartbeat& heartbeat)
{
    juce::Random random (3);
    std::vector<juce::MemoryBlock> saved;
    while (! stop.load())
    {
        if (saved.size() < 2 || random.nextBool())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            if (saved.size() == 8)
                saved.erase (saved.begin());
            saved.push_back (state);
        }
        else
        {
            const auto& state = saved[(size_t) random.nextInt ((int) saved.size())];
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }
        heartbeat.beats.fetch_add (1);
        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (2000)));
    }
    return saved.back();
}

juce::Button* zoomButton (VandrellTemplateAudioProcessorEditor& window, bool in)
{
    auto* editor = window.getChildComponent (0);
    const auto corner = in ? juce::Point<int> (editor->getWidth() - 20, editor->getHeight() - 20) : juce::Point<int>();
    for (auto* child : editor->getChildren())
        if (auto* button = dynamic_cast<vandrell::Vandrell_ShapeButton*> (child))
            if (button->getBounds() == juce::Rectangle<int> (corner.x, corner.y, 20, 20))
                return button;
    return nullptr;
}

// The message thread: presets, and the editor opened, zoomed and closed while its timer runs.
void runMessageThread (VandrellTemplateAudioProcessor& processor, const juce::File& userFolder, Clock::time_point end,
                       Heartbeat& heartbeat)
{
    juce::Random random (4);
    const auto withWindow = hasDisplay();
    std::unique_ptr<juce::AudioProcessorEditor> window;
    const auto closeWindow = [&]
    {
        // What a host's wrapper does before it deletes the editor.
        processor.editorBeingDeleted (window.get());
        window.reset();
    };
    int saves = 0;

    while (Clock::now() < end)
    {
        switch (random.nextInt (7))
        {
            case 0:
                if (window == nullptr)
                {
                    window.reset (processor.createEditorIfNeeded());
                    if (withWindow)
                    {
                        window->addToDesktop (0);
                        window->setVisible (true);
                    }
                }
                else
                {
                    closeWindow();
                }
                break;
            case 1:
                if (auto* editor = dynamic_cast<VandrellTemplateAudioProcessorEditor*> (window.get()))
                    if (auto* button = zoomButton (*editor, random.nextBool()))
                        button->triggerClick();
                break;
            case 2: processor.presetManager.loadNextPreset(); break;
            case 3: processor.presetManager.loadPreviousPreset(); break;
            case 4:
                processor.presetManager.savePreset (
                    userFolder.getChildFile ("Stress " + juce::String (saves++ % 4) + ".qp"));
                break;
            default:
            {
                const auto presets = userFolder.findChildFiles (juce::File::findFiles, false, "*.qp");
                if (! presets.isEmpty())
                    processor.presetManager.loadPreset (presets[random.nextInt (presets.size())]);
                break;
            }
        }
        pumpMessagesFor (1 + random.nextInt (30));
        heartbeat.beats.fetch_add (1);
    }
    if (window != nullptr)
        closeWindow();
}
} // namespace

TEST (Stress, HostThreadsAudioPresetsAndTheEditorAtOnce)
{
    const TemporaryHome home;
    const auto presetRoot = home.getFolder().getChildFile (".local/share/Vandrell/Quobble v2/Presets");
    ASSERT_TRUE (juce::File (QUOBBLE_FACTORY_PRESETS).copyDirectoryTo (presetRoot.getChildFile ("Factory")));
    const auto userFolder = presetRoot.getChildFile ("User");
    ASSERT_TRUE (userFolder.createDirectory());

    VandrellTemplateAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    const auto duration = runTime();
    Heartbeat audioBeat { "audio" }, automationBeat { "automation" }, stateBeat { "state" }, messageBeat { "message" };
    std::atomic<bool> stopAudio { false }, stopHosts { false };
    AudioFindings audio;
    std::vector<int> gestures;
    juce::MemoryBlock lastSaved;
    {
        const Watchdog watchdog ({ &audioBeat, &automationBeat, &stateBeat, &messageBeat }, std::chrono::seconds (60));
        std::thread audioThread ([&] { audio = runAudio (processor, stopAudio, audioBeat); });
        std::thread automationThread ([&] { gestures = runAutomation (processor, stopHosts, automationBeat); });
        std::thread stateThread ([&] { lastSaved = runStateSaves (processor, stopHosts, stateBeat); });

        runMessageThread (processor, userFolder, Clock::now() + duration, messageBeat);

        stopHosts.store (true);
        automationThread.join();
        stateThread.join();

        // With the audio still running, a restore on the message thread reads back exactly.
        processor.setStateInformation (lastSaved.getData(), (int) lastSaved.getSize());
        juce::MemoryBlock readBack;
        processor.getStateInformation (readBack);
        EXPECT_EQ (readBack, lastSaved);

        stopAudio.store (true);
        audioThread.join();
    }

    std::printf ("stress: %.0f s, %lld audio blocks, %lld automation gestures, %lld state saves and restores, "
                 "%lld message-thread actions; loudest output %.3f\n",
                 (double) duration.count() / 1000.0, audio.blocks, automationBeat.beats.load(), stateBeat.beats.load(),
                 messageBeat.beats.load(), (double) audio.loudest);
    EXPECT_GT (audio.blocks, 100);
    // Every parameter, the five of 2.1 included, was automated.
    ASSERT_EQ (gestures.size(), 15u);
    for (size_t i = 0; i < gestures.size(); ++i)
        EXPECT_GT (gestures[i], 0) << processor.getParameters()[(int) i]->getName (100);
    EXPECT_EQ (audio.nonFiniteSamples, 0);
    // Two voices and the through signal over an input of 0.5, panned and mixed: never near 4.
    EXPECT_LT (audio.loudest, 4.0f);
}

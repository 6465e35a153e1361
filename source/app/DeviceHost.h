#pragma once

#include "app/MidiInputQueue.h"
#include "app/Player.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace vandrell
{
// Runs the player from the audio device, or, when no output is available (a server, CI), from a
// clock thread of its own at the same pace with the output dropped, so that the transport and the
// activity display move all the same. Every MIDI input it finds plays the processor: all are
// enabled when it opens, and one plugged in later within kMidiScanMilliseconds; their notes reach
// each block at the samples they arrived at.
class DeviceHost : public juce::AudioIODeviceCallback,
                   private juce::ChangeListener,
                   private juce::Thread,
                   private juce::Timer
{
public:
    explicit DeviceHost (Player& player);
    ~DeviceHost() override;

    static constexpr int kMidiScanMilliseconds = 2000;

    // Opens the default device, or the one `savedState` names, and every MIDI input.
    void open (const juce::XmlElement* savedState);

    // Where the MIDI inputs' messages gather until the next block takes them.
    MidiInputQueue& getMidiInputs() { return midiInputs; }
    // Enables the MIDI inputs not seen before; returns how many it enabled.
    int enableNewMidiInputs();

    juce::AudioDeviceManager& getDeviceManager() { return deviceManager; }
    bool hasOutput() const;
    // The rate sources have to be played at.
    double getSampleRate() const;

    // Message thread, after every change of device.
    std::function<void()> onDeviceChanged;

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceStopped() override;

private:
    static constexpr double kClockSampleRate = 48000.0;
    static constexpr int kClockBlockSize = 512;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void run() override;
    void timerCallback() override { enableNewMidiInputs(); }
    void followDevice();
    // Audio thread: plays `block` with the notes that arrived for its `numSamples`.
    void playBlock (juce::AudioBuffer<float>& block);

    Player& player;
    juce::AudioDeviceManager deviceManager;
    juce::AudioBuffer<float> buffer;
    MidiInputQueue midiInputs;
    juce::MidiBuffer midiBlock; // room for Player::kMidiBytes, made in advance
    juce::StringArray midiInputsSeen;

    JUCE_DECLARE_NON_COPYABLE (DeviceHost)
};
} // namespace vandrell

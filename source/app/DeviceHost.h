#pragma once

#include "app/Player.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace vandrell
{
// Runs the player from the audio device, or, when no output is available (a server, CI), from a
// clock thread of its own at the same pace with the output dropped, so that the transport and the
// activity display move all the same.
class DeviceHost : public juce::AudioIODeviceCallback,
                   private juce::ChangeListener,
                   private juce::Thread
{
public:
    explicit DeviceHost (Player& player);
    ~DeviceHost() override;

    // Opens the default device, or the one `savedState` names.
    void open (const juce::XmlElement* savedState);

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
    void followDevice();

    Player& player;
    juce::AudioDeviceManager deviceManager;
    juce::AudioBuffer<float> buffer;

    JUCE_DECLARE_NON_COPYABLE (DeviceHost)
};
} // namespace vandrell

/*
 * Drives the player from one of two threads: the audio device's callback, or the silent clock in
 * run() while there is no device. Both prepare the player and the MIDI queue for their own rate
 * and then play through playBlock, so they must not run at once. A starting device therefore stops
 * the clock first, and followDevice starts the clock when the device manager has no device. MIDI
 * messages wait in midiInputs until whichever thread is playing takes them.
 */
#include "app/DeviceHost.h"

#include <cmath>

namespace vandrell
{
DeviceHost::DeviceHost (Player& playerToRun)
    : juce::Thread ("Quobble silent clock"),
      player (playerToRun)
{
    deviceManager.addChangeListener (this);
    midiBlock.ensureSize ((size_t) Player::kMidiBytes);
    midiInputs.reset (kClockSampleRate);
}

// The listeners and callbacks go first, so that no device change can start the clock again. The
// thread is stopped here because the Thread base is destroyed after the members that run() uses.
DeviceHost::~DeviceHost()
{
    stopTimer();
    deviceManager.removeMidiInputDeviceCallback ({}, &midiInputs);
    deviceManager.removeChangeListener (this);
    deviceManager.removeAudioCallback (this);
    deviceManager.closeAudioDevice();
    stopThread (2000);
}

void DeviceHost::open (const juce::XmlElement* savedState)
{
    deviceManager.initialise (2, 2, savedState, true);
    // An empty identifier: the messages of every enabled input.
    deviceManager.addMidiInputDeviceCallback ({}, &midiInputs);
    enableNewMidiInputs();
    startTimer (kMidiScanMilliseconds);
    deviceManager.addAudioCallback (this);
    // Called directly rather than left to a change message, so that the clock also starts when no
    // device could be opened.
    followDevice();
}

int DeviceHost::enableNewMidiInputs()
{
    int enabled = 0;
    for (const auto& input : juce::MidiInput::getAvailableDevices())
    {
        if (midiInputsSeen.contains (input.identifier))
            continue;
        // Each identifier is enabled once only, so a later scan does not switch an input back on
        // after it was disabled.
        midiInputsSeen.add (input.identifier);
        deviceManager.setMidiInputDeviceEnabled (input.identifier, true);
        ++enabled;
    }
    return enabled;
}

bool DeviceHost::hasOutput() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->getActiveOutputChannels().countNumberOfSetBits() > 0;
}

double DeviceHost::getSampleRate() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    // Without a device the clock plays, so its rate is the one that counts.
    return device != nullptr ? device->getCurrentSampleRate() : kClockSampleRate;
}

void DeviceHost::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // The clock thread uses the same player, queue and MIDI block, so it has to end before any of
    // them is prepared again.
    stopThread (2000);
    // At least 512, so that a device with small blocks still has room to spare.
    const auto blockSize = juce::jmax (device->getCurrentBufferSizeSamples(), kClockBlockSize);
    buffer.setSize (2, blockSize);
    player.prepare (device->getCurrentSampleRate(), blockSize);
    midiInputs.reset (device->getCurrentSampleRate());
}

void DeviceHost::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                   int numOutputs, int numSamples,
                                                   const juce::AudioIODeviceCallbackContext&)
{
    // A device may ask for more samples than it announced. With a buffer of 512, a call for 1200
    // is played as 512, 512 and 176, without allocating on the audio thread.
    for (int done = 0; done < numSamples;)
    {
        const auto n = juce::jmin (numSamples - done, buffer.getNumSamples());
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
        for (int channel = 0; channel < 2; ++channel)
        {
            if (numInputs > 0)
                block.copyFrom (channel, 0, inputs[juce::jmin (channel, numInputs - 1)] + done, n);
            else
                block.clear (channel, 0, n);
        }

        playBlock (block);

        if (numOutputs == 1)
        {
            // A mono device hears both sides: (L + R) / 2, so that scattered repeats are not lost.
            if (outputs[0] != nullptr)
            {
                juce::FloatVectorOperations::copyWithMultiply (outputs[0] + done, block.getReadPointer (0), 0.5f, n);
                juce::FloatVectorOperations::addWithMultiply (outputs[0] + done, block.getReadPointer (1), 0.5f, n);
            }
        }
        else
        {
            for (int channel = 0; channel < numOutputs; ++channel)
            {
                // JUCE may pass null for an output channel that is not active.
                if (outputs[channel] == nullptr)
                    continue;
                if (channel < 2)
                    juce::FloatVectorOperations::copy (outputs[channel] + done, block.getReadPointer (channel), n);
                else
                    juce::FloatVectorOperations::clear (outputs[channel] + done, n);
            }
        }
        done += n;
    }
}

void DeviceHost::playBlock (juce::AudioBuffer<float>& block)
{
    // takeBlock only adds events, so the last block's must go first; clearing keeps the memory
    // reserved in the constructor.
    midiBlock.clear();
    midiInputs.takeBlock (midiBlock, block.getNumSamples(), Player::kMidiBytes);
    player.process (block, midiBlock);
}

// The clock is not started here: followDevice does that once the change message shows that no
// device is left.
void DeviceHost::audioDeviceStopped() {}

void DeviceHost::changeListenerCallback (juce::ChangeBroadcaster*) { followDevice(); }

void DeviceHost::followDevice()
{
    if (deviceManager.getCurrentAudioDevice() == nullptr && ! isThreadRunning())
        startThread();
    if (onDeviceChanged)
        onDeviceChanged();
}

void DeviceHost::run()
{
    player.prepare (kClockSampleRate, kClockBlockSize);
    midiInputs.reset (kClockSampleRate);
    juce::AudioBuffer<float> block (2, kClockBlockSize);
    // 512 samples at 48000 Hz last about 10.67 ms.
    const auto blockMilliseconds = 1000.0 * kClockBlockSize / kClockSampleRate;
    auto due = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        block.clear();
        playBlock (block);
        // The due time grows by the exact block length, so rounding a wait up to whole
        // milliseconds only shortens the next one and the pace does not drift.
        due += blockMilliseconds;
        const auto wait = due - juce::Time::getMillisecondCounterHiRes();
        // stopThread wakes this wait, so a starting device is not held up for a whole block.
        if (wait > 0.0)
            juce::Thread::wait ((int) std::ceil (wait));
        else if (wait < -1000.0)
            due = juce::Time::getMillisecondCounterHiRes(); // fell far behind: do not race to catch up
    }
}
} // namespace vandrell

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>

namespace vandrell
{
// Carries the short messages of MIDI inputs (notes, controllers) from their threads to the audio
// thread, which takes them without a lock: the inputs' threads share a lock among themselves only,
// and a FIFO of room made in advance hands the messages over. A message is placed in the block
// after the one it arrived during, as far into it as it came after the last block's start, so that
// notes keep their distances; what arrives when the FIFO is full is dropped.
class MidiInputQueue : public juce::MidiInputCallback
{
public:
    static constexpr int kCapacity = 1024;

    // Not while the audio thread takes messages.
    void reset (double newSampleRate);

    // MIDI input threads.
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override;

    // Audio thread: adds what arrived to `block` (numSamples long), without making room in it.
    void takeBlock (juce::MidiBuffer& block, int numSamples, int roomInBytes);

private:
    struct Entry
    {
        double seconds = 0.0; // the message's time stamp, on JUCE's high-resolution clock
        juce::uint8 bytes[3] {};
        int size = 0;
    };

    juce::AbstractFifo fifo { kCapacity };
    std::array<Entry, kCapacity> entries {};
    juce::SpinLock inputs;
    double sampleRate = 48000.0;
    double lastBlockSeconds = 0.0;
};
} // namespace vandrell

/*
 * Hands short MIDI messages from the input threads to the audio thread through a fixed array
 * indexed by a lock-free FIFO. Writers stamp each entry with the message's time; takeBlock empties
 * the FIFO and turns those times into sample positions, measured from the moment of its previous
 * call. That moment is kept in lastBlockSeconds, which reset() also starts afresh.
 */
#include "app/MidiInputQueue.h"

#include <cmath>

namespace vandrell
{
void MidiInputQueue::reset (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    fifo.reset();
    lastBlockSeconds = juce::Time::getMillisecondCounterHiRes() * 0.001;
}

void MidiInputQueue::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();
    if (size < 1 || size > 3)
        return; // system exclusive and the like play nothing

    const juce::SpinLock::ScopedLockType lock (inputs);
    // The scoped write publishes the entry when it ends, after the fields are filled and before
    // the lock is let go.
    const auto write = fifo.write (1);
    if (write.blockSize1 < 1)
        return;
    auto& entry = entries[(size_t) write.startIndex1];
    entry.seconds = message.getTimeStamp();
    entry.size = size;
    std::copy_n (message.getRawData(), size, entry.bytes);
}

void MidiInputQueue::takeBlock (juce::MidiBuffer& block, int numSamples, int roomInBytes)
{
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    const auto lastSample = std::max (numSamples - 1, 0);
    const auto read = fifo.read (fifo.getNumReady());
    read.forEach (
        [&] (int index)
        {
            const auto& entry = entries[(size_t) index];
            // A MIDI event in a MidiBuffer takes its bytes, a sample position and a size.
            const auto bytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + entry.size;
            // Leaves only this lambda: the message is dropped, but the FIFO still counts it as
            // read.
            if ((int) block.data.size() + bytes > roomInBytes)
                return;
            // At 48000 Hz a message 5 ms after the last block's start lands on sample 240.
            // Clamping happens before the cast, so an old or late time stamp goes to the first or
            // last sample.
            const auto sinceLastBlock = (entry.seconds - lastBlockSeconds) * sampleRate;
            const auto sample = std::isfinite (sinceLastBlock)
                                    ? (int) std::clamp (sinceLastBlock, 0.0, (double) lastSample)
                                    : 0;
            block.addEvent (entry.bytes, entry.size, sample);
        });
    lastBlockSeconds = now;
}
} // namespace vandrell

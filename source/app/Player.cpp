/*
 * Feeds a processor from a looping source or from live input, splitting blocks where the source
 * ends. A new source passes from `waiting` through `incoming` to `current`, and the old one
 * returns through `outgoing`, so the audio thread swaps pointers and never frees a source.
 * collectGarbage does the other side's share: it deletes what came back and sends what waits. The
 * transport's position says both where to read in the source and what the processor sees as its
 * play head.
 */
#include "app/Player.h"

namespace vandrell
{
Player::Player (juce::AudioProcessor& processorToPlay)
    : processor (processorToPlay)
{
    processor.setPlayHead (&transport);
    midi.ensureSize ((size_t) kMidiBytes);
}

Player::~Player()
{
    // The processor outlives this object, so it must not keep a pointer to the transport.
    processor.setPlayHead (nullptr);
    delete incoming.exchange (nullptr);
    delete outgoing.exchange (nullptr);
}

void Player::setSource (std::unique_ptr<PlayerSource> source)
{
    waiting = std::move (source);
    collectGarbage();
}

void Player::collectGarbage()
{
    delete outgoing.exchange (nullptr);

    // Only one source travels at a time; a newer one replaces one that has not left yet.
    if (waiting != nullptr)
    {
        PlayerSource* expected = nullptr;
        // Succeeds only when `incoming` is empty. Ownership then lies with the atomic, hence the
        // release; otherwise the source stays in `waiting` until collectGarbage is called again.
        if (incoming.compare_exchange_strong (expected, waiting.get()))
            juce::ignoreUnused (waiting.release());
    }
}

void Player::prepare (double sampleRate, int maximumBlockSize)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout is set before prepareToPlay, so that the processor prepares for stereo.
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor.prepareToPlay (sampleRate, maximumBlockSize);
    transport.prepare (sampleRate);
}

void Player::takeNewSource()
{
    if (outgoing.load() != nullptr)
        return; // the last one has not been freed yet

    if (auto* source = incoming.exchange (nullptr))
    {
        // Known to be empty from the check above, so no source is overwritten and lost.
        outgoing.store (current.release());
        current.reset (source);
        // A new source carries on from the same position, and starts over only when it is too
        // short for that.
        if (transport.getSamplePosition() >= current->audio.getNumSamples())
            transport.rewind();
    }
}

void Player::fillFromSource (juce::AudioBuffer<float>& block)
{
    // With live input the block already holds the sound to process.
    if (liveInput.load())
        return;
    if (current == nullptr || ! transport.isPlayingNow())
    {
        // A stopped player still processes silence, so that the effect's tail can ring out.
        block.clear();
        return;
    }

    const auto& audio = current->audio;
    const auto start = (int) transport.getSamplePosition();
    // A mono source plays on both sides, as jmin picks its channel 0 twice.
    for (int channel = 0; channel < 2; ++channel)
        block.copyFrom (channel, 0, audio, juce::jmin (channel, audio.getNumChannels() - 1), start,
                        block.getNumSamples());
}

void Player::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& notes)
{
    takeNewSource();
    transport.beginBlock();

    const auto total = buffer.getNumSamples();
    for (int done = 0; done < total;)
    {
        auto length = total - done;
        const auto playsSource = current != nullptr && transport.isPlayingNow() && ! liveInput.load();
        if (playsSource)
        {
            const auto left = current->audio.getNumSamples() - transport.getSamplePosition();
            // Live input lets the transport run past the end; back on the source, that is the end.
            if (left <= 0)
            {
                reachEnd();
                continue;
            }
            // A block never crosses the source's end. At position 47900 of 48000, a block of 512
            // becomes 100 samples and then, when looping, 412 from the start.
            length = (int) juce::jmin ((juce::int64) length, left);
        }

        // A view on part of the buffer: no allocation.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, done, length);
        fillFromSource (block);
        takeMidi (notes, done, length);
        processor.processBlock (block, midi);

        if (transport.isPlayingNow())
        {
            transport.advance (length);
            // The end is handled at once, so that the next piece or block already starts from the
            // rewound or stopped transport.
            if (playsSource && transport.getSamplePosition() >= current->audio.getNumSamples())
                reachEnd();
        }
        done += length;
    }
}

// Copies the events of one piece of the block, with positions counted from the piece's start: in a
// piece that begins at sample 100, an event at 150 moves to 50.
void Player::takeMidi (const juce::MidiBuffer& notes, int start, int length)
{
    midi.clear();
    for (const auto metadata : notes)
    {
        if (metadata.samplePosition < start)
            continue;
        // Events in a MidiBuffer are in time order, so the rest belong to later pieces.
        if (metadata.samplePosition >= start + length)
            break;
        // Within the room made in advance: adding never allocates.
        if (midi.data.size() + (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + metadata.numBytes > kMidiBytes)
            break;
        midi.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition - start);
    }
}

void Player::reachEnd()
{
    if (transport.isLoopingNow())
        transport.rewind();
    else
        transport.stopFromAudio();
}
} // namespace vandrell

/*
 * Drives a processor through a finished buffer in a host's place, block by block. The caller sets
 * the layout first, as renderOffline does not; that prepares the processor, feeds it and releases
 * it.
 */
#include "offline/OfflineRender.h"

#include "offline/Transport.h"

namespace vandrell
{
bool setRenderLayout (juce::AudioProcessor& processor, int inputChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputChannels));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return processor.setBusesLayout (layout);
}

// `input` may have at most two channels, as the working block has two, and `blockSize` must be
// above 0 or the loop never moves on.
juce::AudioBuffer<float> renderOffline (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                        double sampleRate, double tempo, int blockSize, const KeepGoing& keepGoing,
                                        HostTransport transport, const juce::MidiBuffer& notes)
{
    const auto ins = input.getNumChannels();

    Transport song (tempo);
    song.prepare (sampleRate);
    song.play();
    processor.setPlayHead (transport == HostTransport::playingFromBarOne ? &song : nullptr);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    // A song's start resets what plays and glides; without one, the reset an LV2 host's activation
    // makes does, so that Mix starts at its value rather than gliding in from 0.
    if (transport == HostTransport::none)
        processor.reset();

    const auto length = input.getNumSamples();
    juce::AudioBuffer<float> output (2, length);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    auto stopped = false;

    for (int start = 0; start < length; start += blockSize)
    {
        if (keepGoing && ! keepGoing ((double) start / (double) length))
        {
            stopped = true;
            break;
        }

        const auto n = juce::jmin (blockSize, length - start);
        block.setSize (2, n, false, false, true);
        // Removes the previous block's output and leaves the right channel silent for a mono
        // input.
        block.clear();
        for (int channel = 0; channel < ins; ++channel)
            block.copyFrom (channel, 0, input, channel, start, n);

        midi.clear();
        // Note times become relative to the block: an event at 700 lands at 188 in the block
        // starting at 512.
        midi.addEvents (notes, start, n, -start);
        // Takes the play request before the processor looks; advancing afterwards keeps the
        // position at the block's first sample.
        song.beginBlock();
        processor.processBlock (block, midi);
        song.advance (n);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, block, channel, 0, n);
    }

    // A cancelled render passes here too; the play head must be cleared before `song` goes out of
    // scope.
    processor.releaseResources();
    processor.setPlayHead (nullptr);
    if (stopped)
        output.setSize (0, 0);
    return output;
}
} // namespace vandrell

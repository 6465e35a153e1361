#pragma once

#include "offline/KeepGoing.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vandrell
{
// Sets the layout an offline render uses: the input's channels in, stereo out. False if refused.
bool setRenderLayout (juce::AudioProcessor& processor, int inputChannels);

// The host a render plays the processor as.
enum class HostTransport
{
    playingFromBarOne, // a playing song from bar 1 at the render's tempo
    none // no play head: the processor hears nothing of a transport, as from an LV2 host without urid:map
};

// Plays `input` once through a processor, as the host `transport` names would, in blocks of
// `blockSize`, and returns the stereo output. `notes` (at their samples from the input's start) reach
// the processor in the MIDI buffer of the block they fall in, at their sample in it, as a host hands
// them. `keepGoing` is asked with the fraction done before each block; when it says no, the render
// stops and the result is empty. Any thread may render a processor that nothing else uses.
juce::AudioBuffer<float> renderOffline (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                        double sampleRate, double tempo, int blockSize, const KeepGoing& keepGoing = {},
                                        HostTransport transport = HostTransport::playingFromBarOne,
                                        const juce::MidiBuffer& notes = {});
} // namespace vandrell

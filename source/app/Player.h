#pragma once

#include "offline/Transport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace vandrell
{
// Audio the player loops, at the rate it is played at.
struct PlayerSource
{
    juce::String name;
    juce::AudioBuffer<float> audio; // one or two channels, at least one sample
};

// Plays a source, or passes live input, through a processor as the processor's host: it gives the
// processor its transport as the play head and splits blocks where a loop wraps, as a DAW does.
// Needs no audio device: whoever calls process() is the device.
class Player
{
public:
    explicit Player (juce::AudioProcessor& processor);
    ~Player();

    Transport& getTransport() { return transport; }

    // Message thread. The audio thread takes the source at its next block; the one it replaces is
    // freed on the message thread by the next call of either function.
    void setSource (std::unique_ptr<PlayerSource> source);
    void collectGarbage();

    // Live input instead of the source; off by default.
    void setLiveInput (bool useInput) { liveInput.store (useInput); }
    bool isLiveInput() const { return liveInput.load(); }

    // While no block runs: the processor is prepared for stereo in and out.
    void prepare (double sampleRate, int maximumBlockSize);

    // Audio thread. `buffer` has two channels and at most the prepared number of samples; it holds
    // the live input on entry and the processed output on return. The `notes` (at their
    // samples in `buffer`) reach the processor in the part of the block they fall in, up to
    // kMidiBytes of them; the rest of a crowded block is dropped rather than making room.
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& notes);
    void process (juce::AudioBuffer<float>& buffer) { process (buffer, noNotes); }

    // The MIDI one block holds: about 1800 notes.
    static constexpr int kMidiBytes = 16384;

private:
    void takeNewSource();
    void fillFromSource (juce::AudioBuffer<float>& block);
    // The source's end: back to bar 1 when looping, otherwise stopped.
    void reachEnd();
    // The events of `notes` from `start` for `length` samples, moved to the part's own start.
    void takeMidi (const juce::MidiBuffer& notes, int start, int length);

    juce::AudioProcessor& processor;
    Transport transport;
    juce::MidiBuffer midi;
    const juce::MidiBuffer noNotes;
    std::atomic<bool> liveInput { false };

    std::unique_ptr<PlayerSource> current; // owned by the audio thread
    std::atomic<PlayerSource*> incoming { nullptr };
    std::atomic<PlayerSource*> outgoing { nullptr };
    std::unique_ptr<PlayerSource> waiting; // message thread: not yet handed over

    JUCE_DECLARE_NON_COPYABLE (Player)
};
} // namespace vandrell

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vandrell
{
// The play head the app gives the processor, as a DAW's transport would: tempo, musical position
// from bar 1 in 4/4, and playing or stopped. The message thread asks for changes; the audio thread
// takes them at the start of each block, so the processor sees one position per block.
class Transport : public juce::AudioPlayHead
{
public:
    static constexpr double kSlowestTempo = 20.0;
    static constexpr double kFastestTempo = 300.0;

    explicit Transport (double tempo = 120.0);

    // Any thread.
    void play() { playRequested.store (true); }
    void stop() { playRequested.store (false); }
    bool isPlaying() const { return playRequested.load(); }
    void setTempo (double bpm) { tempoRequested.store (juce::jlimit (kSlowestTempo, kFastestTempo, bpm)); }
    double getTempo() const { return tempoRequested.load(); }
    void setLooping (bool shouldLoop) { loopRequested.store (shouldLoop); }
    bool isLooping() const { return loopRequested.load(); }

    // Quarter notes from bar 1 at the start of the last block, for a position display.
    double getShownQuarterNotes() const { return shownQuarterNotes.load(); }

    // Audio thread (or while no block runs).
    void prepare (double newSampleRate) { sampleRate = newSampleRate; }
    void beginBlock();
    juce::Optional<PositionInfo> getPosition() const override;
    bool isPlayingNow() const { return playingNow; }
    bool isLoopingNow() const { return loopingNow; }
    juce::int64 getSamplePosition() const { return samplePosition; }
    void advance (int numSamples);
    // Back to bar 1, where a loop starts again and where stop leaves the song.
    void rewind();
    // The end of a source that does not loop: stopped, back at bar 1.
    void stopFromAudio();

private:
    double quarterNotesAt (juce::int64 sample) const;

    std::atomic<bool> playRequested { false };
    std::atomic<double> tempoRequested;
    std::atomic<bool> loopRequested { true };
    std::atomic<double> shownQuarterNotes { 0.0 };

    double sampleRate = 48000.0;
    bool playingNow = false;
    bool loopingNow = true;
    double tempoNow;
    // Where the current tempo took over; a tempo change keeps the musical position continuous.
    juce::int64 anchorSample = 0;
    double anchorQuarterNotes = 0.0;
    juce::int64 samplePosition = 0;
};

// "bar.beat" of a position in quarter notes, both counted from 1, in 4/4.
juce::String barBeatText (double quarterNotes);
} // namespace vandrell

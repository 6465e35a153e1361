/*
 * Counts the song position in samples and derives quarter notes from it. Requests wait in atomics
 * until beginBlock takes them; the processor then reads getPosition, and advance moves on after
 * the block.
 */
#include "offline/Transport.h"

#include <cmath>

namespace vandrell
{
Transport::Transport (double tempo)
    : tempoRequested (juce::jlimit (kSlowestTempo, kFastestTempo, tempo)),
      tempoNow (tempoRequested.load())
{}

void Transport::beginBlock()
{
    const auto wanted = playRequested.load();
    if (playingNow && ! wanted)
        rewind();
    playingNow = wanted;
    loopingNow = loopRequested.load();

    if (const auto tempo = tempoRequested.load(); tempo != tempoNow)
    {
        // Must use the old tempo, so it comes before `tempoNow` changes. At 48 kHz, two seconds at
        // 120 anchor 4 quarter notes; a second at 60 then gives 5.
        anchorQuarterNotes = quarterNotesAt (samplePosition);
        anchorSample = samplePosition;
        tempoNow = tempo;
    }
    shownQuarterNotes.store (quarterNotesAt (samplePosition));
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Transport::getPosition() const
{
    PositionInfo info;
    info.setBpm (tempoNow);
    info.setIsPlaying (playingNow);
    info.setIsLooping (loopingNow);
    info.setTimeInSamples (samplePosition);
    info.setPpqPosition (quarterNotesAt (samplePosition));
    info.setTimeSignature (TimeSignature {});
    return info;
}

void Transport::advance (int numSamples) { samplePosition += numSamples; }

void Transport::rewind()
{
    samplePosition = 0;
    anchorSample = 0;
    anchorQuarterNotes = 0.0;
}

// The request is cleared as well, or the next beginBlock would start playing again.
void Transport::stopFromAudio()
{
    playRequested.store (false);
    playingNow = false;
    rewind();
}

double Transport::quarterNotesAt (juce::int64 sample) const
{
    return anchorQuarterNotes + (double) (sample - anchorSample) * tempoNow / (60.0 * sampleRate);
}

juce::String barBeatText (double quarterNotes)
{
    // Negative positions count as 0. For 5.5, five whole beats give 5 / 4 + 1 = 2 and 5 % 4 + 1 =
    // 2, so "2.2".
    const auto beats = (juce::int64) std::floor (juce::jmax (0.0, quarterNotes));
    return juce::String (beats / 4 + 1) + "." + juce::String (beats % 4 + 1);
}
} // namespace vandrell

#pragma once

#include "offline/KeepGoing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vandrell
{
// Renders the player's source offline with the player's settings and seed to a WAV file at the
// rate the player plays at, exactly as the player sounds and as quobble-render renders the same
// input at that rate: the built-in pattern made at that rate, or the file converted to it, in
// blocks of 512. The file is written beside its target under another name and takes the target's
// name only when whole, so a failure or a cancel leaves no file.
class Exporter
{
public:
    enum class Outcome
    {
        written,
        cancelled,
        failed
    };

    static constexpr int kBlockSize = 512;

    // Where each stage starts in the fraction done that run() reports (making the pattern counts as
    // reading). Each stage asks `keepGoing` at least every kAudioFileChunk samples, the pattern before
    // each of its notes: a cancel takes effect within milliseconds.
    static constexpr double kReadingStarts = 0.0;
    static constexpr double kConvertingStarts = 0.1;
    static constexpr double kRenderingStarts = 0.2;
    static constexpr double kWritingStarts = 0.9;

    // Message thread: copies the settings and seed of `settingsFrom` into `renderer`, a fresh
    // processor of the same kind that the export then owns. An empty source file means the
    // built-in pattern.
    Exporter (juce::AudioProcessor& settingsFrom, std::unique_ptr<juce::AudioProcessor> renderer,
              const juce::File& sourceFile, double tempo, double sampleRate, const juce::File& target);

    // Any one thread. `keepGoing` is asked with the fraction done; when it says no, the export stops.
    Outcome run (const KeepGoing& keepGoing = {});

    // Why the export failed, for the user.
    const juce::String& getError() const { return error; }
    const juce::File& getTarget() const { return target; }

private:
    Outcome fail (const juce::String& why);
    // The part of `keepGoing` for one stage: its fraction mapped into the export's.
    KeepGoing stage (const KeepGoing& keepGoing, double from, double to);

    std::unique_ptr<juce::AudioProcessor> processor;
    juce::File sourceFile;
    double tempo;
    double sampleRate;
    juce::File target;
    juce::String error;
    bool cancelled = false;
};
} // namespace vandrell

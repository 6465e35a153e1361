#pragma once

#include "plugin/PluginProcessor.h"

#include <functional>
#include <memory>

namespace vandrell
{
// Renders the player's source offline with the player's settings and seed to a WAV file, exactly
// as quobble-render renders the same input at the same tempo: the built-in pattern at 48 kHz, or
// the file at its own rate, in blocks of 512. The file is written beside its target under another
// name and takes the target's name only when whole, so a failure or a cancel leaves no file.
class Exporter
{
public:
    enum class Outcome
    {
        written,
        cancelled,
        failed
    };

    static constexpr double kPatternSampleRate = 48000.0;
    static constexpr int kBlockSize = 512;

    // Message thread: copies the processor's settings and seed into a processor of its own.
    // An empty source file means the built-in pattern.
    Exporter (VandrellTemplateAudioProcessor& settingsFrom, const juce::File& sourceFile, double tempo,
              const juce::File& target);

    // Any one thread. `keepGoing` is asked with the fraction done; when it says no, the export stops.
    Outcome run (const std::function<bool (double)>& keepGoing = {});

    // Why the export failed, for the user.
    const juce::String& getError() const { return error; }
    const juce::File& getTarget() const { return target; }

private:
    Outcome fail (const juce::String& why);

    VandrellTemplateAudioProcessor processor;
    juce::File sourceFile;
    double tempo;
    juce::File target;
    juce::String error;
};
} // namespace vandrell

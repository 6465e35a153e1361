#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vandrell
{
// The Standalone app's own settings file, beside the plug-in's preferences but not in them (every
// plug-in build reads those): the last source, tempo and loop state, and the audio device. Changes
// are written kSettleMilliseconds after the last one (message thread) and when it is destroyed;
// each write replaces the whole file at once (a temporary file beside it, renamed over it), so two
// apps running at once never leave it half written.
class AppSettings
{
public:
    static constexpr int kSettleMilliseconds = 500;

    AppSettings();

    // "Quobble v2 Standalone.settings" in the product's settings folder.
    juce::File getFile() const { return file.getFile(); }

    // An empty file means the built-in pattern.
    juce::File getSourceFile() const;
    void setSourceFile (const juce::File& source);
    double getTempo() const;
    void setTempo (double bpm);
    bool getLooping() const;
    void setLooping (bool shouldLoop);
    std::unique_ptr<juce::XmlElement> getAudioDeviceState() const;
    void setAudioDeviceState (const juce::XmlElement* state);

private:
    static juce::PropertiesFile::Options makeOptions();

    juce::PropertiesFile file;
};
} // namespace vandrell

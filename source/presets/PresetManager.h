#pragma once

#include "presets/SystemPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vandrell
{
// Stores and recalls the whole parameter state as preset files, knows the current preset by its
// path, steps through the presets of its folder and tells listeners whenever the current preset
// changes. Everything but the preset path runs on the message thread.
//
// Where the plug-in was installed with factory presets for all users (the Debian package), the
// first step, and the first dialog of the preset strip, copy those that the user's Factory folder
// lacks into it (provideFactoryPresets).
class PresetManager : public juce::ChangeBroadcaster
{
public:
    // installedFactoryPresets: the folder installed with the plug-in (none, juce::File(), for none).
    explicit PresetManager (juce::AudioProcessorValueTreeState& parametersToUse,
                            juce::File installedFactoryPresets = factoryPresetsInstalledWithThisModule());
    ~PresetManager() override;

    // The preset files in the current preset's folder, in no defined order.
    juce::Array<juce::File> getPresetList() const;

    void loadPreset (juce::File file);
    void savePreset (juce::File file);
    void loadNextPreset();
    void loadPreviousPreset();
    void showAlertForPreset (const juce::String& presetName);

    // Copies the installed factory presets that the user's Factory folder lacks into it, the first time
    // it is called on the message thread; anywhere else, and every other time, it does nothing. Never
    // replaces a file and never touches the User folder; says nothing when it fails.
    void provideFactoryPresets();

    // Hosts save and restore the state on threads of their own, so the path is guarded.
    juce::String getPresetPath() const;
    void setPresetPath (const juce::String& newPath);
    juce::String getPresetName() const;

private:
    void stepPreset (int offset);

    juce::AudioProcessorValueTreeState& parameters;
    const juce::File installedFactory;
    bool factoryProvided = false;
    juce::String presetPath;
    mutable juce::CriticalSection presetPathLock;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};

// Whether a preset path names a file from a root of this platform ("/" or the user's own "~/" on
// Linux and macOS, a drive or a network share on Windows). A restored state may come from
// another machine; juce::File would resolve anything else against the working folder.
bool isAbsolutePathOnThisPlatform (const juce::String& path);
} // namespace vandrell

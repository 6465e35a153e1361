#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vandrell
{
// The editor's zoom factor; the reader clamps it to the editor's zoom range.
const juce::String kPreference_EditorScale { "EditorScale" };
// Whether the editor's row of 2.1 is open: 1 open, 0 (or absent) closed.
const juce::String kPreference_EditorRowOpen { "EditorRowOpen" };
// Whether the editor's strip of gesture keys is open: 1 open, 0 closed; absent until first chosen.
const juce::String kPreference_EditorKeysOpen { "EditorKeysOpen" };

// Per-user settings shared by every instance in every host, kept in one properties file:
// ~/Vandrell/Quobble v2/Quobble v2.settings on Linux. A settings file that exists but cannot be read
// disables both reading and writing, so it is never overwritten.
class PreferenceManager
{
public:
    PreferenceManager();
    ~PreferenceManager();

    // Stores the value and saves the file at once.
    void setPreference (const juce::String& key, double value);
    double getPreference (const juce::String& key, double defaultValue);

private:
    const juce::String manufacturerName;
    const juce::String productName;
    juce::ApplicationProperties properties;

    JUCE_DECLARE_NON_COPYABLE (PreferenceManager)
};
} // namespace vandrell

/*
 * Loads and saves presets, steps through the folder of the current one and remembers its path.
 * That path is the only record of the position: a step lists the folder afresh, finds the path in
 * it and loads the neighbour. Loading and saving change the path only after they succeed, and
 * setPresetPath then notifies listeners. A lock guards the path, so it can be read and set from
 * different threads.
 */
#include "presets/PresetManager.h"

#include "parameters/StateFormat.h"
#include "presets/PresetFormat.h"

namespace vandrell
{
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parametersToUse, juce::File installedFactoryPresets)
    : parameters (parametersToUse),
      installedFactory (std::move (installedFactoryPresets)),
      presetPath (defaultPresetPath())
{}

PresetManager::~PresetManager() = default;

juce::Array<juce::File> PresetManager::getPresetList() const
{
    // Hidden files are listed too. JUCE's directory scan on Linux ignores the case of the wildcard, so
    // the names are matched again by the platform's own rule: "Default.QP" is no preset on Linux.
    auto files = juce::File (getPresetPath())
                     .getParentDirectory()
                     .findChildFiles (juce::File::findFiles, false, kPresetExtension);
    files.removeIf (
        [] (const juce::File& file)
        { return ! file.getFileName().matchesWildcard (kPresetExtension, ! juce::File::areFileNamesCaseSensitive()); });
    return files;
}

// A file that cannot be loaded leaves both the parameters and the path as they were.
void PresetManager::loadPreset (juce::File file)
{
    const auto reading = readPresetFile (file);

    if (reading.belongsToAnotherProduct)
    {
        showAlertForPreset (file.getFileNameWithoutExtension());
        return;
    }

    if (! reading.parameterTree.isValid())
        return;

    // The parameters are replaced before the path, so a listener told of the new path finds the
    // new values in place.
    replaceParameterState (parameters, reading.parameterTree);
    setPresetPath (file.getFullPathName());
}

void PresetManager::savePreset (juce::File file)
{
    if (writePresetFile (parameters, file))
        setPresetPath (file.getFullPathName());
}

void PresetManager::loadNextPreset() { stepPreset (1); }

void PresetManager::loadPreviousPreset() { stepPreset (-1); }

void PresetManager::provideFactoryPresets()
{
    // Only ever the message thread: never the audio thread, nor a host's thread that saves the state.
    if (factoryProvided || ! juce::MessageManager::existsAndIsCurrentThread())
        return;
    // Set before the copying, so it is attempted once per manager whatever comes of it. A call
    // from another thread returns earlier and leaves the chance to a later one.
    factoryProvided = true;

    if (installedFactory != juce::File())
        installMissingFactoryPresets (installedFactory, juce::File (defaultPresetPath()).getParentDirectory());
}

void PresetManager::stepPreset (int offset)
{
    // Comes before the listing, so that presets installed just now are already part of this step.
    provideFactoryPresets();

    // Rebuilt on every step, so files added or removed in the meantime are seen at once.
    auto list = getPresetList();
    // The directory scan promises no order, and stepping needs the same one each time.
    list.sort();

    const auto index = list.indexOf (juce::File (getPresetPath()));
    // Also the way out for an empty folder, so size below is at least 1.
    if (index < 0)
    {
        loadPreset (juce::File (defaultPresetPath()));
        return;
    }

    const auto size = list.size();
    // Adding size keeps the remainder from going negative. With 5 files, stepping back from 0
    // gives (0 - 1 + 5) % 5 = 4, and stepping on from 4 gives 0.
    loadPreset (list[(index + offset + size) % size]);
}

void PresetManager::showAlertForPreset (const juce::String& presetName)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (kManufacturer + " " + kProductName)
                             .withMessage ("Unable to read data from preset \"" + presetName
                                           + "\": incompatible format. Please remove this file from the preset folder.")
                             .withButton (juce::translate ("OK"));
    juce::NativeMessageBox::showAsync (options, static_cast<juce::ModalComponentManager::Callback*> (nullptr));
}

juce::String PresetManager::getPresetPath() const
{
    const juce::ScopedLock lock (presetPathLock);
    return presetPath;
}

void PresetManager::setPresetPath (const juce::String& newPath)
{
    {
        // Held for the assignment only, so listeners are not notified under the lock.
        const juce::ScopedLock lock (presetPathLock);
        presetPath = newPath;
    }
    sendChangeMessage();
}

bool isAbsolutePathOnThisPlatform (const juce::String& path)
{
#if JUCE_WINDOWS
    const auto isSeparator = [] (juce::juce_wchar c) { return c == '\\' || c == '/'; };
    // Three characters are the least for a drive root: "C:/" passes, while "C:a" fails because it
    // is relative to that drive's current folder.
    if (path.length() < 3)
        return false;
    const auto drive = juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':' && isSeparator (path[2]);
    const auto share = isSeparator (path[0]) && isSeparator (path[1]);
    return drive || share;
#else
    // A path starting with "~/" counts as absolute because juce::File expands it to the home
    // folder.
    return path.startsWithChar ('/') || path.startsWith ("~/");
#endif
}

juce::String PresetManager::getPresetName() const { return juce::File (getPresetPath()).getFileNameWithoutExtension(); }
} // namespace vandrell

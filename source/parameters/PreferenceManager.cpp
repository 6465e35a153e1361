/*
 * Keeps numeric preferences in a per-user XML file through JUCE's ApplicationProperties. The
 * constructor only describes the file's place and format, which must be set before getUserSettings
 * first opens it. Reading and writing both check that the file is valid before they use it.
 */
#include "parameters/PreferenceManager.h"

#include "identity/ProductIdentity.h"

namespace vandrell
{
PreferenceManager::PreferenceManager()
    : manufacturerName (kManufacturer),
      productName (kProductName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.filenameSuffix = ".settings";
    options.folderName = manufacturerName + "/" + productName + "/";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // setPreference does not wait for this delay, as it saves explicitly after setting the value.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    properties.setStorageParameters (options);
}

PreferenceManager::~PreferenceManager()
{
    // Saving comes first because closeFiles lets go of the open settings.
    properties.saveIfNeeded();
    properties.closeFiles();
}

void PreferenceManager::setPreference (const juce::String& key, double value)
{
    auto* settings = properties.getUserSettings();
    if (! settings->isValidFile())
        return;

    settings->setValue (key, juce::var (value));
    settings->saveIfNeeded();
}

double PreferenceManager::getPreference (const juce::String& key, double defaultValue)
{
    auto* settings = properties.getUserSettings();
    if (! settings->isValidFile())
        return defaultValue;

    // A key that was never stored gives the default too.
    return settings->getDoubleValue (key, defaultValue);
}
} // namespace vandrell

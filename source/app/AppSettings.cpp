/*
 * Keeps the app's last state in a JUCE properties file, one key per value. The setters change the
 * values in memory and leave the writing to JUCE's save timer. Values are checked when they are
 * read, not when they are stored, because the file can be edited or damaged between runs. A
 * missing key gives the built-in pattern, 120 bpm, looping on or no device state.
 */
#include "app/AppSettings.h"

#include "identity/ProductIdentity.h"
#include "offline/Transport.h"

#include <cmath>

namespace vandrell
{
namespace
{
const juce::Identifier kSourceKey { "Source" };
const juce::Identifier kTempoKey { "Tempo" };
const juce::Identifier kLoopKey { "Loop" };
const juce::Identifier kAudioDeviceKey { "AudioDevice" };
} // namespace

AppSettings::AppSettings()
    : file (makeOptions())
{}

juce::PropertiesFile::Options AppSettings::makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = kProductName + " Standalone";
    options.filenameSuffix = ".settings";
    options.folderName = kManufacturer + "/" + kProductName + "/";
    options.osxLibrarySubFolder = "Application Support";
    // Written once changes settle (a drag of the tempo is one write, not hundreds) and at quit.
    options.millisecondsBeforeSaving = kSettleMilliseconds;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File AppSettings::getSourceFile() const
{
    const auto path = file.getValue (kSourceKey);
    // A missing or relative path gives the empty file, since juce::File expects an absolute one.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void AppSettings::setSourceFile (const juce::File& source) { file.setValue (kSourceKey, source.getFullPathName()); }

double AppSettings::getTempo() const
{
    const auto tempo = file.getDoubleValue (kTempoKey, 120.0);
    // The finite check comes first because NaN fails both of jlimit's comparisons and would pass
    // through it.
    return std::isfinite (tempo) ? juce::jlimit (Transport::kSlowestTempo, Transport::kFastestTempo, tempo) : 120.0;
}

void AppSettings::setTempo (double bpm) { file.setValue (kTempoKey, bpm); }

bool AppSettings::getLooping() const { return file.getBoolValue (kLoopKey, true); }

void AppSettings::setLooping (bool shouldLoop) { file.setValue (kLoopKey, shouldLoop); }

std::unique_ptr<juce::XmlElement> AppSettings::getAudioDeviceState() const
{
    // Null when nothing was stored or the text does not parse as XML.
    return file.getXmlValue (kAudioDeviceKey);
}

void AppSettings::setAudioDeviceState (const juce::XmlElement* state) { file.setValue (kAudioDeviceKey, state); }
} // namespace vandrell

#include "presets/PresetFormat.h"

#include "parameters/StateFormat.h"

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <objbase.h>
#include <shlobj.h>
#endif

namespace vandrell
{
namespace
{
const juce::Identifier productAttribute { "product" };
const juce::Identifier versionAttribute { "version" };

#if JUCE_WINDOWS
// The system's Common Files folder for 64-bit programs, as Windows names it (from its CommonFilesDir
// setting, as the installer's $COMMONFILES64); empty if it cannot. Named whether it exists or not:
// it is where the installer puts the presets.
juce::String commonFilesFolder()
{
    PWSTR folder = nullptr;
    juce::String result;
    if (SUCCEEDED (SHGetKnownFolderPath (FOLDERID_ProgramFilesCommon, KF_FLAG_DONT_VERIFY, nullptr, &folder))
        && folder != nullptr)
        result = juce::String (folder);
    CoTaskMemFree (folder); // also when the call failed; null is allowed
    return result;
}
#endif
} // namespace

juce::String productPresetPath()
{
#if JUCE_WINDOWS
    // Asked once, on first use (never while the module loads).
    static const juce::String root = presetRootInCommonFiles (commonFilesFolder());
    return root;
#else
    return "~/.local/share/" + kManufacturer + "/" + kProductName + "/Presets";
#endif
}

juce::String defaultPresetPath() { return productPresetPath() + "/Factory/Default.qp"; }

juce::String presetRootInCommonFiles (const juce::String& commonFilesFolder)
{
    auto folder = commonFilesFolder.replaceCharacter ('\\', '/');

    // Only a folder from the root of a drive or of a network share; anything else would be resolved
    // against the working folder.
    const auto onDrive = folder.length() >= 3 && juce::CharacterFunctions::isLetter (folder[0]) && folder[1] == ':'
                         && folder[2] == '/';
    const auto onShare = folder.startsWith ("//") && folder.length() > 2 && folder[2] != '/';
    if (! onDrive && ! onShare)
        folder = "C:/Program Files/Common Files";

    while (folder.endsWithChar ('/'))
        folder = folder.dropLastCharacters (1);

    return folder + "/" + kManufacturer + "/" + kProductName + "/Presets";
}

PresetReading readPresetFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};

    // Text as JUCE reads it from files: UTF-16 after its byte-order mark becomes UTF-8, and a UTF-8
    // byte-order mark is passed over.
    const auto* utf8 = static_cast<const char*> (bytes.getData());
    auto size = (int) bytes.getSize();
    juce::String converted;
    if (size >= 2
        && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (utf8)
            || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (utf8)))
    {
        converted = juce::String::createStringFromData (utf8, size);
        utf8 = converted.toRawUTF8();
        size = (int) converted.getNumBytesAsUTF8();
    }
    else if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (utf8))
    {
        utf8 += 3;
        size -= 3;
    }

    const auto document = parseStateDocument (utf8, size);
    if (! document.has_value())
        return {};

    // The version is not consulted: presets of every release load alike.
    if (! isStateDocument (*document) || document->getAttribute (productAttribute) != kProductName)
        return { true, {} };

    return { false, findParameterTree (*document) };
}

bool writePresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file)
{
    auto document = createStateDocument (parameters);
    document->setAttribute (productAttribute, kProductName);
    document->setAttribute (versionAttribute, kProductVersion);
    return document->writeTo (file);
}
} // namespace vandrell

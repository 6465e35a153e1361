#include "presets/SystemPresets.h"

#include "presets/PresetFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#if JUCE_LINUX
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>
#endif

namespace vandrell
{
namespace
{
// The module's place under the install prefix, innermost part last ("*" as in a wildcard).
const juce::StringArray moduleLayouts[] = {
    { "lib", "vst3", "VandrellQuobble2.vst3", "Contents", "*-linux", "VandrellQuobble2.so" },
    { "lib", "lv2", "VandrellQuobble2.lv2", "VandrellQuobble2.so" },
    { "bin", "VandrellQuobble2" },
};

const juce::String factoryBelowPrefix { "share/quobble/presets/Factory" };

// Puts `temporary` in place as `target` unless a file of that name exists; `temporary` is gone after.
bool moveIntoFreeName (const juce::File& temporary, const juce::File& target)
{
#if JUCE_LINUX
    const auto& from = temporary.getFullPathName();
    const auto& to = target.getFullPathName();
    // A hard link never replaces a file; where the file system has none, a rename that must not
    // replace one either.
    auto placed = ::link (from.toRawUTF8(), to.toRawUTF8()) == 0;
    if (! placed && errno != EEXIST)
        placed = ::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0;
    temporary.deleteFile();
    return placed;
#else
    const auto placed = ! target.exists() && ! target.isSymbolicLink() && temporary.moveFileTo (target);
    temporary.deleteFile();
    return placed;
#endif
}
} // namespace

juce::File factoryPresetsInstalledWith (const juce::String& modulePath)
{
    if (! modulePath.startsWithChar ('/'))
        return {};

    auto parts = juce::StringArray::fromTokens (modulePath.substring (1), "/", "");
    for (const auto& part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            return {};

    for (const auto& layout : moduleLayouts)
    {
        const auto prefixLength = parts.size() - layout.size();
        if (prefixLength < 0)
            continue;

        auto matches = true;
        for (int i = 0; i < layout.size() && matches; ++i)
            matches = parts[prefixLength + i].matchesWildcard (layout[i], false);

        if (matches)
        {
            parts.removeRange (prefixLength, layout.size());
            parts.add (factoryBelowPrefix);
            return juce::File ("/" + parts.joinIntoString ("/"));
        }
    }
    return {};
}

juce::String pathOfThisModule()
{
#if JUCE_LINUX
    // Any address inside this module will do.
    static const char anchor = 0;
    Dl_info info {};
    link_map* module = nullptr;
    if (::dladdr1 (&anchor, &info, reinterpret_cast<void**> (&module), RTLD_DL_LINKMAP) == 0 || module == nullptr)
        return {};

    // The program itself has no name in the loader's list.
    const auto* name = module->l_name != nullptr && module->l_name[0] != '\0' ? module->l_name : "/proc/self/exe";
    auto* resolved = ::realpath (name, nullptr);
    if (resolved == nullptr)
        return {};
    auto path = juce::String::fromUTF8 (resolved);
    std::free (resolved);
    return path;
#else
    return {};
#endif
}

const juce::File& factoryPresetsInstalledWithThisModule()
{
    static const juce::File folder = factoryPresetsInstalledWith (pathOfThisModule());
    return folder;
}

int installMissingFactoryPresets (const juce::File& source, const juce::File& factory)
{
    // Matched again by the platform's own rule, as the preset list does: "Default.QP" is no preset on Linux.
    auto presets = source.findChildFiles (juce::File::findFiles, false, kPresetExtension);
    presets.removeIf (
        [] (const juce::File& file)
        { return ! file.getFileName().matchesWildcard (kPresetExtension, ! juce::File::areFileNamesCaseSensitive()); });
    if (presets.isEmpty() || ! factory.createDirectory().wasOk())
        return 0;

    auto copied = 0;
    for (const auto& preset : presets)
    {
        const auto target = factory.getChildFile (preset.getFileName());
        if (target.exists() || target.isSymbolicLink())
            continue;

        // Hidden, and not a preset by its name while it is being written.
        const auto temporary = factory.getChildFile ("." + preset.getFileName() + "." + juce::Uuid().toString()
                                                     + ".new");
        if (preset.copyFileTo (temporary) && moveIntoFreeName (temporary, target))
            ++copied;
        else
            temporary.deleteFile();
    }
    return copied;
}
} // namespace vandrell

// What Windows itself reads from the VST3 binary: its version resource (Explorer's properties page,
// hosts' plug-in managers) and the module name in its export table.
#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
#include "host/BundlePaths.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Keeps its own copy of the version resource. Both lookups hand out pointers into that buffer or
// text copied from it, so call them only once isValid() has returned true.
class VersionResource
{
public:
    explicit VersionResource (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        DWORD ignored = 0;
        // Zero means there is no readable version resource: the buffer stays empty and isValid()
        // returns false.
        const auto size = GetFileVersionInfoSizeW (path.toWideCharPointer(), &ignored);
        if (size == 0)
            return;

        data.resize (size);
        // A failed read would leave a buffer of zeros, which isValid() would accept, so it is
        // emptied.
        if (! GetFileVersionInfoW (path.toWideCharPointer(), 0, size, data.data()))
            data.clear();
    }

    bool isValid() const { return ! data.empty(); }

    // The pointer leads into this object's buffer and must not outlive it.
    const VS_FIXEDFILEINFO* fixedInfo() const
    {
        void* value = nullptr;
        UINT length = 0;
        if (! VerQueryValueW (data.data(), L"\\", &value, &length) || length < sizeof (VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*> (value);
    }

    // A string of the first language and code page the resource lists.
    juce::String string (const char* name) const
    {
        void* value = nullptr;
        UINT length = 0;
        // One translation entry is two 16-bit words, language then code page, hence at least 4
        // bytes.
        if (! VerQueryValueW (data.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4)
            return "<no translation>";

        const auto* translation = static_cast<const WORD*> (value);
        // The key takes both words as four hex digits each: 0x0409 and 0x04b0 with "FileVersion"
        // give \StringFileInfo\040904b0\FileVersion.
        const auto key = juce::String::formatted ("\\StringFileInfo\\%04x%04x\\", translation[0], translation[1])
                         + name;
        if (! VerQueryValueW (data.data(), key.toWideCharPointer(), &value, &length) || length == 0)
            return "<missing>";
        return juce::String (static_cast<const wchar_t*> (value));
    }

private:
    std::vector<unsigned char> data;
};

juce::String exportedModuleName (const juce::File& file)
{
    // A full load, not one as a data file, lays the sections out at their virtual addresses, so
    // the offsets below can be added to the module's base.
    auto* module = LoadLibraryW (file.getFullPathName().toWideCharPointer());
    if (module == nullptr)
        return "<not loaded>";

    const auto* base = reinterpret_cast<const char*> (module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
    const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*> (base + directory.VirtualAddress);
    // Copied into a string because the characters lie in the module's memory, which FreeLibrary
    // may unmap.
    const juce::String name (base + exports->Name);

    FreeLibrary (module);
    return name;
}
} // namespace

TEST (WindowsVersionResource, NamesTheMakerProductAndVersion)
{
    const VersionResource resource (quobble::test::vst3Module());
    ASSERT_TRUE (resource.isValid());

    EXPECT_EQ (resource.string ("CompanyName"), "Vandrell");
    EXPECT_EQ (resource.string ("FileDescription"), "VandrellQuobble2");
    EXPECT_EQ (resource.string ("ProductName"), "VandrellQuobble2");
    EXPECT_EQ (resource.string ("FileVersion"), QUOBBLE_VERSION);
    EXPECT_EQ (resource.string ("ProductVersion"), QUOBBLE_VERSION);

    const auto* fixed = resource.fixedInfo();
    ASSERT_NE (fixed, nullptr);
    // major.minor, then patch.0
    EXPECT_EQ (fixed->dwFileVersionMS, (DWORD) MAKELONG (QUOBBLE_VERSION_MINOR, QUOBBLE_VERSION_MAJOR));
    // MAKELONG takes the low word first: version 2.3.4 gives 0x00020003 above and 0x00040000 here.
    EXPECT_EQ (fixed->dwFileVersionLS, (DWORD) MAKELONG (0, QUOBBLE_VERSION_PATCH));
}
TEST (WindowsModule, ExportTableNamesTheModuleAsALibrary)
{
    // The linker writes this name into the image, so the name of the file on disk has no influence
    // on it.
    EXPECT_EQ (exportedModuleName (quobble::test::vst3Module()), "VandrellQuobble2.dll");
}
#endif

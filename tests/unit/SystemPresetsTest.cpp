// Where the plug-in finds the factory presets installed with it, and how it gives a user's Factory
// folder those it lacks; where a Windows plug-in keeps its presets. The package test
// (tests/package) does the same with the plug-in the Debian package installs.
#include "presets/SystemPresets.h"
#include "editor/PresetController.h"
#include "parameters/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetFormat.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vandrell;

namespace
{
// The tests only read this folder; those that need other files beside the presets work on a copy.
const juce::File shippedFactory { QUOBBLE_FACTORY_PRESETS };

// The shipped presets in the order the arrows step through them on Linux (character codes).
const juce::StringArray factoryOrder { "Default",        "Dense Roll 32", "Dotted Drift",    "Falling Tape",
                                       "Micro Blend",    "Murky Hold",    "Ping-Pong Rolls", "Random Gate",
                                       "Rare Breaks",    "Reverse Rolls", "Rising Sparks",   "Scattered Field",
                                       "Subtle Stutter", "Swung Glitch",  "Through Chop",    "Triplet Echoes" };

// What a folder holds, by name in character-code order (as GoogleTest prints it).
std::vector<std::string> namesIn (const juce::File& folder)
{
    // Lists folders as well as files, so a stray folder or a leftover temporary file shows up in a
    // comparison. The directory's own order is not fixed, hence the sort.
    std::vector<std::string> names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.push_back (file.getFileName().toStdString());
    std::sort (names.begin(), names.end());
    return names;
}
} // namespace

TEST (FactoryPresetsInstalledWith, FindsTheSharedFolderBesideEachInstalledModule)
{
    struct Case
    {
        const char* module;
        const char* factory; // nullptr: none
    };
    // The part before lib or bin is the prefix, and the shared folder is sought under it:
    // /usr/lib/lv2/... gives /usr/share/..., and /bin/... has an empty prefix and gives
    // /share/.... The bundle's name, the architecture folder and upper or lower case all have to
    // match. A relative path, one with dot parts or doubled slashes, and one that ends in a slash
    // give none.
    const Case cases[] = {
        // As the Debian package installs them, and under other prefixes.
        { "/usr/lib/vst3/VandrellQuobble2.vst3/Contents/x86_64-linux/VandrellQuobble2.so",
          "/usr/share/quobble/presets/Factory" },
        { "/usr/lib/lv2/VandrellQuobble2.lv2/VandrellQuobble2.so", "/usr/share/quobble/presets/Factory" },
        { "/usr/bin/VandrellQuobble2", "/usr/share/quobble/presets/Factory" },
        { "/usr/local/lib/vst3/VandrellQuobble2.vst3/Contents/aarch64-linux/VandrellQuobble2.so",
          "/usr/local/share/quobble/presets/Factory" },
        { "/tmp/scratch root/usr/lib/lv2/VandrellQuobble2.lv2/VandrellQuobble2.so",
          "/tmp/scratch root/usr/share/quobble/presets/Factory" },
        { "/home/me/.local/bin/VandrellQuobble2", "/home/me/.local/share/quobble/presets/Factory" },
        { "/bin/VandrellQuobble2", "/share/quobble/presets/Factory" },
        // The build tree, other programs, other places, and paths that are not plain.
        { "/src/build/VandrellQuobble2_artefacts/Release/VST3/VandrellQuobble2.vst3/Contents/x86_64-linux/"
          "VandrellQuobble2.so",
          nullptr },
        { "/src/build/VandrellQuobble2_artefacts/Release/LV2/VandrellQuobble2.lv2/VandrellQuobble2.so", nullptr },
        { "/src/build/VandrellQuobble2_artefacts/Release/Standalone/VandrellQuobble2", nullptr },
        { "/home/me/.vst3/VandrellQuobble2.vst3/Contents/x86_64-linux/VandrellQuobble2.so", nullptr },
        { "/home/me/.lv2/VandrellQuobble2.lv2/VandrellQuobble2.so", nullptr },
        { "/usr/lib/vst3/VandrellQuobble2.vst3/Contents/x86_64-win/VandrellQuobble2.so", nullptr },
        { "/usr/lib/vst3/Other.vst3/Contents/x86_64-linux/VandrellQuobble2.so", nullptr },
        { "/usr/lib/VST3/VandrellQuobble2.vst3/Contents/x86_64-linux/VandrellQuobble2.so", nullptr },
        { "/usr/bin/quobble-render", nullptr },
        { "/usr/bin/quobble_tests", nullptr },
        { "/usr/libexec/VandrellQuobble2", nullptr },
        { "usr/bin/VandrellQuobble2", nullptr },
        { "/usr/../tmp/bin/VandrellQuobble2", nullptr },
        { "/usr/./bin/VandrellQuobble2", nullptr },
        { "/usr//bin/VandrellQuobble2", nullptr },
        { "/usr/bin/VandrellQuobble2/", nullptr },
        { "", nullptr },
    };

    // A default-constructed juce::File stands for no folder.
    for (const auto& c : cases)
        EXPECT_EQ (factoryPresetsInstalledWith (c.module), c.factory != nullptr ? juce::File (c.factory) : juce::File())
            << c.module;
}

TEST (FactoryPresetsInstalledWith, TheTestProgramHasNone)
{
    // The real path of this program, which is installed nowhere.
    const auto module = pathOfThisModule();
    // On Linux /proc/self/exe is a link to the running program, which gives the expected path
    // independently of the code under test.
    EXPECT_EQ (juce::File (module), juce::File ("/proc/self/exe").getLinkedTarget());
    EXPECT_EQ (factoryPresetsInstalledWithThisModule(), juce::File());
}

TEST (PresetRootInCommonFiles, FollowsTheCommonFilesFolderToAnyDrive)
{
    struct Case
    {
        const char* commonFiles;
        const char* root;
    };
    const Case cases[] = {
        { "C:\\Program Files\\Common Files", "C:/Program Files/Common Files/Vandrell/Quobble v2/Presets" },
        { "D:\\Program Files\\Common Files", "D:/Program Files/Common Files/Vandrell/Quobble v2/Presets" },
        { "E:\\Programme\\Gemeinsame Dateien", "E:/Programme/Gemeinsame Dateien/Vandrell/Quobble v2/Presets" },
        { "d:\\Apps\\Common Files\\", "d:/Apps/Common Files/Vandrell/Quobble v2/Presets" },
        { "Z:\\", "Z:/Vandrell/Quobble v2/Presets" },
        { "F:/Program Files/Common Files", "F:/Program Files/Common Files/Vandrell/Quobble v2/Presets" },
        { "\\\\server\\apps\\Common Files", "//server/apps/Common Files/Vandrell/Quobble v2/Presets" },
        // What the system could not name, or named so that it would be found from the working folder.
        { "", "C:/Program Files/Common Files/Vandrell/Quobble v2/Presets" },
        { "Common Files", "C:/Program Files/Common Files/Vandrell/Quobble v2/Presets" },
        { "\\Program Files\\Common Files", "C:/Program Files/Common Files/Vandrell/Quobble v2/Presets" },
        { "D:Common Files", "C:/Program Files/Common Files/Vandrell/Quobble v2/Presets" },
        { "\\\\\\server", "C:/Program Files/Common Files/Vandrell/Quobble v2/Presets" },
    };

    for (const auto& c : cases)
    {
        // Compared as text, because on Linux juce::File does not take a path with a drive letter
        // as absolute.
        EXPECT_EQ (presetRootInCommonFiles (c.commonFiles), c.root) << c.commonFiles;
        EXPECT_EQ (presetRootInCommonFiles (c.commonFiles) + "/Factory/Default.qp",
                   juce::String (c.root) + "/Factory/Default.qp");
    }
}

TEST (PresetRootInCommonFiles, LinuxKeepsThePresetsInTheUsersHome)
{
    // The tilde stays in the string; juce::File replaces it with the home folder when a path is
    // made into a file.
    EXPECT_EQ (productPresetPath(), "~/.local/share/Vandrell/Quobble v2/Presets");
    EXPECT_EQ (defaultPresetPath(), "~/.local/share/Vandrell/Quobble v2/Presets/Factory/Default.qp");
}

namespace
{
class InstallMissingFactoryPresets : public ::testing::Test
{
protected:
    // Uses EXPECT because GoogleTest's ASSERT macros return from the function, which a constructor
    // does not allow. The shipped presets are copied so that tests can add files to the installed
    // folder.
    InstallMissingFactoryPresets()
    {
        EXPECT_TRUE (source.createDirectory());
        for (const auto& file : shippedFactory.findChildFiles (juce::File::findFiles, false, "*.qp"))
            EXPECT_TRUE (file.copyFileTo (source.getChildFile (file.getFileName())));
    }

    std::vector<std::string> shippedNames() const { return namesIn (shippedFactory); }

    // Has to stay the first member: members are built in this order, and both source and factory
    // are resolved against the temporary home.
    TemporaryHome home;
    juce::File source { home.getFolder().getChildFile ("system/share/quobble/presets/Factory") };
    // The default preset lies directly in the Factory folder, so its parent is the folder to fill.
    juce::File factory { juce::File (defaultPresetPath()).getParentDirectory() };
    juce::File user { factory.getSiblingFile ("User") };
};
} // namespace

TEST_F (InstallMissingFactoryPresets, FillsAnEmptyHomeWithExactCopiesAndNothingElse)
{
    // Stops before anything is written if the path would lead outside the temporary home.
    ASSERT_TRUE (factory.isAChildOf (home.getFolder()));
    // The result is the number of presets copied, here all of them.
    EXPECT_EQ (installMissingFactoryPresets (source, factory), 16);

    EXPECT_EQ (namesIn (factory), shippedNames());
    for (const auto& name : shippedNames())
        EXPECT_TRUE (factory.getChildFile (juce::String (name))
                         .hasIdenticalContentTo (shippedFactory.getChildFile (juce::String (name))))
            << name;
    EXPECT_EQ (namesIn (factory.getParentDirectory()), std::vector<std::string> { "Factory" }); // no User folder
    // A second run finds every name taken and copies nothing.
    EXPECT_EQ (installMissingFactoryPresets (source, factory), 0);
}

TEST_F (InstallMissingFactoryPresets, AddsOnlyWhatIsMissingAndReplacesNothing)
{
    ASSERT_TRUE (factory.createDirectory());
    ASSERT_TRUE (user.createDirectory());
    ASSERT_TRUE (factory.getChildFile ("Default.qp").replaceWithText ("changed by the user"));
    ASSERT_TRUE (user.getChildFile ("Default.qp").replaceWithText ("the user's own"));
    // The name counts as taken whatever stands there, so the folder stays.
    ASSERT_TRUE (factory.getChildFile ("Dotted Drift.qp").createDirectory()); // a folder by a preset's name
    // Makes Rare Breaks.qp a link to Elsewhere, which does not exist. A check that follows links
    // would call the name free, and writing through the link would create Elsewhere.
    ASSERT_TRUE (factory.getChildFile ("Elsewhere").createSymbolicLink (factory.getChildFile ("Rare Breaks.qp"), true));
    ASSERT_TRUE (factory.getChildFile ("Mine.qp").replaceWithText ("the user's own"));
    // Files in the installed folder that are no presets.
    ASSERT_TRUE (source.getChildFile ("README").replaceWithText ("not a preset"));
    // The extension is compared with its case, and the folder on the next line shows that a
    // fitting name alone is not enough.
    ASSERT_TRUE (source.getChildFile ("Loud.QP").replaceWithText ("not a preset on Linux"));
    ASSERT_TRUE (source.getChildFile ("Folder.qp").createDirectory());

    // 16 shipped presets less the three names already taken: Default, Dotted Drift and Rare
    // Breaks.
    EXPECT_EQ (installMissingFactoryPresets (source, factory), 13);

    EXPECT_EQ (factory.getChildFile ("Default.qp").loadFileAsString(), "changed by the user");
    EXPECT_TRUE (factory.getChildFile ("Dotted Drift.qp").isDirectory());
    EXPECT_TRUE (factory.getChildFile ("Rare Breaks.qp").isSymbolicLink());
    EXPECT_FALSE (factory.getChildFile ("Elsewhere").exists()); // the link's target is still not there
    EXPECT_EQ (factory.getChildFile ("Mine.qp").loadFileAsString(), "the user's own");
    EXPECT_TRUE (factory.getChildFile ("Triplet Echoes.qp")
                     .hasIdenticalContentTo (shippedFactory.getChildFile ("Triplet Echoes.qp")));
    // The folder and the link bear shipped names and are in this list already, so only Mine.qp has
    // to be added.
    auto expected = shippedNames();
    expected.push_back ("Mine.qp");
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (namesIn (factory), expected); // no temporary file left behind, no README, no Loud.QP
    EXPECT_EQ (namesIn (user), std::vector<std::string> { "Default.qp" });
    EXPECT_EQ (user.getChildFile ("Default.qp").loadFileAsString(), "the user's own");
}

TEST_F (InstallMissingFactoryPresets, FailsInSilence)
{
    // No installed folder, an empty one, and a Factory folder that cannot be made.
    EXPECT_EQ (installMissingFactoryPresets (home.getFolder().getChildFile ("missing"), factory), 0);
    const auto empty = home.getFolder().getChildFile ("empty");
    ASSERT_TRUE (empty.createDirectory());
    EXPECT_EQ (installMissingFactoryPresets (empty, factory), 0);
    // Neither call made the folder, so it appears only once there is something to copy.
    EXPECT_FALSE (factory.exists());

    // The parent has to exist before a plain file can take the Factory folder's place.
    ASSERT_TRUE (factory.getParentDirectory().createDirectory());
    ASSERT_TRUE (factory.replaceWithText ("a file where the folder should be"));
    EXPECT_EQ (installMissingFactoryPresets (source, factory), 0);
    EXPECT_EQ (factory.loadFileAsString(), "a file where the folder should be");
    // Clears the name, so that the next part can make a real folder there.
    ASSERT_TRUE (factory.deleteFile());

    // A Factory folder that cannot be written (permissions do not hold back root).
    if (geteuid() != 0)
    {
        ASSERT_TRUE (factory.createDirectory());
        ASSERT_TRUE (factory.setReadOnly (true));
        // Here the folder exists but refuses new files, so each copy fails and none is counted.
        EXPECT_EQ (installMissingFactoryPresets (source, factory), 0);
        EXPECT_TRUE (namesIn (factory).empty());
        factory.setReadOnly (false);
    }
}

namespace
{
// A processor whose preset manager was installed with `source`, as the packaged plug-in is.
class PackagedPresetManager : public InstallMissingFactoryPresets
{
protected:
    // The base fixture is built first, so the temporary home is in place before the processor
    // starts. The processor precedes the preset manager, which is given its parameters.
    VandrellTemplateAudioProcessor processor;
    PresetManager presets { processor.parameters, source };
};
} // namespace

TEST_F (PackagedPresetManager, ArrowsStepFromDefaultThroughTheInstalledFactoryPresets)
{
    // Nothing is copied before the presets are needed.
    EXPECT_EQ (presets.getPresetName(), "Default");
    EXPECT_FALSE (factory.exists());

    // The arrows start on Default, index 0, so the first step reaches index 1, and at i = 16 the
    // remainder is 0: the last step wraps round to Default.
    for (int i = 1; i <= factoryOrder.size(); ++i)
    {
        // The first step also has to copy the presets before it looks for the next one, since the
        // folder does not exist yet.
        presets.loadNextPreset();
        const auto& name = factoryOrder[i % factoryOrder.size()];
        // The full path shows that the preset comes from the user's Factory folder and not from
        // the installed one.
        EXPECT_EQ (presets.getPresetPath(), factory.getChildFile (name + ".qp").getFullPathName());
    }
    // Reads a parameter as well, so that a step which changed only the name would not pass.
    EXPECT_EQ (processor.parameters.getRawParameterValue (kParameter_Divisions)->load(), 8.0f); // Default again

    // One step back from the first preset wraps to the last.
    presets.loadPreviousPreset();
    EXPECT_EQ (presets.getPresetName(), "Triplet Echoes");
    EXPECT_EQ (namesIn (factory), shippedNames());
    EXPECT_FALSE (user.exists());
}

TEST_F (PackagedPresetManager, CopiesOnceAndOnlyOnTheMessageThread)
{
    std::thread other ([this] { presets.provideFactoryPresets(); });
    // Waits for the thread to end, so the check below sees the final state of the folder.
    other.join();
    EXPECT_FALSE (factory.exists());

    // The refused call on the other thread must not count as the one copy, or this call would do
    // nothing.
    presets.provideFactoryPresets();
    EXPECT_EQ (namesIn (factory), shippedNames());

    // A preset the user deleted comes back only with the next instance.
    ASSERT_TRUE (factory.getChildFile ("Rare Breaks.qp").deleteFile());
    // This instance has made its copy, so stepping on does not look for missing files again.
    presets.loadNextPreset();
    EXPECT_FALSE (factory.getChildFile ("Rare Breaks.qp").exists());
    // A second manager on the same folders starts without a copy made, and its first step fills
    // the gap.
    PresetManager next (processor.parameters, source);
    next.loadNextPreset();
    EXPECT_TRUE (factory.getChildFile ("Rare Breaks.qp").existsAsFile());
}

TEST_F (PackagedPresetManager, ThePresetStripsLoadDialogOpensOnTheFactoryPresetsInPlace)
{
    // As the dialog tests of PresetControllerTest: JUCE's own dialog, in a real window.
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (scripts/test provides one with Xvfb)";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a desktop file dialog is installed; this test drives JUCE's own dialog";

    juce::Component editor;
    PresetController strip (editor, presets, 616);
    strip.openLoadPresetDialog (true);
    // The presets are in place as soon as the call returns, without messages being pumped first.
    EXPECT_EQ (namesIn (factory), shippedNames());

    // JUCE's dialog is the current modal component; the cast gives null for a component of another
    // kind, and the test then ends before using it.
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    // Closes the dialog with result 0, which is JUCE's value for a cancelled one.
    dialog->exitModalState (0);
    // Modal callbacks arrive as messages, so the queue is run until no component is modal, and a
    // little longer while strip and editor still exist.
    pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    pumpMessagesFor (20);
}

TEST_F (PackagedPresetManager, WithoutAnInstalledFolderNothingIsMade)
{
    // An empty juce::File means that no presets were installed with the plug-in. Both stepping and
    // the direct request then have to leave the home untouched and keep the current preset.
    PresetManager plain (processor.parameters, juce::File());
    plain.loadNextPreset();
    plain.provideFactoryPresets();
    EXPECT_FALSE (factory.exists());
    EXPECT_EQ (plain.getPresetName(), "Default");
}

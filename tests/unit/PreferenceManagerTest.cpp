/*
 * Runs the preference store against a real settings file under a temporary home folder and
 * compares what ends up on disk with the expected XML text. A test either prepares the file and
 * then opens a manager on it, or sets values through a manager and reads the file back. Scopes
 * matter here, because a manager can also write while it is being destroyed, so some tests end its
 * life before they look at the file.
 */
#include "parameters/PreferenceManager.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
class PreferenceManagerTest : public testing::Test
{
protected:
    juce::String settingsText() { return settingsFile.loadFileAsString(); }

    // The comparison with the file is exact, so the CRLF line endings and the two-space indent
    // inside the values count as well.
    static juce::String settingsWith (const juce::String& values)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n" + values + "</PROPERTIES>\r\n";
    }

    TemporaryHome home;
    // Initialised from home, so it has to stay declared after it.
    const juce::File settingsFile { home.getFolder().getChildFile ("Vandrell/Quobble v2/Quobble v2.settings") };
};
} // namespace

TEST_F (PreferenceManagerTest, TheFirstWriteCreatesTheSettingsFileInTheHomeFolder)
{
    {
        vandrell::PreferenceManager preferences;
        EXPECT_EQ (preferences.getPreference ("EditorScale", 1.0), 1.0);
        // Neither constructing a manager nor reading a missing key may create anything on disk.
        EXPECT_FALSE (home.getFolder().getChildFile ("Vandrell").exists());

        preferences.setPreference ("EditorScale", 1.25);
        // The manager is still alive at this point, so the write happened inside setPreference and
        // not in the destructor.
        EXPECT_EQ (settingsText(), settingsWith ("  <VALUE name=\"EditorScale\" val=\"1.25\"/>\r\n"));
        EXPECT_EQ (preferences.getPreference ("EditorScale", 1.0), 1.25);
    }

    vandrell::PreferenceManager later;
    EXPECT_EQ (later.getPreference ("EditorScale", 1.0), 1.25);
}

TEST_F (PreferenceManagerTest, ReadsStoredTextAsItIs)
{
    // create() also makes the missing parent folders, without which the text could not be written.
    ASSERT_TRUE (settingsFile.create());
    ASSERT_TRUE (settingsFile.replaceWithText (settingsWith ("  <VALUE name=\"EditorScale\" val=\"5.0\"/>\r\n"
                                                             "  <VALUE name=\"Words\" val=\"large\"/>\r\n")));
    vandrell::PreferenceManager preferences;

    EXPECT_EQ (preferences.getPreference ("EditorScale", 1.0), 5.0); // the reader clamps, not the store
    // The key exists, so the fallback of 1.0 is not used: text that is no number reads as 0.0.
    EXPECT_EQ (preferences.getPreference ("Words", 1.0), 0.0);
    EXPECT_EQ (preferences.getPreference ("editorscale", 1.5), 1.5); // keys are case-sensitive
}

TEST_F (PreferenceManagerTest, AnUnreadableFileIsNeitherReadNorWritten)
{
    const std::string unreadable[] = {
        "\x01\x02 neither XML nor binary properties \xff\xfe",
        "<?xml version=\"1.0\"?><OTHER><VALUE name=\"EditorScale\" val=\"2\"/></OTHER>"
    };
    for (const auto& text : unreadable)
    {
        const juce::MemoryBlock bytes (text.data(), text.size());
        ASSERT_TRUE (settingsFile.create());
        ASSERT_TRUE (settingsFile.replaceWithData (bytes.getData(), bytes.getSize()));
        {
            vandrell::PreferenceManager preferences;
            EXPECT_EQ (preferences.getPreference ("EditorScale", 1.0), 1.0);
            preferences.setPreference ("EditorScale", 1.5);
            // The refused value is not kept in memory either, or 1.5 would come back instead of
            // the fallback.
            EXPECT_EQ (preferences.getPreference ("EditorScale", 1.0), 1.0);
        }
        juce::MemoryBlock after;
        ASSERT_TRUE (settingsFile.loadFileAsData (after));
        EXPECT_EQ (after, bytes);
    }
}

TEST_F (PreferenceManagerTest, WritingTheSameValueAgainDoesNotWriteTheFile)
{
    vandrell::PreferenceManager preferences;
    preferences.setPreference ("EditorScale", 1.5);
    // With the file gone, a repeated write would show up as the file reappearing.
    ASSERT_TRUE (settingsFile.deleteFile());

    preferences.setPreference ("EditorScale", 1.5);
    EXPECT_FALSE (settingsFile.exists());

    preferences.setPreference ("EditorScale", 1.75);
    EXPECT_EQ (settingsText(), settingsWith ("  <VALUE name=\"EditorScale\" val=\"1.75\"/>\r\n"));
}

TEST_F (PreferenceManagerTest, AValueThatCouldNotBeSavedIsSavedOnDestruction)
{
    const auto blocker = home.getFolder().getChildFile ("Vandrell");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the settings folder belongs"));

    // The optional lets the test choose when the destructor runs: at reset(), once the obstacle
    // has been removed.
    std::optional<vandrell::PreferenceManager> preferences (std::in_place);
    preferences->setPreference ("EditorScale", 0.8);
    EXPECT_EQ (preferences->getPreference ("EditorScale", 1.0), 0.8);
    EXPECT_EQ (blocker.loadFileAsString(), "a file where the settings folder belongs");

    ASSERT_TRUE (blocker.deleteFile());
    preferences.reset();
    EXPECT_EQ (settingsText(), settingsWith ("  <VALUE name=\"EditorScale\" val=\"0.8\"/>\r\n"));
}

/*
 * Drives the preset manager of a real processor against files in a temporary home. The tests
 * compare parameter values, the current path, the number of change announcements and the alert
 * windows left on screen. They build small XML documents as text or bytes, write them into the
 * fixture's folder, then load, save or step. Parameters are usually moved to a known state first,
 * so a pass shows either that the file set them or that nothing did. A ChangeCounter is created
 * after the setup calls, so that it counts just the calls under test.
 */
#include "plugin/PluginProcessor.h"
#include "presets/PresetFormat.h"
#include "support/ParameterValues.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <unistd.h>

namespace
{
// A plain copy of what one alert showed, so that checks can still run after the window itself has
// been deleted.
struct ShownAlert
{
    juce::String title, description;
    juce::MessageBoxIconType icon;
    juce::StringArray buttons;
};

// Collects the alert windows that are up and closes them.
std::vector<ShownAlert> takeAlerts()
{
    std::vector<ShownAlert> shown;
    auto& modal = *juce::ModalComponentManager::getInstance();

    // Index 0 is the frontmost modal component. Deleting it at the end of a pass takes it out of
    // the count, which is what lets the loop end.
    while (modal.getNumModalComponents() > 0)
    {
        std::unique_ptr<juce::Component> window (modal.getModalComponent (0));
        auto* alert = dynamic_cast<juce::AlertWindow*> (window.get());
        if (alert == nullptr)
        {
            ADD_FAILURE() << "a modal component that is not an alert window";
            // Ownership is given up here so that the unique_ptr does not delete a component this
            // helper cannot read. It then stays on the modal stack, hence the break: another pass
            // would find it again.
            window.release();
            break;
        }

        ShownAlert entry { alert->getName(), alert->getDescription(), alert->getAlertType(), {} };
        // Captions are collected in the order of the child list; children that are not text
        // buttons fail the cast and are skipped.
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                entry.buttons.add (button->getButtonText());
        shown.push_back (entry);
    }
    return shown;
}

// rootAttributes is placed straight behind the tag name, so a non-empty value has to begin with a
// space. Neither argument is escaped or checked, which lets tests pass in foreign or broken
// content.
juce::String presetDocument (const juce::String& rootAttributes, const juce::String& parameterElements)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vandrell" + rootAttributes + ">\n<Parameters>"
           + parameterElements + "</Parameters>\n</Vandrell>\n";
}

// Members are built in declaration order: folder reads home, and presets binds to a member of
// processor, so neither can move above what it uses. The constructor body runs after them all, so
// the processor already exists when the Presets folder is created on disk.
class PresetManagerTest : public testing::Test
{
protected:
    PresetManagerTest() { folder.createDirectory(); }

    // Writes a preset of this product with "Divisions" set to tell the files apart.
    juce::File writePreset (const juce::String& name, int divisions, const juce::File& inFolder)
    {
        auto file = inFolder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (
            presetDocument (" product=\"Quobble v2\" version=\"2.0.0\"",
                            "<PARAM id=\"Divisions\" value=\"" + juce::String (divisions) + "\"/>")));
        return file;
    }

    juce::File writePreset (const juce::String& name, int divisions) { return writePreset (name, divisions, folder); }

    // Reads the value in the parameter's own units, such as 12, whereas setValueNotifyingHost
    // elsewhere in these tests takes a normalised value from 0 to 1.
    float divisions() { return processor.parameters.getRawParameterValue ("Divisions")->load(); }
    juce::String currentPath() { return processor.presetManager.getPresetPath(); }

    TemporaryHome home;
    juce::File folder { home.getFolder().getChildFile ("Presets") };
    VandrellTemplateAudioProcessor processor;
    vandrell::PresetManager& presets { processor.presetManager };
};
} // namespace

TEST_F (PresetManagerTest, StartsAtTheDefaultPresetWithoutTouchingTheDisk)
{
    // The starting path is kept as text with the tilde unexpanded. After a load or save the tests
    // below expect the full path name instead.
    EXPECT_EQ (currentPath(), "~/.local/share/Vandrell/Quobble v2/Presets/Factory/Default.qp");
    EXPECT_EQ (presets.getPresetName(), "Default");
    EXPECT_EQ (readParameterValues (processor.parameters), defaultParameterValues());

    juce::Array<juce::File> everything;
    // The search is recursive and does not ask to ignore hidden entries, so a .local tree created
    // by starting up would raise the count above 1.
    home.getFolder().findChildFiles (everything, juce::File::findFilesAndDirectories, true, "*");
    EXPECT_EQ (everything.size(), 1); // only the test's own preset folder
}

TEST_F (PresetManagerTest, SaveWritesTheExactFileAndMakesItCurrent)
{
    setParameterValues (processor.parameters, otherParameterValues());
    ChangeCounter changes (presets);
    const auto file = folder.getChildFile ("My Groove.qp");
    presets.savePreset (file);

    // Compared as one string because the layout is part of the format: CRLF line ends, a blank
    // line after the declaration, parameters sorted by id, and whole numbers written with a
    // decimal, as in 12.0. QUOBBLE_VERSION has to be a string literal, since it is joined to its
    // neighbours at compile time.
    EXPECT_EQ (file.loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                        "\r\n"
                                        "<Vandrell product=\"Quobble v2\" version=\"" QUOBBLE_VERSION "\">\r\n"
                                        "  <Parameters>\r\n"
                                        "    <PARAM id=\"Decay\" value=\"40.0\"/>\r\n"
                                        "    <PARAM id=\"Divisions\" value=\"12.0\"/>\r\n"
                                        "    <PARAM id=\"DryWetMix\" value=\"25.0\"/>\r\n"
                                        "    <PARAM id=\"Hold\" value=\"1.0\"/>\r\n"
                                        "    <PARAM id=\"Pitch\" value=\"-3.0\"/>\r\n"
                                        "    <PARAM id=\"Probability\" value=\"50.0\"/>\r\n"
                                        "    <PARAM id=\"RateDenominator\" value=\"8.0\"/>\r\n"
                                        "    <PARAM id=\"RateNumerator\" value=\"3.0\"/>\r\n"
                                        "    <PARAM id=\"Reverse\" value=\"25.0\"/>\r\n"
                                        "    <PARAM id=\"Scatter\" value=\"75.0\"/>\r\n"
                                        "    <PARAM id=\"Stereo\" value=\"1.0\"/>\r\n"
                                        "    <PARAM id=\"Swing\" value=\"62.5\"/>\r\n"
                                        "    <PARAM id=\"Sync\" value=\"1.0\"/>\r\n"
                                        "    <PARAM id=\"Through\" value=\"1.0\"/>\r\n"
                                        "    <PARAM id=\"Tone\" value=\"-50.0\"/>\r\n"
                                        "  </Parameters>\r\n"
                                        "</Vandrell>\r\n");
    EXPECT_EQ (currentPath(), file.getFullPathName());
    // The display name is the file name without its extension, so "My Groove.qp" gives "My
    // Groove".
    EXPECT_EQ (presets.getPresetName(), "My Groove");
    EXPECT_EQ (changes.count(), 1);

    // No extension is added; the file is current but, not matching "*.qp", not in the list.
    const auto bare = folder.getChildFile ("Bare");
    presets.savePreset (bare);
    EXPECT_TRUE (bare.existsAsFile());
    EXPECT_EQ (currentPath(), bare.getFullPathName());
    EXPECT_FALSE (presets.getPresetList().contains (bare));
}

TEST_F (PresetManagerTest, LoadRestoresTheSavedValuesAndMakesTheFileCurrent)
{
    const auto file = folder.getChildFile ("Other.qp");
    setParameterValues (processor.parameters, otherParameterValues());
    presets.savePreset (file);
    // Saving has already made the file current and left the parameters at the saved values. Both
    // are moved away here, path first and then values, or the checks after the load would pass
    // even if it did nothing.
    presets.setPresetPath ("/somewhere/else.qp");
    setParameterValues (processor.parameters, defaultParameterValues());

    ChangeCounter changes (presets);
    presets.loadPreset (file);

    EXPECT_EQ (readParameterValues (processor.parameters), otherParameterValues());
    EXPECT_EQ (currentPath(), file.getFullPathName());
    EXPECT_EQ (changes.count(), 1);

    presets.loadPreset (file); // the current file again still announces itself
    EXPECT_EQ (changes.count(), 2);
}

TEST_F (PresetManagerTest, AFailedSaveChangesNothing)
{
    // A path that runs through a regular file cannot be opened or created, whatever the
    // permissions are.
    const auto blocker = home.getFolder().getChildFile ("NotAFolder");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));
    const auto readOnly = home.getFolder().getChildFile ("ReadOnly");
    ASSERT_TRUE (readOnly.createDirectory());
    const auto existing = readOnly.getChildFile ("Kept.qp");
    ASSERT_TRUE (existing.replaceWithText ("the user's own bytes"));
    // The file is written before the folder is locked. setReadOnly is not recursive by default, so
    // Kept.qp itself stays writable: a save that overwrote it in place would get through, and the
    // check on its bytes below would catch that.
    ASSERT_TRUE (readOnly.setReadOnly (true));

    struct Case
    {
        const char* name;
        juce::File target;
    };
    std::vector<Case> cases { { "missing folder", home.getFolder().getChildFile ("Missing/New.qp") },
                              { "a file in place of the folder", blocker.getChildFile ("New.qp") } };
    // Permissions do not hold back root.
    if (geteuid() != 0)
        cases.push_back ({ "write-protected folder", existing });

    setParameterValues (processor.parameters, otherParameterValues());
    // The cases share one processor and nothing is reset between them, so the name stays "Default"
    // throughout and the parameters keep the values set above.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = currentPath();
        ChangeCounter changes (presets);
        presets.savePreset (c.target);

        EXPECT_EQ (currentPath(), before);
        EXPECT_EQ (presets.getPresetName(), "Default");
        EXPECT_EQ (changes.count(), 0);
        EXPECT_EQ (readParameterValues (processor.parameters), otherParameterValues());
    }
    // A failed save must not create the folder it was missing either.
    EXPECT_FALSE (home.getFolder().getChildFile ("Missing").exists());
    EXPECT_EQ (existing.loadFileAsString(), "the user's own bytes");
    // A count of 1 means that no temporary file was left beside the preset, hidden ones included.
    EXPECT_EQ (readOnly.findChildFiles (juce::File::findFiles, false).size(), 1);
    // Deleting an entry needs write permission on its folder, so the protection comes off before
    // the fixture is torn down.
    readOnly.setReadOnly (false);
}

TEST_F (PresetManagerTest, ListsOnlyPlainFilesWithTheExactExtension)
{
    writePreset ("a.qp", 3);
    writePreset (".hidden.qp", 4);
    writePreset ("Upper.QP", 5);
    writePreset ("notes.txt", 6);
    // This directory matches the pattern by name but is not a file. The preset inside it shows
    // that the listing does not descend into subfolders.
    folder.getChildFile ("Folder.qp").createDirectory();
    writePreset ("deeper.qp", 7, folder.getChildFile ("Folder.qp"));
    // Loading a file makes its folder the one that is listed; until then the current preset is the
    // default one in another folder.
    presets.loadPreset (folder.getChildFile ("a.qp"));

    // Collected in a set because order is left to the stepping test. "Upper.QP" must be absent as
    // the extension is matched by letter case, while the leading dot of ".hidden.qp" does not
    // exclude it.
    std::set<juce::String> names;
    for (const auto& file : presets.getPresetList())
        names.insert (file.getFileName());

    EXPECT_EQ (names, (std::set<juce::String> { "a.qp", ".hidden.qp" }));
}

TEST_F (PresetManagerTest, StepsInCharacterCodeOrderAndWrapsAtBothEnds)
{
    const auto a = writePreset ("a.qp", 3);
    const auto b = writePreset ("B.qp", 4);
    const auto c = writePreset ("c.qp", 5);
    // Starting from a, two steps forward reach c and then wrap to B, and a third returns to a.
    // Going back visits B, wraps to c and ends on a. A case-insensitive order would be a, B, c and
    // fail at the first step.
    presets.loadPreset (a);

    // Character-code order is B, a, c.
    const struct
    {
        bool forward;
        juce::File expected;
        float divisions;
    } steps[] = {
        { true, c, 5 }, { true, b, 4 }, { true, a, 3 }, { false, b, 4 }, { false, c, 5 }, { false, a, 3 },
    };
    for (const auto& step : steps)
    {
        step.forward ? presets.loadNextPreset() : presets.loadPreviousPreset();
        EXPECT_EQ (currentPath(), step.expected.getFullPathName());
        // The three files hold different values, so this shows that the step really loaded the
        // file and did not just move the path.
        EXPECT_EQ (divisions(), step.divisions);
    }
}

TEST_F (PresetManagerTest, WithOneFileBothStepsReloadIt)
{
    const auto only = writePreset ("Only.qp", 6);
    presets.loadPreset (only);
    // Moves Divisions to the bottom of its range, which is below 6, so that reading 6 again proves
    // a reload. The same is done before the step back.
    processor.parameters.getParameter ("Divisions")->setValueNotifyingHost (0.0f);

    presets.loadNextPreset();
    EXPECT_EQ (divisions(), 6.0f);
    processor.parameters.getParameter ("Divisions")->setValueNotifyingHost (0.0f);
    presets.loadPreviousPreset();
    EXPECT_EQ (divisions(), 6.0f);
    EXPECT_EQ (currentPath(), only.getFullPathName());
}

TEST_F (PresetManagerTest, AFileThatIsGoneStepsToTheDefaultPreset)
{
    const auto factory = juce::File (vandrell::defaultPresetPath()).getParentDirectory();
    // Guards the user's own presets: the test goes on to create, overwrite and delete files in
    // this folder, so it has to stop here unless the default path resolves inside the temporary
    // home.
    ASSERT_TRUE (factory.isAChildOf (home.getFolder()));
    ASSERT_TRUE (factory.createDirectory());
    const auto defaultPreset = writePreset ("Default.qp", 9, factory);
    const auto gone = writePreset ("Gone.qp", 3);
    // A neighbour that is still there, with a value of its own. Stepping from a deleted file must
    // not land on it, and Divisions reading 9 and not 4 confirms that.
    writePreset ("Stays.qp", 4);
    presets.loadPreset (gone);
    ASSERT_TRUE (gone.deleteFile());

    presets.loadNextPreset();
    EXPECT_EQ (currentPath(), defaultPreset.getFullPathName());
    EXPECT_EQ (divisions(), 9.0f);

    // Once the default preset is gone too, stepping changes nothing.
    ASSERT_TRUE (defaultPreset.deleteFile());
    // The normalised 1.0 is the top of the range, which is 32 for Divisions. No preset in this
    // test holds that value, so still reading 32 after both steps shows that neither loaded
    // anything.
    processor.parameters.getParameter ("Divisions")->setValueNotifyingHost (1.0f);
    ChangeCounter changes (presets);
    presets.loadNextPreset();
    presets.loadPreviousPreset();
    EXPECT_EQ (currentPath(), defaultPreset.getFullPathName());
    EXPECT_EQ (divisions(), 32.0f);
    EXPECT_EQ (changes.count(), 0);
}

TEST_F (PresetManagerTest, AFileOfAnotherProductShowsTheAlertAndChangesNothing)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr)
        << "the alert needs a display: run under xvfb-run, as scripts/test does";

    const auto parameters = juce::String ("<PARAM id=\"Divisions\" value=\"3\"/>");
    const struct
    {
        // Each case gets the identity wrong in one way: root tag in other letter case, another
        // root tag, another product, no product, product in other letter case. The replace calls
        // change the opening and closing tags alike, so the XML stays well formed and the
        // rejection comes from the identity.
        const char* fileName;
        juce::String text;
    } cases[] = {
        { "lower case.qp", presetDocument (" product=\"Quobble v2\"", parameters).replace ("Vandrell", "vandrell") },
        { "Other Maker.qp", presetDocument (" product=\"Quobble v2\"", parameters).replace ("Vandrell", "Other") },
        { "Next Product.qp", presetDocument (" product=\"Quobble v3\" version=\"2.0.0\"", parameters) },
        { "No Product.qp", presetDocument (" version=\"2.0.0\"", parameters) },
        { "Case Of Product.qp", presetDocument (" product=\"quobble v2\"", parameters) },
    };

    setParameterValues (processor.parameters, otherParameterValues());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = folder.getChildFile (c.fileName);
        ASSERT_TRUE (file.replaceWithText (c.text));
        ChangeCounter changes (presets);
        presets.loadPreset (file);

        // The alert has to be up when loadPreset returns, as no message loop runs in between.
        // Taking it also closes it, so the next case starts from none and again expects exactly
        // one.
        const auto alerts = takeAlerts();
        // A fatal check, because the lines below index the first entry.
        ASSERT_EQ (alerts.size(), 1u);
        const auto name = file.getFileNameWithoutExtension();
        EXPECT_EQ (alerts[0].title, "Vandrell Quobble v2");
        EXPECT_EQ (alerts[0].description,
                   "Vandrell Quobble v2. Unable to read data from preset \"" + name
                       + "\": incompatible format. Please remove this file from the preset folder.");
        EXPECT_EQ (alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (alerts[0].buttons, juce::StringArray { "OK" });

        EXPECT_EQ (readParameterValues (processor.parameters), otherParameterValues());
        EXPECT_EQ (presets.getPresetName(), "Default");
        EXPECT_EQ (changes.count(), 0);
    }
}

TEST_F (PresetManagerTest, SteppingOntoAFileOfAnotherProductStaysAndWarnsAgain)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr)
        << "the alert needs a display: run under xvfb-run, as scripts/test does";

    const auto first = writePreset ("1 First.qp", 3);
    // The leading digits put this file between the other two. Its product is what makes it
    // foreign; the empty parameter list plays no part in the warning.
    ASSERT_TRUE (folder.getChildFile ("2 Foreign.qp").replaceWithText (presetDocument (" product=\"Zap\"", {})));
    writePreset ("3 Third.qp", 5);
    presets.loadPreset (first);

    // The second attempt shows that a refused step leaves the position alone: from "1 First.qp"
    // the next file is "2 Foreign.qp" again, not "3 Third.qp", whose 5 would show up in Divisions.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        presets.loadNextPreset();
        EXPECT_EQ (takeAlerts().size(), 1u);
        EXPECT_EQ (currentPath(), first.getFullPathName());
        EXPECT_EQ (divisions(), 3.0f);
    }
}

TEST_F (PresetManagerTest, FilesThatCannotBeLoadedChangeNothingAndShowNothing)
{
    const struct
    {
        const char* name;
        // Where a case is readable as XML, its root tag and product are the right ones, so these
        // failures are of a different kind from the foreign files that raise an alert. The
        // document type case defines an entity worth 3, so a parser that expanded it would end up
        // with a valid Divisions value.
        juce::String text;
    } cases[] = {
        { "not XML", "Quobble v2 preset, Divisions = 3" },
        { "empty", {} },
        { "no parameter tree",
          "<?xml version=\"1.0\"?>\n<Vandrell product=\"Quobble v2\" version=\"2.0.0\"><Other/></Vandrell>" },
        { "processing instruction inside",
          presetDocument (" product=\"Quobble v2\"", "<?pi?>3<PARAM id=\"Divisions\" value=\"3\"/>") },
        { "document type", presetDocument (" product=\"Quobble v2\"", "<PARAM id=\"Divisions\" value=\"&d;\"/>")
                               .replace ("?>\n", "?>\n<!DOCTYPE Vandrell [<!ENTITY d \"3\">]>\n") },
        { "parameter tree in other letter case",
          presetDocument (" product=\"Quobble v2\"", "<PARAM id=\"Divisions\" value=\"3\"/>")
              .replace ("Parameters", "parameters") },
    };

    // Set once for the whole test. As no load may change anything, the same values are expected
    // after every case.
    setParameterValues (processor.parameters, otherParameterValues());
    const auto check = [this] (const juce::File& file)
    {
        ChangeCounter changes (presets);
        presets.loadPreset (file);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_EQ (readParameterValues (processor.parameters), otherParameterValues());
        EXPECT_EQ (presets.getPresetName(), "Default");
        EXPECT_EQ (changes.count(), 0);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile ("Broken.qp");
        ASSERT_TRUE (file.replaceWithText (c.text));
        check (file);
    }

    {
        SCOPED_TRACE ("not UTF-8");
        // The # is a placeholder: the text is built as a valid string and the bad byte is put in
        // afterwards, on the plain bytes. 0xff cannot occur anywhere in UTF-8, so the value
        // becomes a 3 followed by an undecodable byte.
        auto bytes = presetDocument (" product=\"Quobble v2\"", "<PARAM id=\"Divisions\" value=\"3#\"/>").toStdString();
        bytes[bytes.find ('#')] = '\xff';
        const auto file = folder.getChildFile ("Broken.qp");
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        check (file);
    }

    SCOPED_TRACE ("missing file");
    // This name is not written anywhere in the test, so the path leads to nothing.
    check (folder.getChildFile ("Missing.qp"));
}

TEST_F (PresetManagerTest, TextWithAByteOrderMarkIsReadAsJuceReadsTextFiles)
{
    const auto text = presetDocument (" product=\"Quobble v2\"", "<PARAM id=\"Divisions\" value=\"5\"/>");
    const auto utf16 = [&text] (bool bigEndian)
    {
        juce::MemoryOutputStream out;
        // writeShort stores the low byte first, so 0xfffe goes out as FE FF, the big-endian mark,
        // and 0xfeff as FF FE, the little-endian one.
        out.writeShort (bigEndian ? (short) 0xfffe : (short) 0xfeff);
        // One 16-bit unit per character is enough because the document is plain ASCII; characters
        // beyond 0xffff would need surrogate pairs.
        for (auto character : text)
            bigEndian ? out.writeShortBigEndian ((short) character) : out.writeShort ((short) character);
        return out.getMemoryBlock();
    };
    juce::MemoryBlock utf8WithMark ("\xef\xbb\xbf", 3);
    // The byte count leaves out the terminating zero, which must not end up in the file.
    utf8WithMark.append (text.toRawUTF8(), text.getNumBytesAsUTF8());

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "UTF-8 with a byte-order mark", utf8WithMark },
        { "UTF-16 little-endian", utf16 (false) },
        { "UTF-16 big-endian", utf16 (true) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile ("Encoded.qp");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // The cases write the same file name and value, so without this a failed load would go
        // unnoticed behind the 5 left by the case before.
        processor.parameters.getParameter ("Divisions")->setValueNotifyingHost (0.0f);
        presets.loadPreset (file);
        EXPECT_EQ (divisions(), 5.0f);
    }
}

TEST_F (PresetManagerTest, TheVersionDoesNotChangeHowAPresetLoads)
{
    // Just two parameters are given, so the test also covers the rest: they go to their defaults
    // and do not keep what was set before the load.
    const auto elements = juce::String ("<PARAM id=\"Divisions\" value=\"5\"/><PARAM id=\"Swing\" value=\"60\"/>");
    for (const auto* attributes :
         { " product=\"Quobble v2\" version=\"2.0.0\"", " product=\"Quobble v2\" version=\"1.0.0\"",
           " version=\"9.9\" product=\"Quobble v2\"", " product=\"Quobble v2\"" })
    {
        SCOPED_TRACE (attributes);
        const auto file = folder.getChildFile ("Versioned.qp");
        ASSERT_TRUE (file.replaceWithText (presetDocument (attributes, elements)));
        setParameterValues (processor.parameters, otherParameterValues());
        presets.loadPreset (file);

        auto expected = defaultParameterValues();
        expected["Divisions"] = 5.0f;
        expected["Swing"] = 60.0f;
        EXPECT_EQ (readParameterValues (processor.parameters), expected);
        EXPECT_EQ (currentPath(), file.getFullPathName());
    }
}

// A preset file exactly as 2.0 saved it: ten parameters. Loading it, also by stepping onto it,
// leaves the five parameters of 2.1 at their defaults, wherever they stood.
TEST_F (PresetManagerTest, APresetOf20LeavesTheNewParametersAtTheirDefaults)
{
    const auto file = folder.getChildFile ("Saved By 2.0.qp");
    const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "\r\n"
                             "<Vandrell product=\"Quobble v2\" version=\"2.0.0\">\r\n"
                             "  <Parameters>\r\n"
                             "    <PARAM id=\"Divisions\" value=\"12.0\"/>\r\n"
                             "    <PARAM id=\"DryWetMix\" value=\"25.0\"/>\r\n"
                             "    <PARAM id=\"Probability\" value=\"50.0\"/>\r\n"
                             "    <PARAM id=\"RateDenominator\" value=\"8.0\"/>\r\n"
                             "    <PARAM id=\"RateNumerator\" value=\"3.0\"/>\r\n"
                             "    <PARAM id=\"Scatter\" value=\"75.0\"/>\r\n"
                             "    <PARAM id=\"Stereo\" value=\"1.0\"/>\r\n"
                             "    <PARAM id=\"Swing\" value=\"62.5\"/>\r\n"
                             "    <PARAM id=\"Sync\" value=\"1.0\"/>\r\n"
                             "    <PARAM id=\"Through\" value=\"1.0\"/>\r\n"
                             "  </Parameters>\r\n"
                             "</Vandrell>\r\n");
    // Written as raw bytes so that the line ends stay exactly as spelled above.
    ASSERT_TRUE (file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    // The name matters: "Saved By 2.1.qp" sorts directly after "Saved By 2.0.qp", so a step back
    // from it lands on the older file.
    const auto saved21 = folder.getChildFile ("Saved By 2.1.qp");
    setParameterValues (processor.parameters, otherParameterValues());
    presets.savePreset (saved21);

    // The ten values in the file equal those of otherParameterValues, for example Swing 62.5, so
    // only the five absent ids need replacing.
    auto expected = otherParameterValues();
    for (const auto* id : { "Decay", "Pitch", "Reverse", "Tone", "Hold" })
        expected[id] = defaultParameterValues()[id];

    const struct
    {
        const char* name;
        std::function<void()> load;
    } loads[] = {
        { "loaded", [&] { presets.loadPreset (file); } },
        { "stepped onto", [&] { presets.loadPreviousPreset(); } }, // from "Saved By 2.1.qp"
    };
    for (const auto& load : loads)
    {
        SCOPED_TRACE (load.name);
        // Run before each way of loading: it puts the five newer parameters away from their
        // defaults, and it makes the 2.1 file current, which the step back depends on.
        presets.loadPreset (saved21);
        ASSERT_EQ (readParameterValues (processor.parameters), otherParameterValues());

        load.load();
        EXPECT_EQ (currentPath(), file.getFullPathName());
        EXPECT_EQ (readParameterValues (processor.parameters), expected);
    }
}

/*
 * Drives the preset strip with synthetic mouse events and checks the preset path, the caption, the
 * files and the dialogs that result. Three fixtures build on one another: a bare strip, the same
 * strip with preset folders on disk, and that again with JUCE's modal file dialog. The manager's
 * path changes at once, but the caption follows through an asynchronous message, so tests call
 * dispatchPendingMessages() before they read it. Dialog results are asynchronous too and need the
 * message loop pumped.
 */
#include "editor/PresetController.h"
#include "editor/ShapeButton.h"
#include "editor/TextButton.h"
#include "parameters/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetFormat.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace vandrell;

// Only a whole folder name that is exactly Factory, with a separator on both sides, becomes User,
// and that happens at each place it occurs. MyFactory, Factory.qp and lower-case factory therefore
// stay, as do "Factory/x.qp", which has no separator in front, and "/Factory", which has none
// behind. A backslash counts as a separator only on Windows, and the separators already in the
// path are kept.
TEST (ProposedSavePath, PutsFactoryPresetsInTheUserFolder)
{
    struct Case
    {
        juce::String path, proposed;
    };
    const Case cases[] = {
        { defaultPresetPath(), productPresetPath() + "/User/Default.qp" },
        { "/home/me/Presets/Factory/Deep/Factory/x.qp", "/home/me/Presets/User/Deep/User/x.qp" },
        { "/home/me/Presets/User/Mine.qp", "/home/me/Presets/User/Mine.qp" },
        { "/home/me/MyFactory/x.qp", "/home/me/MyFactory/x.qp" },
        { "/home/me/Factory.qp", "/home/me/Factory.qp" },
        { "/home/me/factory/x.qp", "/home/me/factory/x.qp" },
        { "Factory/x.qp", "Factory/x.qp" },
        { "/Factory", "/Factory" },
#if JUCE_WINDOWS
        { "C:\\Presets\\Factory\\x.qp", "C:\\Presets\\User\\x.qp" },
        { "C:/Presets\\Factory/x.qp", "C:/Presets\\User/x.qp" },
#else
        { "/home/me\\Factory\\x.qp", "/home/me\\Factory\\x.qp" },
#endif
    };

    for (const auto& c : cases)
        EXPECT_EQ (proposedSavePath (c.path), c.proposed) << c.path;
}

namespace
{
class PresetControllerTest : public ::testing::Test
{
protected:
    // The height and width match the 616 that is passed to the controller below.
    PresetControllerTest() { editor.setSize (616, 336); }

    PresetManager& manager() { return processor.presetManager; }

    // Finds a child by its type and its exact top-left corner in the parent, so moving a button in
    // the layout means changing the coordinates below. Throwing when nothing matches fails the
    // test with the position in the message, and lets callers use the reference without a null
    // check.
    template <typename Type>
    Type& buttonAt (int x, int y)
    {
        for (auto* child : editor.getChildren())
            if (auto* button = dynamic_cast<Type*> (child);
                button != nullptr && child->getPosition() == juce::Point<int> (x, y))
                return *button;
        throw std::runtime_error ("no button at " + std::to_string (x) + ", " + std::to_string (y));
    }

    Vandrell_TextButton& nameButton() { return buttonAt<Vandrell_TextButton> (200, 15); }
    Vandrell_ShapeButton& previousButton() { return buttonAt<Vandrell_ShapeButton> (505, 16); }
    Vandrell_ShapeButton& nextButton() { return buttonAt<Vandrell_ShapeButton> (530, 16); }
    Vandrell_ShapeButton& loadButton() { return buttonAt<Vandrell_ShapeButton> (555, 16); }
    Vandrell_ShapeButton& saveButton() { return buttonAt<Vandrell_ShapeButton> (582, 16); }

    // The point (10, 10) is the middle of the 20 by 20 shape buttons.
    static void press (juce::Button& button)
    {
        SyntheticMouse mouse (button);
        mouse.press (10.0f, 10.0f);
        mouse.release();
    }

    void pressName (juce::ModifierKeys modifiers = {})
    {
        SyntheticMouse mouse (nameButton(), controller);
        mouse.press (100.0f, 10.0f, modifiers);
        mouse.release (modifiers);
    }

    juce::String caption() { return nameButton().getCaption(); }

    // The declaration order matters. The home folder exists before the processor is built and
    // outlives it, and the controller comes last so that it is destroyed before the editor and the
    // manager it refers to.
    TemporaryHome home;
    VandrellTemplateAudioProcessor processor;
    juce::Component editor;
    PresetController controller { editor, processor.presetManager, 616 };
};

// Preset folders as the installer lays them out, under the temporary home.
class PresetFoldersTest : public PresetControllerTest
{
protected:
    // Saves the same state under three names and leaves the user folder empty. The path is then
    // set to the default preset and pending messages are delivered, so a test starts on Default
    // with no caption update outstanding. Failures are reported with EXPECT because fatal
    // assertions cannot be used in a constructor.
    PresetFoldersTest()
    {
        EXPECT_TRUE (factory().createDirectory());
        for (const auto* name : { "Default.qp", "Alpha.qp", "beta.qp" })
        {
            manager().savePreset (factory().getChildFile (name));
            EXPECT_TRUE (factory().getChildFile (name).existsAsFile());
        }
        EXPECT_TRUE (user().createDirectory());
        manager().setPresetPath (defaultPresetPath());
        manager().dispatchPendingMessages();
    }

    juce::File root() const { return juce::File (productPresetPath()); }
    juce::File factory() const { return root().getChildFile ("Factory"); }
    juce::File user() const { return root().getChildFile ("User"); }
};
} // namespace

TEST_F (PresetControllerTest, BuildsTheStripOnTheParentAndShowsDefault)
{
    // No preset folder exists at all: the name is still the default preset's.
    EXPECT_FALSE (juce::File (defaultPresetPath()).exists());
    // The name button and the four shape buttons, with nothing else added to the parent.
    EXPECT_EQ (editor.getNumChildComponents(), 5);
    EXPECT_EQ (nameButton().getBounds(), juce::Rectangle<int> (200, 15, 216, 20));
    EXPECT_EQ (caption(), "Default");

    using Shape = Vandrell_ShapeButton::Shape;
    const std::pair<Vandrell_ShapeButton*, Shape> shapes[] = { { &previousButton(), Shape::chevronLeft },
                                                               { &nextButton(), Shape::chevronRight },
                                                               { &loadButton(), Shape::roundedRectangle },
                                                               { &saveButton(), Shape::plus } };
    for (const auto& [button, shape] : shapes)
    {
        EXPECT_EQ (button->getShape(), shape);
        EXPECT_EQ (button->getWidth(), 20);
        EXPECT_EQ (button->getHeight(), 20);
        EXPECT_TRUE (button->isVisible());
    }
}

TEST_F (PresetControllerTest, NameFollowsTheManagersChangeMessages)
{
    // The file need not exist, since setting the path loads nothing here and the caption is just
    // the file name without its extension.
    manager().setPresetPath ("/somewhere/Night Drive.qp");
    EXPECT_EQ (caption(), "Default"); // the message arrives asynchronously
    manager().dispatchPendingMessages();
    EXPECT_EQ (caption(), "Night Drive");

    // A restored host state carries its preset path to the strip the same way.
    juce::MemoryBlock state;
    {
        // The second processor is gone before the state is restored, so the path can only come
        // from the saved bytes.
        VandrellTemplateAudioProcessor other;
        other.presetManager.setPresetPath ("/elsewhere/Restored.qp");
        other.getStateInformation (state);
    }
    processor.setStateInformation (state.getData(), (int) state.getSize());
    manager().dispatchPendingMessages();
    EXPECT_EQ (caption(), "Restored");
}

TEST_F (PresetFoldersTest, ArrowsStepThroughTheFolderAndWrap)
{
    // Sorted by character code: Alpha.qp, Default.qp, beta.qp.
    struct Step
    {
        bool next;
        const char* expected;
    };
    // Starting on Default, next gives beta, wraps to Alpha and returns to Default. Previous then
    // gives Alpha, wraps to beta and returns to Default, so both ends are crossed.
    const Step steps[] = { { true, "beta" },   { true, "Alpha" }, { true, "Default" },
                           { false, "Alpha" }, { false, "beta" }, { false, "Default" } };

    for (const auto& step : steps)
    {
        press (step.next ? nextButton() : previousButton());
        // The path is checked before the messages are dispatched because the press itself changes
        // it; only the caption has to wait.
        EXPECT_EQ (juce::File (manager().getPresetPath()).getFileNameWithoutExtension(), step.expected);
        manager().dispatchPendingMessages();
        EXPECT_EQ (caption(), step.expected);
    }
}

TEST_F (PresetFoldersTest, ArrowsLoadTheDefaultWhenTheCurrentPresetIsGone)
{
    manager().loadPreset (factory().getChildFile ("beta.qp"));
    ASSERT_TRUE (factory().getChildFile ("beta.qp").deleteFile());
    // Alpha and Default are left in the folder. Wrapping round from beta's old place would give
    // Alpha, so ending on Default shows that the fallback was taken.
    press (nextButton());
    EXPECT_EQ (manager().getPresetPath(), juce::File (defaultPresetPath()).getFullPathName());
}

TEST_F (PresetFoldersTest, CtrlClickOnTheNameOpensNoDialog)
{
    // With a folder that does not exist, revealing it does nothing at all.
    manager().setPresetPath ("/no/such/folder/Lost.qp");
    // Alt alone opens the load dialog, so holding both keys shows that Ctrl takes precedence.
    pressName (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

namespace
{
// JUCE's own file dialog, which it uses when the desktop offers none of its own.
class DialogTest : public PresetFoldersTest
{
protected:
    // Skipping here keeps the test body from running, but TearDown still runs and has to cope with
    // no dialog being open.
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display (scripts/test provides one with Xvfb)";
        if (juce::FileChooser::isPlatformDialogAvailable())
            GTEST_SKIP() << "a desktop file dialog is installed; these tests drive JUCE's own dialog";
    }

    // Closes a dialog that a failed assertion left open, so that it cannot stay modal into the
    // next test, and pumps messages so its callback is delivered while the fixture still exists.
    void TearDown() override
    {
        if (auto* open = dialog())
            open->exitModalState (0);
        pumpMessagesFor (20);
    }

    // Null when nothing is modal or when the modal component is of another type.
    static juce::FileChooserDialogBox* dialog()
    {
        return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    }

    static juce::FileBrowserComponent* browser()
    {
        // Searches the dialog's component tree depth first. The lambda calls itself, so it needs a
        // named std::function that it can capture by reference.
        std::function<juce::FileBrowserComponent*(juce::Component&)> find =
            [&] (juce::Component& c) -> juce::FileBrowserComponent*
        {
            if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (&c))
                return b;
            for (auto* child : c.getChildren())
                if (auto* b = find (*child))
                    return b;
            return nullptr;
        };
        return dialog() != nullptr ? find (*dialog()) : nullptr;
    }

    // Ends the open dialog as its OK or Cancel button would, and lets its completion run.
    static void finish (int result)
    {
        // A dialog must be open. JUCE delivers modal callbacks in a later message, so dialog()
        // turning null does not yet mean that the completion has run; the second pump gives it
        // time to.
        dialog()->exitModalState (result);
        pumpMessagesUntil ([] { return dialog() == nullptr; });
        pumpMessagesFor (20);
    }
};
} // namespace

TEST_F (DialogTest, EachWayInOpensItsDialogWhereItShould)
{
    struct Case
    {
        const char* name;
        std::function<void()> action;
        const char* title;
        juce::File folder, file;
        bool saves;
    };
    // A plain click on the name starts in the current preset's folder with that preset selected,
    // while Alt-click and the load button start at the preset root. There no file is chosen, and
    // the browser reports the folder itself as its selection. Saving turns Factory/Default.qp into
    // User/Default.qp, as proposedSavePath does.
    const Case cases[] = {
        { "name", [this] { pressName(); }, "Load Preset", factory(), factory().getChildFile ("Default.qp"), false },
        { "Alt-name", [this] { pressName (juce::ModifierKeys::altModifier); }, "Load Preset", root(), root(), false },
        { "load", [this] { press (loadButton()); }, "Load Preset", root(), root(), false },
        { "save", [this] { press (saveButton()); }, "Save Preset", user(), user().getChildFile ("Default.qp"), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.action();
        // Fatal, because the checks below and finish() dereference both pointers.
        ASSERT_NE (dialog(), nullptr);
        ASSERT_NE (browser(), nullptr);
        EXPECT_EQ (dialog()->getName(), c.title);
        EXPECT_EQ (browser()->getRoot(), c.folder);
        EXPECT_EQ (browser()->getSelectedFile (0), c.file);
        EXPECT_EQ (browser()->isSaveMode(), c.saves);

        // Cancelling changes nothing.
        finish (0);
        // An unchanged path also matters to the next case, whose expected folder and file depend
        // on Default still being current.
        EXPECT_EQ (manager().getPresetPath(), defaultPresetPath());
        EXPECT_FALSE (user().getChildFile ("Default.qp").exists());
    }
}

TEST_F (DialogTest, ConfirmedDialogsSaveAndLoad)
{
    processor.parameters.getParameter (kParameter_Swing)->setValueNotifyingHost (1.0f);
    press (saveButton());
    browser()->setFileName ("Mine.qp");
    finish (1);
    EXPECT_TRUE (user().getChildFile ("Mine.qp").existsAsFile());
    manager().dispatchPendingMessages();
    EXPECT_EQ (caption(), "Mine");

    // Swing was saved at its normalised maximum, which is 75 in real units. Moving it to the
    // minimum first means that the 75 read below can only come from the loaded file.
    processor.parameters.getParameter (kParameter_Swing)->setValueNotifyingHost (0.0f);
    press (loadButton());
    // The load button opens at the preset root, so the name has to include the User folder.
    browser()->setFileName ("User/Mine.qp");
    finish (1);
    EXPECT_EQ (processor.parameters.getRawParameterValue (kParameter_Swing)->load(), 75.0f);
    EXPECT_EQ (manager().getPresetPath(), user().getChildFile ("Mine.qp").getFullPathName());
}

TEST_F (DialogTest, ANewDialogAbandonsTheOldOnesCompletion)
{
    pressName();
    browser()->setFileName ("Alpha.qp"); // would load Alpha if it ever completed
    // Becomes null when the dialog is deleted. Asking dialog() would not show that, because the
    // save dialog takes its place.
    const juce::Component::SafePointer<juce::Component> loadDialog (dialog());

    controller.buttonClicked (&saveButton()); // the open dialog blocks mouse clicks on the strip
    EXPECT_EQ (loadDialog.getComponent(), nullptr);
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getName(), "Save Preset");

    // Pumps messages as well, so a completion left over from the first dialog would get its chance
    // to load Alpha before the path is checked.
    finish (0);
    EXPECT_EQ (manager().getPresetPath(), defaultPresetPath());
    manager().dispatchPendingMessages();
    EXPECT_EQ (caption(), "Default");
}

TEST_F (DialogTest, DestroyingTheStripWithADialogOpenRunsNoCompletion)
{
    {
        // The strip is separate from the fixture's controller but shares its manager. At the end
        // of the block it is destroyed before its parent, with the dialog still open.
        juce::Component parent;
        PresetController strip (parent, processor.presetManager, 616);
        strip.openLoadPresetDialog (true);
        ASSERT_NE (dialog(), nullptr);
    }
    // Gives a late completion the chance to run, so that the checks below would notice it.
    pumpMessagesFor (20);
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_EQ (manager().getPresetPath(), defaultPresetPath());
}

/*
 * Builds the preset strip on the parent component and turns its clicks into loads, saves and file
 * dialogs. Arrow clicks load directly, while the dialogs finish later through two stored
 * callbacks; each load passes through one helper that can group it into a single undo step. Mouse
 * presses on the name arrive as mouse events and keyboard clicks as button clicks, so the two must
 * not both open a dialog. The caption is read from the preset manager at construction and again
 * whenever the manager reports a change.
 */
#include "editor/PresetController.h"

#include "editor/Theme.h"
#include "presets/PresetFormat.h"

namespace vandrell
{
namespace
{
bool isPathSeparator (juce::juce_wchar c)
{
#if JUCE_WINDOWS
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}
} // namespace

// Replaces each whole folder called "Factory" by "User": "/Presets/Factory/Kick" becomes
// "/Presets/User/Kick", while "/Presets/FactoryOld/Kick" stays as it is because no separator
// follows the match. The comparison is case-sensitive.
juce::String proposedSavePath (const juce::String& presetPath)
{
    // The stored default path uses "/", paths from the file dialog the platform's separator.
    const juce::String factory ("Factory");
    auto result = presetPath;

    for (auto index = result.indexOf (factory); index >= 0; index = result.indexOf (index + 1, factory))
    {
        const auto end = index + factory.length();
        // The two range tests come first so that the characters on either side of the match exist
        // before they are read. A match at the very start or end of the path is therefore left
        // alone.
        if (index > 0 && end < result.length() && isPathSeparator (result[index - 1]) && isPathSeparator (result[end]))
            result = result.replaceSection (index, factory.length(), "User");
    }

    return result;
}

PresetController::PresetController (juce::Component& parentComponent, PresetManager& manager, int editorWidth,
                                    InstanceEdits* edits)
    : parent (parentComponent),
      presetManager (manager),
      instanceEdits (edits)
{
    presetNameButton.setColour (vandrell::buttonColourId, Colours::white);
    presetNameButton.setColour (vandrell::buttonDownColourId, Colours::grey);
    // Centred, between the undo buttons and A/B compare.
    presetNameButton.setBounds (200, 15, editorWidth - 400, 20);
    presetNameButton.setCaption (presetManager.getPresetName());
    presetNameButton.setTitle ("Preset");
    presetNameButton.setTooltip (
        "The current preset: click to load one (Alt: from the preset folder, Ctrl: show the file)");
    presetNameButton.addListener (this);
    parent.addAndMakeVisible (presetNameButton);

    using Shape = Vandrell_ShapeButton::Shape;
    // The tuples hold references, so the loop sets up the member buttons themselves, not copies.
    // Positions count from the right edge: in an editor 600 wide the left arrow starts at 489 and
    // the save button at 566.
    const std::tuple<Vandrell_ShapeButton&, int, Shape, const char*> arrowsAndFiles[] = {
        { previousButton, editorWidth - 111, Shape::chevronLeft, "Previous preset" },
        { nextButton, editorWidth - 86, Shape::chevronRight, "Next preset" },
        { loadButton, editorWidth - 61, Shape::roundedRectangle, "Load a preset" },
        { saveButton, editorWidth - 34, Shape::plus, "Save the preset" },
    };
    for (const auto& [button, x, shape, title] : arrowsAndFiles)
    {
        button.setTitle (title);
        button.setTooltip (title);
        button.setBounds (x, 16, 20, 20);
        button.setShape (shape);
        button.setColour (vandrell::buttonColourId, Colours::white);
        button.setColour (vandrell::buttonDownColourId, Colours::grey);
        button.addListener (this);
        parent.addAndMakeVisible (button);
    }

    presetManager.addChangeListener (this);
    // Needed besides the button listener because only a mouse event carries the modifier keys that
    // mouseDown chooses by.
    presetNameButton.addMouseListener (this, false);

    loadCallback = [this] (const juce::FileChooser& chooser)
    {
        // A cancelled dialog yields an empty file, which must neither load nor save anything.
        const auto file = chooser.getResult();
        if (file != juce::File())
            load ([this, file] { presetManager.loadPreset (file); });
    };
    saveCallback = [this] (const juce::FileChooser& chooser)
    {
        const auto file = chooser.getResult();
        if (file != juce::File())
            presetManager.savePreset (file);
    };
}

PresetController::~PresetController()
{
    // The manager is not owned here, so without this it could call a destroyed listener at its
    // next change.
    presetManager.removeChangeListener (this);
    presetNameButton.removeMouseListener (this);
    presetNameButton.removeListener (this);
}

void PresetController::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        openSavePresetDialog();
    else if (button == &previousButton)
        load ([this] { presetManager.loadPreviousPreset(); });
    else if (button == &nextButton)
        load ([this] { presetManager.loadNextPreset(); });
    else if (button == &loadButton)
        openLoadPresetDialog (false);
    // A mouse press is handled in mouseDown, where its modifiers choose the dialog.
    else if (button == &presetNameButton && ! presetNameButton.isMouseButtonDown())
        openLoadPresetDialog (true);
}

void PresetController::changeListenerCallback (juce::ChangeBroadcaster*)
{
    presetNameButton.setCaption (presetManager.getPresetName());
}

void PresetController::mouseDown (const juce::MouseEvent& event)
{
    // Command on macOS, Ctrl elsewhere. It is tested before Alt, so holding both reveals the file
    // and opens no dialog.
    if (event.mods.isCommandDown())
    {
        presetManager.provideFactoryPresets();
        juce::File (presetManager.getPresetPath()).revealToUser();
    }
    else if (event.mods.isAltDown())
        openLoadPresetDialog (false);
    else
        openLoadPresetDialog (true);
}

// The arrows and the load dialog come through here; a new way of loading should too, or it would
// bypass the grouping into one step. The edits pointer may be null, and then the loading simply
// runs.
void PresetController::load (const std::function<void()>& loading)
{
    if (instanceEdits != nullptr)
        instanceEdits->asOneStep (loading);
    else
        loading();
}

void PresetController::openLoadPresetDialog (bool startAtCurrentPreset)
{
    const juce::File start (startAtCurrentPreset ? presetManager.getPresetPath() : productPresetPath());
    launch ("Load Preset", start, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
            loadCallback);
}

// Starts from the "User" counterpart of a factory preset, so accepting the proposed path does not
// point back into the factory folder.
void PresetController::openSavePresetDialog()
{
    const juce::File start (proposedSavePath (presetManager.getPresetPath()));
    launch ("Save Preset", start, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
            saveCallback);
}

void PresetController::launch (const juce::String& title, const juce::File& start, int flags,
                               const std::function<void (const juce::FileChooser&)>& completion)
{
    presetManager.provideFactoryPresets();
    // The chooser is a member because launchAsync returns at once and the dialog needs the object
    // to live on. It also goes away with this controller, whose address the completions have
    // captured.
    fileChooser = std::make_unique<juce::FileChooser> (title, start, kPresetExtension, true);
    fileChooser->launchAsync (flags, completion);
}
} // namespace vandrell

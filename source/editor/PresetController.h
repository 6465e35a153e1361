#pragma once

#include "editor/InstanceEdits.h"
#include "editor/ShapeButton.h"
#include "editor/TextButton.h"
#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vandrell
{
// The preset strip on the editor: the current preset's name (click to load, Alt-click to load from
// the preset root, Ctrl-click to reveal the file), previous and next arrows, load and save. The
// buttons belong to the parent component; the shown name follows the preset manager.
class PresetController : public juce::Button::Listener,
                         public juce::ChangeListener,
                         public juce::MouseListener
{
public:
    // With edits, each preset load is one step of the undo history.
    PresetController (juce::Component& parentComponent, PresetManager& manager, int editorWidth,
                      InstanceEdits* edits = nullptr);
    ~PresetController() override;

    // Opens the load dialog at the current preset file, or at the root preset folder.
    void openLoadPresetDialog (bool startAtCurrentPreset);

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    void openSavePresetDialog();
    void load (const std::function<void()>& loading);
    // Replacing the chooser abandons the dialog still open: its completion never runs.
    void launch (const juce::String& title, const juce::File& start, int flags,
                 const std::function<void (const juce::FileChooser&)>& completion);

    juce::Component& parent;
    PresetManager& presetManager;
    InstanceEdits* instanceEdits;
    Vandrell_TextButton presetNameButton;
    Vandrell_ShapeButton previousButton;
    Vandrell_ShapeButton nextButton;
    Vandrell_ShapeButton saveButton;
    Vandrell_ShapeButton loadButton;
    std::function<void (const juce::FileChooser&)> loadCallback;
    std::function<void (const juce::FileChooser&)> saveCallback;
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE (PresetController)
};

// The file a save proposes: the same name in the "User" folder when the preset is a factory one,
// else the preset itself.
juce::String proposedSavePath (const juce::String& presetPath);
} // namespace vandrell

#pragma once

#include "editor/Canvas.h"
#include "editor/DotSwitch.h"
#include "editor/EditorModel.h"
#include "editor/GestureStrip.h"
#include "editor/InstanceEdits.h"
#include "editor/Knob.h"
#include "editor/PresetController.h"
#include "editor/RatioKnob.h"
#include "editor/SecondRow.h"
#include "editor/ShapeButton.h"
#include "editor/TextButton.h"
#include "editor/ValueLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace vandrell
{
// The window's unscaled size and zoom settings.
struct Vandrell_EditorInfo
{
    juce::Component* editor = nullptr; // the host-facing editor, resized on zoom
    int width = 616;
    int height = 336; // with the row of 2.1 closed
    int rowHeight = Vandrell_SecondRow::kHeight;
    bool rowOpen = false;
    int keysHeight = Vandrell_GestureStrip::kHeight;
    bool keysOpen = false;
    float scale = 1.0f;
    float scaleStep = 0.2f;
    float minScale = 0.8f;
    float maxScale = 2.0f;

    // The factor kept inside the zoom range; one that is not a number becomes the smallest.
    float limitScale (float factor) const { return factor >= minScale ? juce::jmin (factor, maxScale) : minScale; }

    int fullHeight() const { return height + (rowOpen ? rowHeight : 0) + (keysOpen ? keysHeight : 0); }
};

// Gives the host-facing editor the size of the zoomed window, keeping its position. Hiding it
// around the resize lets hosts take the new size in one step.
void resizeWindow (const Vandrell_EditorInfo& info);

// Every control of the window at fixed, unscaled coordinates. Its timer shows the host tempo and
// feeds the activity display from the engine's display state. A toggle after the title opens the
// row of 2.1 below the window; open or closed is kept in the preferences, as the zoom is. With the
// instance's edits, the header holds undo and redo (also Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y) and A/B
// compare. With gesture keys, a second toggle after the title opens their strip at the bottom of
// the window, remembered in the preferences as the row is; the timer shows which keys are down.
class Vandrell_Editor : public juce::Component,
                        public juce::Button::Listener,
                        public juce::Timer
{
public:
    Vandrell_Editor (const EditorModel& model, Vandrell_EditorInfo& info);
    ~Vandrell_Editor() override;

    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // Undo or redo for their keys; whether the key was one of them.
    bool applyHistoryKey (const juce::KeyPress& key);

    bool isRowOpen() const { return secondRow != nullptr; }
    // Opens or closes the row of 2.1 and resizes the window, without storing the choice.
    void setRowOpen (bool open);

    bool areKeysOpen() const { return keyStrip != nullptr; }
    // Opens or closes the strip of gesture keys (none without them) and resizes the window,
    // without storing the choice.
    void setKeysOpen (bool open);
    // The letters of a computer keyboard that play the keys, shown on them: one per key.
    void setKeyLetters (const juce::String& letters);
    Vandrell_GestureStrip* getKeyStrip() { return keyStrip.get(); }

private:
    void zoom (float change);
    void showRow (bool open);
    void showKeys (bool open);
    // The strip sits under the row of 2.1 when that is open; the zoom-in button keeps to the corner.
    void placeBottomParts();
    void addEditButtons();
    // Shows what can be undone and redone, and which setting plays.
    void refreshEdits();

    juce::AudioProcessorValueTreeState& parameters;
    PreferenceManager& preferenceManager;
    const DisplayState& display;
    InstanceSeed* instanceSeed;
    InstanceEdits* instanceEdits;
    GestureKeyboard* gestureKeyboard;
    Vandrell_EditorInfo& editorInfo;
    juce::String keyLetters;

    float lastTempo = 0.0f;
    std::array<float, Vandrell_Canvas::kColumns> inputLevelSnapshot {};
    std::array<float, Vandrell_Canvas::kColumns> wetLevelSnapshot {};

    Vandrell_Canvas canvas;
    Vandrell_ShapeButton zoomOutButton;
    Vandrell_ShapeButton zoomInButton;
    juce::Label titleLabel;
    PresetController presetController;
    Vandrell_RatioKnob rateKnob;
    juce::Label rateLabel;
    juce::Label tempoLabel;
    Vandrell_Knob swingKnob;
    juce::Label swingLabel;
    Vandrell_Label swingValueLabel;
    Vandrell_Knob probabilityKnob;
    juce::Label probabilityLabel;
    Vandrell_Label probabilityValueLabel;
    Vandrell_DotSwitch throughSwitch;
    juce::Label throughLabel;
    Vandrell_Knob divisionsKnob;
    juce::Label divisionsLabel;
    Vandrell_Label divisionsValueLabel;
    Vandrell_DotSwitch syncSwitch;
    juce::Label syncLabel;
    Vandrell_DotSwitch stereoSwitch;
    juce::Label stereoLabel;
    Vandrell_Knob scatterKnob;
    juce::Label scatterLabel;
    Vandrell_Label scatterValueLabel;
    Vandrell_Knob mixKnob;
    juce::Label mixLabel;
    Vandrell_Label mixValueLabel;
    Vandrell_ShapeButton rowToggle; // in the title label, after the version
    std::unique_ptr<Vandrell_SecondRow> secondRow; // only while open
    Vandrell_ShapeButton keysToggle; // after the row's toggle, with gesture keys only
    std::unique_ptr<Vandrell_GestureStrip> keyStrip; // only while open
    Vandrell_ShapeButton undoButton;
    Vandrell_ShapeButton redoButton;
    Vandrell_TextButton settingAButton;
    Vandrell_TextButton settingBButton;
    Vandrell_ShapeButton copyButton; // copies the setting that plays to the other
    // On the desktop, not inside the window, so that a tip near the window's edge is not cut off.
    juce::TooltipWindow tooltipWindow { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_Editor)
};
} // namespace vandrell

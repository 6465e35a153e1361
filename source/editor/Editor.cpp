/*
 * Builds the editor's controls over the model it is given, and keeps them current by polling. A 16
 * ms timer copies the engine's display state into the canvas, the tempo label and the key strip,
 * and reads the seed and the edit history again. Clicks and keys act on the model or on the shared
 * editor info, which holds the size, the scale and what is open; the layout and the window take
 * their sizes from it, so it must be updated before either is placed. Seed, edits and gestures may
 * be null, and the parts that need them then stay away.
 */
#include "editor/Editor.h"

#include "editor/ColumnLayout.h"
#include "editor/Theme.h"
#include "engine/DisplayState.h"
#include "identity/ProductIdentity.h"
#include "parameters/ParameterIds.h"
#include "parameters/PreferenceManager.h"

#include <cmath>

namespace vandrell
{
namespace
{
constexpr int rowLeft = 28;
constexpr int rowTopFromBottom = 120;
// Undo and redo take x = 144 to 186; A, B and the copy arrow take 422 to 482. Moving kUndoLeft
// also changes the width of the title label.
constexpr int kUndoLeft = 144;
constexpr int kCompareLeft = 422;

// The history's keys: Ctrl+Z undoes (Cmd on macOS), Ctrl+Shift+Z and Ctrl+Y redo.
bool isUndoKey (const juce::KeyPress& key)
{
    // KeyPress compares the modifiers exactly, so this is false while Shift is held and cannot
    // swallow the redo key. The text character of 0 matches whatever character the key produced.
    return key == juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0);
}

bool isRedoKey (const juce::KeyPress& key)
{
    return key == juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)
           || key == juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0);
}
} // namespace

Vandrell_Editor::Vandrell_Editor (const EditorModel& model, Vandrell_EditorInfo& info)
    : parameters (model.parameters),
      preferenceManager (model.preferences),
      display (model.display),
      instanceSeed (model.seed),
      instanceEdits (model.edits),
      gestureKeyboard (model.gestures),
      editorInfo (info),
      presetController (*this, model.presets, info.width, model.edits),
      rateKnob (parameters, kParameter_RateN, kParameter_RateD),
      swingKnob (parameters, kParameter_Swing),
      swingValueLabel (parameters, kParameter_Swing),
      probabilityKnob (parameters, kParameter_Probability),
      probabilityValueLabel (parameters, kParameter_Probability),
      throughSwitch (parameters, kParameter_Through),
      divisionsKnob (parameters, kParameter_Divisions),
      divisionsValueLabel (parameters, kParameter_Divisions),
      syncSwitch (parameters, kParameter_Sync),
      stereoSwitch (parameters, kParameter_Stereo),
      scatterKnob (parameters, kParameter_Scatter),
      scatterValueLabel (parameters, kParameter_Scatter),
      mixKnob (parameters, kParameter_DryWetMix),
      mixValueLabel (parameters, kParameter_DryWetMix)
{
    const auto width = editorInfo.width;
    const auto height = editorInfo.height;
    using Shape = Vandrell_ShapeButton::Shape;

    // The zoom-in button starts in the corner of the closed editor; placeBottomParts() moves it
    // down when a row or strip opens.
    for (auto [button, shape, bounds, title] :
         { std::tuple (&zoomOutButton, Shape::cornerTopLeft, juce::Rectangle<int> (0, 0, 20, 20), "Zoom out"),
           std::tuple (&zoomInButton, Shape::cornerBottomRight, juce::Rectangle<int> (width - 20, height - 20, 20, 20),
                       "Zoom in") })
    {
        button->setTitle (title);
        button->setTooltip (title);
        button->setBounds (bounds);
        button->setShape (shape);
        button->setColour (buttonColourId, Colours::grey);
        button->setColour (buttonDownColourId, Colours::white);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    titleLabel.setText ("Quobble " + kProductVersion, juce::dontSendNotification);
    setUpLabel (titleLabel, Fonts::title(), juce::Justification::left, Colours::grey);
    // It ends where the undo buttons begin.
    titleLabel.setBounds (15, 15, kUndoLeft - 15, 20);
    addAndMakeVisible (titleLabel);

    // The toggle follows the version text, in space the title already holds.
    const auto textEnd = titleLabel.getBorderSize().getLeft()
                         + (int) std::ceil (Fonts::title().getStringWidthFloat (titleLabel.getText()));
    // Relative to the title label, whose child the toggle is. The label is 129 pixels wide and
    // clips its children, so for this toggle and the keys toggle beside it to show whole, the text
    // must end by 87.
    rowToggle.setBounds (textEnd + 2, 0, 20, 20);
    rowToggle.setShape (Shape::chevronDown);
    rowToggle.setColour (buttonColourId, Colours::grey);
    rowToggle.setColour (buttonDownColourId, Colours::white);
    rowToggle.setToggleable (true);
    rowToggle.setTitle ("Repeat shaping");
    rowToggle.setTooltip ("Show or hide Decay, Pitch, Reverse, Tone, Hold and the seed");
    rowToggle.addListener (this);
    titleLabel.addAndMakeVisible (rowToggle);

    // Without a gesture keyboard the toggle is never added, and showKeys() refuses to open the
    // strip.
    if (gestureKeyboard != nullptr)
    {
        keysToggle.setBounds (rowToggle.getRight(), 0, 20, 20);
        keysToggle.setShape (Shape::keys);
        keysToggle.setColour (buttonColourId, Colours::grey);
        keysToggle.setColour (buttonDownColourId, Colours::white);
        keysToggle.setToggleable (true);
        keysToggle.setTitle ("Gesture keys");
        keysToggle.setTooltip ("Show or hide the gesture keys, which notes and the mouse play");
        keysToggle.addListener (this);
        titleLabel.addAndMakeVisible (keysToggle);
    }

    canvas.setBounds (rowLeft, 60, width - 55, 140);
    canvas.setColour (canvasInputColourId, Colours::red);
    canvas.setColour (canvasWetColourId, Colours::blue);
    addAndMakeVisible (canvas);

    swingKnob.setCentreMark (true);
    divisionsKnob.setStepped (true);
    // The suffix is not ASCII, and a juce::String made from a plain char literal expects ASCII, so
    // the encoding is named.
    divisionsValueLabel.setSuffix (juce::String (juce::CharPointer_UTF8 ("\xc3\x97")));

    rateKnob.setTitle ("Rate");
    rateKnob.setEdits (instanceEdits);
    rateKnob.getNumeratorHalf().setTooltip ("Rate N: the numerator of the sub-step length");
    rateKnob.getDenominatorHalf().setTooltip ("Rate D: the denominator of the sub-step length");

    // The order here is the order on screen, left to right. Rate has no value label of its own
    // parameter: tempoLabel stands in that place, and timerCallback() fills it.
    const Column row[] = {
        { ControlKind::knob, rateKnob, rateLabel, "Rate", &tempoLabel, Colours::blue,
          "Rate: the length of a sub-step as a fraction of a whole note; drag the upper or the lower number" },
        { ControlKind::knob, swingKnob, swingLabel, "Swing", &swingValueLabel, Colours::blue,
          "Swing: how much longer the first sub-step of each pair is than the second" },
        { ControlKind::knob, probabilityKnob, probabilityLabel, "Probability", &probabilityValueLabel, Colours::blue,
          "Probability: the chance that a sub-step fires and repeats its slice" },
        { ControlKind::knob, divisionsKnob, divisionsLabel, "Divisions", &divisionsValueLabel, Colours::blue,
          "Divisions: the most repeats a sub-step that fires cuts its slice into" },
        { ControlKind::dotSwitch, syncSwitch, syncLabel, "Sync", nullptr, Colours::blue,
          "Sync: repeat counts only from the even table 2, 3, 4, 6, 8, 12, 16, 24, 32" },
        { ControlKind::dotSwitch, stereoSwitch, stereoLabel, "Stereo", nullptr, Colours::blue,
          "Stereo: left and right decide on their own whether to fire" },
        { ControlKind::knob, scatterKnob, scatterLabel, "Scatter", &scatterValueLabel, Colours::blue,
          "Scatter: how far each sub-step's repeats are panned at random" },
        { ControlKind::dotSwitch, throughSwitch, throughLabel, "Thru", nullptr, Colours::red,
          "Thru: let the dry signal through between the repeats" },
        { ControlKind::knob, mixKnob, mixLabel, "Mix", &mixValueLabel, Colours::red,
          "Mix: the balance of the dry input and the repeats" },
    };
    // A knob moves x on by 72 and a switch by 44: Rate stands at 28, Swing at 100, Sync at 316,
    // Stereo at 360, and Mix ends at 586.
    auto x = rowLeft;
    for (const auto& column : row)
        x += placeColumn (*this, column, x, height - rowTopFromBottom) + kColumnGap;

    if (instanceEdits != nullptr)
        addEditButtons();

    // Restored through showRow() and showKeys(), which lay out the editor but neither resize the
    // window nor write the preference again. The preference is stored as 1 or 0, and nothing
    // stored counts as closed.
    if (preferenceManager.getPreference (kPreference_EditorRowOpen, 0.0) >= 0.5)
        showRow (true);
    if (preferenceManager.getPreference (kPreference_EditorKeysOpen, 0.0) >= 0.5)
        showKeys (true);

    startTimer (16);
}

void Vandrell_Editor::addEditButtons()
{
    using Shape = Vandrell_ShapeButton::Shape;
    // The copy button gets an empty title here, which refreshEdits() takes as the sign that the
    // A/B buttons have not been set up yet.
    for (auto [button, shape, x, title, tip] :
         { std::tuple (&undoButton, Shape::undo, kUndoLeft, "Undo", "Undo the last change (Ctrl+Z)"),
           std::tuple (&redoButton, Shape::redo, kUndoLeft + 22, "Redo", "Redo what was undone (Ctrl+Shift+Z)"),
           std::tuple (&copyButton, Shape::arrowRight, kCompareLeft + 40, "", "") })
    {
        button->setShape (shape);
        button->setTitle (title);
        button->setTooltip (tip);
        button->setBounds (x, 15, 20, 20);
        button->setColour (buttonColourId, Colours::grey);
        button->setColour (buttonDownColourId, Colours::white);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    for (auto [button, x, name] :
         { std::tuple (&settingAButton, kCompareLeft, "A"), std::tuple (&settingBButton, kCompareLeft + 18, "B") })
    {
        button->setCaption (name);
        button->setTitle (juce::String ("Setting ") + name);
        button->setTooltip (juce::String ("A/B compare: play setting ") + name);
        button->setToggleable (true);
        button->setRadioGroupId (1, juce::dontSendNotification);
        // The normal colour is left out because it depends on which setting is shown;
        // refreshEdits() sets it.
        button->setColour (buttonDownColourId, Colours::grey);
        button->setBounds (x, 15, 18, 20);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    refreshEdits();
}

// Asks the history for its state instead of being told of changes, so it runs on each tick as well
// as straight after a click or key. That is why it compares before it touches a button: an
// unchanged history causes no repaint.
void Vandrell_Editor::refreshEdits()
{
    if (instanceEdits == nullptr)
        return;

    // They stay enabled, so that Tab and screen readers always find them; dark, they have nothing to do.
    for (auto [button, usable] :
         { std::pair (&undoButton, instanceEdits->canUndo()), std::pair (&redoButton, instanceEdits->canRedo()) })
    {
        const auto colour = usable ? Colours::grey : Colours::dark;
        if (button->findColour (buttonColourId) != colour)
        {
            button->setColour (buttonColourId, colour);
            button->repaint();
        }
    }

    const auto bShown = instanceEdits->isBShown();
    // The empty title forces the first pass. With A shown at the start, B's toggle state already
    // equals bShown, and without this test A would stay unlit and the copy button untitled.
    if (settingBButton.getToggleState() != bShown || copyButton.getTitle().isEmpty())
    {
        settingAButton.setToggleState (! bShown, juce::dontSendNotification);
        settingBButton.setToggleState (bShown, juce::dontSendNotification);
        settingAButton.setColour (buttonColourId, bShown ? Colours::grey : Colours::white);
        settingBButton.setColour (buttonColourId, bShown ? Colours::white : Colours::grey);
        const auto copyTitle = bShown ? "Copy B to A" : "Copy A to B";
        copyButton.setTitle (copyTitle);
        copyButton.setTooltip (juce::String (copyTitle) + ": the setting that plays replaces the other");
        settingAButton.repaint();
        settingBButton.repaint();
    }
}

bool Vandrell_Editor::keyPressed (const juce::KeyPress& key) { return applyHistoryKey (key); }

// Returns true for an undo or redo key even when the history had nothing to do, so the key does
// not travel on to a parent. Without a history it is left for others.
bool Vandrell_Editor::applyHistoryKey (const juce::KeyPress& key)
{
    if (instanceEdits == nullptr)
        return false;

    if (isUndoKey (key))
        instanceEdits->undo();
    else if (isRedoKey (key))
        instanceEdits->redo();
    else
        return false;

    refreshEdits();
    return true;
}

Vandrell_Editor::~Vandrell_Editor()
{
    // Stopped first, so no tick can reach parts that are being taken down.
    stopTimer();
    // Removed without asking whether they were added: for a button that was never listened to,
    // removeListener() does nothing.
    for (auto* button : std::initializer_list<juce::Button*> { &undoButton, &redoButton, &settingAButton,
                                                               &settingBButton, &copyButton })
        button->removeListener (this);
    rowToggle.removeListener (this);
    keysToggle.removeListener (this);
    zoomInButton.removeListener (this);
    zoomOutButton.removeListener (this);
}

void Vandrell_Editor::buttonClicked (juce::Button* button)
{
    if (button == &zoomOutButton)
        zoom (-editorInfo.scaleStep);
    else if (button == &zoomInButton)
        zoom (editorInfo.scaleStep);
    else if (button == &rowToggle)
    {
        setRowOpen (! isRowOpen());
        // Reads the state back after the change instead of storing what was asked for: without a
        // seed the row refuses to open, and 0 is stored.
        preferenceManager.setPreference (kPreference_EditorRowOpen, isRowOpen() ? 1.0 : 0.0);
    }
    else if (button == &keysToggle)
    {
        setKeysOpen (! areKeysOpen());
        preferenceManager.setPreference (kPreference_EditorKeysOpen, areKeysOpen() ? 1.0 : 0.0);
    }
    else if (instanceEdits != nullptr)
    {
        // Dark buttons still take clicks, so undo() and redo() are also called with nothing to do.
        // The copy goes from the setting shown to the hidden one, the direction its title gives.
        if (button == &undoButton)
            instanceEdits->undo();
        else if (button == &redoButton)
            instanceEdits->redo();
        else if (button == &copyButton)
            instanceEdits->isBShown() ? instanceEdits->copyBToA() : instanceEdits->copyAToB();
        // The setting that does not play switches; the one that plays stays.
        else if ((button == &settingAButton && instanceEdits->isBShown())
                 || (button == &settingBButton && ! instanceEdits->isBShown()))
            instanceEdits->switchSetting();
        // Shows the result at once instead of at the next tick.
        refreshEdits();
    }
}

void Vandrell_Editor::setRowOpen (bool open)
{
    // Must come before resizeWindow(), which takes the window's size from the editor info that
    // showRow() updates.
    showRow (open);
    resizeWindow (editorInfo);
}

void Vandrell_Editor::showRow (bool open)
{
    // The row shows the seed: without one it stays closed.
    if (open == isRowOpen() || (open && instanceSeed == nullptr))
        return;

    if (open)
    {
        // Made on opening and destroyed on closing, so other methods test the pointer before use.
        // It lies directly below the base height and, unlike the key strip, never has to move.
        secondRow = std::make_unique<Vandrell_SecondRow> (parameters, *instanceSeed, editorInfo.width);
        secondRow->setTopLeftPosition (0, editorInfo.height);
        // Clicks between its controls reach what lies under it: the zoom-in button in the corner.
        secondRow->setInterceptsMouseClicks (false, true);
        addAndMakeVisible (*secondRow);
    }
    else
    {
        secondRow.reset();
    }

    // Set before placeBottomParts(), which works out the new height from the editor info.
    editorInfo.rowOpen = open;
    rowToggle.setShape (open ? Vandrell_ShapeButton::Shape::chevronUp : Vandrell_ShapeButton::Shape::chevronDown);
    rowToggle.setToggleState (open, juce::dontSendNotification);
    placeBottomParts();
}

void Vandrell_Editor::setKeysOpen (bool open)
{
    showKeys (open);
    resizeWindow (editorInfo);
}

// Does nothing when the strip is already in the state asked for, so it is not built twice.
void Vandrell_Editor::showKeys (bool open)
{
    if (open == areKeysOpen() || (open && gestureKeyboard == nullptr))
        return;

    if (open)
    {
        keyStrip = std::make_unique<Vandrell_GestureStrip> (*gestureKeyboard, editorInfo.width);
        // A new strip knows nothing of what came before: it gets the stored letters and the keys
        // now down, so that it is right from its first paint.
        keyStrip->setKeyLetters (keyLetters);
        keyStrip->show (display.keysDown.load(), display.lanesPlaying.load());
        // Clicks between its controls reach what lies under it: the zoom-in button in the corner.
        keyStrip->setInterceptsMouseClicks (false, true);
        addAndMakeVisible (*keyStrip);
    }
    else
    {
        keyStrip.reset();
    }

    editorInfo.keysOpen = open;
    keysToggle.setToggleState (open, juce::dontSendNotification);
    // The toggle keeps one shape for both states, so its two colours change places to show that
    // the strip is open.
    keysToggle.setColour (buttonColourId, open ? Colours::white : Colours::grey);
    keysToggle.setColour (buttonDownColourId, open ? Colours::grey : Colours::white);
    keysToggle.repaint();
    placeBottomParts();
}

void Vandrell_Editor::placeBottomParts()
{
    // The strip goes below the second row if that is open. With a height of 320 and a rowHeight of
    // 100, it starts at 320, or at 420 with the row. This runs after either part opens or closes,
    // so the order in which they open does not matter.
    if (keyStrip != nullptr)
        keyStrip->setTopLeftPosition (0, editorInfo.height + (isRowOpen() ? editorInfo.rowHeight : 0));
    // Keeps the button in the bottom right corner of whatever height is now in use.
    zoomInButton.setTopLeftPosition (editorInfo.width - 20, editorInfo.fullHeight() - 20);
    setSize (editorInfo.width, editorInfo.fullHeight());
}

void Vandrell_Editor::setKeyLetters (const juce::String& letters)
{
    // Kept even while the strip is closed, since showKeys() hands the letters to the next one it
    // makes.
    keyLetters = letters;
    if (keyStrip != nullptr)
        keyStrip->setKeyLetters (letters);
}

// Gives the window the editor's size times the scale, with fractions of a pixel cut off: 600 at a
// scale of 1.5 becomes 900. The top left corner stays, so the window grows to the right and down.
// info.editor must be set, as it is used without a test.
void resizeWindow (const Vandrell_EditorInfo& info)
{
    auto& window = *info.editor;
    window.setVisible (false);
    window.setBounds (window.getX(), window.getY(), (int) ((float) info.width * info.scale),
                      (int) ((float) info.fullHeight() * info.scale));
    window.setVisible (true);
}

void Vandrell_Editor::zoom (float change)
{
    // Limited before it is rounded, so a click at either end of the range cannot carry the scale
    // further.
    const auto limited = editorInfo.limitScale (editorInfo.scale + change);

    // Kept to hundredths: otherwise 1.2 - 0.2 lands just below 1 and the window comes back a pixel short.
    editorInfo.scale = std::round (limited * 100.0f) / 100.0f;

    resizeWindow (editorInfo);
    // Stores the limited and rounded scale, the same number the window was just sized with.
    preferenceManager.setPreference (kPreference_EditorScale, (double) editorInfo.scale);
}

void Vandrell_Editor::timerCallback()
{
    const auto tempo = display.tempo.load();
    // The text is built only for a new tempo; 120 shows as "120.00 BPM".
    if (tempo != lastTempo)
    {
        lastTempo = tempo;
        tempoLabel.setText (juce::String (tempo, 2) + " BPM", juce::dontSendNotification);
    }

    const auto head = display.head.load();
    // Each load is atomic but the set is not, so a snapshot can mix levels from before and after
    // an engine update. The next tick replaces it. Copying first also gives show() plain arrays to
    // compare.
    for (size_t i = 0; i < (size_t) Vandrell_Canvas::kColumns; ++i)
    {
        inputLevelSnapshot[i] = display.inputLevels[i].load();
        wetLevelSnapshot[i] = display.wetLevels[i].load();
    }
    canvas.show (head, inputLevelSnapshot, wetLevelSnapshot);

    if (secondRow != nullptr)
        secondRow->refreshSeed();
    if (keyStrip != nullptr)
    {
        // Relaxed order is enough here, as the two values are only drawn and no other data is read
        // on the strength of them.
        keyStrip->show (display.keysDown.load (std::memory_order_relaxed),
                        display.lanesPlaying.load (std::memory_order_relaxed));
        keyStrip->refreshSettings();
    }
    // Catches changes to the history that did not come from this editor's buttons or keys.
    refreshEdits();
}
} // namespace vandrell

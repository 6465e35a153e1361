/*
 * Shows the tempo in a label and lets it be dragged, typed, stepped by keys or set by assistive
 * tools. All of these end in setTempo(), which limits and rounds the value, rewrites the text and
 * reports real changes only. While typing, the label's editor holds the bare number;
 * textWasEdited() reads it and puts the unit back.
 */
#include "app/TempoField.h"

#include "editor/Theme.h"
#include "offline/Transport.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace vandrell
{
namespace
{
// Drags work on a scale from 0 to 1 across this range.
constexpr double kRange = Transport::kFastestTempo - Transport::kSlowestTempo;
// As the plug-in's knobs: 400 pixels for the whole range, Shift 20 times finer.
constexpr float kDragSensitivity = 0.0025f;
// 0.0025 / 20 = 0.000125, so the whole range takes 8000 pixels with Shift held.
constexpr float kFineDragSensitivity = kDragSensitivity / 20.0f;

// The number at the start of typed text ("96.5", " 96.5 BPM"); nothing when there is none.
std::optional<double> typedTempo (const juce::String& text)
{
    // strtod() stops at the first character that is no part of a number. An end still at the start
    // means none was found, as for "BPM"; the finite test turns away "inf" and "nan", which it
    // also accepts.
    const auto trimmed = text.trim().toStdString();
    char* end = nullptr;
    const auto value = std::strtod (trimmed.c_str(), &end);
    if (end == trimmed.c_str() || ! std::isfinite (value))
        return {};
    return value;
}

// Presents the tempo to assistive tools as a writable value. Changes made here notify just as the
// user's own do.
class TempoValue : public juce::AccessibilityValueInterface
{
public:
    explicit TempoValue (TempoField& fieldToUse)
        : field (fieldToUse)
    {}

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return field.getTempo(); }
    juce::String getCurrentValueAsString() const override { return tempoText (field.getTempo()); }
    void setValue (double newValue) override { field.setTempo (newValue, juce::sendNotificationSync); }

    void setValueAsString (const juce::String& newValue) override
    {
        // Text without a number leaves the tempo alone.
        if (const auto typed = typedTempo (newValue))
            field.setTempo (*typed, juce::sendNotificationSync);
    }

    AccessibleValueRange getRange() const override
    {
        // The step of 0.1 matches the rounding in setTempo().
        return { { Transport::kSlowestTempo, Transport::kFastestTempo }, 0.1 };
    }

private:
    // The component owns its accessibility handler, so the field outlives this reference.
    TempoField& field;
};

class TempoAccessibility : public juce::AccessibilityHandler
{
public:
    explicit TempoAccessibility (TempoField& fieldToUse)
        : juce::AccessibilityHandler (fieldToUse, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
                                      Interfaces { std::make_unique<TempoValue> (fieldToUse) }),
          field (fieldToUse)
    {}

    juce::String getHelp() const override { return field.getTooltip(); }

private:
    TempoField& field;
};
} // namespace

// One decimal always shows: 120 gives "120.0 BPM".
juce::String tempoText (double bpm) { return juce::String (bpm, 1) + " BPM"; }

TempoField::TempoField()
{
    setTitle ("Tempo");
    setTooltip ("Tempo: drag up or down (Shift: finer), or click and type; Alt-click for 120 BPM");
    setFont (Fonts::title());
    setJustificationType (juce::Justification::centred);
    // One click opens the editor, a double click adds nothing, and losing the focus keeps what was
    // typed.
    setEditable (true, false, false);
    setColour (juce::Label::textColourId, Colours::white);
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::outlineColourId, Colours::dark);
    setColour (juce::Label::textWhenEditingColourId, Colours::white);
    setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::outlineWhenEditingColourId, Colours::white);
    setText (tempoText (tempo), juce::dontSendNotification);
}

void TempoField::setTempo (double bpm, juce::NotificationType notification)
{
    // Limited, then rounded to a tenth: 96.54 becomes 965.4, then 965, then 96.5.
    const auto limited = std::round (juce::jlimit (Transport::kSlowestTempo, Transport::kFastestTempo, bpm) * 10.0)
                         / 10.0;
    // Compared after rounding, so a movement too small to reach the next tenth notifies nobody.
    const auto changed = limited != tempo;
    tempo = limited;
    // Written even when the tempo is unchanged, so that other text in the label is replaced.
    setText (tempoText (tempo), juce::dontSendNotification);
    if (changed)
        if (auto* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    if (changed && notification != juce::dontSendNotification && onChange)
        onChange (tempo);
}

void TempoField::mouseDown (const juce::MouseEvent& event)
{
    drag.press (event.position.y);
    if (event.mods.isAltDown())
    {
        // The rest of this press must not drag the tempo away from the default just set.
        drag.ignoreUntilRelease();
        setTempo (kDefaultTempo, juce::sendNotificationSync);
    }
}

void TempoField::mouseDrag (const juce::MouseEvent& event)
{
    if (drag.isIgnoring())
        return;
    const auto sensitivity = event.mods.isShiftDown() ? kFineDragSensitivity : kDragSensitivity;
    // To the 0 to 1 scale the drag works in; the result is turned back into BPM below.
    const auto normalised = (float) ((tempo - Transport::kSlowestTempo) / kRange);
    const auto moved = drag.move (normalised, event.position.y, sensitivity);
    setTempo (Transport::kSlowestTempo + kRange * (double) moved, juce::sendNotificationSync);
}

void TempoField::mouseUp (const juce::MouseEvent& event)
{
    // Read before the release, so that letting go after an Alt-click does not open the editor.
    const auto wasReset = drag.isIgnoring();
    drag.release();
    // A click without a drag starts typing.
    if (! wasReset)
        juce::Label::mouseUp (event);
}

// Keys not handled here return false and travel on to the parent, which is how Space can still
// reach the transport.
bool TempoField::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // From 120, Up gives 121, Shift+Up 120.1 and Page Up 130. Steps may overshoot the range, as
    // setTempo() limits them.
    const auto step = key.getModifiers().isShiftDown() ? 0.1 : 1.0;
    auto target = tempo;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        target += step;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        target -= step;
    else if (code == juce::KeyPress::pageUpKey)
        target += 10.0;
    else if (code == juce::KeyPress::pageDownKey)
        target -= 10.0;
    else if (code == juce::KeyPress::homeKey)
        target = Transport::kSlowestTempo;
    else if (code == juce::KeyPress::endKey)
        target = Transport::kFastestTempo;
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        target = kDefaultTempo;
    else if (code == juce::KeyPress::returnKey)
    {
        showEditor();
        return true;
    }
    else
        return false;

    setTempo (target, juce::sendNotificationSync);
    return true;
}

// The label's own version opens the editor when Tab brings the focus. Here it only repaints, so
// the arrow keys work at once and Return starts typing.
void TempoField::focusGained (juce::Component::FocusChangeType) { repaint(); }

std::unique_ptr<juce::AccessibilityHandler> TempoField::createAccessibilityHandler()
{
    return std::make_unique<TempoAccessibility> (*this);
}

juce::TextEditor* TempoField::createEditorComponent()
{
    auto* field = juce::Label::createEditorComponent();
    field->setJustification (juce::Justification::centred);
    // At most six characters, digits and points only, so neither a sign nor the unit can be typed.
    field->setInputRestrictions (6, "0123456789.");
    field->setColour (juce::TextEditor::highlightColourId, Colours::darkBlue);
    field->setColour (juce::CaretComponent::caretColourId, Colours::white);
    return field;
}

void TempoField::editorShown (juce::TextEditor* field)
{
    // Only the number is typed; the unit comes back with it.
    field->setText (juce::String (tempo, 1), false);
    // With everything selected, the first key typed replaces the old number.
    field->selectAll();
}

void TempoField::textWasEdited()
{
    if (const auto typed = typedTempo (getText()))
        setTempo (*typed, juce::sendNotificationSync);
    // Needed when no number was found: setTempo() has not run then, and the unusable text would
    // stay in view.
    setText (tempoText (tempo), juce::dontSendNotification);
}
} // namespace vandrell

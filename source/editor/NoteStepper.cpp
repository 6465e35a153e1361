/*
 * Edits one note within fixed limits by mouse, keyboard and assistive technology. User input goes
 * through choose, which has setNote clamp, store, repaint and announce the note, and then calls
 * onChange if the note really moved. An owner that calls setNote directly gets the same update
 * without the callback. The accessibility classes read the stepper's note and send their changes
 * through choose as well.
 */
#include "editor/NoteStepper.h"

#include "editor/GestureTexts.h"
#include "editor/Theme.h"

#include <cmath>

namespace vandrell
{
namespace
{
class NoteValue : public juce::AccessibilityValueInterface
{
public:
    explicit NoteValue (Vandrell_NoteStepper& stepperToUse)
        : stepper (stepperToUse)
    {}

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return (double) stepper.getNote(); }
    juce::String getCurrentValueAsString() const override { return noteText (stepper.getNote()); }
    void setValue (double newValue) override
    {
        // NaN and infinities are ignored. Clamping before the rounding keeps the conversion to int
        // from overflowing, and choose then narrows the result to the stepper's range.
        if (std::isfinite (newValue))
            stepper.choose ((int) std::lround (juce::jlimit (-1000.0, 1000.0, newValue)));
    }
    void setValueAsString (const juce::String& newValue) override
    {
        // Text that names no note changes nothing; a note beyond the range lands on the nearest
        // end.
        if (const auto chosen = noteFromText (newValue))
            stepper.choose (*chosen);
    }
    AccessibleValueRange getRange() const override
    {
        return { { (double) stepper.getLowest(), (double) stepper.getHighest() }, 1.0 };
    }

private:
    Vandrell_NoteStepper& stepper;
};

class StepperAccessibility : public juce::AccessibilityHandler
{
public:
    explicit StepperAccessibility (Vandrell_NoteStepper& stepper)
        : juce::AccessibilityHandler (stepper, juce::AccessibilityRole::slider, {},
                                      Interfaces { std::make_unique<NoteValue> (stepper) }),
          tooltipClient (stepper)
    {}

    juce::String getHelp() const override { return tooltipClient.getTooltip(); }

private:
    juce::TooltipClient& tooltipClient;
};
} // namespace

// The default is stored as given, so the caller must pass one between lowest and highest.
Vandrell_NoteStepper::Vandrell_NoteStepper (int lowestNote, int highestNote, int defaultToUse)
    : lowest (lowestNote),
      highest (highestNote),
      defaultNote (defaultToUse),
      note (defaultToUse)
{
    setColour (buttonColourId, Colours::white);
}

void Vandrell_NoteStepper::setNote (int newNote)
{
    // Clamping comes before the comparison, so a step beyond the end counts as no change and
    // causes no repaint or announcement.
    newNote = juce::jlimit (lowest, highest, newNote);
    if (newNote == note)
        return;
    note = newNote;
    repaint();
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void Vandrell_NoteStepper::choose (int wanted)
{
    const auto before = note;
    setNote (wanted);
    // Compares the stored notes and not `wanted`, which may have been clamped: at a highest note
    // of 48, choosing 49 does not call the owner. The new note is already stored when onChange
    // runs.
    if (note != before && onChange)
        onChange (note);
}

void Vandrell_NoteStepper::paint (juce::Graphics& g)
{
    const auto colour = findColour (buttonColourId);
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (colour);
    g.drawRoundedRectangle (bounds.reduced (1.0f), 4.0f, 1.0f);

    // The arrows: grey at the end of the range they point to.
    const auto middle = bounds.getCentreY();
    // The side of the base that the tip lies on sets the direction: tip 6 and base 11 point left.
    const auto arrow = [&] (float tipX, float baseX, bool usable)
    {
        juce::Path triangle;
        triangle.addTriangle (tipX, middle, baseX, middle - 4.0f, baseX, middle + 4.0f);
        g.setColour (usable ? colour : Colours::dark);
        g.fillPath (triangle);
    };
    arrow (6.0f, 11.0f, note > lowest);
    arrow (bounds.getWidth() - 6.0f, bounds.getWidth() - 11.0f, note < highest);

    g.setColour (colour);
    g.setFont (Fonts::parameter());
    g.drawText (noteText (note), bounds.reduced ((float) kArrowWidth, 0.0f), juce::Justification::centred, false);
}

void Vandrell_NoteStepper::mouseDown (const juce::MouseEvent& event)
{
    // Cleared on every press, so moving the mouse after an arrow click or a reset can't continue
    // an earlier drag.
    dragging = false;
    if (event.getNumberOfClicks() > 1 || event.mods.isAltDown())
    {
        choose (defaultNote);
        return;
    }
    // At a width of 100, x from 0 to 17 steps down and from 82 to 99 steps up.
    if (event.x < kArrowWidth)
        choose (note - 1);
    else if (event.x >= getWidth() - kArrowWidth)
        choose (note + 1);
    else
    {
        dragging = true;
        dragStartNote = note;
        dragStartY = event.position.y;
    }
}

void Vandrell_NoteStepper::mouseDrag (const juce::MouseEvent& event)
{
    // Counts from the note and position of the press, so rounding errors don't add up and
    // returning to the start restores the note. Moving 20 pixels up gives 20 / 6, rounded to 3
    // notes.
    if (dragging)
        choose (dragStartNote + (int) std::lround ((dragStartY - event.position.y) / (float) kPixelsPerNote));
}

bool Vandrell_NoteStepper::keyPressed (const juce::KeyPress& key)
{
    // Keys with Command or Alt are left unhandled, so they stay free for shortcuts.
    if (key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
        return false;

    const auto code = key.getKeyCode();
    using K = juce::KeyPress;
    if (code == K::upKey || code == K::rightKey)
        choose (note + 1);
    else if (code == K::downKey || code == K::leftKey)
        choose (note - 1);
    else if (code == K::pageUpKey)
        choose (note + 12);
    else if (code == K::pageDownKey)
        choose (note - 12);
    else if (code == K::homeKey)
        choose (lowest);
    else if (code == K::endKey)
        choose (highest);
    else if (code == K::deleteKey || code == K::backspaceKey)
        choose (defaultNote);
    else
        return false;
    // The key counts as used even when the note was already at the end.
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> Vandrell_NoteStepper::createAccessibilityHandler()
{
    return std::make_unique<StepperAccessibility> (*this);
}
} // namespace vandrell

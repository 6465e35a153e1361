#pragma once

#include "editor/FocusRing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrell
{
// A note from `lowest` to `highest`, shown by name and number ("C1 · 36") between two arrows:
// a click on an arrow steps one note, a vertical drag elsewhere moves a note per kPixelsPerNote,
// a double-click or an Alt-click goes back to the default. The arrow keys step one note, Page Up
// and Page Down an octave, Home and End go to the ends and Delete or Backspace to the default.
// Assistive technology reads it as a slider. It is no parameter: its owner hears each change.
class Vandrell_NoteStepper : public WithFocusRing<juce::Component>,
                             public juce::SettableTooltipClient
{
public:
    static constexpr int kPixelsPerNote = 6;
    static constexpr int kArrowWidth = 18;

    Vandrell_NoteStepper (int lowest, int highest, int defaultNote);

    int getNote() const { return note; }
    // Shows the note without telling the owner.
    void setNote (int newNote);
    int getLowest() const { return lowest; }
    int getHighest() const { return highest; }

    // The note the user chose, inside the range.
    std::function<void (int)> onChange;

    // Moves to the note (kept inside the range) and tells the owner when it changed.
    void choose (int wanted);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    const int lowest;
    const int highest;
    const int defaultNote;
    int note;
    int dragStartNote = 0;
    float dragStartY = 0.0f;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_NoteStepper)
};
} // namespace vandrell

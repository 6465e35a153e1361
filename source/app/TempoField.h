#pragma once

#include "editor/FocusRing.h"
#include "editor/VerticalDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrell
{
// The tempo as the plug-in's values are worked: dragged up or down (400 pixels for the whole range,
// with Shift 20 times finer), Alt-click back to 120 BPM, the keys of the plug-in's controls (arrows
// one BPM, with Shift a tenth, Page Up and Down ten, Home and End the ends, Delete the default), and
// typed after a click or Return, as the seed is: Return takes the number, Escape puts the old one
// back. Assistive technology reads it as a slider in BPM and can set it.
class TempoField : public WithFocusRing<juce::Label>
{
public:
    static constexpr double kDefaultTempo = 120.0;

    TempoField();

    double getTempo() const { return tempo; }
    // Limited to the transport's range and to tenths; with a notification onChange hears of it.
    void setTempo (double bpm, juce::NotificationType notification);
    std::function<void (double)> onChange;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    // The focus from Tab shows the ring; typing starts with a click or Return, not with the focus.
    void focusGained (juce::Component::FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void editorShown (juce::TextEditor* field) override;
    void textWasEdited() override;

private:
    double tempo = kDefaultTempo;
    VerticalDrag drag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoField)
};

// The text of a tempo: "120.0 BPM".
juce::String tempoText (double bpm);
} // namespace vandrell

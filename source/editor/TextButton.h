#pragma once

#include "editor/FocusRing.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// A button that draws only its caption, centred in the title font, and fires on press, or on Space
// or Return. Its owner listens for the clicks.
class Vandrell_TextButton : public WithFocusRing<juce::TextButton>
{
public:
    Vandrell_TextButton();

    void setCaption (juce::String newCaption);
    const juce::String& getCaption() const { return caption; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    juce::String caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_TextButton)
};
} // namespace vandrell

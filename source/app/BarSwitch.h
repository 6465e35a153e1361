#pragma once

#include "editor/FocusRing.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// A switch of the app's bar drawn as the plug-in's switches are: a ring in the theme's blue, filled
// while on, with its caption after it in the title font. A click, Space or Return switches it.
class BarSwitch : public WithFocusRing<juce::ToggleButton>
{
public:
    explicit BarSwitch (const juce::String& caption);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    bool keyPressed (const juce::KeyPress& key) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarSwitch)
};
} // namespace vandrell

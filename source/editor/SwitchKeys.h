#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrell
{
// Space and Return toggle a switch and press a button.
inline bool isToggleKey (const juce::KeyPress& key)
{
    return key.getKeyCode() == juce::KeyPress::spaceKey || key.getKeyCode() == juce::KeyPress::returnKey;
}

// A switch's accessibility actions: pressing it and toggling it both toggle it.
inline juce::AccessibilityActions toggleActions (const std::function<void()>& toggle)
{
    return juce::AccessibilityActions()
        .addAction (juce::AccessibilityActionType::press, toggle)
        .addAction (juce::AccessibilityActionType::toggle, toggle);
}
} // namespace vandrell

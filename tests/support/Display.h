#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether real windows can be opened: scripts/test runs the tests under Xvfb when there is no display.
inline bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
           && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

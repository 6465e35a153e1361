#pragma once

#include "engine/LevelDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vandrell
{
// The activity display: one bar in a column per position of the engine's level histories, the input
// level as bars in the upper lane, the wet level in the lower lane, a 16-part grid and the playhead.
// It draws only its own copy of the engine's display state, which the editor refreshes.
class Vandrell_Canvas : public juce::Component
{
public:
    static constexpr int kColumns = kDisplayLength;

    Vandrell_Canvas();

    void paint (juce::Graphics& g) override;

    int displayHead = 0;
    std::array<float, kColumns> inputLevelHistory {};
    std::array<float, kColumns> wetLevelHistory {};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_Canvas)
};
} // namespace vandrell

#pragma once

#include "engine/LevelDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vandrell
{
// The activity display: one bar in a column per position of the engine's level histories, the input
// level as bars in the upper lane, the wet level in the lower lane, a 16-part grid and the playhead.
// It draws only its own copy of the engine's display state, which the editor refreshes through show().
class Vandrell_Canvas : public juce::Component
{
public:
    static constexpr int kColumns = kDisplayLength;

    Vandrell_Canvas();

    void paint (juce::Graphics& g) override;

    // Takes a new copy of the display state and repaints only what it changes: the columns whose
    // levels differ and the playhead's old and new places. An unchanged state repaints nothing.
    void show (int head, const std::array<float, kColumns>& inputLevels, const std::array<float, kColumns>& wetLevels);

    int displayHead = 0;
    std::array<float, kColumns> inputLevelHistory {};
    std::array<float, kColumns> wetLevelHistory {};

private:
    float columnStep() const;
    // The pixels that history elements first..last and a playhead at `head` may touch.
    juce::Rectangle<int> areaOfElements (int first, int last) const;
    juce::Rectangle<int> areaOfPlayhead (int head) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vandrell_Canvas)
};
} // namespace vandrell

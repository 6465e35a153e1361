#pragma once

#include "editor/GestureKeyboard.h"

#include <string>
#include <vector>

// A gesture keyboard that writes down what it is asked, in order: "press 2", "release 2",
// "settings 40 at the note"; its settings are what it was last given.
class FakeGestureKeyboard : public vandrell::GestureKeyboard
{
public:
    void pressKey (int gesture) override { calls.push_back ("press " + std::to_string (gesture)); }
    void releaseKey (int gesture) override { calls.push_back ("release " + std::to_string (gesture)); }
    vandrell::GestureSettings getSettings() const override { return settings; }
    void setSettings (const vandrell::GestureSettings& newSettings) override
    {
        settings = newSettings;
        calls.push_back ("settings " + std::to_string (settings.baseNote)
                         + (settings.quantised ? " quantised" : " at the note"));
    }

    // The calls since the last look, which it forgets.
    std::vector<std::string> take()
    {
        auto taken = calls;
        calls.clear();
        return taken;
    }

    std::vector<std::string> calls;
    vandrell::GestureSettings settings;
};

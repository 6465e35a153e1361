#pragma once

#include "engine/Gestures.h"

namespace vandrell
{
// The gesture keys as the window plays them and the settings of how notes play. A change of the
// settings is a change of the instance that the host keeps with its project.
class GestureKeyboard
{
public:
    virtual ~GestureKeyboard() = default;

    // As a note at full velocity; the audio thread plays it at its next block.
    virtual void pressKey (int gesture) = 0;
    virtual void releaseKey (int gesture) = 0;

    virtual GestureSettings getSettings() const = 0;
    virtual void setSettings (const GestureSettings& settings) = 0;
};
} // namespace vandrell

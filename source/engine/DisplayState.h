#pragma once

#include "engine/LevelDisplay.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vandrell
{
// What the window shows of the engine: written by the audio thread, read by the editor's timer.
struct DisplayState
{
    DisplayState() { clearLevels(); }

    // Each level stands alone for the editor, which may see a mix of old and new ones anyway: plain
    // stores, without the fence of each ordered one, which would make these 2240 stores the largest
    // cost of a reset.
    void clearLevels()
    {
        for (std::size_t i = 0; i < (std::size_t) kDisplayLength; ++i)
        {
            inputLevels[i].store (0.0f, std::memory_order_relaxed);
            wetLevels[i].store (0.0f, std::memory_order_relaxed);
        }
    }

    std::atomic<float> tempo { 120.0f }; // beats per minute, at least 1
    std::atomic<int> head { 0 };
    std::atomic<std::uint32_t> keysDown { 0 }; // bit g: gesture g's key is down
    std::atomic<std::uint32_t> lanesPlaying { 0 }; // bit l: gesture lane l plays
    std::array<std::atomic<float>, kDisplayLength> inputLevels;
    std::array<std::atomic<float>, kDisplayLength> wetLevels;
};
} // namespace vandrell

#pragma once

#include <atomic>

namespace vandrell
{
// Positions of the level histories across one cycle of four beats.
constexpr int kDisplayLength = 1120;

// The history element for a bar phase in 0..1.
int displayIndex (float barPhase);

// Leaves the display head and the histories exactly as storing every sample's display index and
// levels in turn would, with one store of each per run of samples that share an index.
void writeLevelDisplay (const float* barPhases, const float* inputLevels, const float* wetLevels, int numSamples,
                        std::atomic<int>& displayHead, std::atomic<float>* inputHistory,
                        std::atomic<float>* wetHistory);
} // namespace vandrell

#include "engine/LevelDisplay.h"

namespace vandrell
{
int displayIndex (float barPhase)
{
    const auto scaled = (double) barPhase * (double) kDisplayLength;
    if (! (scaled > 0.0))
        return 0;
    return scaled >= (double) (kDisplayLength - 1) ? kDisplayLength - 1 : (int) scaled;
}

void writeLevelDisplay (const float* barPhases, const float* inputLevels, const float* wetLevels, int numSamples,
                        std::atomic<int>& displayHead, std::atomic<float>* inputHistory, std::atomic<float>* wetHistory)
{
    int runStart = 0;
    while (runStart < numSamples)
    {
        const auto index = displayIndex (barPhases[runStart]);
        auto runEnd = runStart + 1;
        while (runEnd < numSamples && displayIndex (barPhases[runEnd]) == index)
            ++runEnd;

        // The last sample of a run is the one a per-sample store would have left behind.
        displayHead.store (index);
        inputHistory[index].store (inputLevels[runEnd - 1]);
        wetHistory[index].store (wetLevels[runEnd - 1]);
        runStart = runEnd;
    }
}
} // namespace vandrell

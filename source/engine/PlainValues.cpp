/*
 * Converts by position alone: each index below must keep matching the order in which PlainValues
 * is filled, since nothing checks it.
 */
#include "engine/PlainValues.h"

namespace vandrell
{
EngineParameters engineParametersFrom (const PlainValues& values)
{
    EngineParameters engine;
    engine.rateNumerator = (int) values[0];
    engine.rateDenominator = (int) values[1];
    // A swing of 50 becomes 0.5, which decideTriggers turns into two equally long sub-steps; 75
    // gives the first three quarters of the pair.
    engine.swing = values[2] * 0.01f;
    engine.probability = values[3] * 0.01f;
    engine.through = values[4] != 0.0f;
    engine.divisions = (int) values[5];
    engine.sync = values[6] != 0.0f;
    engine.stereo = values[7] != 0.0f;
    engine.scatter = values[8] * 0.01f;
    engine.mix = values[9] * 0.01f;
    engine.decay = values[10] * 0.01f;
    engine.pitch = values[11];
    engine.reverse = values[12] * 0.01f;
    engine.tone = values[13] * 0.01f;
    engine.hold = values[14] != 0.0f;
    return engine;
}
} // namespace vandrell

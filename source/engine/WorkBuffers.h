#pragma once

#include <cstdint>
#include <memory>

namespace vandrell
{
// The per-block scratch signals of the engine, all sized to the prepared maximum block.
struct WorkBuffers
{
    // Frees any earlier buffers first, so a re-preparation never holds two sets at once.
    void allocate (int maximumBlockSize);

    // The size taken when the host gives no usable maximum.
    static constexpr int kFallbackSize = 512;

    int size = 0;

    std::unique_ptr<float[]> inputLeft, inputRight;
    std::unique_ptr<float[]> wetLeft, wetRight;
    std::unique_ptr<float[]> outputLeft, outputRight;
    std::unique_ptr<std::int32_t[]> subStepBuffer, triggerBuffer;
    std::unique_ptr<float[]> barPhaseBuffer;
    std::unique_ptr<float[]> panBuffer, gateLeftBuffer, gateRightBuffer;
    std::unique_ptr<float[]> scatterBuffer, mixBuffer;
    std::unique_ptr<float[]> inputLevelBuffer, wetLevelBuffer;
};
} // namespace vandrell

#include "engine/WorkBuffers.h"

#include <initializer_list>

namespace vandrell
{
void WorkBuffers::allocate (int maximumBlockSize)
{
    *this = WorkBuffers {};

    // Some hosts prepare with a maximum of 0 before they know it; longer blocks run in pieces.
    const auto n = static_cast<size_t> (maximumBlockSize > 0 ? maximumBlockSize : kFallbackSize);
    for (auto* buffer :
         { &inputLeft, &inputRight, &wetLeft, &wetRight, &outputLeft, &outputRight, &panBuffer, &gateLeftBuffer,
           &gateRightBuffer, &scatterBuffer, &mixBuffer, &inputLevelBuffer, &wetLevelBuffer })
        buffer->reset (new float[n]);

    subStepBuffer.reset (new std::int32_t[n]);
    triggerBuffer.reset (new std::int32_t[n]);
    barPhaseBuffer.reset (new float[n]());
    size = static_cast<int> (n);
}
} // namespace vandrell

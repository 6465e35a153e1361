#pragma once

#include <cstddef>

namespace vandrell
{
// Floats in memory that the system hands out zero-filled on first touch: a page takes physical
// memory only once something writes to it, so a large capacity costs what is used of it.
class DemandZeroBuffer
{
public:
    DemandZeroBuffer() = default;
    ~DemandZeroBuffer();

    DemandZeroBuffer (const DemandZeroBuffer&) = delete;
    DemandZeroBuffer& operator= (const DemandZeroBuffer&) = delete;

    // Frees what is held, then maps `size` zeroed floats. Returns false, holding nothing, when
    // the system refuses the memory.
    bool allocate (std::size_t size);
    void release();

    float* data() const { return floats; }

private:
    float* floats = nullptr;
    std::size_t bytes = 0;
};
} // namespace vandrell

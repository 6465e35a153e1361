#pragma once

#include <cstddef>

// Counts heap allocations and frees made through operator new/delete on the calling thread
// while an instance is alive.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t allocations() const;
    std::size_t frees() const;

private:
    std::size_t allocationsAtStart, freesAtStart;
};

#pragma once

#include <cstdint>

namespace vandrell
{
// The instance's random seed as the window shows and changes it. A change is a change of the
// instance that the host keeps with its project.
class InstanceSeed
{
public:
    virtual ~InstanceSeed() = default;

    virtual std::uint64_t getSeed() const = 0;
    virtual void setSeed (std::uint64_t newSeed) = 0;
    // A fresh seed from the system, as a new instance takes.
    virtual void rollSeed() = 0;
};
} // namespace vandrell

#include "engine/RandomSource.h"

#include <atomic>

namespace vandrell
{
namespace
{
constexpr std::uint64_t kCounterStep = 0x9e3779b97f4a7c15;

std::atomic<std::uint64_t> randomCounter { 0 };
static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

std::uint64_t splitMix64 (std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}
} // namespace

std::uint32_t nextRandomDraw()
{
    // Each caller gets a counter value of its own, so concurrent draws neither repeat nor wait.
    const auto counter = randomCounter.fetch_add (kCounterStep, std::memory_order_relaxed) + kCounterStep;
    return static_cast<std::uint32_t> (splitMix64 (counter) >> 33);
}

void seedRandomDraws (std::uint64_t seed) { randomCounter.store (seed, std::memory_order_relaxed); }
} // namespace vandrell

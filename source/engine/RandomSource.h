#pragma once

#include <cstdint>

namespace vandrell
{
// The engine's one process-wide sequence of random draws, shared by every instance and thread.
// Lock-free: a 64-bit counter advanced atomically and mixed by splitmix64, so a draw never waits
// on another thread and the sequence is the same on every platform. The plug-in never seeds it.

// The largest draw: 2^31 - 1, the range of glibc's rand.
constexpr std::uint32_t kMaximumRandomDraw = 0x7fffffff;

// The next draw, 0..kMaximumRandomDraw.
std::uint32_t nextRandomDraw();

// Restarts the sequence, for repeatable renders and tests.
void seedRandomDraws (std::uint64_t seed);
} // namespace vandrell

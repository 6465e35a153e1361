/*
 * Hashes the seed, a stream constant, an index and a slot into each raw draw, so no generator
 * state is carried along. at() continues or rebuilds the chains in `draws` and remembers the last
 * sequence and index. reverseDraw() reads that pair, so it belongs after the draw it refers to.
 * The returned references point at `draws`, which the next draw overwrites.
 */
#include "engine/RandomSource.h"

#include <cmath>

namespace vandrell
{
namespace
{
std::uint64_t splitMix64 (std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

// The next value of a chain: `previous` moved round the circle by distance..1 - distance.
float moveOn (float previous, double draw, float distance)
{
    const auto d = (double) distance;
    // With previous 0.9, distance 0.25 and draw 0.5, this is 1.4, which wraps to 0.4.
    const auto moved = (double) previous + d + draw * (1.0 - 2.0 * d);
    return (float) (moved - std::floor (moved));
}

// The order enters the key in uniform(): inserting or moving a slot changes what existing seeds
// give.
enum Slot
{
    fireLeftSlot,
    fireRightSlot,
    countLeftSlot,
    countRightSlot,
    panSlot,
    slotCount
};
} // namespace

void RandomSource::setSeed (std::uint64_t newSeed)
{
    seed = newSeed;
    // The held chains belong to the old seed, so at() must rebuild them.
    holdsDraws = false;
    freeIndex = 0;
}

double RandomSource::uniformIn (std::uint64_t stream, std::uint64_t key)
{
    // 53 random bits: a double in [0, 1).
    return (double) (splitMix64 (stream ^ splitMix64 (key)) >> 11) * 0x1p-53;
}

double RandomSource::uniform (Sequence sequence, std::int64_t index, int slot) const
{
    const auto stream = splitMix64 (seed + (sequence == Sequence::song ? 0x5e9ull : 0xf4eeull));
    // Keys of neighbouring indices never overlap: index 3 takes 15 to 19, index 4 starts at 20.
    return uniformIn (stream, (std::uint64_t) index * (std::uint64_t) slotCount + (std::uint64_t) slot);
}

double RandomSource::reverseDraw (bool rightChannel) const
{
    const auto stream = splitMix64 (seed + (lastSequence == Sequence::song ? 0x7e5ull : 0xf7e5ull));
    return uniformIn (stream, (std::uint64_t) lastIndex * 2u + (rightChannel ? 1u : 0u));
}

void RandomSource::drawSubStep (Sequence sequence, std::int64_t index, bool startsChains)
{
    const auto value = [&] (int slot, float previous, float distance)
    {
        const auto u = uniform (sequence, index, slot);
        return startsChains ? (float) u : moveOn (previous, u, distance);
    };

    draws.fireLeft = value (fireLeftSlot, draws.fireLeft, kFireDistance);
    draws.fireRight = value (fireRightSlot, draws.fireRight, kFireDistance);
    // The two counts are one chain: the right one follows the left one.
    draws.countLeft = value (countLeftSlot, draws.countRight, kCountDistance);
    // Must follow countLeft, which still needs the previous sub-step's countRight.
    draws.countRight = moveOn (draws.countLeft, uniform (sequence, index, countRightSlot), kCountDistance);
    draws.pan = value (panSlot, draws.pan, kPanDistance);
}

const SubStepDraws& RandomSource::at (Sequence sequence, std::int64_t index)
{
    // The second remainder handles negative indices: -1 gives 15, in the window starting at -16.
    const auto intoWindow = ((index % kWindow) + kWindow) % kWindow;
    const auto continues = holdsDraws && sequence == lastSequence;

    if (continues && index == lastIndex)
        return draws;

    // A window's first index is excluded, so stepping into a window gives the same draws as
    // jumping there.
    if (continues && intoWindow != 0 && index == lastIndex + 1)
    {
        drawSubStep (sequence, index, false);
    }
    else
    {
        // Anywhere else: from the start of the window, at most kWindow steps.
        const auto windowStart = index - intoWindow;
        for (auto k = windowStart; k <= index; ++k)
            drawSubStep (sequence, k, k == windowStart);
    }

    lastSequence = sequence;
    lastIndex = index;
    holdsDraws = true;
    return draws;
}

const SubStepDraws& RandomSource::atSongIndex (std::int64_t songIndex) { return at (Sequence::song, songIndex); }

const SubStepDraws& RandomSource::next() { return at (Sequence::free, freeIndex++); }
} // namespace vandrell

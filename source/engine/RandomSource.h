#pragma once

#include <cstdint>

namespace vandrell
{
// The random values one sub-step decides with, each in 0..1.
struct SubStepDraws
{
    float fireLeft = 0.0f; // whether it fires: both channels when linked, the left one in stereo mode
    float fireRight = 0.0f; // whether the right channel fires in stereo mode
    float countLeft = 0.0f; // the repeat count: both channels when linked, the left one in stereo mode
    float countRight = 0.0f; // the right channel's repeat count in stereo mode
    float pan = 0.0f; // the scatter position
};

// An instance's own random source. The draws of a sub-step are a pure function of the seed and
// of an index: while the host plays, the sub-step's place in the song (two per pair, counted from
// the song's start), so the same place always decides alike; otherwise a count of the instance's
// own.
//
// Each kind of draw is a chain that keeps consecutive values apart: a value is the previous one
// moved round the circle 0..1 by at least the minimum distance and at most 1 minus it, so it is
// always at least that far from the previous one while each value alone stays exactly uniform.
// The chains start afresh every kWindow sub-steps, so any sub-step's draws take at most kWindow
// steps to find, however far into the song the host jumps.
class RandomSource
{
public:
    static constexpr std::int64_t kWindow = 16;
    static constexpr float kFireDistance = 0.25f;
    static constexpr float kCountDistance = 0.1f;
    static constexpr float kPanDistance = 0.15f;

    explicit RandomSource (std::uint64_t initialSeed = 0) { setSeed (initialSeed); }

    void setSeed (std::uint64_t newSeed);
    std::uint64_t getSeed() const { return seed; }

    // The draws of the sub-step at `songIndex`.
    const SubStepDraws& atSongIndex (std::int64_t songIndex);

    // The draws of the next sub-step while the host gives no position.
    const SubStepDraws& next();

    // Whether the sub-step drawn last plays backwards, a plain draw in [0, 1) per channel from a
    // stream of its own: asking for it, or not, changes no other draw.
    double reverseDraw (bool rightChannel) const;

private:
    enum class Sequence
    {
        song,
        free
    };

    const SubStepDraws& at (Sequence sequence, std::int64_t index);
    void drawSubStep (Sequence sequence, std::int64_t index, bool startsChains);
    double uniform (Sequence sequence, std::int64_t index, int slot) const;
    static double uniformIn (std::uint64_t stream, std::uint64_t key);

    std::uint64_t seed = 0;
    Sequence lastSequence = Sequence::song;
    std::int64_t lastIndex = 0;
    bool holdsDraws = false;
    std::int64_t freeIndex = 0;
    SubStepDraws draws;
};
} // namespace vandrell

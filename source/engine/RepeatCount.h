#pragma once

namespace vandrell
{
// How many times a fired sub-step repeats its slice, for one `Divisions` setting: a range that
// grows with the divisions, or with Sync a prefix of the musical counts 2, 3, 4, 6, … 32.
class RepeatCount
{
public:
    explicit RepeatCount (int divisions);

    // The count for a random draw in 0..1.
    int fromDraw (float draw, bool sync) const;

private:
    float scale, offset, tableScale;
};
} // namespace vandrell

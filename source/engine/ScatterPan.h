#pragma once

namespace vandrell
{
// Moves the share p of the left wet signal into the right channel (p > 0), or the share -p of
// the right one into the left (p < 0). At ±1 one channel carries both and the other is silent.
inline void scatterPan (float p, float& left, float& right)
{
    float keepLeft = 1.0f, toRight = 0.0f, fromRight = 0.0f, keepRight = 1.0f;

    if (p < -1.0f)
    {
        fromRight = 1.0f;
        keepRight = 0.0f;
    }
    else if (p < 0.0f)
    {
        fromRight = -p;
        keepRight = 1.0f + p;
    }
    else if (p > 1.0f)
    {
        keepLeft = 0.0f;
        toRight = 1.0f;
    }
    else if (p > 0.0f)
    {
        keepLeft = 1.0f - p;
        toRight = p;
    }

    const auto l = left, r = right;
    left = keepLeft * l + fromRight * r;
    right = keepRight * r + toRight * l;
}
} // namespace vandrell

#pragma once

namespace vandrell
{
// Uniform values in 0..1 from the process-wide random draws, kept at least `minimumDistance` away from
// the previous accepted value when ten tries allow it.
class StatefulPRNG
{
public:
    explicit StatefulPRNG (float distance = 0.1f)
        : minimumDistance (distance)
    {}

    float generateValue();

    void setMinimumDistance (float distance) { minimumDistance = distance; }
    float getMinimumDistance() const { return minimumDistance; }
    float getLastValue() const { return lastValue; }

private:
    float lastValue = 0.0f;
    float minimumDistance;
};
} // namespace vandrell

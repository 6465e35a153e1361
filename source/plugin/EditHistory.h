#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace vandrell
{
// Everything of an instance that undo and redo take back: the fifteen parameters (normalised, in
// host order), the setting A/B compare keeps aside and which of the two plays, the seed and the
// current preset.
struct InstanceSettings
{
    std::array<float, 15> parameters {};
    bool otherSettingKept = false; // until A/B compare is first used, B is whatever A is
    std::array<float, 15> otherSetting {}; // zeros while not kept
    bool bShown = false;
    std::uint64_t seed = 0;
    juce::String presetPath;

    bool operator== (const InstanceSettings& other) const
    {
        return parameters == other.parameters && otherSettingKept == other.otherSettingKept
               && otherSetting == other.otherSetting && bShown == other.bShown && seed == other.seed
               && presetPath == other.presetPath;
    }
    bool operator!= (const InstanceSettings& other) const { return ! operator== (other); }
};

// A bounded list of steps, each the settings before and after it. A new step drops the steps undone
// before it; beyond the capacity the oldest go. Message thread only.
class EditHistory
{
public:
    static constexpr std::size_t kDefaultCapacity = 1000;

    struct Step
    {
        InstanceSettings before, after;
    };

    explicit EditHistory (std::size_t capacity = kDefaultCapacity);

    // A step that changes nothing is not one.
    void add (const InstanceSettings& before, const InstanceSettings& after);

    // The step to take back or to do again, or nothing; the history moves past it.
    const Step* undo();
    const Step* redo();

    std::size_t undoSteps() const { return done; }
    std::size_t redoSteps() const { return steps.size() - done; }
    std::size_t getCapacity() const { return capacity; }

private:
    std::size_t capacity;
    std::deque<Step> steps;
    std::size_t done = 0; // steps[0, done) are done, the rest undone
};
} // namespace vandrell

/*
 * Keeps undo and redo in one deque: done divides the steps, so undo and redo only move it, while
 * adding cuts off what lies beyond.
 */
#include "plugin/EditHistory.h"

namespace vandrell
{
EditHistory::EditHistory (std::size_t capacityToKeep)
    : capacity (juce::jmax<std::size_t> (1, capacityToKeep))
{}

void EditHistory::add (const InstanceSettings& before, const InstanceSettings& after)
{
    if (before == after)
        return;

    steps.erase (steps.begin() + (std::ptrdiff_t) done, steps.end());
    steps.push_back ({ before, after });
    // With capacity 3 and three done steps, a fourth drops the first and done stays 3.
    if (steps.size() > capacity)
        steps.pop_front();
    done = steps.size();
}

const EditHistory::Step* EditHistory::undo()
{
    if (done == 0)
        return nullptr;
    return &steps[--done];
}

const EditHistory::Step* EditHistory::redo()
{
    if (done == steps.size())
        return nullptr;
    return &steps[done++];
}
} // namespace vandrell

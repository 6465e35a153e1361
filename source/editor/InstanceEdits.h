#pragma once

#include <functional>

namespace vandrell
{
// The instance's undo history and A/B compare as the window uses them. The history outlives the
// window; every change the window makes is one step of it.
class InstanceEdits
{
public:
    virtual ~InstanceEdits() = default;

    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;

    // Whatever the change does is one step (a preset load, say).
    virtual void asOneStep (const std::function<void()>& change) = 0;

    // Whether the parameters are setting B; otherwise they are A.
    virtual bool isBShown() const = 0;
    // Sets the parameters to the other setting and keeps the one they were aside.
    virtual void switchSetting() = 0;
    virtual void copyAToB() = 0;
    virtual void copyBToA() = 0;
};
} // namespace vandrell

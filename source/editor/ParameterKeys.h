#pragma once

#include "editor/ParameterAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrell
{
// The keys every parameter control answers: the arrows move one step (with Shift a fine one),
// Page Up and Page Down a large one, Home and End go to the ends and Delete or Backspace to the
// default. A whole step of a parameter with steps is its smallest move. Each key is one host
// gesture. Returns whether the key was one of these.
bool applyParameterKey (Vandrell_ParameterAttachment& attachment, const juce::KeyPress& key);
} // namespace vandrell

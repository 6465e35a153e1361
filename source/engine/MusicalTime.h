#pragma once

namespace vandrell
{
// A whole note is four beats: at T beats per minute it lasts kWholeNoteSecondsAtOneBpm / T seconds.
constexpr float kWholeNoteSecondsAtOneBpm = 240.0f;
} // namespace vandrell

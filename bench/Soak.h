#pragma once

// One long run of the engine at its extreme settings with random automation (see README.md).
// Prints what it found and returns the process's exit code: 0 when no output sample was NaN,
// infinite or denormal.
int runSoak (double seconds);

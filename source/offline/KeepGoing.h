#pragma once

#include <functional>

namespace vandrell
{
// Asked with the fraction of a long job done; when it says no, the job stops. Empty: never stops.
using KeepGoing = std::function<bool (double)>;
} // namespace vandrell

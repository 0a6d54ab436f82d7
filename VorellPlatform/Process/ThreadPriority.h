#pragma once

#include <functional>

namespace VorellPlatform {

// Makes the calling thread yield the processor more readily: its niceness goes up by the given
// steps (at most to 19). Threads it starts afterwards inherit the new niceness; it cannot be
// taken back without privileges.
void lowerThisThreadsPriority(int steps);

// Runs the work on a short-lived thread of the given lowered priority and waits for it: the
// threads the work starts (an encoder's pool) keep that priority while the caller's is unchanged.
void runAtLowerPriority(int steps, const std::function<void()>& work);

}  // namespace VorellPlatform

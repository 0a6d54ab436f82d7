#pragma once

namespace VorellPlatform {

// A capture passes through buffers the size of the screen on several threads. The C
// allocator keeps what each thread's pool freed, for the next buffers, so without these
// the program's memory would grow with every capture and stay.

// At start: one pool for all threads instead of one for every thread that ever allocated.
void limitAllocatorPools();
// Once captures are over: gives the free memory the pools hold back to the system. Not
// during a run of captures, whose buffers would have to be fetched from it again.
void returnFreeMemory();

}  // namespace VorellPlatform

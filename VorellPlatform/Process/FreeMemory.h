#pragma once

namespace VorellPlatform {

// A capture passes through buffers the size of the screen on several threads. The C
// allocator would keep each thread's pool of them, and serve later large buffers from
// those pools, so the program's memory would grow with every capture and stay.

// At start: few pools, and every large buffer in memory of its own that goes back to the
// system when freed.
void limitAllocatorPools();
// After a capture: gives the free memory the pools still hold back to the system.
void returnFreeMemory();

}  // namespace VorellPlatform

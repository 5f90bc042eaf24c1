#pragma once
#include <cstddef>

// Every allocation of the kit: 16-byte aligned (or more when asked), under the
// physics memory label, safe from any thread.
void* PhysicsKitAllocate(size_t size, size_t alignment = 16);
void PhysicsKitFree(void* p);
// Blocks allocated through the kit and not yet freed.
long PhysicsKitLiveAllocationCount();

#pragma once
#include <cstddef>
#include <cstdint>

// The scheduling priority a thread priority (0 low, 1 below normal, 2 normal,
// 4 high) maps to, given the policy's range and the thread's priority at
// creation. Linux's normal scheduler has the range 0..0, so there every
// priority maps to 0.
int ThreadPriorityTarget(int32_t priority, int minimum, int maximum, int defaultPriority);

// Linux keeps at most 15 characters of a thread's name.
constexpr size_t kPlatformThreadNameCapacity = 16;

// Copies the first 15 characters of name (or "" for null) into out.
void PlatformThreadName(const char* name, char (&out)[kPlatformThreadNameCapacity]);

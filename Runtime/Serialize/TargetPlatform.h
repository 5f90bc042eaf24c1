#pragma once
#include <cstdint>

// The target platform number of the running player: data laid out for it
// uses this process's own layout.
constexpr int32_t kPlayerOwnTarget = -2;

// Whether a build target uses 64-bit pointers, so that offset pointers laid
// out for it take 8 bytes: the player's own target and the 64-bit desktop
// and console targets (19, 22, 24, 25).
bool IsTarget64Bit(int32_t targetPlatform);

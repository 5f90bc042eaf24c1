#pragma once
// Values the 2D physics tests hand the classes, and the patching of their
// written bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();
// A float no joint holds of its own, set and then replaced in its bytes.
inline constexpr float kPlantMark = 0.4375f;
// Radians per degree.
inline constexpr float kDegrees = 0.017453292f;

// Overwrites the float stored at `offset`.
inline void SetFloatAt(std::vector<uint8_t>& bytes, size_t offset, float value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

#pragma once

// The float factors between radians and degrees that the rotation wrappers
// use; internal to the module.
namespace OrvelEngine
{
inline constexpr float kDegreesPerRadian = 57.29578F;
inline constexpr float kRadiansPerDegree = 0.017453292F;
} // namespace OrvelEngine

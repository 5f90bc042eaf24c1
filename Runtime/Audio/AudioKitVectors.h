#pragma once
// The engine's vectors as the audio kit takes them.
#include <cmath>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Core/Math.h"

inline AudioKitVector ToAudioKitVector(const Vector3f& v)
{
    return AudioKitVector{v.x, v.y, v.z};
}

// The kit refuses a whole placement whose velocity is not finite (a jump from
// a place that was not a number, or one too far for a float): the sound or
// the ear would stay where it was. Such a velocity is none, so the placement
// still goes through, without doppler for that frame.
inline Vector3f DopplerVelocity(const Vector3f& velocity)
{
    const bool finite = std::isfinite(velocity.x) && std::isfinite(velocity.y) && std::isfinite(velocity.z);
    return finite ? velocity : Vector3f(0, 0, 0);
}

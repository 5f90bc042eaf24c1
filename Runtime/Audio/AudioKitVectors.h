#pragma once
// The engine's vectors as the audio kit takes them.
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Core/Math.h"

inline AudioKitVector ToAudioKitVector(const Vector3f& v)
{
    return AudioKitVector{v.x, v.y, v.z};
}

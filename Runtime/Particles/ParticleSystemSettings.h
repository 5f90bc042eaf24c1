#pragma once
#include <cstdint>
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

// The serialized settings of a particle system, at the object's own level.
struct ParticleSystemSettings
{
    float lengthInSec = 5.0F;
    float startDelay = 0.0F;
    float speed = 1.0F;
    uint32_t randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    // True: particles live in the system's local space and follow its Transform.
    bool moveWithTransform = true;

    // lengthInSec into 0.1 .. 100000; negative delay and speed become 0.
    void Validate();
};

// What the modules read of the system's run-time state.
struct ParticleSystemPlayState
{
    // The Transform's matrix without scale, and its inverse.
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity = Vector3f(0, 0, 0);
    // The Transform's lossy scale.
    Vector3f emitterScale = Vector3f(1, 1, 1);
    float systemTime = 0;
};

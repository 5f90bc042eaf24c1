#pragma once
#include "Runtime/Core/Math.h"

// The argument of "OnAnimatorMoveBuiltin" (parameter code
// kAnimatorMoveParameter; the message data holds a pointer to it): the root
// motion an Animator hands to the body that moves its game object. A body
// that moves the object itself sets `handled`; when nobody did, the Animator
// places the transform.
struct RootMotionRecord
{
    // World-space displacement of this evaluation.
    Vector3f deltaPosition;
    // The new world rotation.
    Quaternionf rotation;
    // 1: the animation drives the vertical motion; 0: gravity does.
    float gravityWeight;
    bool handled;
};

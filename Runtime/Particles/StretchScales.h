#pragma once
// The stretch factors both particle renderers read from their files.
#include "Runtime/BaseObject/Objects.h"

// A stretch factor that is not a finite number would put the stretched
// corners (and a backward stretch's bounds) at NaN or infinity: each such
// factor is reported, naming the renderer's class and the field, and taken as 0.
void TakeNonFiniteStretchScalesAsZero(const char* rendererClass, InstanceID renderer, float& cameraVelocityScale,
                                      float& velocityScale, float& lengthScale);

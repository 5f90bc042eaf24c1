#pragma once
// The stretch factors both particle renderers read from their files.
#include "Runtime/BaseObject/Objects.h"

// A stretch factor that is not a finite number would put the stretched
// corners (and a backward stretch's bounds) at NaN or infinity: each such
// factor is taken as 0 and then reported, naming the renderer's class and the
// field: the renderer is not touched after the first report.
void TakeNonFiniteStretchScalesAsZero(const char* rendererClass, InstanceID renderer, float& cameraVelocityScale,
                                      float& velocityScale, float& lengthScale);

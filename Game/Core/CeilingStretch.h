#pragma once
// Stretches its object vertically up to the ceiling above it (a 2D ray of
// at most 20 units against `ceilingMask`; y = 0 when nothing is hit) and
// regroups it under "StretchedObjects" below the HUD's UI root.
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

class CeilingStretch : public OrvelEngine::DurnexBehaviour
{
public:
    OrvelEngine::LayerMask ceilingMask{0};

    void Start();
};

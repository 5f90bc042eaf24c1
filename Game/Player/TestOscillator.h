#pragma once
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

// A moving ground for trying the body out: it swings ±5 units along x, or
// bobs 3 units along y until P sends it to (0, 20, 0) for good.
class TestOscillator : public OrvelEngine::DurnexBehaviour
{
public:
    bool vertical = false;
    OrvelEngine::Vector3 startPosition{0.0F, 0.0F, 0.0F};
    bool released = false;

    void Start();
    void Update();
};

#pragma once
// The boss's health bar: each hit takes ten hit points off and shrinks the
// bar by a tenth of the full bar's hundred points.
#include <cstdint>
#include "ScriptAPI/SceneClasses.h"

class StepHealthBar : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::Transform> bar;
    int32_t maxHitPoints = 0;
    OrvelEngine::Vector3 scale{1.0F, 1.0F, 1.0F};
    float remaining = 0.0F;
    int32_t damageTaken = 0;

    void TakeStep();
};

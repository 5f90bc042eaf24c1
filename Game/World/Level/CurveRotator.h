#pragma once
// Turns a transform about z back and forth between two angles along a
// curve per leg, waiting at the ends, or spins it on with a looping curve.
// Started at Start with autoStart, or by SetActivated.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/AnimationClasses.h"
#include "ScriptAPI/SceneClasses.h"

class CurveRotator : public OrvelEngine::DurnexBehaviour
{
public:
    using CurveRef = Durnex::Ref<OrvelEngine::AnimationCurve>;

    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::Transform> target;
    bool loop = false;
    float angle = 0.0F;
    float speed = 0.0F;
    float phase = 0.0F;
    bool centered = false;
    CurveRef forwardCurve;
    float forwardWait = 0.0F;
    CurveRef backwardCurve;
    float backwardWait = 0.0F;
    bool reverse = false;
    bool autoStart = false;
    Durnex::Ref<OrvelEngine::Transform> rotated;
    OrvelEngine::Vector3 startEuler{0.0F, 0.0F, 0.0F};
    OrvelEngine::Vector3 endEuler{0.0F, 0.0F, 0.0F};
    int32_t direction = 0;

    void Awake();
    void Start();
    void SetActivated(bool on);

    CurveRef get_CurrentCurve() const { return direction == 1 ? forwardCurve : backwardCurve; }
    int32_t get_Sign() const { return reverse ? -1 : 1; }
    int32_t get_Direction() const { return direction; }
    void set_Direction(int32_t value) { direction = value; }

    Durnex::Enumerator RotateRoutine();
};

#pragma once
// Sets up the curve movers under one parent before they run: phases evenly
// spaced from left to right, one speed, one pair of curves.
#include "ScriptAPI/AnimationClasses.h"
#include "ScriptAPI/SceneClasses.h"

class CurveMoverGroup : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    bool setPhases = false;
    float phaseStep = 0.0F;
    bool setSpeed = false;
    float speed = 0.0F;
    bool setCurves = false;
    Durnex::Ref<OrvelEngine::AnimationCurve> forwardCurve;
    Durnex::Ref<OrvelEngine::AnimationCurve> backwardCurve;

    void Start();
    // The order of the movers: their world x.
    static float SortKey(Durnex::Ref<OrvelEngine::Transform> transform) { return transform->get_position().x; }
};

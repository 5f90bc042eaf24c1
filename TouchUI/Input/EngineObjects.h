#pragma once
// The engine objects the input side holds references to. The kit never looks
// inside them: it passes them back to the script calls that made them, and
// compares them.
// OrvelEngine.RaycastHit and OrvelEngine.TouchInfo are the script API's own records.
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/MathValues.h"

namespace OrvelEngine
{
class Camera;
class Collider;
class Transform;
class GameObject;
class TouchScreenKeyboard;

// The phases of OrvelEngine.TouchInfo.m_TouchPhase.
enum TouchPhase : int
{
    kTouchPhaseBegan = 0,
    kTouchPhaseMoved = 1,
    kTouchPhaseStationary = 2,
    kTouchPhaseEnded = 3,
    kTouchPhaseCanceled = 4,
};
} // namespace OrvelEngine

#pragma once
// The engine objects the input side holds references to. The kit never looks
// inside them: it passes them back to the script calls that made them, and
// compares them.
// OrvelEngine.RaycastHit is the script API's own hit record.
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
class Camera;
class Collider;
class Transform;
class GameObject;
class TouchScreenKeyboard;

// OrvelEngine.Touch as Input.GetTouch answers it (40 bytes).
struct Touch
{
    int m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int m_TapCount;
    int m_Phase;

    int get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    Vector2 get_deltaPosition() const { return m_PositionDelta; }
    int get_phase() const { return m_Phase; }
};
static_assert(sizeof(Touch) == 40, "the engine's touch record is 40 bytes");

enum TouchPhase : int
{
    kTouchPhaseBegan = 0,
    kTouchPhaseMoved = 1,
    kTouchPhaseStationary = 2,
    kTouchPhaseEnded = 3,
    kTouchPhaseCanceled = 4,
};
} // namespace OrvelEngine

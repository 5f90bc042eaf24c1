#pragma once
#include <cstddef>
#include <cstdint>
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
class GameObject;
class Transform;

// OrvelEngine.CharacterController: an upright capsule moved by the engine
// (no script calls of its own).
class CharacterController : public Collider
{
};

// OrvelEngine.ControllerColliderHit: what "OnControllerColliderHit" hands a
// script, made by the engine for each shape a controller's move met.
class ControllerColliderHit : public System::Object
{
public:
    Ref<CharacterController> m_Controller;
    Ref<Collider> m_Collider;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength = 0.0F;
    int32_t m_Push = 0;

    Ref<CharacterController> get_controller() const { return m_Controller; }
    Ref<Collider> get_collider() const { return m_Collider; }
    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    Vector3 get_moveDirection() const { return m_MoveDirection; }
    float get_moveLength() const { return m_MoveLength; }
    // The hit collider's transform and game object; null when it is gone.
    Ref<Transform> get_transform();
    Ref<GameObject> get_gameObject();
};

// After Collider is built.
void RegisterControllerColliderHitClasses(Durnex::Image* image);
} // namespace OrvelEngine

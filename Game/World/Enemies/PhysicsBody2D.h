#pragma once
// The small bodies of the level: enemies, dropped items and projectiles move
// themselves instead of using rigid bodies. FacingBody2D knows the object's
// size (from its 2D box), its facing and the "Graphics" child it turns to
// face left; PhysicsBody2D adds a velocity, optional gravity over a downward
// ground probe, a one-time ground snap, turning, jumping, a timed stun and an
// optional tilt along the flight direction. PhysicsBody2D has no Update:
// the component built on it calls Step once per frame.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

class FacingBody2D : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    OrvelEngine::LayerMask groundMask{0};
    Durnex::Ref<OrvelEngine::Transform> cachedTransform;
    Durnex::Ref<OrvelEngine::BoxCollider2D> box;
    Durnex::Ref<OrvelEngine::Transform> graphics;
    float halfWidth = 0.0F;
    float halfHeight = 0.0F;
    int32_t facing = 0;
    bool active = false;

    virtual ~FacingBody2D() = default;
    virtual void Awake();
    // The graphics child faces right for +1 and left otherwise.
    void ApplyFacing();

    float get_HalfWidth() const { return halfWidth; }
    void set_HalfWidth(float value) { halfWidth = value; }
    float get_HalfHeight() const { return halfHeight; }
    void set_HalfHeight(float value) { halfHeight = value; }
    int32_t get_Facing() const { return facing; }
    void set_Facing(int32_t value) { facing = value; }
    bool get_Active() const { return active; }
    void set_Active(bool value) { active = value; }
};

class PhysicsBody2D : public FacingBody2D
{
public:
    using Vector2 = OrvelEngine::Vector2;
    using Vector3 = OrvelEngine::Vector3;

    // The start snap looks this far down; the gravity probe this far.
    static constexpr float kSnapDistance = 6.0F;
    static constexpr float kGroundProbeDistance = 20.0F;
    // The centre rests this far above hit point + half height.
    static constexpr float kGroundClearance = 0.01F;

    bool useGravity = false;
    float gravity = 0.0F;
    bool snapToGround = true;
    float moveSpeed = 0.0F;
    float jumpHeight = 2.0F;
    bool startFacingRight = true;
    bool flipGraphics = true;
    bool alignToVelocity = false;
    Vector3 lastPosition{0.0F, 0.0F, 0.0F};
    Vector3 displacement{0.0F, 0.0F, 0.0F};
    Vector3 velocity{0.0F, 0.0F, 0.0F};
    float groundY = 0.0F;
    float stunTime = 0.0F;
    bool stunned = false;
    bool grounded = false;

    void Awake() override;
    virtual void Start();

    // One frame of movement; the owner calls it from its movement coroutine.
    void Step();
    void AfterMove();

    Vector3 get_Velocity() const { return velocity; }
    bool get_Grounded() const { return grounded; }
    void set_Grounded(bool value) { grounded = value; }

    void SetVelocity(Vector2 v) { velocity = Vector3{v.x, v.y, 0.0F}; }
    void SetVelocityX(float x) { velocity.x = x; }
    void SetVelocityY(float y) { velocity.y = y; }
    void Jump(float height) { velocity.y = JumpSpeed(height); }
    float JumpSpeed(float height) const;
    void SetY(float y);
    void Turn();
    void TurnQuietly();
    void Stun(float seconds);
    Durnex::Enumerator StunRoutine();

private:
    void SendStunned(bool on);
};

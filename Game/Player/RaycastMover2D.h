#pragma once
// The hero's kinematic body. Each frame it adds gravity to its velocity and
// moves by velocity × frame time, resolving the move with fans of 2D rays
// cast from 0.02 inside its box: walls stop it, slopes up to the limit angle
// are climbed and descended, one-way layers block only downward moves (and
// not for 0.1 s after DropThrough), the ground it stands on carries it and
// hears OnGroundEnter / OnGroundStay / OnGroundExit with the body as
// argument, marked landing surfaces hold it up, and the level bounds clamp
// it. Other code sets velocities through the operations below and reads the
// contact flags; it never moves the transform itself.
#include <cstdint>
#include "Game/Player/MoverParameters.h"
#include "Game/Player/MoverState.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

class RaycastMover2D : public OrvelEngine::DurnexBehaviour
{
public:
    using Vector2 = OrvelEngine::Vector2;
    using Vector3 = OrvelEngine::Vector3;

    // Rays start this far inside the box; hit distances are shortened by it again.
    static constexpr float kSkin = 0.02F;
    // tan(75°) in single precision: how far down the slope probe looks per unit of half width.
    static const float maxSlopeProbeTangent;

    // Fields, in the order scenes store them.
    OrvelEngine::LayerMask solidMask{0};
    OrvelEngine::LayerMask oneWayMask{0};
    Durnex::Ref<MoverParameters> baseParameters;
    int32_t rowRayCount = 8;
    int32_t columnRayCount = 4;
    bool sendGroundMessages = true;
    float trailingRayOffset = 0.9F;
    Vector2 velocity{0.0F, 0.0F};
    Durnex::Ref<OrvelEngine::Transform> cachedTransform;
    Vector3 initialScale{1.0F, 1.0F, 1.0F};
    Durnex::Ref<OrvelEngine::BoxCollider2D> box;
    Durnex::Ref<MoverParameters> zoneParameters;
    float jumpCooldown = 0.0F;
    Durnex::Ref<OrvelEngine::GameObject> previousGroundObject;
    OrvelEngine::LayerMask effectiveMask{0};
    bool airJumpUsed = false;
    bool wasGrounded = false;
    Vector3 groundAnchorWorld{0.0F, 0.0F, 0.0F};
    Vector3 groundAnchorLocal{0.0F, 0.0F, 0.0F};
    bool aboveLandingSurface = false;
    Durnex::Ref<OrvelEngine::Transform> landingSurface;
    Vector3 cornerTopLeft{0.0F, 0.0F, 0.0F};
    Vector3 cornerBottomRight{0.0F, 0.0F, 0.0F};
    Vector3 cornerBottomLeft{0.0F, 0.0F, 0.0F};
    float rowSpacing = 0.0F;
    float columnSpacing = 0.0F;
    bool collisionsEnabled = true;
    bool oneWayEnabled = true;
    Durnex::Ref<MoverState> state;
    Durnex::Ref<OrvelEngine::GameObject> groundObject;
    Vector3 groundVelocity{0.0F, 0.0F, 0.0F};

    RaycastMover2D();

    // Engine callbacks.
    void Awake();
    void Update() { Step(); }
    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
    void OnTriggerStay2D(Durnex::Ref<OrvelEngine::Collider2D> other);
    void OnTriggerExit2D(Durnex::Ref<OrvelEngine::Collider2D> other);

    // One frame: cooldown, gravity, the move.
    void Step();
    void Displace(Vector2 delta);

    // Accessors.
    Vector2 get_Velocity() const { return velocity; }
    bool get_CollisionsEnabled() const { return collisionsEnabled; }
    void set_CollisionsEnabled(bool value) { collisionsEnabled = value; }
    bool get_OneWayEnabled() const { return oneWayEnabled; }
    void set_OneWayEnabled(bool value) { oneWayEnabled = value; }
    Durnex::Ref<MoverParameters> get_ActiveParameters() const { return zoneParameters ? zoneParameters : baseParameters; }
    Durnex::Ref<MoverState> get_State() const { return state; }
    void set_State(Durnex::Ref<MoverState> value) { state = value; }
    Durnex::Ref<OrvelEngine::GameObject> get_GroundObject() const { return groundObject; }
    void set_GroundObject(Durnex::Ref<OrvelEngine::GameObject> value) { groundObject = value; }
    Vector3 get_GroundVelocity() const { return groundVelocity; }
    void set_GroundVelocity(Vector3 value) { groundVelocity = value; }

    // Operations.
    Vector2 ScaledSize();
    bool JumpAllowed();
    bool DoubleJumpAllowed();
    float SpeedForHeight(float height);
    void SetVelocityX(float x);
    void SetVelocityYForHeight(float height);
    void SetVelocityForHeight(float x, float height);
    void AddVelocityForHeight(float x, float height);
    void StartJump();
    void StartDoubleJump();
    void DropThrough();
    Durnex::Enumerator ReenableOneWay();

    // The steps of a move, in the order Displace runs them.
    void FollowGround(float deltaTime);
    void ComputeRayCorners();
    void ProbeDescendingSlope(Vector2& delta);
    void SweepHorizontal(Vector2& delta);
    // False for a wall (the angle rounds to 90, ties to even); true when the
    // slope took over the horizontal move.
    bool ClimbSlope(Vector2& delta, float angle, bool goingRight);
    void SweepVertical(Vector2& delta);
    void SnapToLandingSurface();
    void ClampToLevelBounds();

private:
    OrvelEngine::RaycastHit2D Cast(Vector2 origin, Vector2 direction, float distance);
    void SendGroundMessage(const Durnex::Ref<OrvelEngine::GameObject>& target, const Durnex::Ref<System::String>& message);
    // Reports a move of no finite number and zeroes it (and the velocity) on
    // the axes that have none.
    void DropNonFiniteMove(OrvelEngine::Vector2& delta);
    void TestLandingSurface(const Durnex::Ref<OrvelEngine::Collider2D>& other);

    // Names made once, so that a step allocates nothing.
    Durnex::Ref<System::String> m_GroundEnter;
    Durnex::Ref<System::String> m_GroundStay;
    Durnex::Ref<System::String> m_GroundExit;
    Durnex::Ref<System::String> m_LandingSurfaceTag;
};

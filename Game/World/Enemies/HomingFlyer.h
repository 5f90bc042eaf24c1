#pragma once
// A flying enemy that moves straight toward the player's centre at a
// constant speed, ignoring gravity and walls. Near the player it either
// waits where it is or, with keepAway, flees until the player is far
// enough again and then turns back. It turns its graphics toward the
// player and can be stunned. A flyer whose speed was 0 at start never moves.
// ProximityFlyer switches itself on and off by its distance to the player,
// about once a second, and tells its own object with "OnPlayerNear".
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"

class HomingFlyer : public OrvelEngine::DurnexBehaviour
{
public:
    using Vector3 = OrvelEngine::Vector3;

    // Fields, in the order scenes store them.
    float speed = 0.0F;
    bool facePlayer = true;
    bool startFacingRight = true;
    float nearDistance = 0.0F;
    bool keepAway = false;
    float farDistance = 0.0F;
    Durnex::Ref<OrvelEngine::Transform> player;
    Durnex::Ref<OrvelEngine::Transform> cachedTransform;
    bool active = false;
    Durnex::Ref<OrvelEngine::Transform> graphics;
    bool stopped = false;
    float stunTime = 0.0F;
    bool stunned = false;
    bool fleeing = false;
    Vector3 moveDirection{0.0F, 0.0F, 0.0F};
    bool keepDirection = false;
    float savedSpeed = 0.0F;

    virtual ~HomingFlyer() = default;

    Vector3 get_MoveDirection() const { return moveDirection; }
    void set_MoveDirection(Vector3 value) { moveDirection = value; }
    bool get_KeepDirection() const { return keepDirection; }
    void set_KeepDirection(bool value) { keepDirection = value; }
    float get_SavedSpeed() const { return savedSpeed; }
    void set_SavedSpeed(float value) { savedSpeed = value; }

    void Start();
    virtual void SetActivated(bool on);
    void Stun(float seconds);
    int32_t DirectionToPlayer();
    Vector3 PlayerCenter();
    void FacePlayer();
    void Move();

    Durnex::Enumerator FlyRoutine();
    Durnex::Enumerator StunRoutine();

protected:
    const Durnex::Ref<System::String>& FlyRoutineName();
    void SendStunned(bool on);

private:
    Durnex::Ref<System::String> m_FlyRoutineName;
};

class ProximityFlyer : public HomingFlyer
{
public:
    float proximity = 15.0F;

    // Acts only on true: the flyer then watches the distance itself.
    void SetActivated(bool on) override;
    Durnex::Enumerator ProximityRoutine();

private:
    void SendPlayerNear(bool near);
};

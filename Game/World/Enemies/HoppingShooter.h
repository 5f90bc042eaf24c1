#pragma once
// A large arena enemy in two phases: a run of ballistic hops toward the
// player, each landing marked by two effects, then a jump to the nearer
// arena edge where it turns inward and fires one of two timed volley
// patterns, the two alternating on successive visits. It moves itself
// (own gravity over a fixed floor at height -20, no physics body); a
// HitPoints component on the same object takes the player's strikes.
#include <cstdint>
#include "Game/Player/SpriteAnimator.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"

enum class HopperState : int32_t
{
    Intro = 0,
    Hopping = 1,
    Shooting = 2,
};

class HoppingShooter : public OrvelEngine::DurnexBehaviour
{
public:
    using Vector3 = OrvelEngine::Vector3;
    using TransformRef = Durnex::Ref<OrvelEngine::Transform>;
    using PrefabRef = Durnex::Ref<OrvelEngine::GameObject>;

    // The floor the shooter stands on.
    static constexpr float kFloorY = -20.0F;
    static constexpr float kIntroWait = 1.0F;
    static constexpr float kIntroJumpHeight = 3.0F;

    // Fields, in the order scenes store them.
    HopperState state = HopperState::Intro;
    Durnex::Ref<Durnex::Array<TransformRef>> arenaEdges;
    TransformRef landingPointA;
    TransformRef landingPointB;
    TransformRef muzzle;
    PrefabRef landingEffectB;
    PrefabRef landingEffectA;
    PrefabRef projectileA;
    PrefabRef projectileB;
    TransformRef cachedTransform;
    TransformRef player;
    TransformRef graphics;
    Durnex::Ref<SpriteAnimator> animator;
    Vector3 velocity{0.0F, 0.0F, 0.0F};
    float gravity = 35.0F;
    Durnex::Ref<OrvelEngine::BoxCollider2D> box;
    float boxHeight = 0.0F;
    bool canHop = false;
    float landWait = 0.85F;
    float hopRange = 5.0F;
    float hopTime = 1.0F;
    Vector3 hopTarget{0.0F, 0.0F, 0.0F};
    bool landingShown = false;
    int32_t maxHops = 5;
    int32_t hopsDone = 0;
    bool attacksEnabled = true;
    PrefabRef currentProjectile;
    int32_t nextBurst = 0;

    virtual ~HoppingShooter() = default;

    // Engine callbacks.
    void Start();
    void Update();

    float get_GroundY() const { return boxHeight * 0.5F + kFloorY; }
    Vector3 get_CenterOffset() const { return Vector3{0.0F, boxHeight * 0.5F, 0.0F}; }
    bool IsGrounded();
    void SetVelocityX(float value) { velocity.x = value; }
    void SetVelocityY(float value) { velocity.y = value; }
    void Jump(float height) { velocity.y = JumpSpeed(height); }
    float JumpSpeed(float height);
    // The launch velocity that lands on `target` from `from` after hopTime.
    Vector3 HopVelocity(Vector3 target, Vector3 from);
    void SpawnLandingEffects();
    void JumpToEdge();
    void UpdateHopping();
    void UpdateShooting();

    Durnex::Enumerator IntroRoutine();
    Durnex::Enumerator BeginRoutine();
    Durnex::Enumerator HopRoutine();
    Durnex::Enumerator BurstRoutineA();
    Durnex::Enumerator BurstRoutineB();

private:
    void Shoot();
    void PlayAnimation(const char* name, bool loopIt);
    bool IsPlaying(const char* name);
    void FaceYaw(float degrees);
};

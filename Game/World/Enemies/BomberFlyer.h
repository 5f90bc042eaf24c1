#pragma once
// A flying enemy in a cycle of flights: in to an anchor point, hovering
// over the player at the anchor's height while dropping its cargo every
// 1.75 s (five drops), a dash to the nearer end of its sweep line and fast
// sweeps between the two ends, dropping a trail object at each waypoint it
// passes, then back to the anchor. A child shows the carried cargo, hidden
// at each drop and shown again a second later. It moves by translation (no
// gravity, no physics body). BomberFlyerView turns its graphics and plays
// its animations. "Halt" stops it where it is.
#include <cstdint>
#include "Game/Player/SpriteAnimator.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class BomberFlyerView;

enum class FlyerState : int32_t
{
    Approaching = 0,
    Returning = 1,
    Hovering = 2,
    Sweeping = 3,
    Halted = 4,
};

class BomberFlyer : public OrvelEngine::DurnexBehaviour
{
public:
    using Vector3 = OrvelEngine::Vector3;
    using TransformRef = Durnex::Ref<OrvelEngine::Transform>;
    using PrefabRef = Durnex::Ref<OrvelEngine::GameObject>;
    using Marks = Durnex::Ref<Durnex::Array<bool>>;

    static constexpr float kFirstCargoWait = 2.0F;
    static constexpr float kReturnCargoWait = 3.15F;
    static constexpr float kCargoShowDelay = 1.0F;
    static constexpr float kHoverSmoothing = 1.5F;
    static constexpr float kBobHeight = 2.0F;
    static constexpr float kBobRate = 3.0F;
    // Waypoints that never get a trail drop in one direction.
    static constexpr int32_t kSkippedTowardB[] = {11, 12};
    static constexpr int32_t kSkippedTowardA[] = {4, 5};

    // Fields, in the order scenes store them.
    FlyerState state = FlyerState::Approaching;
    TransformRef dropPoint;
    TransformRef hoverAnchor;
    TransformRef sweepEndA;
    TransformRef sweepEndB;
    PrefabRef cargoPrefab;
    PrefabRef trailPrefab;
    PrefabRef cargoObject;
    Durnex::Ref<Durnex::Array<TransformRef>> sweepPoints;
    TransformRef cachedTransform;
    Vector3 moveDirection{0.0F, 0.0F, 0.0F};
    TransformRef player;
    float currentSpeed = 0.0F;
    float approachSpeed = 1.5F;
    float returnSpeed = 1.75F;
    float hoverSpeed = 1.0F;
    float sweepSpeed = 9.0F;
    Vector3 hoverVelocity{0.0F, 0.0F, 0.0F};
    Vector3 hoverTarget{0.0F, 0.0F, 0.0F};
    float dropInterval = 1.75F;
    float lastDropTime = 0.0F;
    int32_t dropsDone = 0;
    int32_t maxDrops = 4;
    int32_t passesDone = 0;
    int32_t maxPasses = 2;
    bool dropTrail = false;
    int32_t heading = 1;
    TransformRef sweepTarget;
    Marks droppedTowardB;
    Marks droppedTowardA;
    Durnex::Ref<BomberFlyerView> view;
    Durnex::Ref<SpriteAnimator> cargoAnimator;
    Durnex::Ref<OrvelEngine::SpriteRenderer> cargoRenderer;

    virtual ~BomberFlyer() = default;

    // Engine callbacks.
    void Start();
    void Update();

    float GetSpeed();
    void UpdateApproach();
    void UpdateReturn();
    void UpdateHover();
    void UpdateSweep();
    void DropCargo();
    void DropTrail();
    // By-name entry point: stops every movement and drop.
    void Halt() { state = FlyerState::Halted; }

    Durnex::Enumerator RevealCargoAfter(float seconds);
    Durnex::Enumerator ShowCargoRoutine();

    static Durnex::Ref<OrvelEngine::GameObject> SpawnAt(const PrefabRef& prefab, Vector3 position);

private:
    void FlyToAnchor(FlyerState flight);
    void FlyStraightTo(Vector3 target);
    bool TurnAt(const TransformRef& end, int32_t arrivingHeading, const TransformRef& nextTarget, float step);
    void StartRevealCargo(float seconds);
};

class BomberFlyerView : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<SpriteAnimator> animator;
    Durnex::Ref<BomberFlyer> flyer;
    Durnex::Ref<OrvelEngine::Transform> graphics;
    Durnex::Ref<OrvelEngine::Transform> cachedTransform;

    virtual ~BomberFlyerView() = default;

    // Engine callbacks.
    void Start();
    void Update();

    void PlayFly();
    void PlayHover();
    void PlayFlyBack();
    void PlaySweepTurn();

private:
    void PlayLooped(const char* name);
};

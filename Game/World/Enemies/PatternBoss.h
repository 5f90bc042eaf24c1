#pragma once
// The level boss: one object that dives to a side of the arena, stalks the
// player while lobbing ballistic projectiles, and hovers to run one of three
// attacks (a turning spiral of seeking shots, diagonal shots from marker
// points, a summoning). The order of its states is data, an integer list
// walked cyclically; each state's coroutine takes the next entry when it ends.
// The fight starts when something calls "BeginFight" by name.
#include <cstdint>
#include "Game/Player/SpriteAnimator.h"
#include "Game/World/Enemies/BallisticProjectile.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"

enum class BossState : int32_t
{
    Waiting = 0,
    Dive = 1,
    Stalk = 2,
    Spiral = 3,
    Diagonal = 4,
    Summon = 5,
};

class PatternBoss : public OrvelEngine::DurnexBehaviour
{
public:
    using Vector3 = OrvelEngine::Vector3;
    using TransformRef = Durnex::Ref<OrvelEngine::Transform>;
    using TransformArray = Durnex::Ref<Durnex::Array<TransformRef>>;
    using PrefabRef = Durnex::Ref<OrvelEngine::GameObject>;
    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;

    // A dive goes toward the left arena point when the player stands at or
    // right of this x, else toward the right one.
    static constexpr float kDiveSideX = 15.0F;
    static constexpr float kSpiralTurnDegrees = 17.5F;
    static constexpr int32_t kSpiralVolleys = 4;
    static constexpr float kSpiralVolleyPause = 0.6F;
    static constexpr float kWarnLead = 0.3F;
    static constexpr float kDiagonalPause = 0.25F;
    static constexpr float kAttackTail = 1.0F;
    static constexpr float kSummonTail = 3.0F;
    static constexpr float kLandingPause = 2.0F;
    static constexpr float kReadyDelay = 2.0F;
    static constexpr float kHoverSmoothing = 0.5F;

    // Fields, in the order scenes store them.
    BossState state = BossState::Waiting;
    Durnex::Ref<Durnex::Array<int32_t>> attackPattern;
    TransformArray arenaPoints;
    TransformRef spiralEmitter;
    TransformArray spiralPoints;
    TransformRef muzzle;
    PrefabRef ballisticPrefab;
    TransformRef hoverPoint;
    PrefabRef seekerPrefab;
    TransformRef landingPoint;
    PrefabRef landingEffectA;
    PrefabRef landingEffectB;
    TransformArray diagonalPoints;
    TransformArray summonPoints;
    PrefabRef summonPrefabA;
    PrefabRef summonPrefabB;
    PrefabRef defeatPrefab;
    PrefabRef attachedPrefab;
    TransformRef player;
    TransformRef cachedTransform;
    Durnex::Ref<OrvelEngine::BoxCollider2D> box;
    Durnex::Ref<SpriteAnimator> animator;
    TransformRef graphics;
    float gravity = 35.0F;
    Vector3 velocity{0.0F, 0.0F, 0.0F};
    float floorY = -20.0F;
    float groundY = 0.0F;
    float currentSpeed = 0.0F;
    int32_t patternIndex = 0;
    Vector3 hoverVelocity{0.0F, 0.0F, 0.0F};
    bool attackReady = false;
    float startDelay = 1.25F;
    float firstVisitExtraDelay = 3.0F;
    float diveSpeed = 17.0F;
    bool landing = false;
    int32_t facing = -1;
    float walkSpeed = 1.0F;
    float rearmDelay = 2.0F;
    float shotDelay = 0.25F;
    bool canShoot = false;
    int32_t maxShots = 3;
    int32_t shotsFired = 0;
    Durnex::Ref<BallisticProjectile> lastProjectile;

    // Raised at the end of each hover attack; the boss's effects listen.
    static Durnex::Event<void()> AttackFinished;
    static void add_AttackFinished(Handler handler) { AttackFinished.Add(handler); }
    static void remove_AttackFinished(Handler handler) { AttackFinished.Remove(handler); }
    static void ResetStatics() { AttackFinished.Clear(); }

    virtual ~PatternBoss() = default;

    // Engine callbacks.
    void Start();
    void OnEnable();
    void OnDisable();
    void Update();

    // By-name entry point of the fight.
    void BeginFight();

    float get_CurrentSpeed();
    int32_t get_PatternPosition();
    float get_StartDelay();
    void NextState();
    void AimDive();
    void FinishAttack();
    void MoveToHoverPoint();
    void OnAreaBossDefeated();

    void UpdateDive();
    void UpdateStalk();
    void UpdateSpiral();
    void UpdateDiagonal();
    void UpdateSummon();

    Durnex::Enumerator BeginRoutine();
    Durnex::Enumerator LandingRoutine();
    Durnex::Enumerator ShootRoutine();
    Durnex::Enumerator ReloadRoutine();
    Durnex::Enumerator ReadyRoutine();
    Durnex::Enumerator SpiralRoutine();
    Durnex::Enumerator DiagonalRoutine();
    Durnex::Enumerator SummonRoutine();

private:
    void UpdateHover(const char* attackRoutine);
    void StartNamed(const char* routine);
    void PlayAnimation(const char* name, bool loopIt);
    bool IsPlaying(const char* name);
    Durnex::Ref<OrvelEngine::GameObject> SpawnAt(const PrefabRef& prefab, Vector3 position);
    void SpawnSeeker(Vector3 position, Vector3 target);
    void Warn(const TransformRef& point);

    Handler m_AreaBossHandler;
};

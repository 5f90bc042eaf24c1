#pragma once
#include <memory>
#include "Runtime/Core/Containers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Particles/Modules/EmissionModule.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleSystemSettings.h"

class SizeModule;
class RotationModule;
class ColorModule;
class UVModule;
class VelocityModule;
class ForceModule;
class ExternalForcesModule;
class ClampVelocityModule;
class SizeBySpeedModule;
class RotationBySpeedModule;
class ColorBySpeedModule;
class CollisionModule;
class SubModule;
class ParticleSystemRenderer;
struct ParticleRenderData;

// The component that emits, simulates and holds the particles of one
// effect: its settings, two particle stores, the three built-in modules and
// thirteen optional ones, written in that fixed order.
class ParticleSystem : public Component
{
    ORVEL_OBJECT_CLASS(ParticleSystem, Component, 198)
    ORVEL_OBJECT_TRANSFERS()
public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    // The handlers of the shape mesh's change and delete messages.
    static void InitializeClass();
    static void CleanupClass();

    // Component's wake-up, then the start generators are seeded and the
    // shape's mesh resolved; an active system in a playing world starts
    // when it plays on awake.
    void AwakeAfterLoad(AwakeMode mode) override;
    // Adds a renderer to a game object that has none.
    void ResetFromContext() override;
    // Waits for the frame's jobs, stops, clears and leaves the active list.
    void Deactivate(DeactivateMode mode) override;

    // The frame pipeline, main thread. StartFrameUpdates prepares every
    // listed system and queues one job each; WaitForFrameJobs completes the
    // jobs and finishes the systems; FinishFrameUpdates then sends the
    // collision messages and stops systems whose particles are gone.
    static void StartFrameUpdates();
    // Inline: every script call on a system asks first, and nearly always
    // finds nothing pending.
    static void WaitForFrameJobs()
    {
        if (s_FrameJobsPending) [[unlikely]]
            CompleteFrameJobs();
    }
    // Whether WaitForFrameJobs has work to do, for a caller that keeps its
    // nothing-pending path free of the call.
    static bool HasFrameJobsPending() { return s_FrameJobsPending; }
    static void FinishFrameUpdates();
    // The systems that are playing or still hold particles.
    static const DynamicArray<ParticleSystem*>& GetActiveSystems();
    // The quality level's world-collision budget, installed by the player.
    static void SetRaycastBudgetQuery(int (*query)());

    // Play state. Play restarts a stopped (or playing) system's cycle and
    // continues one paused by Simulate; Stop lets the live particles run out.
    void Play(bool allowPrewarm = true);
    void Stop();
    // Fast-forwards by t seconds, restarting first when asked; the system is
    // then paused (the next Play continues the cycle).
    void Simulate(bool restart, float t);
    // Empties both stores; a system that stopped emitting stops playing.
    void Clear(bool refreshBounds);
    // Also forbids the closed-form path and the sleep until the next restart.
    void SetEmissionEnabled(bool enabled);
    bool IsPlaying() const { return m_PlayState.playing; }
    bool IsSuspended() const { return m_PlayState.suspended; }

    // The renderer's visibility. A system that can simulate in closed form
    // sleeps while unseen (no particles, no updates, out of the list) and is
    // fast-forwarded over the time it was away when it is seen again.
    void TrySuspend();
    void Resume();
    // Whether the closed-form path is allowed now: supported by the modules,
    // not invalidated since the last restart, not drawn stretched.
    bool CanSimulateProcedurally() const;

    // One update: emission, the steps over the live particles (or, on the
    // closed-form path, over the emission batches, from which the particles
    // are then rebuilt), the bounds.
    void PreUpdate(float delta);
    void Update(ParticleArrays& store, bool fixedStep, bool procedural, int64_t collisionBudget, float delta);
    void UpdateImmediate(bool fixedStep, bool procedural, float delta);
    // Main thread after an update: merges received particles and hands the
    // bounds to the renderer.
    void FinishUpdate();
    // The step length of a frame of `scaled` seconds: at most 0.03 s.
    static float ComputeStepSize(bool fixedStep, float scaled);

    // What the renderer calls.
    void EnsureRotationAxis();
    // Colours, sizes and sheet values of particles [first, end) of `store`
    // into the render data.
    void ComputeRenderData(const ParticleArrays& store, ParticleRenderData& renderData, size_t first, size_t end);
    void GetUVTiles(int& outTilesX, int& outTilesY) const;
    ParticleSystemRenderer* GetRenderer() const;
    int GetActiveListIndex() const { return m_ActiveListIndex; }

    // "m_GameObject", the settings at the object's level, then the sixteen
    // modules, each validated after its transfer.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // A shape mesh was deleted or changed.
    void OnShapeMeshDeleted() { m_ShapeModule.OnMeshDeleted(); }
    void OnShapeMeshChanged() { m_ShapeModule.BuildMeshTables(); }

    ParticleSystemSettings& GetSettings() { return m_Settings; }
    ParticleSystemPlayState& GetPlayState() { return m_PlayState; }
    ParticleArrays& GetParticles() { return m_Particles; }
    size_t GetParticleCount() const { return m_Particles.GetCount(); }
    bool GetSupportsProcedural() const { return m_SupportsProcedural; }
    bool IsProceduralInvalidated() const { return m_ProceduralInvalidated; }

    InitialModule& GetInitialModule() { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }

    // What the modules call from inside an update. A sub-emitter emission for
    // particle i of `store` into target `index` of `kind`, counted by the
    // target's emission over [t0, t1] (step, cycle length `window`);
    // `carry` is the particle's fraction carried between calls, or null for
    // a fresh one. Queued while the update runs as a frame job, emitted at
    // once otherwise.
    void EmitSubEmitter(ParticleArrays& store, size_t i, SubEmitterKind kind, size_t index, float t0, float t1, float step,
                        float window, float* carry);
    // Kills particle i of [0, count): its death sub-emitters emit, then the
    // last particle takes its slot and count shrinks; the store keeps its
    // size until the caller resizes it.
    void KillParticle(ParticleArrays& store, size_t i, size_t& count);
    // Main thread: starts a queued emission's particles in this system, in
    // the staging store or the main store, within what the parent's record
    // of this system still allows the update's emissions (see
    // kMaxSubEmissionStartsPerCap).
    void EmitFromRequest(const SubEmitterRequest& request, bool intoStaging, SubEmitterRecord& record);
    // An upper bound of the particles the coming update of `delta` seconds
    // steps, from a dry run of its emission.
    size_t EstimateSubEmitterRequests(float delta);

    // The longest particle life along the sub-emitter tree below this
    // system; each system counts once, so chains that loop back end.
    float MaxSubEmitterLifetime();

private:
    // Set by StartFrameUpdates until WaitForFrameJobs has finished the frame's jobs.
    static inline bool s_FrameJobsPending = false;
    static void CompleteFrameJobs();
    // True while every enabled module can be evaluated in closed form.
    bool ComputeSupportsProcedural() const;
    void Suspend();
    // Appends a batch for a step's emission, within the particle cap.
    void AddEmissionBatch(int rateCount, int totalCount, float time, float step);
    // Empties the main store and rebuilds every particle from the batches.
    void UpdateProcedural();
    // The box the closed-form path's particles stay in, from curve ranges.
    void ComputeProceduralBounds(Vector3f& outMin, Vector3f& outMax);

    bool IsActiveInHierarchy() const;
    // The list lives from the class's start-up to its clean-up.
    static void CreateActiveList();
    static void DestroyActiveList();
    void AddToActiveList();
    void RemoveFromActiveList();
    static void* UpdateJob(void* system);
    static void DistributeCollisionBudget();
    // "OnParticleCollision" to both sides of every receiver of the frame's events.
    void SendCollisionMessages();

    void AutoPrewarm();
    // The fast-forward start for a time T: system time and emission carry
    // set; false (logged) when float precision cannot step through it.
    bool ComputePrewarmStart(float& inOutDuration);
    // The most steps one update (or one catch-up of queued sub-emitter
    // particles) runs: more time than that many steps cover (a huge speed or
    // simulated time) is split into that many longer steps.
    static constexpr int kMaxStepsPerUpdate = 10000;
    // The most sub-emitter emissions one frame job may queue.
    static constexpr size_t kMaxSubEmitterRequests = 1024;
    // What one update's emissions into one target may cost it. Particles
    // that die as they start (a lifetime shorter than their age within the
    // step) or during their catch-up free their room at once, so a target's
    // cap alone does not bound them. At most this many times the target's
    // cap are started: what 1,024 queued emissions can start, so a frame job
    // never comes near it, while an immediate update (Simulate) is held to
    // the same. At most kMaxSubEmissionCatchUpSteps steps catch up queued
    // particles (a frame of ordinary settings needs well under half of them:
    // 1,024 emissions waiting a third of a second); past that, each emission
    // is caught up in fewer, longer steps, down to one. When either runs out
    // the parent warns once.
    static constexpr int64_t kMaxSubEmissionStartsPerCap = static_cast<int64_t>(kMaxSubEmitterRequests);
    static constexpr int64_t kMaxSubEmissionCatchUpSteps = 4 * static_cast<int64_t>(kMaxStepsPerUpdate);
    void StepLoop(ParticleArrays& store, float step, bool procedural);
    void AdvanceTime(float step);
    void Emit(ParticleArrays& store, int rateCount, int totalCount, float time, float step, int remainingSteps);
    // Starts particles [old, store count) emitted at `time`: start values,
    // shape, speed, inherited emitter motion, then each advanced by its age
    // offset within the step.
    void StartParticles(ParticleArrays& store, size_t old, int rateCount, float time, float step, const Matrix4x4f& emissionMatrix,
                        const Vector3f& emitterVelocity, const EmissionAccumulator& emission, int remainingSteps);
    // The records of the live sub-emitters, the targets switched to
    // sub-emitter-only play; answers the record count.
    size_t PrepareSubEmitterRecords();
    void DispatchSubEmitterRequests();
    void ActivateForSubEmission();
    void UpdateModules(ParticleArrays& store, size_t first, size_t end, float dt);
    void SimulateRange(ParticleArrays& store, size_t first, float dt);
    void Integrate(ParticleArrays& store, size_t first, float dt);
    void IntegrateWithGravity(ParticleArrays& store, size_t first, float dt);
    void MergeStagedParticles();
    // FinishUpdate after the hand-over: the stores merged, the bounds given to the renderer.
    void FinishBoundsAndStores();
    void UpdateBounds();
    void CountTimeEmission(EmissionAccumulator& accumulator, int& total, int& rateCount, float t0, float t1, float dt);

    ParticleArrays m_Particles;
    ParticleArrays m_StagedParticles;
    ParticleSystemSettings m_Settings;
    ParticleSystemPlayState m_PlayState;
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    std::unique_ptr<SizeModule> m_SizeModule;
    std::unique_ptr<RotationModule> m_RotationModule;
    std::unique_ptr<ColorModule> m_ColorModule;
    std::unique_ptr<UVModule> m_UVModule;
    std::unique_ptr<VelocityModule> m_VelocityModule;
    std::unique_ptr<ForceModule> m_ForceModule;
    std::unique_ptr<ExternalForcesModule> m_ExternalForcesModule;
    std::unique_ptr<ClampVelocityModule> m_ClampVelocityModule;
    std::unique_ptr<SizeBySpeedModule> m_SizeBySpeedModule;
    std::unique_ptr<RotationBySpeedModule> m_RotationBySpeedModule;
    std::unique_ptr<ColorBySpeedModule> m_ColorBySpeedModule;
    std::unique_ptr<CollisionModule> m_CollisionModule;
    std::unique_ptr<SubModule> m_SubModule;
    float m_JobDeltaTime = 1.0F;
    int m_LastCollisionQuality = 0;
    int m_CollisionSkipInterval = 0;
    int m_CollisionSkipCountdown = 0;
    int m_CollisionBudget = 0;
    int m_ActiveListIndex = -1;
    bool m_SupportsProcedural = true;
    bool m_ProceduralInvalidated = false;
    // The warning of a sub-emission budget that ran out is given once.
    bool m_ReportedSubEmissionBudget = false;
};

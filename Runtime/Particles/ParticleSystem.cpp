#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/CurveModules.h"
#include "Runtime/Particles/Modules/ExternalForcesModule.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Modules/VelocityModules.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/RendererHooks.h"
#include "Runtime/Streaming/SceneRefreshSteps.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Particles/ParticleRenderData.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

void ParticleSystem::RegisterClass()
{
    RegisterObjectClass<ParticleSystem>(&ProduceObject<ParticleSystem>, false);
}

void ParticleSystem::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
}

namespace
{
void DrawParticleRun(Renderer* const* renderers, size_t count, const ChannelAssigns& channels)
{
    ParticleSystemRenderer::RenderMultiple(renderers, count, channels);
}
} // namespace

void ParticleSystem::InitializeClass()
{
    // The frame's particle jobs finish before the renderers update, and runs
    // of particle renderers draw through their batch builder.
    CreateActiveList();
    RendererHooks& hooks = GetRendererHooks();
    hooks.beforeRendererUpdate = &WaitForFrameJobs;
    hooks.particleMayJoinRun = &ParticleSystemRenderer::MayJoinRun;
    hooks.drawParticleRun = &DrawParticleRun;
    SceneRefreshSteps& refresh = GetSceneRefreshSteps();
    refresh.startParticleFrameUpdates = &StartFrameUpdates;
    refresh.finishParticleFrameUpdates = &FinishFrameUpdates;

    // A shape mesh tells its users when it changes or goes. A late script
    // may do either while the frame's jobs still emit from the tables.
    RegisterMessageHandler(kClassID, kOnDidModifyMesh, [](Object* receiver, int, MessageData&) {
        WaitForFrameJobs();
        static_cast<ParticleSystem*>(receiver)->OnShapeMeshChanged();
    }, 0);
    RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, [](Object* receiver, int, MessageData& data) {
        WaitForFrameJobs();
        auto* system = static_cast<ParticleSystem*>(receiver);
        if (data.GetPointer<Mesh>() == system->m_ShapeModule.GetResolvedMesh())
            system->OnShapeMeshDeleted();
    }, Mesh::kClassID);
}

void ParticleSystem::CleanupClass()
{
    DestroyActiveList();
    RendererHooks& hooks = GetRendererHooks();
    if (hooks.beforeRendererUpdate == &WaitForFrameJobs)
        hooks = RendererHooks{};
    SceneRefreshSteps& refresh = GetSceneRefreshSteps();
    if (refresh.startParticleFrameUpdates == &StartFrameUpdates)
        refresh.startParticleFrameUpdates = nullptr;
    if (refresh.finishParticleFrameUpdates == &FinishFrameUpdates)
        refresh.finishParticleFrameUpdates = nullptr;
}

namespace
{
// Calls the module's validation when it has one.
template<class Module>
void CheckModule(Module& module)
{
    if constexpr (requires { module.CheckConsistency(); })
        module.CheckConsistency();
}

// A module's node, then its validation.
template<class TransferFunction, class Module>
void TransferModule(TransferFunction& transfer, Module& module)
{
    transfer.Transfer(module, Module::TypeName());
    CheckModule(module);
}
} // namespace

ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_SizeModule(new SizeModule()), m_RotationModule(new RotationModule()), m_ColorModule(new ColorModule()),
      m_UVModule(new UVModule()), m_VelocityModule(new VelocityModule()), m_ForceModule(new ForceModule()),
      m_ExternalForcesModule(new ExternalForcesModule()), m_ClampVelocityModule(new ClampVelocityModule()),
      m_SizeBySpeedModule(new SizeBySpeedModule()), m_RotationBySpeedModule(new RotationBySpeedModule()),
      m_ColorBySpeedModule(new ColorBySpeedModule()), m_CollisionModule(new CollisionModule()), m_SubModule(new SubModule())
{
}

ParticleSystem::~ParticleSystem()
{
    // No job of this frame may still write the stores.
    if (m_ActiveListIndex >= 0)
        WaitForFrameJobs();
    RemoveFromActiveList();
}

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    // A late script may copy a listed system while its frame job runs; the
    // validations below rebuild the curves the job is evaluating.
    if (m_ActiveListIndex >= 0)
        WaitForFrameJobs();
    Super::Transfer(transfer);
    // The settings sit at the object's own level, unaligned between them.
    transfer.Transfer(m_Settings.lengthInSec, "lengthInSec");
    transfer.Transfer(m_Settings.startDelay, "startDelay");
    transfer.Transfer(m_Settings.speed, "speed");
    transfer.Transfer(m_Settings.randomSeed, "randomSeed");
    transfer.Transfer(m_Settings.looping, "looping");
    transfer.Transfer(m_Settings.prewarm, "prewarm");
    transfer.Transfer(m_Settings.playOnAwake, "playOnAwake");
    transfer.Transfer(m_Settings.moveWithTransform, "moveWithTransform");
    m_Settings.Validate();

    TransferModule(transfer, m_InitialModule);
    TransferModule(transfer, m_ShapeModule);
    TransferModule(transfer, m_EmissionModule);
    TransferModule(transfer, *m_SizeModule);
    TransferModule(transfer, *m_RotationModule);
    TransferModule(transfer, *m_ColorModule);
    TransferModule(transfer, *m_UVModule);
    TransferModule(transfer, *m_VelocityModule);
    TransferModule(transfer, *m_ForceModule);
    TransferModule(transfer, *m_ExternalForcesModule);
    TransferModule(transfer, *m_ClampVelocityModule);
    TransferModule(transfer, *m_SizeBySpeedModule);
    TransferModule(transfer, *m_RotationBySpeedModule);
    TransferModule(transfer, *m_ColorBySpeedModule);
    TransferModule(transfer, *m_CollisionModule);
    TransferModule(transfer, *m_SubModule);

    if constexpr (TransferFunction::kIsReading)
    {
        const char* mended[InitialModule::kFiniteFields];
        const int mendedCount = m_InitialModule.TakeNonFiniteValuesAsZero(mended);
        m_SupportsProcedural = ComputeSupportsProcedural();
        m_ProceduralInvalidated = true;
        // Reported last: a script handler of the message may destroy the system.
        const InstanceID system = GetInstanceID();
        for (int i = 0; i < mendedCount; ++i)
            ErrorStringObject(FormatString("ParticleSystem: %s is not a finite number; it is taken as 0", mended[i]), system);
    }
}
ORVEL_INSTANTIATE_TRANSFER(ParticleSystem);

void ParticleSystem::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    m_InitialModule.Reseed(m_Settings);
    m_ShapeModule.AwakeFromLoad(*this, m_Settings);
    // A system made in code was never read: its modules are judged here.
    m_SupportsProcedural = ComputeSupportsProcedural();
    m_ProceduralInvalidated = false;
    if (mode == kAwakeFromCode || !IsActiveInHierarchy())
        return;
    if (Transform* transform = GetGameObject().GetTransform())
    {
        m_PlayState.localToWorld = transform->GetLocalToWorldMatrixNoScale();
        m_PlayState.worldToLocal = transform->GetWorldToLocalMatrixNoScale();
    }
    const ObjectLifeCheck life(*this);
    if (IsWorldPlaying() && m_Settings.playOnAwake && mode != kAwakeAfterAnimation)
        Play(true);
    if (!life.IsAlive())
        return;
    if (GetParticleCount() > 0 || m_PlayState.playing)
        AddToActiveList();
}

void ParticleSystem::ResetFromContext()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->FindComponent(ParticleSystemRenderer::kClassID) != nullptr)
        return;
    std::string error;
    auto* renderer = static_cast<ParticleSystemRenderer*>(AddComponent(*gameObject, ParticleSystemRenderer::kClassID, nullptr, &error));
    if (renderer == nullptr)
    {
        LogMessage(FormatString("%s", error.c_str()).c_str(), 0, "", __LINE__, kLogModeLog, 0, 0);
        return;
    }
    renderer->SetMaterial(InstanceID(0), 0);
}

void ParticleSystem::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    WaitForFrameJobs();
    m_PlayState.needsRestart = true;
    m_PlayState.stopEmitting = true;
    Clear(false);
    RemoveFromActiveList();
}

ParticleSystemRenderer* ParticleSystem::GetRenderer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<ParticleSystemRenderer*>(gameObject->FindComponent(ParticleSystemRenderer::kClassID)) : nullptr;
}

void ParticleSystem::SetEmissionEnabled(bool enabled)
{
    m_EmissionModule.SetEnabled(enabled);
    m_ProceduralInvalidated = true;
}

void ParticleSystem::Play(bool allowPrewarm)
{
    if (!IsActiveInHierarchy())
        return;
    // Code may have written the settings since the last read: the restart
    // takes the start delay and a prewarm the cycle length.
    m_Settings.Validate();
    ParticleSystemPlayState& state = m_PlayState;
    if (state.subEmitterOnly)
    {
        if (state.playing)
            return;
        state.playing = true;
        state.needsRestart = true;
    }
    else
    {
        state.stopEmitting = false;
        state.playing = true;
        if (state.needsRestart)
        {
            if (!m_Settings.prewarm)
                state.remainingStartDelay = m_Settings.startDelay;
            else if (allowPrewarm)
            {
                const ObjectLifeCheck life(*this);
                AutoPrewarm();
                if (!life.IsAlive())
                    return;
            }
            // The restart itself: needs restart stays set until a Simulate
            // clears it, so Play on a playing system restarts it again.
            state.systemTime = 0;
            state.loopCount = 0;
            state.accumulatedStepTime = 0;
            state.emission = EmissionAccumulator();
            // Modules may have changed in code since the last read.
            m_SupportsProcedural = ComputeSupportsProcedural();
            m_ProceduralInvalidated = false;
            state.playing = true;
        }
    }
    // An unseen system that may still sleep goes back to sleep at once.
    if (state.suspended && CanSimulateProcedurally())
    {
        Suspend();
        return;
    }
    AddToActiveList();
}

void ParticleSystem::AutoPrewarm()
{
    if (m_Settings.looping)
        Simulate(true, 0.0F);
}

void ParticleSystem::Stop()
{
    m_PlayState.needsRestart = true;
    m_PlayState.stopEmitting = true;
}

void ParticleSystem::Clear(bool refreshBounds)
{
    m_Particles.Resize(0);
    m_StagedParticles.Resize(0);
    m_PlayState.proceduralBatches.Clear();
    if (m_PlayState.stopEmitting)
    {
        m_PlayState.playing = false;
        RemoveFromActiveList();
    }
    if (refreshBounds)
    {
        UpdateBounds();
        FinishUpdate();
    }
}

void ParticleSystem::Simulate(bool restart, float t)
{
    // What the step logs (a prewarm start out of reach, a collision setting)
    // reaches a script log handler once the step is done: the handler may
    // destroy this system, and the callers check it after.
    ScriptLogCallbackHold stepMayLog;
    ParticleSystemPlayState& state = m_PlayState;
    bool procedural = false;
    if (restart)
    {
        m_InitialModule.Reseed(m_Settings);
        m_ShapeModule.Reseed(m_Settings);
        state.needsRestart = true;
        state.stopEmitting = true;
        Clear(true);
        Play(false);
        state.remainingStartDelay -= t;
        t = std::max(-state.remainingStartDelay, 0.0F);
        state.remainingStartDelay = std::max(state.remainingStartDelay, 0.0F);
        if (!ComputePrewarmStart(t))
        {
            state.needsRestart = true;
            state.stopEmitting = true;
            Clear(true);
            return;
        }
        procedural = CanSimulateProcedurally();
    }
    else
    {
        state.playing = true;
    }
    UpdateImmediate(true, procedural, t);
    state.playing = false;
    state.needsRestart = false;
    RemoveFromActiveList();
}

float ParticleSystem::MaxSubEmitterLifetime()
{
    // Each system counts once: a chain leading back to a system already on
    // the walk (A to B to A) ends there instead of recursing without end.
    std::vector<ParticleSystem*> visited;
    struct Walk
    {
        std::vector<ParticleSystem*>& visited;
        float operator()(ParticleSystem& system) const
        {
            visited.push_back(&system);
            float longestChild = 0.0F;
            SubModule& sub = *system.m_SubModule;
            if (sub.GetEnabled())
            {
                for (const PPtr<ParticleSystem>* slot : {&sub.subEmitterBirth, &sub.subEmitterBirth1, &sub.subEmitterCollision,
                                                         &sub.subEmitterCollision1, &sub.subEmitterDeath, &sub.subEmitterDeath1})
                {
                    ParticleSystem* child = slot->Get();
                    if (child == nullptr || std::find(visited.begin(), visited.end(), child) != visited.end())
                        continue;
                    longestChild = std::max(longestChild, (*this)(*child));
                }
            }
            return system.m_InitialModule.startLifetime.FindMinMax().y + longestChild;
        }
    };
    return Walk{visited}(*this);
}

namespace
{
const char* const kPrewarmPrecisionMessage =
    "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.";
} // namespace

bool ParticleSystem::ComputePrewarmStart(float& inOutDuration)
{
    const float T = inOutDuration;
    const float h = GetTimeSource() != nullptr ? GetTimeSource()->GetFixedDeltaTime() : 0.02F;
    const float D = m_Settings.lengthInSec;
    const float L = m_SubModule->GetEnabled() ? MaxSubEmitterLifetime() : m_InitialModule.startLifetime.FindMinMax().y;
    if (!m_Settings.looping && L + D < T)
        return false;
    const float r = std::fmod(T, h);
    float start = T - L - r;
    float duration = r + L;
    float sign = 1.0F;
    float span = 0.0F;
    if (!m_Settings.prewarm)
        duration = std::min(duration, T);
    if (!m_Settings.prewarm && start < 0.0F)
    {
        start = 0.0F;
    }
    else
    {
        sign = start >= 0.0F ? 1.0F : -1.0F;
        span = std::fabs(start);
        while (start < 0.0F)
        {
            // Far enough back (a lifetime of years) a cycle no longer moves
            // the float: the walk would never reach the cycle's start.
            ORVEL_GUARD_OBJECT(start + D > start, kPrewarmPrecisionMessage, GetInstanceID(), false);
            start += D;
        }
    }
    m_PlayState.systemTime = std::fmod(start, D);
    const float end = span + start;
    ORVEL_GUARD_OBJECT(start + h > start && end + h > end, kPrewarmPrecisionMessage, GetInstanceID(), false);
    // The fractional carry the emission would have reached.
    EmissionAccumulator scratch;
    float t = start;
    if (start + 1e-4F < end)
    {
        do
        {
            if (m_EmissionModule.GetEnabled())
            {
                int total = 0, rateCount = 0;
                m_EmissionModule.ComputeEmission(scratch, total, rateCount, m_PlayState.emitterVelocity, std::fmod(t, D),
                                                 std::fmod(t + h, D), h, D);
            }
            t += h;
        } while (t + 1e-4F < end);
    }
    m_PlayState.emission.carry = (sign > 0.0F ? scratch.carry : 1.0F - scratch.carry) + 1e-4F;
    inOutDuration = duration;
    return true;
}

void ParticleSystem::EnsureRotationAxis()
{
    if (!m_Particles.UsesRotationAxis())
        m_Particles.EnsureRotationAxis();
    if (!m_StagedParticles.UsesRotationAxis())
        m_StagedParticles.EnsureRotationAxis();
}

void ParticleSystem::ComputeRenderData(const ParticleArrays& store, ParticleRenderData& renderData, size_t first, size_t end)
{
    if (first >= end)
        return;
    std::copy(store.color.begin() + first, store.color.begin() + end, renderData.colors.begin() + first);
    std::copy(store.size.begin() + first, store.size.begin() + end, renderData.sizes.begin() + first);
    // The modules change the per-draw copies only: the stored values stay.
    PackedColorRGBA* colors = renderData.colors.Data();
    float* sizes = renderData.sizes.Data();
    if (m_ColorModule->GetEnabled())
        m_ColorModule->Update(store, colors, first, end);
    if (m_ColorBySpeedModule->GetEnabled())
        m_ColorBySpeedModule->Update(store, colors, first, end);
    if (m_SizeModule->GetEnabled())
        m_SizeModule->Update(store, sizes, first, end);
    if (m_SizeBySpeedModule->GetEnabled())
        m_SizeBySpeedModule->Update(store, sizes, first, end);
    if (m_UVModule->GetEnabled() && renderData.AllocateSheetValues())
        m_UVModule->Update(store, renderData.sheetValues.Data(), first, end);
    else if (renderData.HasSheetValues())
        std::fill(renderData.sheetValues.begin() + first, renderData.sheetValues.begin() + end, 0.0F);
}

void ParticleSystem::GetUVTiles(int& outTilesX, int& outTilesY) const
{
    outTilesX = outTilesY = 1;
    if (m_UVModule->GetEnabled())
        m_UVModule->GetNumTiles(outTilesX, outTilesY);
}

bool ParticleSystem::CanSimulateProcedurally() const
{
    const ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->GetRenderMode() == kParticleRenderStretched)
        return false;
    return m_SupportsProcedural && !m_ProceduralInvalidated;
}

void ParticleSystem::TrySuspend()
{
    const ParticleSystemRenderer* renderer = GetRenderer();
    // Only a renderer the scene knows gets told when it is seen again.
    if (renderer == nullptr || renderer->GetSceneHandle() == -1 || m_PlayState.suspended || !CanSimulateProcedurally())
        return;
    Suspend();
}

void ParticleSystem::Suspend()
{
    if (!IsWorldPlaying())
        return;
    // No job of this frame may still be writing the stores being emptied.
    if (m_ActiveListIndex >= 0)
        WaitForFrameJobs();
    m_PlayState.suspended = true;
    Clear(false);
    m_PlayState.suspendTime = GetActiveClockTime();
    RemoveFromActiveList();
}

void ParticleSystem::Resume()
{
    ParticleSystemPlayState& state = m_PlayState;
    if (!state.suspended)
        return;
    state.suspended = false;
    if (!state.playing || state.stopEmitting || !IsWorldPlaying())
        return;
    if (CanSimulateProcedurally())
    {
        // Fast-forward to where the cycle would be had it run all along.
        // A clock set back while it slept (a new time source) means no time away,
        // not a negative fast-forward that would only add to the start delay.
        const double elapsed = GetActiveClockTime() - state.suspendTime;
        const double away = elapsed > 0.0 ? elapsed : 0.0;
        const double cycleTime = static_cast<double>(state.loopCount) * m_Settings.lengthInSec + state.systemTime;
        const ObjectLifeCheck life(*this);
        Simulate(true, static_cast<float>(away + cycleTime));
        if (life.IsAlive())
            Play(true);
        return;
    }
    // The closed form was forbidden while it slept (the emission switch):
    // it carries on step by step from where it stopped instead of staying
    // out of the list for good.
    if (IsActiveInHierarchy())
        AddToActiveList();
}

bool ParticleSystem::ComputeSupportsProcedural() const
{
    if (!m_Settings.moveWithTransform || m_InitialModule.startLifetime.minMaxState > MinMaxCurve::kCurve ||
        m_EmissionModule.type != EmissionModule::kTime)
        return false;
    // Modules that change particles step by step keep a system on the ordinary path.
    if (m_ExternalForcesModule->GetEnabled() || m_ClampVelocityModule->GetEnabled() || m_RotationBySpeedModule->GetEnabled() ||
        m_CollisionModule->GetEnabled() || m_SubModule->GetEnabled())
        return false;
    if (m_RotationModule->GetEnabled() && !m_RotationModule->curve.FitsPiecewiseCubic())
        return false;
    const auto vectorFits = [](const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z) {
        return x.FitsPiecewiseCubic() && y.FitsPiecewiseCubic() && z.FitsPiecewiseCubic();
    };
    if (m_VelocityModule->GetEnabled() && !vectorFits(m_VelocityModule->x, m_VelocityModule->y, m_VelocityModule->z))
        return false;
    if (m_ForceModule->GetEnabled() && (m_ForceModule->randomizePerFrame || !vectorFits(m_ForceModule->x, m_ForceModule->y, m_ForceModule->z)))
        return false;
    return true;
}

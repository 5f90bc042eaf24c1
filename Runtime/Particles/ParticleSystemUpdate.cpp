// One update of one particle system: the frame's time in equal steps of at
// most 0.03 s (and at most kMaxStepsPerUpdate of them), each moving the
// clock, ageing and moving the live particles and emitting the step's new
// ones spread over the step; then the bounds.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/CurveModules.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/Modules/ExternalForcesModule.h"
#include "Runtime/Particles/Modules/VelocityModules.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
const char* const kSubEmissionBudgetWarning =
    "ParticleSystem: the emissions of its sub-emitters into a target in one update went past what one update may cost "
    "that target (particles dying as they start or as they catch up); the rest were cut short.";

// The longest step: long frames are split so that integration stays sound.
constexpr float kMaxStep = 0.03F;
constexpr float kMinStep = 1e-5F;

bool IsFiniteBox(const AABB& box)
{
    const Vector3f& c = box.GetCenter();
    const Vector3f& e = box.GetExtent();
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(e.x) && std::isfinite(e.y) &&
           std::isfinite(e.z);
}

float FixedStepLength()
{
    const TimeSource* clock = GetTimeSource();
    return clock != nullptr ? clock->GetFixedDeltaTime() : 0.02F;
}
} // namespace

float ParticleSystem::ComputeStepSize(bool fixedStep, float scaled)
{
    if (fixedStep)
        return FixedStepLength();
    if (scaled > kMaxStep)
        return scaled / std::ceil(scaled / kMaxStep);
    return scaled;
}

void ParticleSystem::PreUpdate(float delta)
{
    // Held to the ranges a file is clamped to whoever wrote them: a cycle
    // length that is not a number (or not positive) would make every
    // particle time NaN. Main thread, before this update's job.
    m_Settings.Validate();
    ParticleSystemPlayState& state = m_PlayState;
    const Vector3f previousPosition = state.localToWorld.GetPosition();
    if (Transform* transform = GetGameObject().GetTransform())
    {
        state.localToWorld = transform->GetLocalToWorldMatrixNoScale();
        state.worldToLocal = transform->GetWorldToLocalMatrixNoScale();
        state.emitterScale = transform->GetLossyScale();
    }
    if (state.playing && delta > 1e-4F)
    {
        state.emitterVelocity = m_Settings.moveWithTransform ? Vector3f(0, 0, 0)
                                                              : (state.localToWorld.GetPosition() - previousPosition) / delta;
    }
    MergeStagedParticles();
    ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->GetRenderMode() == kParticleRenderMesh)
        ParticleSystemRenderer::EnsureHierarchyRotationAxis(*this, true);
    state.stretchedRenderer = renderer != nullptr && renderer->GetRenderMode() == kParticleRenderStretched;
    state.stretchVelocityScale = renderer != nullptr ? renderer->GetVelocityScale() : 0.0F;
    state.stretchLengthScale = renderer != nullptr ? renderer->GetLengthScale() : 0.0F;
    m_ShapeModule.CaptureMeshBounds();
    InitialModule::CaptureGravity(state);
    if ((m_RotationModule->GetEnabled() || m_RotationBySpeedModule->GetEnabled()) && !m_Particles.UsesAngularVelocity())
    {
        m_Particles.EnsureAngularVelocity();
        m_StagedParticles.EnsureAngularVelocity();
    }
    if (m_SubModule->GetEnabled())
    {
        const int accumulators = m_SubModule->CountSubEmitters(kSubEmitterBirth);
        m_Particles.SetAccumulatorCount(accumulators);
        m_StagedParticles.SetAccumulatorCount(accumulators);
    }
    const size_t records = PrepareSubEmitterRecords();
    state.subEmitterRequests.Clear();
    state.subEmitterRequestCapacity = 0;
    if (state.runsAsFrameJob && records > 0)
    {
        state.subEmitterRequestCapacity = std::min<size_t>(kMaxSubEmitterRequests, EstimateSubEmitterRequests(delta) * records);
        state.subEmitterRequests.Reserve(state.subEmitterRequestCapacity);
    }
    if (m_CollisionModule->GetEnabled())
        m_CollisionModule->PreUpdate(m_Settings, state);
    if (m_ExternalForcesModule->GetEnabled())
        ExternalForcesModule::PreUpdate(state);
}

void ParticleSystem::UpdateImmediate(bool fixedStep, bool procedural, float delta)
{
    m_PlayState.runsAsFrameJob = false;
    PreUpdate(delta);
    Update(m_Particles, fixedStep, procedural, 0, delta);
    FinishUpdate();
}

void ParticleSystem::Update(ParticleArrays& store, bool fixedStep, bool procedural, int64_t collisionBudget, float delta)
{
    ParticleSystemPlayState& state = m_PlayState;
    state.collisionBudget = collisionBudget;
    const float scaled = std::max(m_Settings.speed, 0.0F) * delta;
    const float step = ComputeStepSize(fixedStep, scaled);
    // A NaN or infinite time would stay in the accumulated time for good (no
    // step ever again, or steps without end), a negative one would hold it back.
    // The step is asked the same way round: a fixed timestep that is not a
    // number is no step either.
    if (!(scaled >= 0.0F) || scaled == std::numeric_limits<float>::infinity() || !(step >= kMinStep))
        return;
    // A system that is not playing keeps its particles frozen.
    if (state.playing)
    {
        state.accumulatedStepTime += scaled;
        if (m_EmissionModule.type == EmissionModule::kDistance && !state.stopEmitting && m_EmissionModule.GetEnabled())
        {
            const float end = state.systemTime + state.accumulatedStepTime;
            const float emissionTime = m_Settings.looping ? std::fmod(end, m_Settings.lengthInSec) : std::min(m_Settings.lengthInSec, end);
            int total = 0, rateCount = 0;
            m_EmissionModule.ComputeEmission(state.emission, total, rateCount, state.emitterVelocity, state.systemTime, emissionTime,
                                             scaled, m_Settings.lengthInSec);
            Emit(store, rateCount, total, emissionTime, scaled, 0);
        }
        StepLoop(store, step, procedural);
        if (procedural)
            UpdateProcedural();
    }
    UpdateBounds();
}

void ParticleSystem::AdvanceTime(float step)
{
    ParticleSystemPlayState& state = m_PlayState;
    state.systemTime += step;
    // Queued emissions catch up on the steps they waited when dispatched.
    for (SubEmitterRequest& request : state.subEmitterRequests)
        request.age += step;
    if (m_Settings.looping)
    {
        if (state.systemTime > m_Settings.lengthInSec)
        {
            state.systemTime -= m_Settings.lengthInSec;
            double cycles = 1.0;
            // Only the longer steps of a huge frame outrun a cycle: the
            // cycles they pass are counted and the time stays in the cycle.
            if (state.systemTime > m_Settings.lengthInSec)
            {
                cycles += std::floor(static_cast<double>(state.systemTime) / m_Settings.lengthInSec);
                state.systemTime = std::fmod(state.systemTime, m_Settings.lengthInSec);
            }
            state.loopCount = static_cast<int>(std::min<double>(state.loopCount + cycles, std::numeric_limits<int>::max()));
        }
    }
    else
    {
        state.systemTime = std::min(state.systemTime, m_Settings.lengthInSec);
    }
}

void ParticleSystem::StepLoop(ParticleArrays& store, float step, bool procedural)
{
    ParticleSystemPlayState& state = m_PlayState;
    if (state.remainingStartDelay > 0.0F)
    {
        state.remainingStartDelay -= state.accumulatedStepTime;
        state.accumulatedStepTime = std::max(-state.remainingStartDelay, 0.0F);
        state.remainingStartDelay = std::max(state.remainingStartDelay, 0.0F);
    }
    // A time a step no longer lowers (a huge speed) would never be used up:
    // it is dropped, as a time without a number is.
    if (state.accumulatedStepTime - step == state.accumulatedStepTime)
    {
        state.accumulatedStepTime = 0;
        return;
    }
    // Ordinary frames take their steps as they are; only a time far beyond
    // what a frame can step through (a huge speed or simulated time) is
    // covered in fewer, longer steps, so that one update's work is bounded.
    if (state.accumulatedStepTime / step > static_cast<float>(kMaxStepsPerUpdate))
        step = state.accumulatedStepTime / static_cast<float>(kMaxStepsPerUpdate);
    const int stepsAtStart = static_cast<int>(std::floor(state.accumulatedStepTime / step));
    for (int k = 0; state.accumulatedStepTime >= step; ++k)
    {
        const float previousTime = state.systemTime;
        AdvanceTime(step);
        // A one-shot cycle ends by itself: the live particles run out.
        if (!m_Settings.looping && state.systemTime >= m_Settings.lengthInSec)
        {
            state.needsRestart = true;
            state.stopEmitting = true;
        }
        if (procedural)
        {
            // The particles are rebuilt from the batches after the loop.
            for (EmissionBatch& batch : state.proceduralBatches)
                batch.age += step;
        }
        else
        {
            SimulateRange(store, 0, step);
        }
        if (m_EmissionModule.type == EmissionModule::kTime && !state.stopEmitting && m_EmissionModule.GetEnabled())
        {
            int total = 0, rateCount = 0;
            m_EmissionModule.ComputeEmission(state.emission, total, rateCount, state.emitterVelocity, previousTime, state.systemTime,
                                             step, m_Settings.lengthInSec);
            if (procedural)
                AddEmissionBatch(rateCount, total, state.systemTime, step);
            else
                Emit(store, rateCount, total, state.systemTime, step, stepsAtStart - k - 1);
        }
        state.accumulatedStepTime -= step;
        MergeStagedParticles();
        // The wind zones are looked up by the bounds: a next step sees where the particles went.
        if (!procedural && m_ExternalForcesModule->GetEnabled() && state.accumulatedStepTime >= step)
            UpdateBounds();
    }
}

void ParticleSystem::AddEmissionBatch(int rateCount, int totalCount, float time, float step)
{
    ParticleSystemPlayState& state = m_PlayState;
    int64_t emitted = 0;
    for (const EmissionBatch& batch : state.proceduralBatches)
        emitted += batch.count;
    const int64_t count = std::min<int64_t>(m_InitialModule.maxNumParticles, emitted + std::max(totalCount, 0)) - emitted;
    if (count <= 0)
        return;
    EmissionBatch batch;
    batch.time = time;
    batch.age = 0;
    batch.carry = state.emission.carry;
    batch.intervalStep = state.emission.interval * step;
    batch.count = static_cast<int32_t>(count);
    batch.rateCount = rateCount;
    state.proceduralBatches.PushBack(batch);
}

void ParticleSystem::UpdateProcedural()
{
    ParticleArrays& store = m_Particles;
    ParticleSystemPlayState& state = m_PlayState;
    DynamicArray<EmissionBatch>& batches = state.proceduralBatches;
    // Room for every batch at once: the stores grow to exactly what is asked.
    size_t capacity = 0;
    for (const EmissionBatch& batch : batches)
        capacity += static_cast<size_t>(std::max(batch.count, 0));
    store.Resize(capacity);
    store.Resize(0);
    const Vector3f gravity = m_InitialModule.GetGravity(m_Settings, state);
    const Matrix4x4f emissionMatrix = m_Settings.moveWithTransform ? Matrix4x4f::Identity() : state.localToWorld;
    const Vector3f inherited = state.emitterVelocity * m_InitialModule.inheritVelocity;
    for (size_t b = 0; b < batches.Size();)
    {
        const EmissionBatch batch = batches[b];
        const size_t old = store.GetCount();
        m_InitialModule.StartBatch(m_Settings, state, store, batch);
        const size_t count = store.GetCount();
        if (count == old)
        {
            // Every particle of the batch is dead: the last batch takes its slot.
            batches[b] = batches.Back();
            batches.PopBack();
            continue;
        }
        if (m_ShapeModule.GetEnabled())
            m_ShapeModule.Start(m_Settings, state, store, emissionMatrix, old, batch.time);
        const float cycleFraction = batch.time / m_Settings.lengthInSec;
        for (size_t i = old; i < count; ++i)
        {
            const float speed = m_InitialModule.startSpeed.Evaluate(cycleFraction, ParticleRandomValue(store.randomSeed[i], kStartSpeedRandomOffset));
            const Vector3f velocity = store.velocity[i] * speed + inherited;
            // The age of the particle: what its start lifetime lost.
            const float age = store.startLifetime[i] - store.lifetime[i];
            store.position[i] += velocity * age + gravity * (age * age * 0.5F);
            store.velocity[i] = velocity + gravity * age;
        }
        ++b;
    }
    if (m_RotationModule->GetEnabled())
        m_RotationModule->UpdateProcedural(store);
    if (m_VelocityModule->GetEnabled())
        m_VelocityModule->UpdateProcedural(m_Settings, state, store);
    if (m_ForceModule->GetEnabled())
        m_ForceModule->UpdateProcedural(m_Settings, state, store);
}

void ParticleSystem::Emit(ParticleArrays& store, int rateCount, int totalCount, float time, float step, int remainingSteps)
{
    const size_t old = store.GetCount();
    const size_t cap = static_cast<size_t>(std::max(m_InitialModule.maxNumParticles, 0));
    // A store above a lowered cap is cut down to it here.
    const size_t newCount = std::min(cap, old + static_cast<size_t>(std::max(totalCount, 0)));
    if (newCount < old)
        store.Resize(newCount);
    // A store filling up a few particles a step grows by doubling, up to the cap.
    if (newCount <= old || !store.ResizeGrowing(newCount, cap))
        return;
    const ParticleSystemPlayState& state = m_PlayState;
    const Matrix4x4f emissionMatrix = m_Settings.moveWithTransform ? Matrix4x4f::Identity() : state.localToWorld;
    StartParticles(store, old, rateCount, time, step, emissionMatrix, state.emitterVelocity, state.emission, remainingSteps);
}

void ParticleSystem::StartParticles(ParticleArrays& store, size_t old, int rateCount, float time, float step,
                                    const Matrix4x4f& emissionMatrix, const Vector3f& emitterVelocity,
                                    const EmissionAccumulator& emission, int remainingSteps)
{
    const size_t newCount = store.GetCount();
    ParticleSystemPlayState& state = m_PlayState;
    m_InitialModule.Start(m_Settings, store, emissionMatrix, old, time);
    if (m_ShapeModule.GetEnabled())
        m_ShapeModule.Start(m_Settings, state, store, emissionMatrix, old, time);

    const float cycleFraction = time / m_Settings.lengthInSec;
    const Vector3f inherited = emitterVelocity * m_InitialModule.inheritVelocity;
    for (size_t i = old; i < newCount; ++i)
    {
        const float speed = m_InitialModule.startSpeed.Evaluate(cycleFraction, ParticleRandomValue(store.randomSeed[i], kStartSpeedRandomOffset));
        store.velocity[i] = store.velocity[i] * speed + inherited;
    }

    // Rate particles are spread over the step by their age offsets; burst
    // particles start at the step's end. Walking backwards keeps the
    // particle a kill copies into the slot an already advanced one.
    const bool births = m_SubModule->GetEnabled() && !state.subEmitters[kSubEmitterBirth].empty();
    size_t count = newCount;
    for (size_t j = newCount - old; j-- > 0;)
    {
        const size_t i = old + j;
        const float offset = static_cast<int>(j) < rateCount ? std::clamp((static_cast<float>(j) + emission.carry) * emission.interval, 0.0F, 1.0F) : 0.0F;
        const float age = offset * step;
        UpdateModules(store, i, i + 1, age);
        store.position[i] = store.position[i] - emitterVelocity * ((offset + static_cast<float>(remainingSteps)) * step);
        store.lifetime[i] -= age;
        if (store.lifetime[i] < 0.0F)
        {
            KillParticle(store, i, count);
            continue;
        }
        store.position[i] = store.position[i] + (store.velocity[i] + store.animatedVelocity[i]) * age;
        if (store.UsesAngularVelocity())
            store.rotation[i] += age * store.angularVelocity[i];
        if (births)
            SubModule::Update(*this, store, i, i + 1, age);
    }
    store.Resize(count);
}

void ParticleSystem::UpdateModules(ParticleArrays& store, size_t first, size_t end, float dt)
{
    // Each module adds its part onto the velocities the initial module
    // zeroed; later ones see what earlier ones left.
    m_InitialModule.Update(m_Settings, m_PlayState, store, first, end, dt);
    if (m_RotationModule->GetEnabled())
        m_RotationModule->Update(store, first, end);
    if (m_VelocityModule->GetEnabled())
        m_VelocityModule->Update(m_Settings, m_PlayState, store, first, end);
    if (m_ForceModule->GetEnabled())
        m_ForceModule->Update(m_Settings, m_PlayState, store, first, end, dt);
    if (m_ExternalForcesModule->GetEnabled())
        m_ExternalForcesModule->Update(m_Settings, m_PlayState, store, first, end, dt);
    if (m_ClampVelocityModule->GetEnabled())
        m_ClampVelocityModule->Update(m_Settings, m_PlayState, store, first, end);
    if (m_RotationBySpeedModule->GetEnabled())
        m_RotationBySpeedModule->Update(store, first, end);
}

void ParticleSystem::SimulateRange(ParticleArrays& store, size_t first, float dt)
{
    // With only gravity acting per step, the gravity, the reset of the
    // animated velocity and the integration share one pass.
    const bool onlyGravity = !m_RotationModule->GetEnabled() && !m_VelocityModule->GetEnabled() && !m_ForceModule->GetEnabled() &&
                             !m_ExternalForcesModule->GetEnabled() && !m_ClampVelocityModule->GetEnabled() &&
                             !m_RotationBySpeedModule->GetEnabled() && !store.UsesAngularVelocity();
    if (onlyGravity)
    {
        IntegrateWithGravity(store, first, dt);
    }
    else
    {
        UpdateModules(store, first, store.GetCount(), dt);
        Integrate(store, first, dt);
    }
    if (m_SubModule->GetEnabled() && !m_PlayState.subEmitters[kSubEmitterBirth].empty())
        SubModule::Update(*this, store, first, store.GetCount(), dt);
    if (m_CollisionModule->GetEnabled())
        m_CollisionModule->Update(*this, store, first, dt);
}

void ParticleSystem::IntegrateWithGravity(ParticleArrays& store, size_t first, float dt)
{
    const Vector3f gravityStep = m_InitialModule.GetGravity(m_Settings, m_PlayState) * dt;
    // The gravity module skips changes too small to matter; so does this pass.
    const Vector3f dv = SqrMagnitude(gravityStep) >= 9.999999e-9F ? gravityStep : Vector3f(0, 0, 0);
    size_t count = store.GetCount();
    Vector3f* position = store.position.Data();
    Vector3f* velocity = store.velocity.Data();
    Vector3f* animated = store.animatedVelocity.Data();
    float* lifetime = store.lifetime.Data();
    for (size_t i = first; i < count;)
    {
        velocity[i] = velocity[i] + dv;
        animated[i] = Vector3f(0, 0, 0);
        lifetime[i] -= dt;
        if (lifetime[i] < 0.0F)
        {
            // The last particle, not yet stepped, fills the slot and is stepped next.
            KillParticle(store, i, count);
            continue;
        }
        position[i] = position[i] + velocity[i] * dt;
        ++i;
    }
    store.Resize(count);
}

void ParticleSystem::Integrate(ParticleArrays& store, size_t first, float dt)
{
    // One pass: a particle that dies is replaced by the last one, which is
    // then aged and moved in its turn; the survivors move.
    size_t count = store.GetCount();
    Vector3f* position = store.position.Data();
    const Vector3f* velocity = store.velocity.Data();
    const Vector3f* animated = store.animatedVelocity.Data();
    float* lifetime = store.lifetime.Data();
    for (size_t i = first; i < count;)
    {
        lifetime[i] -= dt;
        if (lifetime[i] < 0.0F)
        {
            KillParticle(store, i, count);
            continue;
        }
        position[i] = position[i] + (velocity[i] + animated[i]) * dt;
        ++i;
    }
    store.Resize(count);
    if (store.UsesAngularVelocity())
    {
        for (size_t i = first; i < count; ++i)
            store.rotation[i] += store.angularVelocity[i] * dt;
    }
}

void ParticleSystem::MergeStagedParticles()
{
    const size_t staged = m_StagedParticles.GetCount();
    if (staged == 0)
        return;
    const size_t old = m_Particles.GetCount();
    if (m_Particles.Resize(old + staged))
        m_Particles.CopyFrom(m_StagedParticles, old, m_Particles.UsesRotationAxis(), m_Particles.GetAccumulatorCount() > 0);
    m_StagedParticles.Resize(0);
}

void ParticleSystem::UpdateBounds()
{
    ParticleSystemPlayState& state = m_PlayState;
    const ParticleArrays& store = m_Particles;
    const size_t count = store.GetCount();
    if (count == 0)
    {
        state.boundsMin = state.boundsMax = Vector3f(0, 0, 0);
        return;
    }
    Vector3f minimum, maximum;
    // As CanSimulateProcedurally, from what PreUpdate took of the renderer.
    if (!state.stretchedRenderer && m_SupportsProcedural && !m_ProceduralInvalidated)
    {
        ComputeProceduralBounds(minimum, maximum);
    }
    else
    {
        minimum = maximum = store.position[0];
        for (size_t i = 1; i < count; ++i)
        {
            minimum = Min(minimum, store.position[i]);
            maximum = Max(maximum, store.position[i]);
        }
    }
    if (state.stretchedRenderer)
    {
        // A stretched particle reaches back along its motion.
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f velocity = store.velocity[i] + store.animatedVelocity[i];
            const float speedSquared = SqrMagnitude(velocity);
            if (speedSquared <= 1e-5F)
                continue;
            const float reach =
                state.stretchVelocityScale + state.stretchLengthScale * store.size[i] / std::sqrt(speedSquared);
            const Vector3f tail = store.position[i] - store.velocity[i] * reach;
            minimum = Min(minimum, tail);
            maximum = Max(maximum, tail);
        }
    }
    float largestSize = m_InitialModule.startSize.FindMinMax().y;
    if (m_SizeModule->GetEnabled())
        largestSize *= m_SizeModule->curve.FindMinMax().y;
    if (m_SizeBySpeedModule->GetEnabled())
        largestSize *= m_SizeBySpeedModule->curve.FindMinMax().y;
    const float grow = std::max(0.0F, 0.71F * largestSize);
    state.boundsMin = minimum - Vector3f(grow, grow, grow);
    state.boundsMax = maximum + Vector3f(grow, grow, grow);
}

void ParticleSystem::ComputeProceduralBounds(Vector3f& outMin, Vector3f& outMax)
{
    ParticleSystemPlayState& state = m_PlayState;
    const float life = m_InitialModule.startLifetime.FindMinMax().y;
    const Vector2f speeds = m_InitialModule.startSpeed.FindMinMax();
    const float nearTravel = life * speeds.x, farTravel = life * speeds.y;
    // Along the emitter's forward axis only, until the shape spreads it.
    outMin = Vector3f(0, 0, std::min({0.0F, nearTravel, farTravel}));
    outMax = Vector3f(0, 0, std::max({0.0F, nearTravel, farTravel}));
    if (m_ShapeModule.GetEnabled())
    {
        Vector3f shapeMin, shapeMax;
        m_ShapeModule.ExtendBounds(shapeMin, shapeMax, state.emitterScale, nearTravel, farTravel);
        outMin = Min(outMin, shapeMin);
        outMax = Max(outMax, shapeMax);
    }
    const Vector3f fall = m_InitialModule.GetGravity(m_Settings, state) * (0.5F * life * life);
    for (int axis = 0; axis < 3; ++axis)
    {
        if (fall[axis] > 0.0F)
            outMax[axis] += fall[axis];
        else
            outMin[axis] += fall[axis];
    }
    const auto addDisplacement = [&](const Vector3f& low, const Vector3f& high) {
        outMin += low;
        outMax += high;
    };
    Vector3f low, high;
    if (m_VelocityModule->GetEnabled())
    {
        m_VelocityModule->CalculateProceduralBounds(low, high, state.localToWorld, life);
        addDisplacement(low, high);
    }
    if (m_ForceModule->GetEnabled())
    {
        m_ForceModule->CalculateProceduralBounds(low, high, state.localToWorld, life);
        addDisplacement(low, high);
    }
}

void ParticleSystem::FinishUpdate()
{
    DispatchSubEmitterRequests();
    bool budgetRanOut = false;
    for (std::vector<SubEmitterRecord>& records : m_PlayState.subEmitters)
    {
        for (const SubEmitterRecord& record : records)
            budgetRanOut = budgetRanOut || record.budgetRanOut;
        records.clear();
    }
    FinishBoundsAndStores();
    // Reported last: a script handler of the warning may destroy this system.
    if (budgetRanOut && !m_ReportedSubEmissionBudget)
    {
        m_ReportedSubEmissionBudget = true;
        WarningStringObject(kSubEmissionBudgetWarning, GetInstanceID());
    }
}

void ParticleSystem::FinishBoundsAndStores()
{
    m_PlayState.subEmitterRequests.Clear();
    m_PlayState.subEmitterRequestCapacity = 0;
    CollisionModule::FinishUpdate(m_PlayState);
    if (m_ExternalForcesModule->GetEnabled() || !m_PlayState.windZones.Empty())
        ExternalForcesModule::FinishUpdate(m_PlayState);
    MergeStagedParticles();
    ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return;
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f minimum(inf, inf, inf), maximum(-inf, -inf, -inf);
    ParticleSystemRenderer::MergeHierarchyBounds(*this, minimum, maximum, true, renderer);
    // A system that never updated has no box yet: an empty one at its centre.
    // So has one whose box is not finite (a NaN, an infinity, or a centre or
    // size beyond float range): culling cannot use it.
    AABB box((maximum + minimum) * 0.5F, (maximum - minimum) * 0.5F);
    if (!(minimum.x <= maximum.x && minimum.y <= maximum.y && minimum.z <= maximum.z) || !IsFiniteBox(box))
        box = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    renderer->SetLocalAABB(box);
}

// Sub-emitters: particles of one system spawning particles in others. The
// parent's job never touches a target: what it needs was copied into
// records on the main thread, and what it emits is queued as requests that
// the main thread hands over after the job.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
constexpr float kDeathEmissionStep = 1e-4F;

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float FixedTimestep()
{
    const TimeSource* clock = GetTimeSource();
    return clock != nullptr ? clock->GetFixedDeltaTime() : 0.02F;
}
} // namespace

size_t ParticleSystem::PrepareSubEmitterRecords()
{
    ParticleSystemPlayState& state = m_PlayState;
    for (std::vector<SubEmitterRecord>& records : state.subEmitters)
        records.clear();
    if (!m_SubModule->GetEnabled())
        return 0;
    size_t total = 0;
    for (int kind = 0; kind < kSubEmitterKindCount; ++kind)
    {
        ParticleSystem* targets[2];
        const int count = kind == kSubEmitterBirth       ? m_SubModule->GetBirthSubEmitters(targets)
                          : kind == kSubEmitterCollision ? m_SubModule->GetCollisionSubEmitters(targets)
                                                         : m_SubModule->GetDeathSubEmitters(targets);
        for (int t = 0; t < count; ++t)
        {
            ParticleSystem& target = *targets[t];
            // The target's own update may come later in the frame than this copy.
            target.m_Settings.Validate();
            SubEmitterRecord record;
            record.emission = target.m_EmissionModule;
            record.startLifetime = target.m_InitialModule.startLifetime.GetScalar();
            record.startDelay = target.m_Settings.startDelay;
            record.window = target.m_Settings.looping ? std::numeric_limits<float>::max() : target.m_Settings.lengthInSec;
            record.target = &target;
            record.targetInstanceId = target.GetInstanceID();
            record.startsLeft = kMaxSubEmissionStartsPerCap * std::max<int64_t>(target.m_InitialModule.maxNumParticles, 1);
            record.catchUpStepsLeft = kMaxSubEmissionCatchUpSteps;
            state.subEmitters[kind].push_back(record);
            // A target emits only what its parents ask for.
            target.m_PlayState.stopEmitting = true;
            target.m_PlayState.subEmitterOnly = true;
            target.m_ProceduralInvalidated = true;
        }
        total += static_cast<size_t>(count);
    }
    return total;
}

size_t ParticleSystem::EstimateSubEmitterRequests(float delta)
{
    const ParticleSystemPlayState& state = m_PlayState;
    size_t particles = m_Particles.GetCount();
    size_t estimate = 5;
    const float scaled = std::max(m_Settings.speed, 0.0F) * delta;
    const float step = ComputeStepSize(false, scaled);
    if (step > 0.0F && step <= delta)
    {
        estimate = 0;
        // A dry run of the coming step loop's emission on a scratch accumulator.
        EmissionModule& emission = m_EmissionModule;
        EmissionAccumulator scratch = state.emission;
        float accumulated = state.accumulatedStepTime + scaled;
        float time = state.systemTime;
        const bool emits = emission.GetEnabled() && emission.type == EmissionModule::kTime && !state.stopEmitting;
        for (int guard = 0; accumulated >= step && guard < 100000; ++guard)
        {
            const float previous = time;
            time += step;
            if (m_Settings.looping && time > m_Settings.lengthInSec)
                time -= m_Settings.lengthInSec;
            else if (!m_Settings.looping)
                time = std::min(time, m_Settings.lengthInSec);
            if (emits)
            {
                int total = 0, rateCount = 0;
                emission.ComputeEmission(scratch, total, rateCount, state.emitterVelocity, previous, time, step, m_Settings.lengthInSec);
                particles += static_cast<size_t>(std::max(total, 0));
            }
            estimate += particles;
            accumulated -= step;
        }
        estimate += 5;
    }
    return estimate + particles;
}

void ParticleSystem::EmitSubEmitter(ParticleArrays& store, size_t i, SubEmitterKind kind, size_t index, float t0, float t1, float step,
                                    float window, float* carry)
{
    ParticleSystemPlayState& state = m_PlayState;
    std::vector<SubEmitterRecord>& records = state.subEmitters[kind];
    if (index >= records.size())
        return;
    SubEmitterRecord& record = records[index];
    // A target that is this very system, emitting from a request into the
    // store being filled, would feed that store from inside its own start
    // without end.
    if (record.target != nullptr && &record.target->m_StagedParticles == &store)
        return;
    Vector3f position = store.position[i];
    Vector3f velocity = store.velocity[i];
    if (m_Settings.moveWithTransform)
    {
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = Matrix3x3f(state.localToWorld).MultiplyVector3(velocity);
    }
    // A particle that is nowhere emits nothing; one without a usable velocity
    // hands over none (even a zero inheritance of NaN is NaN).
    if (!IsFinite(position))
        return;
    if (!IsFinite(velocity))
        velocity = Vector3f(0.0F, 0.0F, 0.0F);
    EmissionAccumulator accumulator;
    accumulator.carry = carry != nullptr ? *carry : 0.0F;
    int total = 0, rateCount = 0;
    record.emission.ComputeEmission(accumulator, total, rateCount, velocity, t0, t1, step, window);
    if (carry != nullptr)
        *carry = accumulator.carry;
    if (total <= 0)
        return;

    SubEmitterRequest request;
    request.interval = accumulator.interval;
    request.carry = accumulator.carry;
    request.position = position;
    request.velocity = velocity;
    request.kind = kind;
    request.index = static_cast<int32_t>(index);
    request.totalCount = total;
    request.rateCount = rateCount;
    request.step = step;
    request.time = t1;
    request.age = 0.0F;
    if (state.runsAsFrameJob)
    {
        // A full buffer drops the rest of this update's emissions.
        if (state.subEmitterRequests.Size() < state.subEmitterRequestCapacity)
            state.subEmitterRequests.PushBack(request);
        return;
    }
    if (record.target != nullptr)
        record.target->EmitFromRequest(request, true, record);
}

void ParticleSystem::KillParticle(ParticleArrays& store, size_t i, size_t& count)
{
    const size_t deaths = m_PlayState.subEmitters[kSubEmitterDeath].size();
    for (size_t k = 0; k < deaths; ++k)
        EmitSubEmitter(store, i, kSubEmitterDeath, k, 0.0F, kDeathEmissionStep, kDeathEmissionStep, 1.0F, nullptr);
    --count;
    if (i != count)
        store.CopyParticle(i, count);
}

void ParticleSystem::DispatchSubEmitterRequests()
{
    ParticleSystemPlayState& state = m_PlayState;
    for (const SubEmitterRequest& request : state.subEmitterRequests)
    {
        if (request.kind < 0 || request.kind >= kSubEmitterKindCount)
            continue;
        std::vector<SubEmitterRecord>& records = state.subEmitters[request.kind];
        if (request.index < 0 || static_cast<size_t>(request.index) >= records.size())
            continue;
        SubEmitterRecord& record = records[static_cast<size_t>(request.index)];
        // The target may have gone while the job ran.
        if (ParticleSystem* target = ResolveParticleSystemReference(record.targetInstanceId))
            target->EmitFromRequest(request, false, record);
    }
    state.subEmitterRequests.Clear();
}

void ParticleSystem::EmitFromRequest(const SubEmitterRequest& request, bool intoStaging, SubEmitterRecord& record)
{
    ParticleArrays& store = intoStaging ? m_StagedParticles : m_Particles;
    const bool hadParticles = m_Particles.GetCount() > 0 || m_StagedParticles.GetCount() > 0;

    // Emitted facing along the parent particle's motion, at its position.
    const float speed = Magnitude(request.velocity);
    const Vector3f direction = speed > 1e-5F ? request.velocity / speed : Vector3f(0.0F, 0.0F, 0.0F);
    const float upZ = std::fabs(direction.z);
    Matrix3x3f rotation;
    if (!RotationMatrixFromLook(direction, Vector3f(0.0F, upZ, 1.0F - upZ), rotation))
        rotation = Matrix3x3f();
    Matrix4x4f emissionMatrix(rotation);
    emissionMatrix.SetPosition(request.position);
    Vector3f emitterVelocity = request.velocity;
    if (m_Settings.moveWithTransform)
    {
        if (const Transform* transform = GetGameObject().GetTransform())
        {
            const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrixNoScale();
            emissionMatrix = worldToLocal * emissionMatrix;
            emitterVelocity = Matrix3x3f(worldToLocal).MultiplyVector3(emitterVelocity);
        }
    }
    const float time = m_Settings.looping ? std::fmod(request.time, m_Settings.lengthInSec) : request.time;

    const size_t old = store.GetCount();
    const size_t cap = static_cast<size_t>(std::max(m_InitialModule.maxNumParticles, 0));
    // Both stores count: the staging one is merged into the main one later.
    const size_t held = m_Particles.GetCount() + m_StagedParticles.GetCount();
    const size_t room = cap > held ? cap - held : 0;
    size_t count = std::min(room, static_cast<size_t>(std::max(request.totalCount, 0)));
    if (static_cast<int64_t>(count) > record.startsLeft)
    {
        record.budgetRanOut = true;
        count = static_cast<size_t>(std::max<int64_t>(record.startsLeft, 0));
    }
    record.startsLeft -= static_cast<int64_t>(count);
    const size_t newCount = old + count;
    // Emissions arrive a few particles at a time, one per parent particle:
    // the store grows by doubling, within what the cap leaves it.
    if (newCount <= old || !store.ResizeGrowing(newCount, old + room))
        return;
    EmissionAccumulator emission;
    emission.interval = request.interval;
    emission.carry = request.carry;
    StartParticles(store, old, request.rateCount, time, request.step, emissionMatrix, emitterVelocity, emission, 0);
    if (!hadParticles)
        ActivateForSubEmission();

    // Particles queued while the parent stepped on catch up here; an age a
    // step no longer lowers (a very fast parent) would never be caught up,
    // and a merely huge one is caught up in a bounded number of longer steps.
    const float fixedStep = FixedTimestep();
    float age = request.age;
    float catchUpStep = fixedStep;
    if (fixedStep > 1e-4F && age - fixedStep < age && age / fixedStep > static_cast<float>(kMaxStepsPerUpdate))
        catchUpStep = age / static_cast<float>(kMaxStepsPerUpdate);
    // The steps the update's emissions into this system have left: fewer,
    // longer ones (one at the least) once a catch-up that runs would use
    // more than those.
    const int64_t stepsLeft = std::max<int64_t>(record.catchUpStepsLeft, 1);
    if (fixedStep > 1e-4F && age >= catchUpStep && age - catchUpStep < age && age / catchUpStep > static_cast<float>(stepsLeft))
    {
        record.budgetRanOut = true;
        catchUpStep = age / static_cast<float>(stepsLeft);
    }
    while (fixedStep > 1e-4F && age >= catchUpStep && age - catchUpStep < age && store.GetCount() > old)
    {
        SimulateRange(store, old, catchUpStep);
        age -= catchUpStep;
        --record.catchUpStepsLeft;
    }
}

void ParticleSystem::ActivateForSubEmission()
{
    if (!IsActiveInHierarchy())
        return;
    m_PlayState.playing = true;
    m_PlayState.stopEmitting = true;
    AddToActiveList();
}

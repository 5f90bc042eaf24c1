/*
 * Decides when legacy particles are born and drives everything that happens to them in a frame.
 * UpdateLegacyParticleEmitters walks the list of active emitters and calls Update on each, which
 * refreshes the shared info, emits, and then runs the animator and collider and queues the
 * renderer, in that order. UpdateEmission turns rates into a whole number of particles, Emit grows
 * the array, and the subclass's InitParticles fills the new slots. The helpers at the end supply
 * the start values such a subclass needs. Awakening and deactivation keep the list in step with
 * the game object's activity.
 */
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/Legacy/LegacyParticle.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Particles/StripTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Streaming/SceneRefreshSteps.h"

namespace
{
constexpr float kMaxEnergy = 1e20F;
// Frames shorter than this (paused time) run no legacy particles at all.
constexpr float kMinFrameDelta = 0.0001F;

// Maps negative and NaN energies to 0 and infinity to kMaxEnergy, so later arithmetic on energies
// stays finite.
float ClampEnergy(float e)
{
    if (!(e > 0.0F))
        return 0.0F;
    return std::min(e, kMaxEnergy);
}

// Negative and NaN give 0.
uint32_t TruncateToCount(double value)
{
    if (!(value > 0.0))
        return 0;
    // The conversion is undefined for values beyond the uint32_t range, so callers must bound the
    // value first, as UpdateEmission does with the particle cap.
    return static_cast<uint32_t>(value);
}
} // namespace

LegacyEmitterList& GetLegacyEmitters()
{
    static LegacyEmitterList s_List;
    return s_List;
}

void UpdateLegacyParticleEmitters()
{
    const float dt = GetFrameDeltaTime();
    if (dt < kMinFrameDelta)
        return;
    LegacyEmitterList& list = GetLegacyEmitters();
    static uint32_t s_Round = 0;
    // Zero marks an emitter that has never been updated, so the counter skips it when it wraps;
    // otherwise such emitters would look as if they had already run in that round.
    if (++s_Round == 0)
        s_Round = 1;
    const uint32_t round = s_Round;
    // The successor is read first: an emitter may leave the list during its own update.
    for (LegacyEmitterList::Node* node = list.First(); node != nullptr;)
    {
        ParticleEmitter* emitter = node->GetOwner();
        LegacyEmitterList::Node* next = list.Next(node);
        ParticleEmitter* nextEmitter = next != nullptr ? next->GetOwner() : nullptr;
        // Both ids are read before the update, because afterwards either pointer may be dangling.
        // A pointer is followed again only once the lookup by id has returned the same object.
        const InstanceID id = emitter->GetInstanceID();
        const InstanceID nextId = nextEmitter != nullptr ? nextEmitter->GetInstanceID() : 0;
        // Marked before the update, since the emitter may no longer exist after it.
        emitter->m_UpdateRound = round;
        emitter->Update(dt);
        // An emitter that joins during an earlier update is still reached in this walk, but one
        // that joins while the last emitter runs waits for the next frame.
        if (next == nullptr || (FindLiveObjectUnlocked(nextId) == nextEmitter && nextEmitter->IsListed()))
        {
            node = next;
            continue;
        }
        // A collision handler destroyed or deactivated the successor: go on
        // after this emitter while it is still listed.
        if (FindLiveObjectUnlocked(id) == emitter && emitter->IsListed())
        {
            node = list.Next(node);
            continue;
        }
        // This emitter went too: the walk goes on with the first listed one
        // it has not run yet (removals keep the order, new ones join at the end).
        node = list.First();
        // With A, B, C and D listed, suppose B's update removes both B and C. A carries this
        // round's number and is passed over; D does not, so the walk resumes there.
        while (node != nullptr && node->GetOwner()->m_UpdateRound == round)
            node = list.Next(node);
    }
}

void ParticleEmitter::RegisterClass()
{
    // InitParticles is pure virtual, so this class cannot be created on its own and there is no
    // factory to pass.
    RegisterObjectClass<ParticleEmitter>(nullptr, true);
}

void ParticleEmitter::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
}

void ParticleEmitter::InitializeClass()
{
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Register(&ReseedEmissionRandom);
    // Hooks the frame pass into the scene refresh; this assignment is what makes the emitters run
    // each frame.
    GetSceneRefreshSteps().updateLegacyParticleEmitters = &UpdateLegacyParticleEmitters;
}

void ParticleEmitter::CleanupClass()
{
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Unregister(&ReseedEmissionRandom);
    SceneRefreshSteps& refresh = GetSceneRefreshSteps();
    // Clears the hook only while it still points here, so a function installed by someone else
    // stays in place.
    if (refresh.updateLegacyParticleEmitters == &UpdateLegacyParticleEmitters)
        refresh.updateLegacyParticleEmitters = nullptr;
    GetLegacyEmitters().Clear();
}

ParticleEmitter::ParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), m_ListNode(this)
{
}

ParticleEmitter::~ParticleEmitter()
{
    // The list links to a node inside this object, so the node must be taken out before its memory
    // goes. The walk also relies on this when an emitter is destroyed during the pass.
    m_ListNode.RemoveFromList();
}

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    using strip_transfer::kShownInInspector;
    transfer.SetLayoutVersion(2);
    Super::Transfer(transfer);
    Settings& s = m_Settings;
    transfer.Transfer(s.enabled, "m_Enabled", 1);
    transfer.Transfer(s.emit, "m_Emit", kShownInInspector);
    // Pads after the two flags, so that the floats start on a four-byte boundary.
    transfer.AlignTo4();
    transfer.Transfer(s.minSize, "minSize", kShownInInspector);
    transfer.Transfer(s.maxSize, "maxSize", kShownInInspector);
    transfer.Transfer(s.minEnergy, "minEnergy", kShownInInspector);
    transfer.Transfer(s.maxEnergy, "maxEnergy", kShownInInspector);
    transfer.Transfer(s.minEmission, "minEmission", kShownInInspector);
    transfer.Transfer(s.maxEmission, "maxEmission", kShownInInspector);
    transfer.Transfer(s.worldVelocity, "worldVelocity", kShownInInspector);
    transfer.Transfer(s.localVelocity, "localVelocity", kShownInInspector);
    transfer.Transfer(s.rndVelocity, "rndVelocity", kShownInInspector);
    transfer.Transfer(s.emitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(s.tangentVelocity, "tangentVelocity");
    transfer.Transfer(s.angularVelocity, "angularVelocity", kShownInInspector);
    transfer.Transfer(s.rndAngularVelocity, "rndAngularVelocity", kShownInInspector);
    transfer.Transfer(s.rndRotation, "rndRotation", kShownInInspector);
    transfer.Transfer(s.useWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(s.oneShot, "m_OneShot");
}
ORVEL_INSTANTIATE_TRANSFER(ParticleEmitter);

// An active emitter forgets its old position, so that a move made while it was inactive does not
// count as speed or smear new particles along the way. Clearing the array is what rearms a
// one-shot, because UpdateEmission fires it only when no particle is left.
void ParticleEmitter::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        ResetEmitterPosition();
    // Each activation fires a fresh shot.
    if (m_Settings.oneShot)
        m_Particles.Clear();
    UpdateListing();
}

void ParticleEmitter::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    // Otherwise an emitter reactivated with emission off would satisfy WillAutodestruct at once
    // and could be destroyed before emitting anything.
    m_Info.hadEverEmitOn = false;
    m_ListNode.RemoveFromList();
}

void ParticleEmitter::UpdateListing()
{
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    // An emitter already listed keeps its place, so this can be called repeatedly without listing
    // it twice or changing the order.
    if (active && !m_ListNode.IsInList())
        GetLegacyEmitters().PushBack(m_ListNode);
    else if (!active)
        m_ListNode.RemoveFromList();
}

void ParticleEmitter::ClearParticles()
{
    // An empty array also makes a one-shot ready again: it fires at its next update if emit is on
    // and no autodestruct is due.
    m_Particles.Clear();
    UpdateListing();
}

void ParticleEmitter::ResetEmitterPosition()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (m_Settings.useWorldSpace && transform != nullptr)
        m_EmitterPosition = transform->GetPosition();
    else
        m_EmitterPosition = Vector3f(0, 0, 0);
    // Equal positions mean no movement, so the next emission inherits no velocity from the
    // emitter.
    m_PreviousEmitterPosition = m_EmitterPosition;
}

void ParticleEmitter::Update(float dt)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !m_Settings.enabled)
        return;
    // The animator, collider and renderer are handed or share this info, so it is refreshed before
    // any of them runs. The animator may then raise maxParticleSize to allow for growth.
    m_Info.maxEmitterParticleSize = m_Settings.maxSize;
    m_Info.maxParticleSize = m_Settings.maxSize;
    m_Info.maxEnergy = ClampEnergy(m_Settings.maxEnergy);
    m_Info.useWorldSpace = m_Settings.useWorldSpace;
    // Must come before the WillAutodestruct call below, which reads both emission flags.
    if (m_Settings.emit)
        m_Info.hadEverEmitOn = true;
    m_Info.isEmitOn = m_Settings.emit;

    auto* animator = static_cast<ParticleAnimator*>(gameObject->FindComponent(ParticleAnimator::kClassID));
    if (m_Settings.emit)
    {
        // An exhausted one-shot about to be destroyed does not fire again.
        const bool finishedShot = animator != nullptr && m_Settings.oneShot && m_Particles.empty() && animator->WillAutodestruct(m_Info);
        if (!finishedShot)
            UpdateEmission(dt);
    }
    // Runs after emission, so newborn particles are stepped in the same frame; InitParticleEnergy
    // adds dt to their energy to make up for it.
    if (animator != nullptr)
        animator->Update(m_Particles, m_Info, dt);
    // After a false result this object may no longer exist, so the return must follow without
    // touching a member.
    if (auto* collider = static_cast<WorldParticleCollider*>(gameObject->FindComponent(WorldParticleCollider::kClassID)))
    {
        // A collision handler destroyed this emitter, its game object or the collider.
        if (!collider->UpdateParticleCollisions(m_Particles, m_Info, dt))
            return;
    }
    if (auto* renderer = static_cast<ParticleRenderer*>(gameObject->FindComponent(ParticleRenderer::kClassID)))
        renderer->SetUpdateQueued(true);
}

void ParticleEmitter::UpdateEmission(float dt)
{
    const float cap = static_cast<float>(kMaxLegacyParticles);
    uint32_t target;
    // A one-shot needs room for a single burst, rounded to the nearest whole number: 50.4 gives 50
    // and 50.5 gives 51. A continuous emitter needs room for all the particles that overlap in
    // time.
    if (m_Settings.oneShot)
        target = TruncateToCount(std::min(m_Settings.maxEmission, cap) + 0.5);
    else
    {
        // The ceiling of the particles alive at once; at the cap the sum
        // rounds up to one more than the array may hold.
        const float alive = std::min(m_Settings.maxEmission * m_Settings.maxEnergy, cap);
        // Adding just under 1 before truncating rounds up: 50 per second living 3 seconds gives
        // exactly 150, while 0.3 gives 1.
        target = alive >= cap ? static_cast<uint32_t>(kMaxLegacyParticles + 1) : TruncateToCount(static_cast<double>(alive) + 0.99999994);
    }
    // More than an optimisation: the capacity obtained here limits how many particles may be
    // emitted below.
    m_Particles.Reserve(target);

    ParticleRandomGenerator& random = GetLegacyRandom(kLegacyEmissionRandom);
    float rate = LegacyRandomBetween(random, m_Settings.minEmission, m_Settings.maxEmission);
    rate = std::min(static_cast<float>(target), rate);

    int64_t n;
    if (m_Settings.oneShot)
        n = m_Particles.empty() ? static_cast<int64_t>(TruncateToCount(rate + 0.5)) : 0;
    else
    {
        // The fraction is carried over, so slow rates and short frames still emit the right
        // number: at 50 per second and dt = 0.05, 2.5 emits 2 and leaves 0.5, and the next frame
        // reaches 3.
        const float e = rate * dt + m_EmissionRemainder;
        n = static_cast<int64_t>(TruncateToCount(e));
        m_EmissionRemainder = e - static_cast<float>(n);
    }
    // Particles without a free slot are dropped, not postponed, because the remainder was computed
    // before this cut.
    n = std::min(n, static_cast<int64_t>(m_Particles.capacity()) - static_cast<int64_t>(m_Particles.size()));

    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    // Done even when nothing is emitted. Otherwise the next emission would divide the movement of
    // several frames by the length of one and get too high a speed.
    if (m_Settings.useWorldSpace && transform != nullptr)
    {
        m_PreviousEmitterPosition = m_EmitterPosition;
        m_EmitterPosition = transform->GetPosition();
    }
    else
    {
        m_PreviousEmitterPosition = Vector3f(0, 0, 0);
        m_EmitterPosition = Vector3f(0, 0, 0);
    }
    if (n >= 1)
    {
        // Stored before Emit, whose placement code needs it. A direct call to Emit leaves the
        // value of the last emission in place.
        m_EmitDelta = dt;
        Emit(static_cast<int>(n), dt > 0.00001F ? 1.0F / dt : 1.0F);
    }
}

// Yields the velocity common to the new particles and the rotation for their random part, both in
// the space the particles are simulated in.
void ParticleEmitter::ComputeEmitFrame(float invDt, Vector3f& baseVelocity, Matrix3x3f& rotation)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
    {
        rotation.SetIdentity();
        baseVelocity = m_Settings.localVelocity + m_Settings.worldVelocity;
        return;
    }
    if (m_Settings.useWorldSpace)
    {
        // Read again here because Emit can be called directly, without UpdateEmission having
        // refreshed the position.
        m_EmitterPosition = transform->GetPosition();
        RotationMatrix3x3FromQuaternion(transform->GetRotation(), rotation);
        // The last term passes on part of the emitter's own speed: a move of 0.5 in a frame of
        // 0.05 is 10 units per second, and a scale of 0.05 adds 0.5 of it.
        baseVelocity = rotation.MultiplyVector3(m_Settings.localVelocity) + m_Settings.worldVelocity +
                       (m_EmitterPosition - m_PreviousEmitterPosition) * invDt * m_Settings.emitterVelocityScale;
    }
    else
    {
        // Local particles already turn with the emitter, so only the world velocity has to be
        // converted.
        rotation.SetIdentity();
        baseVelocity = m_Settings.localVelocity + transform->InverseTransformDirection(m_Settings.worldVelocity);
    }
}

void ParticleEmitter::Emit(int n, float invDt)
{
    if (n <= 0)
        return;
    // Before the first emission the previous position may still be the initial zero vector;
    // resetting keeps particles from being strewn between the origin and the emitter.
    if (m_FirstFrame)
    {
        ResetEmitterPosition();
        m_FirstFrame = false;
    }
    const size_t oldSize = m_Particles.size();
    // Requests beyond the cap are cut down to it. If the array is full or cannot grow, nothing is
    // emitted.
    const size_t newSize = std::min(oldSize + static_cast<size_t>(n), kMaxLegacyParticles);
    if (newSize == oldSize || !m_Particles.Resize(newSize))
        return;
    Vector3f baseVelocity;
    Matrix3x3f rotation;
    ComputeEmitFrame(invDt, baseVelocity, rotation);
    InitParticles(m_Particles, baseVelocity, rotation, oldSize);
}

// startEnergy leaves out the extra dt, so the animator's colour lookup measures against the real
// lifetime. With a drawn energy of 0 about 0.001 remains after the first step, enough for the
// particle to exist for one frame.
void ParticleEmitter::InitParticleEnergy(ParticleRandomGenerator& random, LegacyParticle& particle, float dt) const
{
    const float e = ClampEnergy(LegacyRandomBetween(random, m_Settings.minEnergy, m_Settings.maxEnergy));
    particle.startEnergy = e;
    // Survives the animator's first step of this frame.
    particle.energy = e + dt + 0.001F;
}

Vector3f ParticleEmitter::EmitPosition(ParticleRandomGenerator& random, const Vector3f& baseVelocity, float dt) const
{
    // Two separate statements fix the order of the draws, which C++ would not guarantee inside one
    // expression. r1 places the birth at a random moment of the frame along the particle's path,
    // r2 at a random point of the emitter's path, so a fast emitter leaves no clumps.
    const float r1 = random.NextFloat();
    const float r2 = random.NextFloat();
    return m_PreviousEmitterPosition + baseVelocity * ((1.0F - r1) * dt) + (m_EmitterPosition - m_PreviousEmitterPosition) * r2;
}

Vector3f ParticleEmitter::RandomVelocity(ParticleRandomGenerator& random, const Matrix3x3f& rotation) const
{
    // A uniform z with a uniform angle spreads directions evenly over the sphere.
    const float z = 1.0F - 2.0F * random.NextFloat();
    const float theta = (1.0F - random.NextFloat()) * kLegacyFullTurn;
    // The cube root fills the volume evenly: a draw of 0.125 gives radius 0.5, and the inner half
    // of the radius holds one eighth of the volume.
    const float rho = std::cbrt(random.NextFloat());
    // Rounding could push 1 - z * z just below zero, where sqrt would return NaN.
    const float ring = std::sqrt(std::max(0.0F, 1.0F - z * z));
    const Vector3f& extent = m_Settings.rndVelocity;
    return rotation.MultiplyVector3(Vector3f(ring * std::cos(theta) * extent.x * rho, ring * std::sin(theta) * extent.y * rho, z * extent.z * rho));
}

void ParticleEmitter::InitRotation(ParticleRandomGenerator& random, LegacyParticle& particle) const
{
    // Draws a number only when rndRotation is on, so this setting shifts all later draws from the
    // same generator.
    particle.rotation = m_Settings.rndRotation ? (1.0F - random.NextFloat()) * kLegacyFullTurn : 0.0F;
    const float r = random.NextFloat();
    const float spread = m_Settings.rndAngularVelocity;
    // The settings are in degrees per second: 90 without spread becomes a quarter of
    // kLegacyFullTurn. The spread reaches equally far to both sides.
    particle.angularVelocity = (m_Settings.angularVelocity + spread * (1.0F - r) - spread * r) / 360.0F * kLegacyFullTurn;
}

void ParticleEmitter::InitColorAndSize(ParticleRandomGenerator& random, LegacyParticle& particle) const
{
    // White is only the starting value; an animator that animates colour replaces it in the same
    // frame.
    particle.color = PackedColorRGBA(255, 255, 255, 255);
    particle.size = LegacyRandomBetween(random, m_Settings.minSize, m_Settings.maxSize);
}

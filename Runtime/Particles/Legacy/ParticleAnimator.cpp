/*
 * Advances an emitter's particles by one time step, in place, and keeps the bounds and size limit
 * in the emitter's info up to date. Update handles the empty array and the autodestruct state
 * first, then passes the array to UpdateParticles unless the simulation is stopped. The emitter
 * calls WillAutodestruct before it emits and Update afterwards, with the same info. Random forces
 * come from one generator that the animators share, and a level-loaded callback reseeds it.
 */
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Particles/StripTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
constexpr float kDestroyAtOnce = -100.0F;
// Picks bytes 0 and 2 of a packed colour. The empty byte above each one leaves room for the
// product of a channel and an 8-bit weight.
constexpr uint32_t kPairMask = 0x00FF00FFu;
} // namespace

void ParticleAnimator::RegisterClass()
{
    RegisterObjectClass<ParticleAnimator>(&ProduceObject<ParticleAnimator>, false);
}

void ParticleAnimator::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
}

void ParticleAnimator::InitializeClass()
{
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Register(&ReseedAnimatorRandom);
}

void ParticleAnimator::CleanupClass()
{
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Unregister(&ReseedAnimatorRandom);
}

ParticleAnimator::ParticleAnimator(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
}

void ParticleAnimator::ClampDamping()
{
    float& damping = m_Settings.damping;
    // The negated test also catches NaN, which becomes 0. A negative value must not pass, since
    // pow of a negative base with a fractional dt is NaN.
    if (!(damping > 0.0F))
        damping = 0.0F;
    else if (damping > 1.0F)
        damping = 1.0F;
}

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    using strip_transfer::kShownInInspector;
    Super::Transfer(transfer);
    Settings& s = m_Settings;
    transfer.Transfer(s.doesAnimateColor, "Does Animate Color?");
    transfer.AlignTo4();
    static const char* const kKeyNames[kColorKeys] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]", "colorAnimation[3]",
                                                      "colorAnimation[4]"};
    for (int i = 0; i < kColorKeys; ++i)
        transfer.Transfer(s.colorAnimation[i], kKeyNames[i], kShownInInspector);
    transfer.Transfer(s.worldRotationAxis, "worldRotationAxis");
    transfer.Transfer(s.localRotationAxis, "localRotationAxis");
    transfer.Transfer(s.sizeGrow, "sizeGrow", kShownInInspector);
    transfer.Transfer(s.rndForce, "rndForce", kShownInInspector);
    transfer.Transfer(s.force, "force", kShownInInspector);
    transfer.Transfer(s.damping, "damping", kShownInInspector);
    // Loaded data can hold any float, so it is brought into range before UpdateParticles uses it
    // as the base of a pow.
    ClampDamping();
    transfer.Transfer(s.stopSimulation, "stopSimulation", 1);
    // Only on or off is transferred; whether particles have been seen is runtime state. Reading
    // "on" into an animator that has already seen particles keeps that state, because
    // SetAutodestruct arms only from off.
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    TransferTemporaryValue(transfer, autodestruct, "autodestruct");
    if constexpr (TransferFunction::kIsReading)
        SetAutodestruct(autodestruct);
}
ORVEL_INSTANTIATE_TRANSFER(ParticleAnimator);

bool ParticleAnimator::WillAutodestruct(const ParticleEmitterInfo& info) const
{
    if (m_Autodestruct == kAutodestructOff || !IsWorldPlaying())
        return false;
    // True once particles have been seen, or when emission was on and is now off, which covers an
    // emitter that never got a particle out. The array is not looked at here, so callers must
    // check that it is empty.
    return m_Autodestruct == kAutodestructSeenParticles || (info.hadEverEmitOn && !info.isEmitOn);
}

uint32_t ParticleAnimator::LerpPackedColor(uint32_t c0, uint32_t c1, uint32_t w)
{
    // Lerps two channels in one multiplication. Falling channels rely on unsigned wraparound: 200
    // toward 100 at w = 128 adds -12800 >> 8, that is -50, and the mask drops the wrapped high
    // bits, leaving 150. As w ends at 255, c1 is not quite reached: 0 toward 255 gives 254.
    const uint32_t low = ((c0 & kPairMask) + ((w * ((c1 & kPairMask) - (c0 & kPairMask))) >> 8)) & kPairMask;
    // Bytes 1 and 3 are shifted down before the multiplication, so the product already sits in
    // their place and needs no shift back: 200 * 128 is 100 << 8.
    const uint32_t high = ((c0 & 0xFF00FF00u) + w * (((c1 >> 8) & kPairMask) - ((c0 & 0xFF00FF00u) >> 8))) & 0xFF00FF00u;
    return low | high;
}

void ParticleAnimator::Update(LegacyParticleArray& particles, ParticleEmitterInfo& info, float dt)
{
    if (particles.empty())
    {
        if (WillAutodestruct(info))
            if (GameObject* gameObject = GetGameObjectPtr())
                DestroyObjectDelayed(gameObject, kDestroyAtOnce);
        return;
    }
    // Reached only with live particles, and ahead of the stopSimulation test, so a frozen animator
    // also records that it has seen some.
    if (m_Autodestruct == kAutodestructArmed)
        m_Autodestruct = kAutodestructSeenParticles;
    if (m_Settings.stopSimulation)
        return;
    // UpdateParticles only widens the bounds, so without this reset they would still enclose last
    // frame's positions.
    info.ResetBounds();
    UpdateParticles(particles, info, dt);
    // An upper limit: the largest start size grown over the longest life. Size 0.1 with sizeGrow 1
    // and energy 3 gives 0.1 * 2^3 = 0.8. Shrinking particles are largest at birth.
    info.maxParticleSize = m_Settings.sizeGrow >= 0.0F
                               ? info.maxEmitterParticleSize * std::pow(m_Settings.sizeGrow + 1.0F, info.maxEnergy)
                               : info.maxEmitterParticleSize;
}

void ParticleAnimator::UpdateParticles(LegacyParticleArray& particles, ParticleEmitterInfo& info, float dt)
{
    const Settings& s = m_Settings;
    GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    // Both axes are brought into the space the particles are simulated in before they are added.
    Vector3f axis;
    if (transform == nullptr)
        axis = s.localRotationAxis + s.worldRotationAxis;
    else if (info.useWorldSpace)
        axis = transform->TransformDirection(s.localRotationAxis) + s.worldRotationAxis;
    else
        axis = transform->InverseTransformDirection(s.worldRotationAxis) + s.localRotationAxis;
    // The power makes damping independent of the frame rate: 0.25 over half a second keeps 0.5,
    // and two such steps keep 0.25 again. Growth below works the same way.
    const float keep = std::pow(s.damping, dt);
    const float grow = std::pow(1.0F + s.sizeGrow, dt);
    // Reversed, because the lookup index follows the remaining energy: table[0] is the colour at
    // death, the last key.
    uint32_t table[kColorKeys];
    for (int k = 0; k < kColorKeys; ++k)
        table[k] = s.colorAnimation[kColorKeys - 1 - k].GetUInt32();
    const Vector3f forceStep = s.force * dt;
    const Vector3f randomStep = s.rndForce * dt;
    const Vector3f turn = axis * dt;
    const bool turning = SqrMagnitude(turn) != 0.0F;
    // Generator and bounds live in locals through the loop and are stored after it.
    ParticleRandomGenerator& shared = GetLegacyRandom(kLegacyAnimatorRandom);
    ParticleRandomGenerator random = shared;
    Vector3f boundsMin = info.boundsMin;
    Vector3f boundsMax = info.boundsMax;
    const bool animateColor = s.doesAnimateColor;

    // The array's start and count in locals: the colour's byte writes would
    // otherwise make the compiler reload them for every particle.
    LegacyParticle* data = particles.begin();
    size_t count = particles.size();
    for (size_t i = 0; i < count;)
    {
        LegacyParticle& p = data[i];
        p.energy -= dt;
        // NaN energies stay alive.
        if (p.energy <= 0.0F)
        {
            // The last particle fills the gap and i stays put, so the moved one, not yet aged, is
            // handled next in this slot. Array order is not kept.
            p = data[--count];
            continue;
        }
        if (animateColor)
        {
            // Remaining life scaled to the four spans between keys: energy 1.875 of 3 gives 2.5,
            // so k = 2 and w = 128. The cap keeps k + 1 inside the table for newborn particles,
            // whose energy slightly exceeds startEnergy, and for a startEnergy of 0.
            const float f = std::min(p.energy * 4.0F / p.startEnergy, 3.99999F);
            const uint32_t k = f > 0.0F ? static_cast<uint32_t>(f) : 0u;
            // A NaN energy keeps the key's colour.
            const float fraction = f - static_cast<float>(k);
            const uint32_t w = fraction > 0.0F ? static_cast<uint32_t>(fraction * 255.0F + 0.5F) : 0u;
            p.color = PackedColorRGBA::FromUInt32(LerpPackedColor(table[k], table[k + 1], w));
        }
        Vector3f v = p.velocity * keep + forceStep;
        // Three numbers are drawn for each survivor even when rndForce is zero. Each axis gets
        // randomStep * (1 - 2r), a push in either direction.
        const float rx = random.NextFloat();
        const float ry = random.NextFloat();
        const float rz = random.NextFloat();
        v.x += randomStep.x * (1.0F - rx) - randomStep.x * rx;
        v.y += randomStep.y * (1.0F - ry) - randomStep.y * ry;
        v.z += randomStep.z * (1.0F - rz) - randomStep.z * rz;
        // Adding the cross product approximates a rotation for small angles; it also lengthens v
        // slightly, by about 0.5% for a perpendicular turn of 0.1.
        if (turning)
            v += Cross(turn, v);
        p.velocity = v;
        p.position += v * dt;
        p.size *= grow;
        const Vector3f& q = p.position;
        // A NaN coordinate fails these comparisons and leaves the bounds as they were.
        boundsMin = Vector3f(q.x < boundsMin.x ? q.x : boundsMin.x, q.y < boundsMin.y ? q.y : boundsMin.y, q.z < boundsMin.z ? q.z : boundsMin.z);
        boundsMax = Vector3f(q.x > boundsMax.x ? q.x : boundsMax.x, q.y > boundsMax.y ? q.y : boundsMax.y, q.z > boundsMax.z ? q.z : boundsMax.z);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
    particles.Resize(count);
    // Without this store the next call would draw the same random numbers again.
    shared = random;
    info.boundsMin = boundsMin;
    info.boundsMax = boundsMax;
}

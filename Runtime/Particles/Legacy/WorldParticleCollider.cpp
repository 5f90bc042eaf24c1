/*
 * Bounces particles off scene geometry by casting each one's last step as a ray, after the
 * particle has already moved. UpdateParticleCollisions changes the caller's array and bounds in
 * place: a hit moves and reflects the particle, may send messages to both game objects, and then
 * costs energy or removes the particle. Handlers of those messages can destroy objects or alter
 * the array, so pointers and references are checked or fetched again after each one. The result
 * tells the caller whether its own objects still exist, not whether anything was hit.
 */
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
// Shorter steps have no usable direction for a ray.
constexpr float kMinStep = 0.00001F;
// A hit particle is put this share of its size off the surface.
constexpr float kSurfaceOffset = 0.51F;
} // namespace

void WorldParticleCollider::RegisterClass()
{
    RegisterObjectClass<WorldParticleCollider>(&ProduceObject<WorldParticleCollider>, false);
}

void WorldParticleCollider::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(bounceFactor, "m_BounceFactor");
    transfer.Transfer(collisionEnergyLoss, "m_CollisionEnergyLoss");
    TransferBitField(transfer, collidesWith, "m_CollidesWith");
    transfer.Transfer(sendCollisionMessage, "m_SendCollisionMessage");
    // The bool takes one byte, so the stream is padded before the next float.
    transfer.AlignTo4();
    transfer.Transfer(minKillVelocity, "m_MinKillVelocity");
}
ORVEL_INSTANTIATE_TRANSFER(WorldParticleCollider);

void WorldParticleCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    bounceFactor = 0.5F;
    collisionEnergyLoss = 0.0F;
    collidesWith = 0xFFFFFFFFu;
    sendCollisionMessage = false;
    minKillVelocity = 0.0F;
}

bool WorldParticleCollider::UpdateParticleCollisions(LegacyParticleArray& particles, ParticleEmitterInfo& info, float dt)
{
    IRaycast* raycast = IRaycast::Get();
    GameObject* own = GetGameObjectPtr();
    if (raycast == nullptr || own == nullptr)
        return true;
    // A message handler may destroy objects at once: what the loop works on is
    // looked up again after every message.
    const InstanceID ownId = own->GetInstanceID();
    const InstanceID selfId = GetInstanceID();
    Object* emitter = own->FindComponent(ParticleEmitter::kClassID);
    const InstanceID emitterId = emitter != nullptr ? emitter->GetInstanceID() : 0;
    // Compares the object found under each id with the known pointer without touching the object
    // itself, which may already be gone. A missing emitter counts as unchanged.
    const auto stillThere = [&] {
        return FindLiveObjectUnlocked(ownId) == own && FindLiveObjectUnlocked(selfId) == this &&
               (emitter == nullptr || FindLiveObjectUnlocked(emitterId) == emitter);
    };
    const Transform* transform = own->GetTransform();
    const bool local = !info.useWorldSpace && transform != nullptr;
    Matrix4x4f toWorld;
    if (local)
        toWorld = transform->GetLocalToWorldMatrixNoScale();
    // Squared once so that the loop needs no square root. With a minimum of 0 the speed test never
    // removes a particle, because no squared speed is below 0.
    const float killSpeedSquared = minKillVelocity * minKillVelocity;

    for (size_t i = 0; i < particles.size();)
    {
        LegacyParticle& p = particles[i];
        Vector3f step = p.velocity * dt;
        // The particle is already at the end of its step, so the ray starts where it was before.
        Vector3f origin = p.position - step;
        if (local)
        {
            origin = toWorld.MultiplyPoint3(origin);
            step = toWorld.MultiplyVector3(step);
        }
        const float length = std::sqrt(SqrMagnitude(step));
        // Also covers a dt of 0, and avoids dividing by zero when the direction is normalized.
        // Such particles lose no energy.
        if (length < kMinStep)
        {
            ++i;
            continue;
        }
        IntersectionHit hit;
        // The ray reaches half a size past the centre, so that the particle's edge touches the
        // surface: a step of 0.3 and a size of 0.2 give a ray of 0.4.
        if (!raycast->IntersectRay(origin, step / length, collidesWith, hit, length + 0.5F * p.size))
        {
            ++i;
            continue;
        }
        Vector3f velocity = (local ? toWorld.MultiplyVector3(p.velocity) : p.velocity) * bounceFactor;
        // Reflects the velocity, already scaled by the bounce factor, about the normal. (3, -4, 0)
        // with factor 0.5 is (1.5, -2, 0); on a floor with normal (0, 1, 0) the dot product is -2,
        // and the result is (1.5, 2, 0).
        velocity -= hit.normal * (2.0F * Dot(velocity, hit.normal));
        Vector3f position = hit.point + hit.normal * (kSurfaceOffset * p.size);
        if (local)
        {
            // Back through the transpose of the rotation.
            const Vector3f t(toWorld.Get(0, 3), toWorld.Get(1, 3), toWorld.Get(2, 3));
            // The transpose undoes the rotation only because the matrix carries no scale. The
            // position needs the translation removed first; the velocity is a direction and does
            // not.
            const Vector3f d = position - t;
            const Vector3f v = velocity;
            position = Vector3f(toWorld.Get(0, 0) * d.x + toWorld.Get(1, 0) * d.y + toWorld.Get(2, 0) * d.z,
                                toWorld.Get(0, 1) * d.x + toWorld.Get(1, 1) * d.y + toWorld.Get(2, 1) * d.z,
                                toWorld.Get(0, 2) * d.x + toWorld.Get(1, 2) * d.y + toWorld.Get(2, 2) * d.z);
            velocity = Vector3f(toWorld.Get(0, 0) * v.x + toWorld.Get(1, 0) * v.y + toWorld.Get(2, 0) * v.z,
                                toWorld.Get(0, 1) * v.x + toWorld.Get(1, 1) * v.y + toWorld.Get(2, 1) * v.z,
                                toWorld.Get(0, 2) * v.x + toWorld.Get(1, 2) * v.y + toWorld.Get(2, 2) * v.z);
        }
        // Written before any message is sent, so handlers see the bounced particle. The reference
        // p must not be used after the messages.
        p.position = position;
        p.velocity = velocity;

        if (sendCollisionMessage)
        {
            auto* hitCollider = PPtr<Component>(hit.colliderInstanceID).Get();
            GameObject* other = hitCollider != nullptr ? hitCollider->GetGameObjectPtr() : nullptr;
            if (other != nullptr)
            {
                const InstanceID otherId = other->GetInstanceID();
                MessageData toOwn = MessageData::FromObject(other, GameObject::kClassID);
                SendMessageToGameObject(kOnParticleCollision, toOwn);
                if (!stillThere())
                    return false;
                // The first handler may have destroyed the collider or its game object, so both
                // are looked up again before the second message goes out.
                hitCollider = dynamic_cast<Component*>(FindLiveObjectUnlocked(hit.colliderInstanceID));
                if (hitCollider != nullptr && FindLiveObjectUnlocked(otherId) == other)
                {
                    MessageData toOther = MessageData::FromObject(own, GameObject::kClassID);
                    hitCollider->SendMessageToGameObject(kOnParticleCollision, toOther);
                    if (!stillThere())
                        return false;
                }
            }
            // A handler that restarted the emitter emptied the array.
            if (i >= particles.size())
                return true;
        }
        // A handler that emitted may have moved the particles to a new block.
        LegacyParticle& hitParticle = particles[i];
        hitParticle.energy -= collisionEnergyLoss;
        // Compares the speed after the bounce: a minimum of 2 removes particles whose squared
        // speed is below 4.
        if (hitParticle.energy <= 0.0F || SqrMagnitude(hitParticle.velocity) < killSpeedSquared)
        {
            // The last particle takes this place, so i stays put and that particle is still
            // tested.
            particles.RemoveSwapLast(i);
            continue;
        }
        // Adds the corrected position, which the bounds passed in may not cover.
        info.Encapsulate(hitParticle.position);
        ++i;
    }
    return true;
}

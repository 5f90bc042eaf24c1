/*
 * Adds wind to particle velocities in three stages that share the snapshot list in the play state.
 * PreUpdate fills the list from the live zones, Update reads only those copies, and FinishUpdate
 * empties it, so they have to run in that order. An empty list means no wind, and Update then
 * returns at once.
 */
#include "Runtime/Particles/Modules/ExternalForcesModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleSystemSettings.h"
#include "Runtime/Particles/WindZone.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
constexpr float kPi = 3.1415927F;
// Closer to a spherical zone's centre than this a particle has no direction to be pushed in.
constexpr float kMinCentreDistance = 1e-5F;
} // namespace

template<class TransferFunction>
void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(multiplier, "multiplier");
}
ORVEL_INSTANTIATE_TRANSFER(ExternalForcesModule);

void ExternalForcesModule::PreUpdate(ParticleSystemPlayState& state)
{
    const WindZoneList& zones = GetActiveWindZones();
    DynamicArray<WindZoneSnapshot>& snapshots = state.windZones;
    // Cleared before the early return, so that having no zones, or failing to reserve room, leaves
    // no wind from an earlier step.
    snapshots.Clear();
    if (zones.IsEmpty() || !snapshots.Reserve(zones.Count()))
        return;
    const TimeSource* clock = GetTimeSource();
    // Without a time source the pulse is taken at time 0 and the zone still blows.
    const float time = clock != nullptr ? clock->GetTimeSinceLevelLoad() : 0.0F;
    for (const ListNode<WindZone>* node = zones.First(); node != nullptr; node = zones.Next(node))
    {
        const WindZone& zone = *node->GetOwner();
        WindZoneSnapshot snapshot;
        // A zone without a game object or transform still gets a snapshot, blowing along world +Z.
        const Transform* transform = zone.GetGameObjectPtr() != nullptr ? zone.GetGameObject().GetTransform() : nullptr;
        if (transform != nullptr)
        {
            snapshot.position = transform->GetPosition();
            snapshot.forwardAxis = transform->GetLocalToWorldMatrix().GetAxisZ();
        }
        else
        {
            snapshot.forwardAxis = Vector3f(0, 0, 1);
        }
        snapshot.mode = zone.m_Mode;
        snapshot.radius = zone.m_Radius;
        // One pulse for the whole system: no position term.
        snapshot.strength = zone.m_WindMain * WindPulse(zone.m_WindPulseMagnitude, time * kPi * zone.m_WindPulseFrequency);
        snapshots.PushBack(snapshot);
    }
}

void ExternalForcesModule::FinishUpdate(ParticleSystemPlayState& state)
{
    state.windZones.Clear();
}

void ExternalForcesModule::Update(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store,
                                  size_t first, size_t end, float dt) const
{
    if (first >= end || state.windZones.Empty())
        return;
    // Zone data is in world space, while particles that move with the transform are stored in
    // local space. Converting each zone once saves converting every particle.
    const Matrix4x4f toSimulation = settings.moveWithTransform ? state.worldToLocal : Matrix4x4f::Identity();
    // Built from centre and half size: a minimum of -1 and a maximum of 3 give 1 and 2. These
    // bounds must be in simulation space, since they are tested against the converted centre.
    const AABB bounds((state.boundsMax + state.boundsMin) * 0.5F, (state.boundsMax - state.boundsMin) * 0.5F);
    Vector3f* velocity = store.velocity.Data();
    const Vector3f* position = store.position.Data();
    for (const WindZoneSnapshot& zone : state.windZones)
    {
        const float push = zone.strength * multiplier;
        if (zone.mode == WindZone::kDirectional)
        {
            // The axis is not normalised, so its length scales the wind. The change is the same
            // for every particle and is computed once.
            const Vector3f dv = toSimulation.MultiplyVector3(zone.forwardAxis) * (push * dt);
            for (size_t i = first; i < end; ++i)
                velocity[i] += dv;
        }
        else if (zone.mode == WindZone::kSpherical)
        {
            const Vector3f centre = toSimulation.MultiplyPoint3(zone.position);
            // Zones that the system's bounds do not reach are skipped whole.
            if (!SphereOverlapsAABB(bounds, Sphere(centre, zone.radius)))
                continue;
            for (size_t i = first; i < end; ++i)
            {
                const Vector3f toCentre = centre - position[i];
                const float distance = Magnitude(toCentre);
                // The push fades as 1 - f²: full near the centre, 0.75 at half the radius, and 0
                // at the radius or beyond. A zero radius gives f = 1 for any particle off the
                // centre, hence no push.
                const float f = std::clamp(distance / zone.radius, 0.0F, 1.0F);
                // Written as a negation so that a NaN distance is skipped too, as well as the
                // division by a near-zero distance below.
                if (!(distance > kMinCentreDistance))
                    continue;
                // Dividing by the distance makes the direction unit length, so only the falloff
                // depends on how far away the particle is. A negative push drives particles away
                // from the centre.
                velocity[i] += toCentre * ((1.0F / distance) * push * (1.0F - f * f) * dt);
            }
        }
        // Other modes blow the terrain only.
    }
}

/*
 * Pushes particles back out of the surfaces they entered during a step, reflects their velocity,
 * and charges them lifetime or kills them. PreUpdate fills the play state's plane list, Update
 * reads it and FinishUpdate empties it, so plane collision depends on that order. Update works in
 * two passes: it first fills one ParticleHit per particle from planes, ray tests or the cache,
 * then ResolveCollisions consumes that array. With the cache on, only a window of particles is
 * ray-tested per call and the others are looked up; the cursor and budget in the play state carry
 * the window from call to call.
 */
#include "Runtime/Particles/Modules/CollisionModule.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
// ResolveCollisions tests this marker with ==, which works because it is assigned as is and never
// computed.
constexpr float kNoHit = 3.4028235e38F;
// World contacts sit this far in front of the surface so that the next
// step's segment starts outside it.
constexpr float kWorldSurfaceOffset = 1e-5F;
// Collision and death sub-emitters count over this first sliver of their cycle.
constexpr float kEventEmissionStep = 1e-4F;
// Needs one name per plane slot: raising kMaxPlanes without adding names here would leave null
// pointers for Transfer to pass on.
const char* const kPlaneNames[CollisionModule::kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};

// Into [low, high]; a value that is not a number becomes low.
float ClampNumber(float value, float low, float high)
{
    // Comparisons with NaN are false, so NaN takes the second branch. With a range of 0 to 2, 3
    // gives 2, -1 gives 0 and NaN gives 0.
    return value >= low ? std::min(value, high) : low;
}
} // namespace

template<class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    // The order of these calls and the alignment steps between them form the layout for any
    // transfer function that goes by position, so a moved line changes that layout.
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    for (int i = 0; i < kMaxPlanes; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    transfer.Transfer(dampen, "dampen");
    transfer.Transfer(bounce, "bounce");
    transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(particleRadius, "particleRadius");
    transfer.AlignTo4();
    TransferBitField(transfer, collidesWith.m_Bits, "collidesWith");
    transfer.Transfer(quality, "quality");
    transfer.AlignTo4();
    transfer.Transfer(voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
}
ORVEL_INSTANTIATE_TRANSFER(CollisionModule);

// Leaves voxelSize as it is, even when unusable; Update checks it and falls back to testing
// without the cache.
void CollisionModule::CheckConsistency()
{
    dampen = ClampNumber(dampen, 0.0F, 1.0F);
    bounce = ClampNumber(bounce, 0.0F, 2.0F);
    energyLossOnCollision = ClampNumber(energyLossOnCollision, 0.0F, 1.0F);
    // Written as a >= test so that NaN also ends up at 0.01. There is no upper limit.
    particleRadius = particleRadius >= 0.01F ? particleRadius : 0.01F;
}

std::string CollisionModule::FormatVoxelSizeError(float voxelSize)
{
    return FormatString("Particle collision: the voxel size must be a positive number, not %g; "
                        "the world collision goes on without its cache",
                        static_cast<double>(voxelSize));
}

Transform* ResolveTransformReference(int32_t instanceId)
{
    return PPtr<Transform>::Dereference(instanceId);
}

void CollisionModule::PreUpdate(const ParticleSystemSettings& settings, ParticleSystemPlayState& state) const
{
    DynamicArray<Plane>& list = state.collisionPlanes;
    // Cleared before the type test, so a module switched to world collision keeps no planes from
    // an earlier update.
    list.Clear();
    if (type != kPlanes)
        return;
    // Normals are directions and must not pick up the translation, hence a 3x3 matrix for them and
    // the full matrix for points.
    const Matrix3x3f worldToLocalRotation(state.worldToLocal);
    for (const PPtr<Transform>& slot : planes)
    {
        // Slots that resolve to nothing are skipped, so an index into the list is not a slot
        // number, though slot order is kept.
        const Transform* transform = ResolveTransformReference(slot.GetInstanceID());
        if (transform == nullptr)
            continue;
        // A plane faces along its transform's own up axis; particles are kept on that side.
        Vector3f normal = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0F, 1.0F, 0.0F));
        Vector3f point = transform->GetPosition();
        if (settings.moveWithTransform)
        {
            normal = worldToLocalRotation.MultiplyVector3(normal);
            point = state.worldToLocal.MultiplyPoint3(point);
        }
        // Taken with the normal before it is normalised, then scaled by the same factor. Normal
        // (0, 2, 0) through point (0, 3, 0) gives -6; the inverse length 0.5 turns that into
        // normal (0, 1, 0) and distance -3.
        const float distance = -Dot(normal, point);
        float inverseLength = 0.0F;
        normal = NormalizeRobust(normal, inverseLength);
        list.PushBack(Plane(normal, distance * inverseLength));
    }
}

void CollisionModule::FinishUpdate(ParticleSystemPlayState& state)
{
    state.collisionPlanes.Clear();
}

bool CollisionModule::HasUsableVoxelSize() const
{
    // Zero, negative values and NaN fail the first test, infinity the second.
    return voxelSize > 0.0F && std::isfinite(voxelSize);
}

void CollisionModule::Update(ParticleSystem& system, ParticleArrays& store, size_t first, float dt)
{
    const size_t count = store.GetCount();
    if (first >= count)
        return;
    ParticleSystemPlayState& state = system.GetPlayState();
    const ParticleSystemSettings& settings = system.GetSettings();
    // Must be set before ResolveCollisions, which asks the store whether to record events.
    store.SetCollectsCollisionEvents(collisionMessages);

    // A voxel size the cache cannot key by would make every look-up fail
    // (and complain): such a system tests every particle itself instead.
    bool cached = quality > 0;
    if (cached && type == kWorld && !HasUsableVoxelSize())
    {
        cached = false;
        const uint32_t bits = std::bit_cast<uint32_t>(voxelSize);
        // Bits are compared because a NaN never equals itself: comparing floats would log the same
        // NaN on every update.
        if (m_ReportedVoxelSize != bits)
        {
            m_ReportedVoxelSize = bits;
            ErrorStringObject(FormatVoxelSizeError(voxelSize), system.GetInstanceID());
        }
    }
    // Resumes at the cursor while it points into the live range, else starts over at the first
    // particle. With 100 particles, cursor 70 starts at 70, and cursor 120 starts at `first`.
    size_t windowStart = first;
    if (state.collisionCursor < count)
        windowStart = std::max<size_t>(static_cast<size_t>(state.collisionCursor), first);

    // Indexed by particle index, so entries below `first` exist but stay uninitialised and must
    // not be read.
    DynamicArray<ParticleHit> hits(kMemTempAlloc);
    hits.ResizeUninitialized(count);
    // If the array could not be sized, this step goes without collisions rather than writing past
    // its end.
    if (hits.Size() != count)
        return;
    size_t examined = 0;
    if (type == kPlanes)
    {
        if (state.collisionPlanes.Empty())
            return;
        FindPlaneHits(state, store, first, hits.Data());
        examined = count - first;
    }
    else if (type == kWorld)
    {
        // Without physics there is nothing to hit and no budget to spend.
        if (IRaycast::Get() == nullptr)
            return;
        size_t tested = 0, lookedUp = 0;
        FindWorldHits(settings, state, store, first, windowStart, dt, cached, hits.Data(), tested, lookedUp);
        // The cursor moves by the whole budget, whatever was tested.
        const int64_t budget = std::max<int64_t>(state.collisionBudget, 0);
        // With 100 particles, window start 70 and budget 50, 30 are tested, the cursor becomes 120
        // and 20 of the budget remain; the next call then begins again at `first`.
        state.collisionCursor = static_cast<uint64_t>(budget) + windowStart;
        // Without the cache the tests ignore the budget and may exceed it, so the remainder stops
        // at 0.
        state.collisionBudget = static_cast<int64_t>(tested) < budget ? budget - static_cast<int64_t>(tested) : 0;
        examined = tested + lookedUp;
    }
    else
    {
        // Neither planes nor the world: a type no file should hold. Its job
        // runs beside the physics, which it must not read.
        return;
    }
    if (examined == 0)
        return;
    // Needs a filled hit for every particle from `first` on, because it reads them all.
    ResolveCollisions(system, store, first, dt, hits);
    if (store.CollectsCollisionEvents())
        store.SortCollisionEvents();
}

void CollisionModule::FindPlaneHits(const ParticleSystemPlayState& state, const ParticleArrays& store, size_t first,
                                    ParticleHit* hits) const
{
    const size_t count = store.GetCount();
    const Plane* planeList = state.collisionPlanes.Data();
    const size_t planeCount = state.collisionPlanes.Size();
    const float radius = particleRadius;
    for (size_t i = first; i < count; ++i)
    {
        ParticleHit& hit = hits[i];
        // The normal stays unwritten when no plane matches, so readers must check the distance
        // first.
        hit.distance = kNoHit;
        hit.verified = true;
        // Id 0 keeps plane bounces out of the collision events: ResolveCollisions records only
        // hits with a non-zero collider id.
        hit.colliderInstanceId = 0;
        hit.bodyInstanceId = 0;
        // The first plane in slot order that the particle is near or behind wins.
        for (size_t k = 0; k < planeCount; ++k)
        {
            // The distance is signed, so depth behind the plane does not matter: with radius 0.5,
            // distances 0.3 and -20 both match and 0.6 does not.
            if (planeList[k].GetDistanceToPoint(store.position[i]) <= radius)
            {
                hit.normal = planeList[k].m_Normal;
                hit.distance = planeList[k].m_Distance;
                break;
            }
        }
    }
}

namespace
{
// Local simulation space needs converting unless the system sits unmoved at
// the origin, where both spaces are the same.
bool ConvertsToWorld(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state)
{
    if (!settings.moveWithTransform)
        return false;
    const Matrix4x4f identity;
    for (int i = 0; i < 16; ++i)
    {
        // An exact comparison is enough: a matrix that is off by a rounding error merely takes the
        // conversion path.
        if (state.localToWorld[i] != identity[i])
            return true;
    }
    return false;
}

ParticleHit NoWorldHit(bool verified)
{
    ParticleHit hit;
    hit.normal = Vector3f(0.0F, 0.0F, 0.0F);
    hit.distance = kNoHit;
    hit.verified = verified;
    hit.colliderInstanceId = -1;
    hit.bodyInstanceId = -1;
    return hit;
}

ParticleCollisionData PackPlane(const ParticleHit& hit)
{
    ParticleCollisionData data;
    // Both copies move four raw floats, so a change to the cached type's size has to stop the
    // build here.
    static_assert(sizeof(data) == 4 * sizeof(float), "a cached plane is a normal and a distance");
    const float values[4] = {hit.normal.x, hit.normal.y, hit.normal.z, hit.distance};
    std::memcpy(&data, values, sizeof(values));
    return data;
}

void UnpackPlane(const ParticleCollisionData& data, ParticleHit& hit)
{
    // Same order as PackPlane: normal x, y, z, then distance. The ids and the verified flag are
    // left to the caller.
    float values[4];
    std::memcpy(values, &data, sizeof(values));
    hit.normal = Vector3f(values[0], values[1], values[2]);
    hit.distance = values[3];
}
} // namespace

// Splits [first, count) into a window [start, end) that is ray-tested and the parts before and
// after it, which are looked up. Without the cache the window covers everything and both lookup
// parts are empty.
void CollisionModule::FindWorldHits(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state,
                                    const ParticleArrays& store, size_t first, size_t windowStart, float dt, bool cached,
                                    ParticleHit* hits, size_t& outTested, size_t& outLookedUp)
{
    const size_t count = store.GetCount();
    size_t start = first, end = count;
    if (cached)
    {
        start = windowStart;
        const uint64_t budget = static_cast<uint64_t>(std::max<int64_t>(state.collisionBudget, 0));
        // With 100 particles, window start 90 and budget 30, the end is 100, not 120. A budget of
        // 0 gives an empty window, and every particle is looked up.
        end = static_cast<size_t>(std::min<uint64_t>(count, windowStart + budget));
        // The difference end - start is unsigned, so an end below the start would wrap to a huge
        // reservation.
        end = std::max(end, start);
    }
    const bool local = ConvertsToWorld(settings, state);
    const float probeLength = 4.0F * voxelSize;

    std::vector<RaycastSegment> segments;
    segments.reserve(end - start);
    for (size_t i = start; i < end; ++i)
    {
        const Vector3f u = store.velocity[i] + store.animatedVelocity[i];
        const Vector3f position = store.position[i];
        RaycastSegment segment;
        // Carries the particle index through the ray test, so that a hit can be written back to
        // the right particle.
        segment.userValue = static_cast<int32_t>(i);
        // The positions are already integrated, so the step is rebuilt backwards: position 10,
        // velocity 4 and dt 0.5 give a start of 8.
        segment.start = position - u * dt;
        segment.end = position;
        if (cached)
        {
            // A probe of fixed length finds surfaces ahead for the particles that follow.
            const Vector3f moved = position - segment.start;
            const float length = Magnitude(moved);
            // With voxel size 0.5 the probe is 2 long, so a step of 0.1 is stretched 20 times. A
            // particle that did not move keeps a zero-length segment, which avoids dividing by
            // zero.
            segment.end = length > 0.0F ? segment.start + moved * (probeLength / length) : segment.start;
        }
        if (local)
        {
            segment.start = state.localToWorld.MultiplyPoint3(segment.start);
            segment.end = state.localToWorld.MultiplyPoint3(segment.end);
        }
        segments.push_back(segment);
        // Particles whose segment hits nothing keep this entry. A cached probe does not end where
        // the step ends, so its hit is marked unverified and ResolveCollisions checks that the
        // crossing lies within the step.
        hits[i] = NoWorldHit(!cached);
    }
    outTested = segments.size();
    m_TestedSegments += segments.size();

    if (!segments.empty())
    {
        std::vector<SegmentHit> found(segments.size());
        const int32_t hitCount = IRaycast::Get()->IntersectSegments(segments, found, collidesWith.m_Bits, cached);
        const Matrix3x3f worldToLocalRotation(state.worldToLocal);
        for (int32_t h = 0; h < hitCount; ++h)
        {
            const SegmentHit& result = found[static_cast<size_t>(h)];
            // The negative test must come first, since a negative index cast to size_t would
            // become a huge one.
            if (result.segmentIndex < 0 || static_cast<size_t>(result.segmentIndex) >= segments.size())
                continue;
            const RaycastSegment& segment = segments[static_cast<size_t>(result.segmentIndex)];
            Vector3f point = result.hit.point;
            Vector3f normal = result.hit.normal;
            if (local)
            {
                // Back to simulation space, because ResolveCollisions compares the plane with the
                // store's own positions.
                point = state.worldToLocal.MultiplyPoint3(point);
                normal = worldToLocalRotation.MultiplyVector3(normal);
            }
            ParticleHit& hit = hits[static_cast<size_t>(segment.userValue)];
            hit.normal = normal;
            // Plane form in which dot(normal, x) + distance is 0 on the surface: point (0, 3, 0)
            // with normal (0, 1, 0) gives -3.
            hit.distance = -Dot(point, normal);
            hit.colliderInstanceId = result.hit.colliderInstanceID;
            hit.bodyInstanceId = result.hit.bodyInstanceID;
            if (cached)
                m_Cache.Store(segment.start, segment.end - segment.start, PackPlane(hit), hit.colliderInstanceId, hit.bodyInstanceId,
                              voxelSize);
        }
    }
    // Runs after the window's hits are stored, so that probes made in this call can already serve
    // these particles.
    outLookedUp = LookupCachedHits(settings, state, store, first, start, dt, hits) +
                  LookupCachedHits(settings, state, store, end, count, dt, hits);
}

size_t CollisionModule::LookupCachedHits(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state,
                                         const ParticleArrays& store, size_t first, size_t end, float dt, ParticleHit* hits) const
{
    const bool local = ConvertsToWorld(settings, state);
    for (size_t i = first; i < end; ++i)
    {
        ParticleHit& hit = hits[i];
        // Stays in place when the cache has no entry, and ResolveCollisions then skips the
        // particle.
        hit = NoWorldHit(false);
        Vector3f position = store.position[i];
        Vector3f previous = position - (store.velocity[i] + store.animatedVelocity[i]) * dt;
        if (local)
        {
            previous = state.localToWorld.MultiplyPoint3(previous);
            position = state.localToWorld.MultiplyPoint3(position);
        }
        ParticleCollisionData data;
        int colliderId = 0, bodyId = 0;
        // The ray is in world space like the stored segments, while the plane that comes back is
        // in simulation space, as FindWorldHits stored it, and needs no conversion.
        if (m_Cache.Lookup(previous, position - previous, data, colliderId, bodyId, voxelSize))
        {
            UnpackPlane(data, hit);
            hit.colliderInstanceId = colliderId;
            hit.bodyInstanceId = bodyId;
        }
    }
    // Counts lookups, not finds, and gives 0 for an empty range.
    return end > first ? end - first : 0;
}

// Works through the particles in place; the index advances only past survivors, since a kill puts
// another particle into the same slot.
void CollisionModule::ResolveCollisions(ParticleSystem& system, ParticleArrays& store, size_t first, float dt,
                                        DynamicArray<ParticleHit>& hits)
{
    const bool world = type == kWorld;
    const float offset = world ? kWorldSurfaceOffset : particleRadius;
    const float radius = particleRadius;
    const float keep = 1.0F - dampen;
    // Taken off the mirrored normal part, which leaves `bounce` times that part: bounce 0 slides
    // along the surface, 1 keeps the speed and 2 doubles it.
    const float normalLoss = 1.0F - bounce;
    const float minimumSpeedSquared = minKillSpeed * minKillSpeed;
    const ParticleSystemPlayState& state = system.GetPlayState();
    const bool local = system.GetSettings().moveWithTransform;
    const Matrix3x3f localToWorldRotation(state.localToWorld);
    const std::vector<SubEmitterRecord>& collisionEmitters = state.subEmitters[kSubEmitterCollision];

    size_t count = store.GetCount();
    for (size_t i = first; i < count;)
    {
        const ParticleHit hit = hits[i];
        if (hit.distance == kNoHit)
        {
            ++i;
            continue;
        }
        const Vector3f n = hit.normal;
        const Vector3f p = store.position[i];
        const Vector3f u = store.velocity[i] + store.animatedVelocity[i];
        Vector3f contact;
        if (world)
        {
            const Vector3f movement = u * dt;
            const float along = Dot(n, movement);
            // Moving along or away from the surface never enters it; a verified
            // hit moving exactly along it has no crossing point to find.
            if ((!hit.verified && along >= 0.0F) || along == 0.0F)
            {
                ++i;
                continue;
            }
            const Vector3f before = p - movement;
            // The fraction of the step at which the plane is crossed: starting 1 above it and
            // moving 4 down gives 0.25.
            const float f = -(hit.distance + Dot(n, before)) / along;
            // A plane from the cache or a probe may lie beyond this step or behind it; only a
            // crossing within the step counts.
            if (!hit.verified && (f < 0.0F || f > 1.0F))
            {
                ++i;
                continue;
            }
            contact = before + movement * f + n * offset;
        }
        else
        {
            const float distance = hit.distance + Dot(n, p);
            const float along = Dot(n, u);
            if (distance > radius || along == 0.0F)
            {
                ++i;
                continue;
            }
            // Here f is a time relative to the end of the step, not a fraction. At distance 0.2
            // with radius 0.5 and speed -1 along the normal, f is -0.3, which steps back to the
            // contact at distance 0.5.
            const float f = -(distance - radius) / along;
            contact = p + u * f;
        }

        // Reflect the rest of the step and the velocity, then take off what
        // the damping and the bounce lose.
        const Vector3f q = p - contact;
        // q is the part of the step beyond the contact. With normal (0, 1, 0), q = (1, -3, 0)
        // mirrors to (1, 3, 0); dampen 0.5 makes it (0.5, 1.5, 0), and bounce 0.5 leaves (0.5,
        // 0.75, 0).
        const Vector3f reflectedStep = (q - n * (2.0F * Dot(q, n))) * keep;
        store.position[i] = contact + reflectedStep - n * (normalLoss * Dot(reflectedStep, n));
        const Vector3f reflected = (u - n * (2.0F * Dot(u, n))) * keep;
        // The reflected velocity is the total, so the animated part is taken out again; otherwise
        // it would count twice when the two are next added.
        store.velocity[i] = reflected - n * (normalLoss * Dot(reflected, n)) - store.animatedVelocity[i];

        // Runs before the lifetime loss and a possible kill, while index i still names the
        // particle that collided.
        for (size_t k = 0; k < collisionEmitters.size(); ++k)
            system.EmitSubEmitter(store, i, kSubEmitterCollision, k, 0.0F, kEventEmissionStep, kEventEmissionStep, 1.0F, nullptr);
        // A share of the full lifetime, not of what is left: 0.2 of a start lifetime of 5 costs 1
        // at each collision.
        store.lifetime[i] -= energyLossOnCollision * store.startLifetime[i];

        if (store.CollectsCollisionEvents() && hit.colliderInstanceId != 0)
        {
            ParticleCollisionEvent event;
            event.intersection = local ? state.localToWorld.MultiplyPoint3(contact) : contact;
            event.normal = local ? localToWorldRotation.MultiplyVector3(n) : n;
            // Uses the velocity from before the bounce. Events are given in world space, and one
            // is recorded even if the particle dies just below.
            event.velocity = local ? localToWorldRotation.MultiplyVector3(u) : u;
            event.colliderInstanceId = hit.colliderInstanceId;
            event.receiverInstanceId = hit.bodyInstanceId;
            store.AddCollisionEvent(event);
        }

        // Judges the speed after the bounce. The comparison is strict, so a kill speed of 0 kills
        // nothing for being slow.
        if (store.lifetime[i] < 0.0F || SqrMagnitude(store.velocity[i] + store.animatedVelocity[i]) < minimumSpeedSquared)
        {
            // The last particle takes over slot i, so its hit has to move along, and before
            // KillParticle lowers the count. Without advancing i, the next pass resolves that
            // particle.
            hits[i] = hits[count - 1];
            system.KillParticle(store, i, count);
            continue;
        }
        ++i;
    }
    // The store keeps its old size during the loop and is cut to the survivors only here.
    store.Resize(count);
}

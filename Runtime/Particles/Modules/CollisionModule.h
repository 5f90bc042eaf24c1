#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Containers/ParticleCollisionCache.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleArrays;
class ParticleSystem;
class Transform;
struct ParticleSystemPlayState;
struct ParticleSystemSettings;

// The surface one particle met during a step. A distance of FLT_MAX means
// none; verified hits come from a ray test of the particle's own step, the
// others from the cache or a probe.
struct ParticleHit
{
    Vector3f normal;
    float distance;
    bool verified;
    int32_t colliderInstanceId;
    // The collider's rigid body, else the collider itself.
    int32_t bodyInstanceId;
};

// The live Transform an instance id names: from the object table, else
// loaded; none for id 0.
Transform* ResolveTransformReference(int32_t instanceId);

// The layers a particle collides with, serialized as a "BitField".
struct ParticleLayerMask
{
    uint32_t m_Bits = 0xFFFFFFFFu;
};

// Bounces particles off up to six planes or off the world's colliders.
class CollisionModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "CollisionModule"; }
    static constexpr bool kMayHoldReferences = true;
    static constexpr int kMaxPlanes = 6;

    enum Type : int32_t
    {
        kPlanes = 0,
        kWorld = 1,
    };

    CollisionModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // dampen into [0, 1], bounce into [0, 2], energy loss into [0, 1],
    // particle radius at least 0.01.
    void CheckConsistency();
    // The error logged (once for each such value) when the voxel size is no
    // positive number the cache could key by.
    static std::string FormatVoxelSizeError(float voxelSize);

    // Whether the cache can key hits by this voxel size (a positive number).
    bool HasUsableVoxelSize() const;
    // Whether the update ray-tests every particle of every step against the
    // world, the ones born during it too: world collision without the cache
    // (full quality, or a voxel size the cache cannot use).
    bool RayTestsEveryParticle() const { return GetEnabled() && type == kWorld && (quality <= 0 || !HasUsableVoxelSize()); }

    // Main thread, around the update: the planes in simulation space.
    void PreUpdate(const ParticleSystemSettings& settings, ParticleSystemPlayState& state) const;
    static void FinishUpdate(ParticleSystemPlayState& state);
    // After the integration of a step (simulation job): finds the surface each
    // particle of [first, count) met, bounces, ages and kills.
    void Update(ParticleSystem& system, ParticleArrays& store, size_t first, float dt);

    // Hits of planes and the world gathered while testing, for the cache's
    // owner; the cache itself is never emptied.
    ParticleCollisionCache& GetCache() { return m_Cache; }
    // Particles ray-tested against the world since the start.
    uint64_t GetTestedSegmentCount() const { return m_TestedSegments; }

    int32_t type = kPlanes;
    PPtr<Transform> planes[kMaxPlanes];
    float dampen = 0;
    float bounce = 1.0F;
    float energyLossOnCollision = 0;
    float minKillSpeed = 0;
    float particleRadius = 0.01F;
    ParticleLayerMask collidesWith;
    int32_t quality = 0;
    float voxelSize = 0.5F;
    bool collisionMessages = false;

private:
    struct Scratch;
    void FindPlaneHits(const ParticleSystemPlayState& state, const ParticleArrays& store, size_t first, ParticleHit* hits) const;
    // Answers the number of particles ray-tested and of particles looked up.
    void FindWorldHits(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, const ParticleArrays& store,
                       size_t first, size_t windowStart, float dt, bool cached, ParticleHit* hits, size_t& outTested,
                       size_t& outLookedUp);
    size_t LookupCachedHits(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, const ParticleArrays& store,
                            size_t first, size_t end, float dt, ParticleHit* hits) const;
    void ResolveCollisions(ParticleSystem& system, ParticleArrays& store, size_t first, float dt, DynamicArray<ParticleHit>& hits);

    ParticleCollisionCache m_Cache;
    uint64_t m_TestedSegments = 0;
    // The bits of the unusable voxel size reported last: each one is reported once.
    std::optional<uint32_t> m_ReportedVoxelSize;
};

#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"

// One collision recorded for scripts: where, which surface, how fast, and
// which collider and receiver (the collider's rigid body, else the collider).
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceId = 0;
    int32_t receiverInstanceId = 0;
};

// The particles of one system as a structure of arrays: particle i is
// element i of every array. There is no dead particle: removing one copies
// the last particle over it. The rotation axis, angular velocity and emit
// accumulators cost nothing until switched on.
class ParticleArrays
{
public:
    static constexpr int kMaxAccumulators = 2;

    explicit ParticleArrays(MemoryLabel label = kMemDynamicArray);
    ~ParticleArrays() = default;
    ParticleArrays(const ParticleArrays&) = delete;
    ParticleArrays& operator=(const ParticleArrays&) = delete;

    // Bytes one particle takes in a borrowed block with every optional array.
    static constexpr size_t MaxBytesPerParticle()
    {
        return 3 * sizeof(Vector3f) + sizeof(float) * 2 + sizeof(float) + sizeof(PackedColorRGBA) + sizeof(uint32_t) +
               2 * sizeof(float) + sizeof(Vector3f) + kMaxAccumulators * sizeof(float);
    }

    size_t GetCount() const { return position.Size(); }

    // Every present array to `count`. Capacity grows to exactly `count` and
    // never shrinks; new elements are not initialised. When any array cannot
    // grow, every array keeps its old length and false is returned.
    bool Resize(size_t count);
    // Every present array's capacity to at least `count`, every length kept;
    // false when any array cannot grow that far.
    bool Reserve(size_t count);
    size_t GetCapacity() const { return position.Capacity(); }
    // Resize for a store filled a few particles at a time: a count past the
    // capacity first reserves double the capacity (at most `limit`, at least
    // `count`), so that growing by a few costs no copy of every particle
    // each time. Should that much not be had, the exact count still may be.
    bool ResizeGrowing(size_t count, size_t limit);
    void CopyParticle(size_t dst, size_t src);
    void SwapParticles(size_t i, size_t j);
    // Copies all of `source` over particles [at, at + source count) of this
    // store, which the caller has sized.
    void CopyFrom(const ParticleArrays& source, size_t at, bool withRotationAxis, bool withAccumulators);
    // Lays every array over `block` of `count` particles (sections in field
    // order, each `count` elements long; optional ones only when in use).
    void BorrowBlock(void* block, size_t count);

    void EnsureRotationAxis();
    void EnsureAngularVelocity();
    bool UsesRotationAxis() const { return m_UsesRotationAxis; }
    bool UsesAngularVelocity() const { return m_UsesAngularVelocity; }
    void SetAccumulatorCount(int count);
    int GetAccumulatorCount() const { return m_AccumulatorCount; }

    void SetCollectsCollisionEvents(bool on);
    bool CollectsCollisionEvents() const { return m_CollectsCollisionEvents; }
    void AddCollisionEvent(const ParticleCollisionEvent& event);
    void SwitchCollisionEvents();
    void SortCollisionEvents();
    // The events being collected now, and those of the previous switch.
    const DynamicArray<ParticleCollisionEvent>& CollectingEvents() const { return m_CollisionEvents[m_CollectingIndex]; }
    const DynamicArray<ParticleCollisionEvent>& CollectedEvents() const { return m_CollisionEvents[1 - m_CollectingIndex]; }

    DynamicArray<Vector3f> position;
    DynamicArray<Vector3f> velocity;
    DynamicArray<Vector3f> animatedVelocity;
    DynamicArray<Vector3f> rotationAxis;
    DynamicArray<float> rotation;
    DynamicArray<float> angularVelocity;
    DynamicArray<float> size;
    DynamicArray<PackedColorRGBA> color;
    DynamicArray<uint32_t> randomSeed;
    DynamicArray<float> lifetime;
    DynamicArray<float> startLifetime;
    DynamicArray<float> emitAccumulator[kMaxAccumulators];

private:
    template<class Visit>
    void ForEachPresentArray(Visit&& visit);

    DynamicArray<ParticleCollisionEvent> m_CollisionEvents[2];
    int m_CollectingIndex = 0;
    bool m_UsesRotationAxis = false;
    bool m_UsesAngularVelocity = false;
    bool m_CollectsCollisionEvents = false;
    int m_AccumulatorCount = 0;
};
static_assert(ParticleArrays::MaxBytesPerParticle() == 84, "a full particle is 84 bytes in a borrowed block");

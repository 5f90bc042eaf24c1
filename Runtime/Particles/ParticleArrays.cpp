/*
 * Stores particles as parallel arrays, one per property, where index i is the same particle in
 * each array in use. Resizing, copying or swapping single particles and borrowing memory all go
 * through ForEachPresentArray, which leaves out optional arrays that are not switched on. CopyFrom
 * keeps its own list of arrays, so a new property has to be added in both places. Collision events
 * are held apart from the particles in two lists that take turns collecting.
 */
#include "Runtime/Particles/ParticleArrays.h"
#include <algorithm>
#include <utility>

ParticleArrays::ParticleArrays(MemoryLabel label)
    : position(label), velocity(label), animatedVelocity(label), rotationAxis(label), rotation(label), angularVelocity(label),
      size(label), color(label), randomSeed(label), lifetime(label), startLifetime(label), emitAccumulator{DynamicArray<float>(label), DynamicArray<float>(label)},
      m_CollisionEvents{DynamicArray<ParticleCollisionEvent>(label), DynamicArray<ParticleCollisionEvent>(label)}
{
}

// The visiting order is also the memory layout that BorrowBlock produces, so reordering these
// calls moves the arrays within a borrowed block.
template<class Visit>
void ParticleArrays::ForEachPresentArray(Visit&& visit)
{
    visit(position);
    visit(velocity);
    visit(animatedVelocity);
    visit(rotation);
    if (m_UsesAngularVelocity)
        visit(angularVelocity);
    visit(size);
    visit(color);
    visit(randomSeed);
    visit(lifetime);
    visit(startLifetime);
    if (m_UsesRotationAxis)
        visit(rotationAxis);
    for (int i = 0; i < m_AccumulatorCount; ++i)
        visit(emitAccumulator[i]);
}

bool ParticleArrays::Resize(size_t count)
{
    // Grow everything first: a store whose arrays could not all grow keeps
    // one length, the old one.
    if (!Reserve(count))
        return false;
    // Added elements are not given values here; the caller has to write them before they are read.
    ForEachPresentArray([&](auto& array) { array.ResizeUninitialized(count); });
    return true;
}

bool ParticleArrays::Reserve(size_t count)
{
    bool grown = true;
    // After the first failure the remaining arrays are left alone. Arrays that had already grown
    // keep their larger capacity, but no length changes.
    ForEachPresentArray([&](auto& array) {
        if (grown && !array.Reserve(count))
            grown = false;
    });
    return grown;
}

bool ParticleArrays::ResizeGrowing(size_t count, size_t limit)
{
    const size_t capacity = GetCapacity();
    if (count > capacity)
        Reserve(std::max(count, std::min(capacity * 2, limit)));
    return Resize(count);
}

void ParticleArrays::CopyParticle(size_t dst, size_t src)
{
    ForEachPresentArray([&](auto& array) { array[dst] = array[src]; });
}

void ParticleArrays::SwapParticles(size_t i, size_t j)
{
    ForEachPresentArray([&](auto& array) { std::swap(array[i], array[j]); });
}

namespace
{
template<class T>
void CopyRange(const DynamicArray<T>& from, DynamicArray<T>& to, size_t at)
{
    std::copy(from.begin(), from.end(), to.begin() + at);
}
} // namespace

// Does not resize: this store must already have room for the source's particles from `at` on. The
// optional arrays asked for must be in use in both stores.
void ParticleArrays::CopyFrom(const ParticleArrays& source, size_t at, bool withRotationAxis, bool withAccumulators)
{
    CopyRange(source.position, position, at);
    CopyRange(source.velocity, velocity, at);
    CopyRange(source.animatedVelocity, animatedVelocity, at);
    CopyRange(source.rotation, rotation, at);
    if (m_UsesAngularVelocity)
        CopyRange(source.angularVelocity, angularVelocity, at);
    CopyRange(source.size, size, at);
    CopyRange(source.color, color, at);
    CopyRange(source.randomSeed, randomSeed, at);
    CopyRange(source.lifetime, lifetime, at);
    CopyRange(source.startLifetime, startLifetime, at);
    if (withRotationAxis)
        CopyRange(source.rotationAxis, rotationAxis, at);
    if (withAccumulators)
    {
        for (int i = 0; i < m_AccumulatorCount; ++i)
            CopyRange(source.emitAccumulator[i], emitAccumulator[i], at);
    }
}

// Places the arrays back to back without padding, so the block must hold `count` times the summed
// element sizes. The optional arrays have to be switched on beforehand, as they take part in the
// layout.
void ParticleArrays::BorrowBlock(void* block, size_t count)
{
    auto* cursor = static_cast<uint8_t*>(block);
    ForEachPresentArray([&](auto& array) {
        using Element = std::remove_reference_t<decltype(array[0])>;
        auto* first = reinterpret_cast<Element*>(cursor);
        array.Borrow(first, first + count);
        cursor += count * sizeof(Element);
    });
}

// Each call resets the axes of all particles to +Y, even when the array was in use before.
void ParticleArrays::EnsureRotationAxis()
{
    m_UsesRotationAxis = true;
    rotationAxis.ResizeUninitialized(GetCount());
    std::fill(rotationAxis.begin(), rotationAxis.end(), Vector3f(0, 1, 0));
}

void ParticleArrays::EnsureAngularVelocity()
{
    m_UsesAngularVelocity = true;
    angularVelocity.ResizeUninitialized(GetCount());
    std::fill(angularVelocity.begin(), angularVelocity.end(), 0.0F);
}

void ParticleArrays::SetAccumulatorCount(int count)
{
    count = std::clamp(count, 0, kMaxAccumulators);
    // Only added accumulators are zeroed, so going from 1 to 2 keeps the fractions in the first.
    // One that was dropped and is added again starts from zero.
    for (int i = m_AccumulatorCount; i < count; ++i)
    {
        emitAccumulator[i].ResizeUninitialized(GetCount());
        std::fill(emitAccumulator[i].begin(), emitAccumulator[i].end(), 0.0F);
    }
    m_AccumulatorCount = count;
}

void ParticleArrays::SetCollectsCollisionEvents(bool on)
{
    m_CollectsCollisionEvents = on;
    if (!on)
    {
        m_CollisionEvents[0].Clear();
        m_CollisionEvents[1].Clear();
    }
}

void ParticleArrays::AddCollisionEvent(const ParticleCollisionEvent& event)
{
    m_CollisionEvents[m_CollectingIndex].PushBack(event);
}

void ParticleArrays::SwitchCollisionEvents()
{
    // The list just filled stays readable while the other is emptied to collect anew.
    m_CollectingIndex = 1 - m_CollectingIndex;
    m_CollisionEvents[m_CollectingIndex].Clear();
}

// Sorts the list being collected, so it has to run before SwitchCollisionEvents to affect the
// finished events. Events of one receiver become neighbours, but their order among themselves is
// unspecified.
void ParticleArrays::SortCollisionEvents()
{
    DynamicArray<ParticleCollisionEvent>& events = m_CollisionEvents[m_CollectingIndex];
    std::sort(events.begin(), events.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
        return a.receiverInstanceId < b.receiverInstanceId;
    });
}

#pragma once
#include <cstdint>
#include <map>
#include "Runtime/Core/Containers.h"

class CurveKeyTable;
class Object;
class Transform;
class TypeTree;

// Kinds of animated value a curve can be bound to (the low four bits of
// BoundCurve::kindWord).
enum BoundCurveKind : int32_t
{
    kBoundUnbound = 0,
    kBoundLocalPosition = 1,
    kBoundLocalRotation = 2,
    kBoundLocalScale = 3,
    kBoundFloat = 5,
    kBoundBool = 6,
    kBoundBlendShape = 7,
    kBoundGameObjectActive = 8,
    kBoundMaterialReference = 9,
    kBoundSpriteReference = 10,
    kBoundMaterialFloat = 11,
    kBoundMaterialColor = 12,
    kBoundMaterialScaleOffset = 13,
};

// Where one curve of an Animation component writes to.
struct BoundCurve
{
    int32_t instanceID = 0;
    // The animated value's address; for material curves the slot number.
    void* target = nullptr;
    // Bits 0-3 the kind; kind 7: channel in bits 4-31; kinds 11-13: the
    // property id in bits 4-27 and the component in bits 28-31.
    int32_t kindWord = 0;
    // Owned by the Animation component; the binder leaves it alone.
    uint32_t ownerData = 0;
    Object* object = nullptr;

    int32_t Kind() const { return kindWord & 0xF; }
};

// Type trees generated per class from the first object resolved, kept for
// the whole run (script behaviours excepted).
class TypeTreeCache
{
public:
    TypeTreeCache() = default;
    ~TypeTreeCache();
    TypeTreeCache(const TypeTreeCache&) = delete;
    TypeTreeCache& operator=(const TypeTreeCache&) = delete;

    TypeTree* Find(int32_t classID) const;
    void Store(int32_t classID, TypeTree* tree);
    size_t Size() const { return m_Trees.size(); }

private:
    std::map<int32_t, TypeTree*> m_Trees;
};

// Null before start-up and after shutdown.
TypeTreeCache* GetTypeTreeCache();

namespace ClipCurveBinder
{
// Resolves every key of `table` below `root` into `bound` (one record per
// key index), marks the animated transforms and gathers the topmost marked
// ones and the transform channels touched (1 position, 2 rotation, 8 scale).
void BindCurves(TypeTreeCache& cache, const CurveKeyTable& table, Transform& root, DynamicArray<BoundCurve>& bound,
                DynamicArray<Transform*>& affectedRoots, int32_t& channelMask);
bool ResolveTarget(TypeTreeCache& cache, int32_t classID, Object& object, const char* attribute, void*& target,
                   int32_t& kindWord);
// True when the value was written.
bool WriteFloat(const BoundCurve& bound, float value);
} // namespace ClipCurveBinder

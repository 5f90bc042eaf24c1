#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/Float4.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"

namespace palvic
{
// The kinds of value; any other code takes no storage and is skipped.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kUnusedType = 10,
};

// One animated value: its id, the type id and kind of the value, and its
// index among the values of that kind.
struct ValueConstant
{
    static const char* TypeName() { return "ValueConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 16;

    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = kUnusedType;
    uint32_t m_Index = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ValueArrayConstant
{
    static const char* TypeName() { return "ValueArrayConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    OffsetArray<ValueConstant> m_ValueArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One set of values in six typed groups; bools and triggers share the bool
// group. Streamed as six arrays, the bools padded to 4.
struct ValueArray
{
    static const char* TypeName() { return "ValueArray"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 24;

    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<float4> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float4> m_ScaleValues;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One flag per value of the matching ValueArray groups. Masks made by
// CreateValueArrayMask have no bool flags: bools are never masked.
struct ValueArrayMask
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<bool> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<bool> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<bool> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<bool> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<bool> m_ScaleValues;
};

// `count` fresh definitions (id 0, type id 0, type 10, index 0); null for 0 or without memory.
ValueConstant* AllocateValueConstantArray(memory::Allocator& allocator, uint32_t count, size_t alignment);

// Creators return null when any block cannot be had, after freeing what
// they made; destroyers accept null.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
// The same on an empty record; false (the record left empty) without memory.
bool InitValueArrayConstant(ValueArrayConstant& constant, uint32_t type, uint32_t count, memory::Allocator& allocator);
// A copy of the first `count` definitions (at most as many as `source` has).
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);

// Position of the first definition with this id; -1 when there is none.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* array, memory::Allocator& allocator);
// Per group, the first min(source, destination) values.
void CopyValueArray(const ValueArray& source, ValueArray& destination);

// Map copies: a pair whose types differ, or whose slot is outside its group,
// is skipped silently; map entries of -1 or outside the other constant too.
void CopyValuesByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                const int32_t* map);
void CopyValuesBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void SetValueArrayMask(ValueArrayMask& mask, bool flag);
// The combinations walk the groups of `mask` and read `other` at the same
// places (within `other`'s counts; beyond them `other` counts as clear).
void CopyValueArrayMask(ValueArrayMask& mask, const ValueArrayMask& other);
void OrValueArrayMask(ValueArrayMask& mask, const ValueArrayMask& other);
void AndValueArrayMask(ValueArrayMask& mask, const ValueArrayMask& other);
void InvertValueArrayMask(ValueArrayMask& mask);
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

// Blending (every operation takes arrays of one definition set).
// Weighted blend of `count` inputs (at least one) into `output`; `defaults`
// may be null. Bools are not touched.
void BlendValueArrays(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs,
                      const float* weights, uint32_t count, const ValueArrayMask& mask);
// One layer's result blended into the layers below it, override or additive.
void BlendLayerValues(const ValueArray& defaults, const ValueArray& source, const ValueArrayMask& layerMask,
                      bool additive, ValueArray& destination, ValueArrayMask& pendingMask, float weight);
// values = values - reference (rotations: conj(reference) ⊗ values).
void SubtractValueArray(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
// destination += weight · (a - b) (rotations: destination ⊗ partial(conj(b) ⊗ a, weight)).
void AddValueArrayDelta(const ValueArray& a, const ValueArray& b, ValueArray& destination, const ValueArrayMask& mask,
                        float weight);
xform WeightXform(const xform& x, const float4& w);
xform LerpXform(const xform& a, const xform& b, const float4& w);
} // namespace palvic

#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include <algorithm>
#include "Runtime/Animation/Palvic/RecordArrays.h"

namespace palvic
{
// Helpers of the value array operations.
namespace valuearrayops
{
// Storage group of a definition type; groups of ValueArray in field order.
enum ValueGroup
{
    kBoolGroup,
    kIntGroup,
    kFloatGroup,
    kPositionGroup,
    kQuaternionGroup,
    kScaleGroup,
    kGroupCount,
    kNoGroup = kGroupCount
};

ValueGroup GroupOfType(uint32_t type)
{
    switch (type)
    {
    case kFloatType: return kFloatGroup;
    case kIntType: return kIntGroup;
    case kBoolType:
    case kTriggerType: return kBoolGroup;
    case kPositionType: return kPositionGroup;
    case kQuaternionType: return kQuaternionGroup;
    case kScaleType: return kScaleGroup;
    default: return kNoGroup;
    }
}

void CountGroups(const ValueArrayConstant& constant, uint32_t (&counts)[kGroupCount])
{
    std::fill(std::begin(counts), std::end(counts), 0u);
    for (uint32_t i = 0; i < constant.m_ValueArray.Size(); ++i)
    {
        const ValueGroup group = GroupOfType(constant.m_ValueArray[i].m_Type);
        if (group != kNoGroup)
            ++counts[group];
    }
}

template<class Record>
void FreeGroups(Record& record, memory::Allocator& allocator)
{
    FreeRecordArray(record.m_BoolValues, allocator);
    FreeRecordArray(record.m_IntValues, allocator);
    FreeRecordArray(record.m_FloatValues, allocator);
    FreeRecordArray(record.m_PositionValues, allocator);
    FreeRecordArray(record.m_QuaternionValues, allocator);
    FreeRecordArray(record.m_ScaleValues, allocator);
}

// The value of definition `d` in its group, as a pointer of the group's type;
// null when the slot lies outside the group.
struct ValueSlot
{
    ValueGroup group = kNoGroup;
    uint32_t index = 0;
};

ValueSlot SlotOf(const ValueConstant& definition, const ValueArray& array)
{
    const ValueGroup group = GroupOfType(definition.m_Type);
    const uint32_t counts[kGroupCount] = {array.m_BoolCount,     array.m_IntCount,        array.m_FloatCount,
                                          array.m_PositionCount, array.m_QuaternionCount, array.m_ScaleCount};
    if (group == kNoGroup || definition.m_Index >= counts[group])
        return {};
    return {group, definition.m_Index};
}

void CopySlot(const ValueArray& source, ValueSlot from, ValueArray& destination, ValueSlot to)
{
    switch (from.group)
    {
    case kBoolGroup: destination.m_BoolValues[to.index] = source.m_BoolValues[from.index]; break;
    case kIntGroup: destination.m_IntValues[to.index] = source.m_IntValues[from.index]; break;
    case kFloatGroup: destination.m_FloatValues[to.index] = source.m_FloatValues[from.index]; break;
    case kPositionGroup: destination.m_PositionValues[to.index] = source.m_PositionValues[from.index]; break;
    case kQuaternionGroup: destination.m_QuaternionValues[to.index] = source.m_QuaternionValues[from.index]; break;
    case kScaleGroup: destination.m_ScaleValues[to.index] = source.m_ScaleValues[from.index]; break;
    default: break;
    }
}

// Copies definition `s` of the source to definition `d` of the destination
// when both have one type and both slots exist.
void CopyMappedValue(const ValueConstant& s, const ValueArray& source, const ValueConstant& d, ValueArray& destination)
{
    if (s.m_Type != d.m_Type)
        return;
    const ValueSlot from = SlotOf(s, source);
    const ValueSlot to = SlotOf(d, destination);
    if (from.group == kNoGroup || to.group == kNoGroup)
        return;
    CopySlot(source, from, destination, to);
}

template<class T>
void CopyGroup(const OffsetPtr<T>& source, uint32_t sourceCount, const OffsetPtr<T>& destination, uint32_t destinationCount)
{
    const uint32_t count = std::min(sourceCount, destinationCount);
    for (uint32_t i = 0; i < count; ++i)
        destination[i] = source[i];
}

// Calls `f(flags, count, otherFlags, otherCount)` for the five masked groups
// in the order position, quaternion, scale, float, int.
template<class Function>
void ForEachMaskGroup(ValueArrayMask& mask, const ValueArrayMask* other, Function f)
{
    f(mask.m_PositionValues.Get(), mask.m_PositionCount, other ? other->m_PositionValues.Get() : nullptr,
      other ? other->m_PositionCount : 0);
    f(mask.m_QuaternionValues.Get(), mask.m_QuaternionCount, other ? other->m_QuaternionValues.Get() : nullptr,
      other ? other->m_QuaternionCount : 0);
    f(mask.m_ScaleValues.Get(), mask.m_ScaleCount, other ? other->m_ScaleValues.Get() : nullptr,
      other ? other->m_ScaleCount : 0);
    f(mask.m_FloatValues.Get(), mask.m_FloatCount, other ? other->m_FloatValues.Get() : nullptr,
      other ? other->m_FloatCount : 0);
    f(mask.m_IntValues.Get(), mask.m_IntCount, other ? other->m_IntValues.Get() : nullptr, other ? other->m_IntCount : 0);
}

template<class Combine>
void CombineMask(ValueArrayMask& mask, const ValueArrayMask& other, Combine combine)
{
    ForEachMaskGroup(mask, &other, [&](bool* flags, uint32_t count, const bool* otherFlags, uint32_t otherCount) {
        for (uint32_t i = 0; i < count; ++i)
            flags[i] = combine(flags[i], i < otherCount && otherFlags[i]);
    });
}

template<class T>
void CopyGroupMasked(const OffsetPtr<T>& source, uint32_t sourceCount, const OffsetPtr<T>& destination,
                     uint32_t destinationCount, const OffsetPtr<bool>& flags, uint32_t flagCount)
{
    const uint32_t count = std::min({sourceCount, destinationCount, flagCount});
    for (uint32_t i = 0; i < count; ++i)
    {
        if (flags[i])
            destination[i] = source[i];
    }
}
} // namespace valuearrayops
using namespace valuearrayops;

ValueConstant* AllocateValueConstantArray(memory::Allocator& allocator, uint32_t count, size_t alignment)
{
    bool failed = false;
    return AllocateRecordArray(allocator, count, ValueConstant{}, alignment, failed);
}

bool InitValueArrayConstant(ValueArrayConstant& constant, uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    constant.m_ValueArray.m_Count = 0;
    constant.m_ValueArray.m_Data.Set(nullptr);
    if (count == 0)
        return true;
    ValueConstant* values = AllocateValueConstantArray(allocator, count, alignof(ValueConstant));
    if (values == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        values[i].m_Type = type;
        values[i].m_Index = i;
    }
    constant.m_ValueArray.m_Count = count;
    constant.m_ValueArray.m_Data.Set(values);
    return true;
}

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = allocator.Construct<ValueArrayConstant>(8);
    if (constant == nullptr)
        return nullptr;
    if (!InitValueArrayConstant(*constant, type, count, allocator))
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    return constant;
}

ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator)
{
    count = std::min(count, source.m_ValueArray.Size());
    ValueArrayConstant* constant = CreateValueArrayConstant(kUnusedType, count, allocator);
    if (constant == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        constant->m_ValueArray[i] = source.m_ValueArray[i];
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    FreeRecordArray(constant->m_ValueArray.m_Data, allocator);
    allocator.Deallocate(constant);
}

int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    for (uint32_t i = 0; i < constant->m_ValueArray.Size(); ++i)
    {
        if (constant->m_ValueArray[i].m_ID == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    uint32_t counts[kGroupCount];
    CountGroups(constant, counts);
    ValueArray* array = allocator.Construct<ValueArray>(8);
    if (array == nullptr)
        return nullptr;
    bool failed = false;
    array->m_BoolCount = counts[kBoolGroup];
    array->m_BoolValues.Set(AllocateRecordArray(allocator, counts[kBoolGroup], false, 1, failed));
    array->m_IntCount = counts[kIntGroup];
    array->m_IntValues.Set(AllocateRecordArray<int32_t>(allocator, counts[kIntGroup], 0, 4, failed));
    array->m_FloatCount = counts[kFloatGroup];
    array->m_FloatValues.Set(AllocateRecordArray(allocator, counts[kFloatGroup], 0.0F, 4, failed));
    array->m_PositionCount = counts[kPositionGroup];
    array->m_PositionValues.Set(AllocateRecordArray(allocator, counts[kPositionGroup], float4(0, 0, 0, 0), 16, failed));
    array->m_QuaternionCount = counts[kQuaternionGroup];
    array->m_QuaternionValues.Set(AllocateRecordArray(allocator, counts[kQuaternionGroup], float4(0, 0, 0, 1), 16, failed));
    array->m_ScaleCount = counts[kScaleGroup];
    array->m_ScaleValues.Set(AllocateRecordArray(allocator, counts[kScaleGroup], float4(1, 1, 1, 1), 16, failed));
    if (failed)
    {
        DestroyValueArray(array, allocator);
        return nullptr;
    }
    return array;
}

void DestroyValueArray(ValueArray* array, memory::Allocator& allocator)
{
    if (array == nullptr)
        return;
    FreeGroups(*array, allocator);
    allocator.Deallocate(array);
}

void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    CopyGroup(source.m_BoolValues, source.m_BoolCount, destination.m_BoolValues, destination.m_BoolCount);
    CopyGroup(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount);
    CopyGroup(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount);
    CopyGroup(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues, destination.m_PositionCount);
    CopyGroup(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues,
              destination.m_QuaternionCount);
    CopyGroup(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues, destination.m_ScaleCount);
}

void CopyValuesByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                const int32_t* map)
{
    const uint32_t sourceCount = sourceConstant.m_ValueArray.Size();
    for (uint32_t i = 0; i < destinationConstant.m_ValueArray.Size(); ++i)
    {
        const int32_t s = map[i];
        if (s < 0 || static_cast<uint32_t>(s) >= sourceCount)
            continue;
        CopyMappedValue(sourceConstant.m_ValueArray[s], source, destinationConstant.m_ValueArray[i], destination);
    }
}

void CopyValuesBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    const uint32_t destinationCount = destinationConstant.m_ValueArray.Size();
    for (uint32_t i = 0; i < sourceConstant.m_ValueArray.Size(); ++i)
    {
        const int32_t d = map[i];
        if (d < 0 || static_cast<uint32_t>(d) >= destinationCount)
            continue;
        CopyMappedValue(sourceConstant.m_ValueArray[i], source, destinationConstant.m_ValueArray[d], destination);
    }
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    uint32_t counts[kGroupCount];
    CountGroups(constant, counts);
    ValueArrayMask* mask = allocator.Construct<ValueArrayMask>(8);
    if (mask == nullptr)
        return nullptr;
    bool failed = false;
    mask->m_IntCount = counts[kIntGroup];
    mask->m_IntValues.Set(AllocateRecordArray(allocator, counts[kIntGroup], false, 1, failed));
    mask->m_FloatCount = counts[kFloatGroup];
    mask->m_FloatValues.Set(AllocateRecordArray(allocator, counts[kFloatGroup], false, 1, failed));
    mask->m_PositionCount = counts[kPositionGroup];
    mask->m_PositionValues.Set(AllocateRecordArray(allocator, counts[kPositionGroup], false, 1, failed));
    mask->m_QuaternionCount = counts[kQuaternionGroup];
    mask->m_QuaternionValues.Set(AllocateRecordArray(allocator, counts[kQuaternionGroup], false, 1, failed));
    mask->m_ScaleCount = counts[kScaleGroup];
    mask->m_ScaleValues.Set(AllocateRecordArray(allocator, counts[kScaleGroup], false, 1, failed));
    if (failed)
    {
        DestroyValueArrayMask(mask, allocator);
        return nullptr;
    }
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    FreeGroups(*mask, allocator);
    allocator.Deallocate(mask);
}

void SetValueArrayMask(ValueArrayMask& mask, bool flag)
{
    ForEachMaskGroup(mask, nullptr, [flag](bool* flags, uint32_t count, const bool*, uint32_t) {
        std::fill(flags, flags + count, flag);
    });
}

void CopyValueArrayMask(ValueArrayMask& mask, const ValueArrayMask& other)
{
    CombineMask(mask, other, [](bool, bool b) { return b; });
}

void OrValueArrayMask(ValueArrayMask& mask, const ValueArrayMask& other)
{
    CombineMask(mask, other, [](bool a, bool b) { return a || b; });
}

void AndValueArrayMask(ValueArrayMask& mask, const ValueArrayMask& other)
{
    CombineMask(mask, other, [](bool a, bool b) { return a && b; });
}

void InvertValueArrayMask(ValueArrayMask& mask)
{
    ForEachMaskGroup(mask, nullptr, [](bool* flags, uint32_t count, const bool*, uint32_t) {
        for (uint32_t i = 0; i < count; ++i)
            flags[i] = !flags[i];
    });
}

void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyGroupMasked(source.m_BoolValues, source.m_BoolCount, destination.m_BoolValues, destination.m_BoolCount,
                    mask.m_BoolValues, mask.m_BoolCount);
    CopyGroupMasked(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount,
                    mask.m_IntValues, mask.m_IntCount);
    CopyGroupMasked(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount,
                    mask.m_FloatValues, mask.m_FloatCount);
    CopyGroupMasked(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues,
                    destination.m_PositionCount, mask.m_PositionValues, mask.m_PositionCount);
    CopyGroupMasked(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues,
                    destination.m_QuaternionCount, mask.m_QuaternionValues, mask.m_QuaternionCount);
    CopyGroupMasked(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues, destination.m_ScaleCount,
                    mask.m_ScaleValues, mask.m_ScaleCount);
}
} // namespace palvic

#include "Runtime/Animation/AnimationSetBindings.h"
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/PortNameTable.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Core/Containers/LabelledAllocator.h"

namespace
{
constexpr uint16_t kSetTransformClassID = 4;
constexpr uint16_t kSetAnimatorClassID = 95;
constexpr uint8_t kSetParameterlessCustomType = 8;
constexpr uint32_t kPositionChannel = 1;
constexpr uint32_t kRotationChannel = 2;
constexpr uint32_t kScaleChannel = 3;

enum SetBindingState : int32_t
{
    kSetStateNew = 0,
    kSetStateConstant = 2,
    kSetStateVarying = 3,
};

// What merging decided for one distinct property.
struct SetBindingSlot
{
    uint32_t type = palvic::kUnusedType;
    int32_t index = -1;
    int32_t curveCount = -1;
    int32_t state = kSetStateNew;
    float constants[4] = {};
};

// The merge order of a binding as one three-word number: transforms first
// (by channel, then path), then by class id, reference flag, custom type,
// path, script (instance ids in signed order) and attribute. Two bindings
// are one property exactly when their keys are equal.
struct SetBindingKey
{
    uint64_t high;
    uint64_t middle;
    uint64_t low;

    // Without branches: sorting compares keys in an order no predictor follows.
    bool operator<(const SetBindingKey& other) const
    {
        return (high < other.high) |
               ((high == other.high) & ((middle < other.middle) | ((middle == other.middle) & (low < other.low))));
    }
    bool operator==(const SetBindingKey& other) const
    {
        return ((high ^ other.high) | (middle ^ other.middle) | (low ^ other.low)) == 0;
    }
};

inline SetBindingKey SetBindingKeyOf(const GenericBinding& binding)
{
    if (binding.classID == kSetTransformClassID)
        return {binding.attribute, static_cast<uint64_t>(binding.path) << 32, 0};
    const uint32_t script = static_cast<uint32_t>(binding.script.GetInstanceID()) ^ 0x80000000u;
    return {(uint64_t(1) << 63) | (static_cast<uint64_t>(binding.classID) << 16) |
                (static_cast<uint64_t>(binding.isPPtrCurve) << 8) | binding.customType,
            (static_cast<uint64_t>(binding.path) << 32) | script, binding.attribute};
}

inline size_t SetBindingKeyHash(const SetBindingKey& key)
{
    uint64_t h = key.high * 0x9E3779B97F4A7C15ull ^ key.middle * 0xC2B2AE3D27D4EB4Full ^ key.low * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    return static_cast<size_t>(h * 0xBF58476D1CE4E5B9ull >> 32);
}

// One distinct property while merging: its key and its place among the
// distinct properties in order of first sight. Keys are distinct, so the
// sort needs no order among equal ones.
struct SetOccurrence
{
    SetBindingKey key;
    uint32_t place;

    bool operator<(const SetOccurrence& other) const { return key < other.key; }
};

template<class T>
using TempVector = std::vector<T, LabelledAllocator<T, kMemTempAlloc>>;

// Sorts distinct keys ascending without comparisons: byte by byte from the
// lowest of `low` to the highest of `high`, each pass stable, only over the
// bytes in which some keys differ (most repeat: class ids, flags, scripts).
void SortSetOccurrences(TempVector<SetOccurrence>& items)
{
    const size_t n = items.size();
    if (n < 256)
    {
        std::sort(items.begin(), items.end());
        return;
    }
    // The bytes that differ from the first key anywhere.
    uint64_t differs[3] = {};
    const SetBindingKey& first = items[0].key;
    for (const SetOccurrence& item : items)
    {
        differs[0] |= item.key.low ^ first.low;
        differs[1] |= item.key.middle ^ first.middle;
        differs[2] |= item.key.high ^ first.high;
    }
    // Digit d: byte d % 8 of low, middle, high in turn.
    int digits[24];
    int digitCount = 0;
    for (int d = 0; d < 24; ++d)
    {
        if (((differs[d / 8] >> (d % 8 * 8)) & 0xFF) != 0)
            digits[digitCount++] = d;
    }
    auto byteOf = [](const SetOccurrence& item, int digit) -> uint32_t {
        const uint64_t word = digit < 8 ? item.key.low : digit < 16 ? item.key.middle : item.key.high;
        return static_cast<uint32_t>(word >> (digit % 8 * 8)) & 0xFF;
    };
    TempVector<uint32_t> counts(static_cast<size_t>(digitCount) * 256, 0);
    for (const SetOccurrence& item : items)
    {
        for (int i = 0; i < digitCount; ++i)
            ++counts[static_cast<size_t>(i) * 256 + byteOf(item, digits[i])];
    }
    TempVector<SetOccurrence> other(n);
    SetOccurrence* from = items.data();
    SetOccurrence* to = other.data();
    for (int i = 0; i < digitCount; ++i)
    {
        uint32_t* bucket = counts.data() + static_cast<size_t>(i) * 256;
        uint32_t offset = 0;
        for (int b = 0; b < 256; ++b)
        {
            const uint32_t count = bucket[b];
            bucket[b] = offset;
            offset += count;
        }
        const int digit = digits[i];
        for (size_t j = 0; j < n; ++j)
            to[bucket[byteOf(from[j], digit)]++] = from[j];
        std::swap(from, to);
    }
    if (from != items.data())
        std::copy(from, from + n, items.data());
}

int32_t SetCurveCountOf(const GenericBinding& binding)
{
    if (binding.classID != kSetTransformClassID)
        return 1;
    if (binding.attribute == kRotationChannel)
        return 4;
    if (binding.attribute == kPositionChannel || binding.attribute == kScaleChannel)
        return 3;
    return 1;
}

template<class T>
T* SetAllocateArray(palvic::memory::Allocator& allocator, size_t count, bool& failed)
{
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T));
    if (block == nullptr)
    {
        failed = true;
        return nullptr;
    }
    return static_cast<T*>(block);
}

template<class T>
T* SetCopyArray(palvic::memory::Allocator& allocator, const TempVector<T>& source, bool& failed)
{
    T* copy = SetAllocateArray<T>(allocator, source.size(), failed);
    for (size_t i = 0; copy != nullptr && i < source.size(); ++i)
        new (copy + i) T(source[i]);
    return copy;
}

void SetFree(palvic::memory::Allocator& allocator, void* block)
{
    if (block != nullptr)
        allocator.Deallocate(block);
}

// The table of value type `type` among the five of a clip record.
int SetTableOfType(uint32_t type)
{
    switch (type)
    {
    case palvic::kPositionType: return palvic::AnimationSetClip::kPositionTable;
    case palvic::kQuaternionType: return palvic::AnimationSetClip::kRotationTable;
    case palvic::kScaleType: return palvic::AnimationSetClip::kScaleTable;
    case palvic::kFloatType: return palvic::AnimationSetClip::kFloatTable;
    case palvic::kIntType: return palvic::AnimationSetClip::kReferenceTable;
    default: return -1;
    }
}

// The mask flags of value type `type`.
bool* SetMaskFlags(palvic::ValueArrayMask& mask, uint32_t type, uint32_t& count)
{
    switch (type)
    {
    case palvic::kFloatType: count = mask.m_FloatCount; return mask.m_FloatValues.Get();
    case palvic::kIntType: count = mask.m_IntCount; return mask.m_IntValues.Get();
    case palvic::kPositionType: count = mask.m_PositionCount; return mask.m_PositionValues.Get();
    case palvic::kQuaternionType: count = mask.m_QuaternionCount; return mask.m_QuaternionValues.Get();
    case palvic::kScaleType: count = mask.m_ScaleCount; return mask.m_ScaleValues.Get();
    default: count = 0; return nullptr;
    }
}

bool SetMaskAdmits(const palvic::SkeletonMask* skeletonMask, const palvic::ValueConstant& value)
{
    if (skeletonMask == nullptr || skeletonMask->m_Data.Data() == nullptr || skeletonMask->m_Data.Size() == 0)
        return true;
    if (value.m_Type == palvic::kFloatType)
        return true;
    for (uint32_t i = 0; i < skeletonMask->m_Data.Size(); ++i)
    {
        const palvic::SkeletonMaskElement& element = skeletonMask->m_Data[i];
        if (element.m_Weight > 0 && element.m_PathHash == value.m_ID)
            return true;
    }
    return false;
}

// A clip of the list with what merging needs of it.
struct SetClipSource
{
    const palvic::ClipMuscleConstant* runtimeClip = nullptr;
    const DynamicArray<GenericBinding>* bindings = nullptr;
    // The place of the clip's first binding among all the clips' bindings.
    size_t firstPlace = 0;
};
} // namespace

bool AnimationSetBindingLess(const GenericBinding& a, const GenericBinding& b)
{
    return SetBindingKeyOf(a) < SetBindingKeyOf(b);
}

AnimationSetBindings* CreateAnimationSetBindings(const palvic::ControllerConstant* controller,
                                                 const AnimationClipList& clips,
                                                 palvic::memory::Allocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    const uint32_t clipCount = static_cast<uint32_t>(clips.Size());
    palvic::AnimationSet* set = palvic::CreateAnimationSet(*controller, clipCount, allocator);
    if (set == nullptr)
        return nullptr;
    set->m_BindingKind = 4;

    // 1. The clips and their records.
    TempVector<SetClipSource> sources(clipCount);
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        palvic::AnimationSetClip& record = set->m_Clips[i];
        record.m_ClipIndex = i;
        AnimationClip* clip = clips[i].Get();
        const palvic::ClipMuscleConstant* runtimeClip = clip != nullptr ? clip->GetRuntimeClip() : nullptr;
        record.m_Clip = runtimeClip;
        if (runtimeClip == nullptr)
            continue;
        record.m_ReferenceCurveObjects = &clip->m_ClipBindingConstant.pptrCurveMapping;
        sources[i].runtimeClip = runtimeClip;
        sources[i].bindings = &clip->m_ClipBindingConstant.genericBindings;
    }

    // 2. Merge: every clip's bindings with their keys; equal keys are one
    // property, found through a hash table; the distinct properties are then
    // sorted. A property stays constant while every clip that has it holds
    // it among its constant curves with the same values.
    size_t bindingTotal = 0;
    for (const SetClipSource& source : sources)
        bindingTotal += source.runtimeClip != nullptr ? source.bindings->Size() : 0;
    size_t tableSize = 16;
    while (tableSize < 2 * bindingTotal)
        tableSize *= 2;
    const uint32_t kEmptyEntry = 0xFFFFFFFFu;
    TempVector<uint32_t> table(tableSize, kEmptyEntry);
    // Per distinct property (in order of first sight): its key, the binding
    // that stands for it and its slot.
    TempVector<SetOccurrence> distinct;
    TempVector<const GenericBinding*> distinctBindings;
    TempVector<SetBindingSlot> distinctSlots;
    TempVector<uint32_t> distinctOfPlace;
    distinctOfPlace.reserve(bindingTotal);
    for (SetClipSource& source : sources)
    {
        if (source.runtimeClip == nullptr)
            continue;
        const palvic::Clip* curves = source.runtimeClip->m_Clip.Get();
        const uint32_t animated = curves != nullptr ? curves->m_StreamedClip.curveCount + curves->m_DenseClip.m_CurveCount : 0;
        const uint32_t constantCount =
            curves != nullptr && curves->m_ConstantClip.data.Data() != nullptr ? curves->m_ConstantClip.data.Size() : 0;
        const float* constants = constantCount != 0 ? curves->m_ConstantClip.data.Data() : nullptr;
        uint32_t k = 0;
        source.firstPlace = distinctOfPlace.size();
        for (const GenericBinding& binding : *source.bindings)
        {
            const uint32_t n = static_cast<uint32_t>(SetCurveCountOf(binding));
            const uint32_t constantIndex = k - animated;
            const bool varying = k < animated || binding.classID != kSetTransformClassID || constantIndex + n > constantCount;
            k += n;
            const SetBindingKey key = SetBindingKeyOf(binding);
            size_t at = SetBindingKeyHash(key) & (tableSize - 1);
            while (table[at] != kEmptyEntry && !(distinct[table[at]].key == key))
                at = (at + 1) & (tableSize - 1);
            if (table[at] == kEmptyEntry)
            {
                table[at] = static_cast<uint32_t>(distinct.size());
                distinct.push_back({key, static_cast<uint32_t>(distinct.size())});
                distinctBindings.push_back(&binding);
                distinctSlots.emplace_back();
            }
            distinctOfPlace.push_back(table[at]);
            SetBindingSlot& slot = distinctSlots[table[at]];
            if (varying)
                slot.state = kSetStateVarying;
            else if (slot.state == kSetStateNew)
            {
                std::memcpy(slot.constants, constants + constantIndex, sizeof(float) * n);
                slot.state = kSetStateConstant;
            }
            else if (slot.state == kSetStateConstant &&
                     std::memcmp(slot.constants, constants + constantIndex, sizeof(float) * n) != 0)
                slot.state = kSetStateVarying;
        }
    }
    SortSetOccurrences(distinct);

    // The distinct properties in merge order, and the property of every
    // binding by its place.
    TempVector<SetBindingSlot> slots;
    TempVector<const GenericBinding*> slotBindings;
    TempVector<uint32_t> slotOfDistinct(distinct.size());
    slots.reserve(distinct.size());
    slotBindings.reserve(distinct.size());
    for (const SetOccurrence& entry : distinct)
    {
        slotOfDistinct[entry.place] = static_cast<uint32_t>(slots.size());
        slots.push_back(distinctSlots[entry.place]);
        slotBindings.push_back(distinctBindings[entry.place]);
    }
    TempVector<uint32_t> slotOfPlace(bindingTotal);
    for (size_t place = 0; place < bindingTotal; ++place)
        slotOfPlace[place] = slotOfDistinct[distinctOfPlace[place]];

    // 3. Varying ones first, then the constant ones, each in merge order.
    TempVector<uint32_t> sequence;
    sequence.reserve(slots.size());
    for (uint32_t i = 0; i < slots.size(); ++i)
        if (slots[i].state == kSetStateVarying)
            sequence.push_back(i);
    for (uint32_t i = 0; i < slots.size(); ++i)
        if (slots[i].state == kSetStateConstant)
            sequence.push_back(i);

    // 4 and 5. Slots and lists.
    int32_t next[11] = {};
    TempVector<TransformBinding> transforms;
    TempVector<GenericBinding> floats;
    TempVector<GenericBinding> references;
    TempVector<float> constantValues;
    int32_t varyingTransforms = 0;
    for (uint32_t slotIndex : sequence)
    {
        const GenericBinding& binding = *slotBindings[slotIndex];
        SetBindingSlot& slot = slots[slotIndex];
        if (binding.classID == kSetTransformClassID)
        {
            slot.curveCount = SetCurveCountOf(binding);
            if (binding.attribute == kPositionChannel)
                slot.type = palvic::kPositionType;
            else if (binding.attribute == kRotationChannel)
                slot.type = palvic::kQuaternionType;
            else if (binding.attribute == kScaleChannel)
                slot.type = palvic::kScaleType;
            if (slot.type != palvic::kUnusedType)
                slot.index = next[slot.type]++;
            transforms.push_back({binding.path, binding.attribute});
            if (slot.state == kSetStateVarying)
                varyingTransforms = static_cast<int32_t>(transforms.size());
            else
                constantValues.insert(constantValues.end(), slot.constants, slot.constants + slot.curveCount);
        }
        else if (binding.isPPtrCurve != 0)
        {
            slot.type = palvic::kIntType;
            slot.index = next[palvic::kIntType]++;
            slot.curveCount = 1;
            references.push_back(binding);
        }
        else if (binding.classID == kSetAnimatorClassID && binding.customType == kSetParameterlessCustomType)
        {
            slot.type = palvic::kUnusedType;
            slot.index = -1;
            slot.curveCount = 1;
        }
        else
        {
            slot.type = palvic::kFloatType;
            slot.index = next[palvic::kFloatType]++;
            slot.curveCount = 1;
            floats.push_back(binding);
        }
    }

    bool failed = false;
    // 6. The clips' curve tables.
    for (uint32_t i = 0; i < clipCount && !failed; ++i)
    {
        const SetClipSource& source = sources[i];
        if (source.runtimeClip == nullptr)
            continue;
        palvic::AnimationSetClip& record = set->m_Clips[i];
        const uint32_t counts[palvic::AnimationSetClip::kTableCount] = {
            static_cast<uint32_t>(next[palvic::kPositionType]), static_cast<uint32_t>(next[palvic::kQuaternionType]),
            static_cast<uint32_t>(next[palvic::kScaleType]), static_cast<uint32_t>(next[palvic::kFloatType]),
            static_cast<uint32_t>(next[palvic::kIntType])};
        for (int t = 0; t < palvic::AnimationSetClip::kTableCount; ++t)
        {
            record.m_CurveIndexTables[t] = SetAllocateArray<int16_t>(allocator, counts[t], failed);
            if (record.m_CurveIndexTables[t] != nullptr)
                std::fill_n(record.m_CurveIndexTables[t], counts[t], static_cast<int16_t>(-1));
        }
        if (failed)
            break;
        int32_t k = 0;
        int32_t sampled = 0;
        for (size_t b = 0; b < source.bindings->Size(); ++b)
        {
            const SetBindingSlot& slot = slots[slotOfPlace[source.firstPlace + b]];
            const int table = SetTableOfType(slot.type);
            if (table >= 0 && slot.index >= 0)
                record.m_CurveIndexTables[table][slot.index] = static_cast<int16_t>(k);
            k += slot.curveCount;
            if (slot.state == kSetStateVarying)
                sampled = k;
        }
        for (int32_t index : source.runtimeClip->m_IndexArray)
            sampled = std::max(sampled, index + 1);
        record.m_CurveCount = static_cast<uint32_t>(std::max(sampled, 0));
    }

    // 7. The set's values: floats, references, then transforms.
    const uint32_t valueCount = static_cast<uint32_t>(floats.size() + references.size() + transforms.size());
    if (!failed)
    {
        set->m_Values = valueCount != 0 ? palvic::CreateValueArrayConstant(palvic::kFloatType, valueCount, allocator)
                                        : allocator.Construct<palvic::ValueArrayConstant>(8);
        failed = set->m_Values == nullptr;
    }
    if (!failed && valueCount != 0)
    {
        palvic::ValueConstant* values = set->m_Values->m_ValueArray.Data();
        uint32_t v = 0;
        for (size_t i = 0; i < floats.size(); ++i, ++v)
            values[v] = {floats[i].attribute, 0, palvic::kFloatType, static_cast<uint32_t>(i)};
        for (size_t i = 0; i < references.size(); ++i, ++v)
            values[v] = {references[i].attribute, 0, palvic::kIntType, static_cast<uint32_t>(i)};
        uint32_t transformIndex[4] = {};
        for (const TransformBinding& transform : transforms)
        {
            const uint32_t type = transform.channel == kPositionChannel ? palvic::kPositionType
                                  : transform.channel == kRotationChannel ? palvic::kQuaternionType
                                  : transform.channel == kScaleChannel ? palvic::kScaleType
                                                                        : palvic::kUnusedType;
            const uint32_t channel = transform.channel <= 3 ? transform.channel : 0;
            values[v++] = {transform.path, 0, type, channel != 0 ? transformIndex[channel]++ : 0};
        }
    }

    // 8. Per-layer masks.
    for (uint32_t layer = 0; !failed && layer < set->m_LayerCount; ++layer)
    {
        palvic::ValueArrayMask* mask = palvic::CreateValueArrayMask(*set->m_Values, allocator);
        if (mask == nullptr)
        {
            failed = true;
            break;
        }
        set->m_LayerMasks[layer] = mask;
        const palvic::LayerConstant* layerConstant = controller->m_LayerArray[layer].Get();
        const palvic::SkeletonMask* skeletonMask = layerConstant != nullptr ? layerConstant->m_SkeletonMask.Get() : nullptr;
        for (uint32_t v = 0; v < valueCount; ++v)
        {
            const palvic::ValueConstant& value = set->m_Values->m_ValueArray[v];
            uint32_t count = 0;
            bool* flags = SetMaskFlags(*mask, value.m_Type, count);
            if (flags != nullptr && value.m_Index < count)
                flags[value.m_Index] = SetMaskAdmits(skeletonMask, value);
        }
    }

    // 9. Parameters driven by Animator curves.
    const palvic::ValueArrayConstant* parameters = controller->m_Values.Get();
    for (size_t i = 0; !failed && i < floats.size(); ++i)
    {
        if (floats[i].classID != kSetAnimatorClassID)
            continue;
        const int32_t v = palvic::FindValueIndex(parameters, floats[i].attribute);
        if (v >= 0 && static_cast<uint32_t>(v) < set->m_ValueCount)
            set->m_ValueIndexTable[v] = static_cast<int32_t>(i);
    }

    // 10. The gravity weight.
    if (!failed)
    {
        const int32_t gravity =
            palvic::FindValueIndex(set->m_Values, palvic::GetPortNameID(palvic::PortNameTable::kGravityWeight));
        set->m_GravityWeightIndex =
            gravity >= 0 ? static_cast<int32_t>(set->m_Values->m_ValueArray[static_cast<uint32_t>(gravity)].m_Index) : -1;
    }

    // 11. The result.
    AnimationSetBindings* result = failed ? nullptr : allocator.Construct<AnimationSetBindings>(8);
    if (result != nullptr)
    {
        result->animationSet = set;
        result->varyingTransformCount = varyingTransforms;
        result->transformBindingCount = static_cast<uint32_t>(transforms.size());
        result->transformBindings = SetCopyArray(allocator, transforms, failed);
        result->floatBindingCount = static_cast<uint32_t>(floats.size());
        result->floatBindings = SetCopyArray(allocator, floats, failed);
        result->referenceBindingCount = static_cast<uint32_t>(references.size());
        result->referenceBindings = SetCopyArray(allocator, references, failed);
        result->constantValueCount = static_cast<uint32_t>(constantValues.size());
        result->constantValues = SetCopyArray(allocator, constantValues, failed);
        if (failed)
        {
            DestroyAnimationSetBindings(result, allocator);
            return nullptr;
        }
        return result;
    }
    palvic::DestroyAnimationSet(set, allocator);
    return nullptr;
}

void DestroyAnimationSetBindings(AnimationSetBindings* bindings, palvic::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    SetFree(allocator, bindings->transformBindings);
    SetFree(allocator, bindings->floatBindings);
    SetFree(allocator, bindings->referenceBindings);
    SetFree(allocator, bindings->constantValues);
    palvic::DestroyAnimationSet(bindings->animationSet, allocator);
    allocator.Deallocate(bindings);
}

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
#include "Runtime/Core/Containers.h"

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

// What merging decided for one distinct property (its constant values, when
// it has them, stay in the clip that first held it constant).
struct SetBindingSlot
{
    int32_t index = -1;
    uint16_t type = palvic::kUnusedType;
    uint8_t curveCount = 1;
    uint8_t state = kSetStateNew;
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

// A distinct property with its key, for sorting few of them by comparison.
struct SetOccurrence
{
    SetBindingKey key;
    uint32_t distinct;

    bool operator<(const SetOccurrence& other) const { return key < other.key; }
};

template<class T>
using TempVector = std::vector<T, LabelledAllocator<T, kMemTempAlloc>>;

// Sorts the properties order[begin, end), which share `high`, ascending by
// (middle, low) without comparisons: byte by byte from the lowest of `low`
// to the highest of `middle`, each pass stable, only over the bytes in which
// some keys of the range differ. The passes move positions in the range;
// each reads its byte of every property from a column filled once.
void SortGroupByLowerWords(const TempVector<const GenericBinding*>& bindings, uint32_t* order, size_t n)
{
    if (n < 64)
    {
        SetOccurrence items[64];
        for (size_t j = 0; j < n; ++j)
            items[j] = {SetBindingKeyOf(*bindings[order[j]]), order[j]};
        std::sort(items, items + n);
        for (size_t j = 0; j < n; ++j)
            order[j] = items[j].distinct;
        return;
    }
    const SetBindingKey first = SetBindingKeyOf(*bindings[order[0]]);
    uint64_t differs[2] = {};
    for (size_t j = 1; j < n; ++j)
    {
        const SetBindingKey key = SetBindingKeyOf(*bindings[order[j]]);
        differs[0] |= key.low ^ first.low;
        differs[1] |= key.middle ^ first.middle;
    }
    int words[16];
    int shifts[16];
    int digitCount = 0;
    for (int d = 0; d < 16; ++d)
    {
        if (((differs[d / 8] >> (d % 8 * 8)) & 0xFF) != 0)
        {
            words[digitCount] = d / 8;
            shifts[digitCount++] = d % 8 * 8;
        }
    }
    TempVector<uint8_t> columns(static_cast<size_t>(digitCount) * n);
    TempVector<uint32_t> counts(static_cast<size_t>(digitCount) * 256, 0);
    for (size_t j = 0; j < n; ++j)
    {
        const SetBindingKey key = SetBindingKeyOf(*bindings[order[j]]);
        const uint64_t word[2] = {key.low, key.middle};
        for (int i = 0; i < digitCount; ++i)
        {
            const uint8_t byte = static_cast<uint8_t>(word[words[i]] >> shifts[i]);
            columns[static_cast<size_t>(i) * n + j] = byte;
            ++counts[static_cast<size_t>(i) * 256 + byte];
        }
    }
    TempVector<uint32_t> positions(2 * n);
    uint32_t* from = positions.data();
    uint32_t* to = positions.data() + n;
    for (size_t j = 0; j < n; ++j)
        from[j] = static_cast<uint32_t>(j);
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
        const uint8_t* column = columns.data() + static_cast<size_t>(i) * n;
        for (size_t j = 0; j < n; ++j)
        {
            const uint32_t position = from[j];
            to[bucket[column[position]]++] = position;
        }
        std::swap(from, to);
    }
    for (size_t j = 0; j < n; ++j)
        to[j] = order[from[j]];
    std::copy(to, to + n, order);
}

// The distinct properties (one binding standing for each) in ascending key
// order; keys are distinct, so the order is unique. `high` takes few values
// (transform channels; classes with their flags and custom types): the
// properties are first grouped by it, each group then sorted by the other
// two words, in which mostly the hashes of paths and attributes differ.
void SortByKey(const TempVector<const GenericBinding*>& bindings, TempVector<uint32_t>& order)
{
    const size_t n = bindings.size();
    order.resize(n);
    // The distinct values of `high`, ascending, while they stay few.
    constexpr size_t kMostGroups = 64;
    uint64_t highs[kMostGroups];
    size_t groupCount = 0;
    bool few = true;
    for (size_t i = 0; i < n && few; ++i)
    {
        const uint64_t high = SetBindingKeyOf(*bindings[i]).high;
        if (groupCount != 0 && high == highs[groupCount - 1])
            continue;
        const uint64_t* at = std::lower_bound(highs, highs + groupCount, high);
        if (at != highs + groupCount && *at == high)
            continue;
        if (groupCount == kMostGroups)
        {
            few = false;
            break;
        }
        const size_t position = static_cast<size_t>(at - highs);
        std::copy_backward(highs + position, highs + groupCount, highs + groupCount + 1);
        highs[position] = high;
        ++groupCount;
    }
    if (!few)
    {
        TempVector<SetOccurrence> items(n);
        for (size_t i = 0; i < n; ++i)
            items[i] = {SetBindingKeyOf(*bindings[i]), static_cast<uint32_t>(i)};
        std::sort(items.begin(), items.end());
        for (size_t i = 0; i < n; ++i)
            order[i] = items[i].distinct;
        return;
    }
    // A stable counting sort by the rank of `high`, then each group on its own.
    size_t starts[kMostGroups + 1] = {};
    {
        TempVector<uint8_t> ranks(n);
        size_t lastRank = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const uint64_t high = SetBindingKeyOf(*bindings[i]).high;
            if (high != highs[lastRank])
                lastRank = static_cast<size_t>(std::lower_bound(highs, highs + groupCount, high) - highs);
            ranks[i] = static_cast<uint8_t>(lastRank);
            ++starts[lastRank + 1];
        }
        for (size_t g = 0; g < groupCount; ++g)
            starts[g + 1] += starts[g];
        size_t fill[kMostGroups];
        std::copy(starts, starts + groupCount, fill);
        for (size_t i = 0; i < n; ++i)
            order[fill[ranks[i]]++] = static_cast<uint32_t>(i);
    }
    for (size_t g = 0; g < groupCount; ++g)
        SortGroupByLowerWords(bindings, order.data() + starts[g], starts[g + 1] - starts[g]);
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
    // it among its constant curves with the same values. The lists are sized
    // once and the table, taken last, is given back before the sort: the
    // scratch stays within the thread's stack and its pages stay warm.
    size_t bindingTotal = 0;
    for (const SetClipSource& source : sources)
        bindingTotal += source.runtimeClip != nullptr ? source.bindings->Size() : 0;
    // The distinct property of every binding by its place, later its slot.
    TempVector<uint32_t> slotOfPlace(bindingTotal);
    // Per distinct property (in order of first sight): the binding that
    // stands for it, its constant values while it is constant, its state.
    TempVector<const GenericBinding*> distinctBindings;
    TempVector<const float*> distinctConstants;
    TempVector<uint8_t> distinctStates;
    distinctBindings.reserve(bindingTotal);
    distinctConstants.reserve(bindingTotal);
    distinctStates.reserve(bindingTotal);
    {
        size_t tableSize = 16;
        while (tableSize < 2 * bindingTotal)
            tableSize *= 2;
        const size_t mask = tableSize - 1;
        const uint32_t kEmptyEntry = 0xFFFFFFFFu;
        TempVector<uint32_t> table(tableSize, kEmptyEntry);
        size_t place = 0;
        for (SetClipSource& source : sources)
        {
            if (source.runtimeClip == nullptr)
                continue;
            const palvic::Clip* curves = source.runtimeClip->m_Clip.Get();
            const uint32_t animated =
                curves != nullptr ? curves->m_StreamedClip.curveCount + curves->m_DenseClip.m_CurveCount : 0;
            const bool hasConstants = curves != nullptr && curves->m_ConstantClip.data.Data() != nullptr;
            const uint32_t constantCount = hasConstants ? curves->m_ConstantClip.data.Size() : 0;
            const float* constants = constantCount != 0 ? curves->m_ConstantClip.data.Data() : nullptr;
            uint32_t k = 0;
            source.firstPlace = place;
            for (const GenericBinding& binding : *source.bindings)
            {
                const uint32_t n = static_cast<uint32_t>(SetCurveCountOf(binding));
                const uint32_t constantIndex = k - animated;
                const bool varying =
                    k < animated || binding.classID != kSetTransformClassID || constantIndex + n > constantCount;
                k += n;
                const SetBindingKey key = SetBindingKeyOf(binding);
                size_t at = SetBindingKeyHash(key) & mask;
                uint32_t distinct = table[at];
                while (distinct != kEmptyEntry && !(SetBindingKeyOf(*distinctBindings[distinct]) == key))
                {
                    at = (at + 1) & mask;
                    distinct = table[at];
                }
                if (distinct == kEmptyEntry)
                {
                    distinct = static_cast<uint32_t>(distinctBindings.size());
                    table[at] = distinct;
                    distinctBindings.push_back(&binding);
                    distinctConstants.push_back(varying ? nullptr : constants + constantIndex);
                    distinctStates.push_back(varying ? kSetStateVarying : kSetStateConstant);
                }
                else if (distinctStates[distinct] == kSetStateConstant &&
                         (varying ||
                          std::memcmp(distinctConstants[distinct], constants + constantIndex, sizeof(float) * n) != 0))
                    distinctStates[distinct] = kSetStateVarying;
                slotOfPlace[place++] = distinct;
            }
        }
    }
    const size_t distinctCount = distinctBindings.size();
    // order[slot] = the distinct property in merge order at that slot.
    TempVector<uint32_t> order;
    SortByKey(distinctBindings, order);
    TempVector<SetBindingSlot> slots(distinctCount);
    {
        TempVector<uint32_t> slotOfDistinct(distinctCount);
        for (size_t slot = 0; slot < distinctCount; ++slot)
        {
            slotOfDistinct[order[slot]] = static_cast<uint32_t>(slot);
            slots[slot].state = distinctStates[order[slot]];
        }
        for (uint32_t& entry : slotOfPlace)
            entry = slotOfDistinct[entry];
    }

    // 3, 4 and 5. Varying ones first, then the constant ones, each in merge
    // order: their slots and lists, sized first.
    size_t transformCount = 0;
    size_t floatCount = 0;
    size_t referenceCount = 0;
    size_t constantValueCount = 0;
    for (size_t slot = 0; slot < distinctCount; ++slot)
    {
        const GenericBinding& binding = *distinctBindings[order[slot]];
        if (binding.classID == kSetTransformClassID)
        {
            ++transformCount;
            if (slots[slot].state != kSetStateVarying)
                constantValueCount += static_cast<size_t>(SetCurveCountOf(binding));
        }
        else if (binding.isPPtrCurve != 0)
            ++referenceCount;
        else if (!(binding.classID == kSetAnimatorClassID && binding.customType == kSetParameterlessCustomType))
            ++floatCount;
    }
    int32_t next[11] = {};
    TempVector<TransformBinding> transforms;
    TempVector<GenericBinding> floats;
    TempVector<GenericBinding> references;
    TempVector<float> constantValues;
    transforms.reserve(transformCount);
    floats.reserve(floatCount);
    references.reserve(referenceCount);
    constantValues.reserve(constantValueCount);
    int32_t varyingTransforms = 0;
    for (const int32_t pass : {static_cast<int32_t>(kSetStateVarying), static_cast<int32_t>(kSetStateConstant)})
    {
        for (size_t slotIndex = 0; slotIndex < distinctCount; ++slotIndex)
        {
            SetBindingSlot& slot = slots[slotIndex];
            if (slot.state != pass)
                continue;
            const GenericBinding& binding = *distinctBindings[order[slotIndex]];
            if (binding.classID == kSetTransformClassID)
            {
                slot.curveCount = static_cast<uint8_t>(SetCurveCountOf(binding));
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
                {
                    const float* values = distinctConstants[order[slotIndex]];
                    constantValues.insert(constantValues.end(), values, values + slot.curveCount);
                }
            }
            else if (binding.isPPtrCurve != 0)
            {
                slot.type = palvic::kIntType;
                slot.index = next[palvic::kIntType]++;
                references.push_back(binding);
            }
            else if (binding.classID == kSetAnimatorClassID && binding.customType == kSetParameterlessCustomType)
            {
                slot.type = palvic::kUnusedType;
                slot.index = -1;
            }
            else
            {
                slot.type = palvic::kFloatType;
                slot.index = next[palvic::kFloatType]++;
                floats.push_back(binding);
            }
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

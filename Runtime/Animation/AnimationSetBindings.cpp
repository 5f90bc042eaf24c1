#include "Runtime/Animation/AnimationSetBindings.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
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
// The largest curve index a clip's 16-bit curve tables can hold.
constexpr int32_t kSetLargestTableCurve = std::numeric_limits<int16_t>::max();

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
    // The slot's number among the values of its type, and the clip table of
    // that type (palvic::AnimationSetClip's); both -1 without a slot.
    int32_t index = -1;
    int8_t table = -1;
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

// All 64 bits mixed: the table takes its place from the lower ones and
// keeps the upper word as a tag.
inline uint64_t SetBindingKeyHash(const SetBindingKey& key)
{
    uint64_t h = key.high * 0x9E3779B97F4A7C15ull ^ key.middle * 0xC2B2AE3D27D4EB4Full ^ key.low * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

// A distinct property with its key, for sorting few of them by comparison.
struct SetOccurrence
{
    SetBindingKey key;
    uint32_t distinct;

    bool operator<(const SetOccurrence& other) const { return key < other.key; }
};

// Scratch on "TempAlloc" whose elements are default-initialised: lists
// sized once and then written leave plain numbers unset rather than clear them first.
template<class T>
struct SetScratchAllocator : LabelledAllocator<T, kMemTempAlloc>
{
    template<class U>
    struct rebind
    {
        typedef SetScratchAllocator<U> other;
    };

    SetScratchAllocator() noexcept = default;
    template<class U>
    SetScratchAllocator(const SetScratchAllocator<U>&) noexcept
    {
    }
    template<class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template<class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template<class T>
using TempVector = std::vector<T, SetScratchAllocator<T>>;

// The bytes of the lower two words in which the keys of a group differ,
// from the least significant (of `low`) up: word 0 is `low`, 1 `middle`.
struct SetDigits
{
    int count = 0;
    int word[16];
    int shift[16];
};

// A property of a group during the byte passes, with both lower words.
struct SetWideItem
{
    uint64_t word[2];
    uint32_t distinct;
};

// Stable passes over the digits from the least significant, `digitOf(item,
// i)` being digit i, counted beforehand in `counts` (256 per digit); the
// items end sorted in `items`.
template<class Item, class DigitOf>
void SetRadixPasses(Item* items, Item* spare, size_t n, int digitCount, uint32_t* counts, DigitOf digitOf)
{
    Item* from = items;
    Item* to = spare;
    for (int i = 0; i < digitCount; ++i)
    {
        uint32_t* bucket = counts + static_cast<size_t>(i) * 256;
        uint32_t offset = 0;
        for (int b = 0; b < 256; ++b)
        {
            const uint32_t count = bucket[b];
            bucket[b] = offset;
            offset += count;
        }
        for (size_t j = 0; j < n; ++j)
        {
            const Item item = from[j];
            to[bucket[digitOf(item, i)]++] = item;
        }
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + n, items);
}

inline int SetBitsFor(size_t n)
{
    int bits = 0;
    while ((size_t(1) << bits) < n)
        ++bits;
    return bits;
}

// A group whose differing bytes and the position in the group fit one word
// together: each property becomes that word, the bytes in their order of
// significance above the position, so that the words' order is the keys'.
// They are spread over buckets by their highest differing bits (hashes of
// paths and attributes spread them evenly, mostly one to a bucket) and
// finished by insertion, which only moves a word within its bucket. Where
// the buckets come out crowded, byte passes sort the words instead.
void SortPackedGroup(const SetBindingKey* keys, uint32_t* order, size_t n, const SetDigits& digits, int positionBits)
{
    // Runs of adjacent differing bytes of one word, each packed with one shift.
    struct Run
    {
        int word;
        int shift;
        int bits;
        uint64_t mask;
    };
    Run runs[16];
    int runCount = 0;
    for (int i = 0; i < digits.count; ++i)
    {
        Run* last = runCount != 0 ? runs + runCount - 1 : nullptr;
        if (last != nullptr && last->word == digits.word[i] && last->shift + last->bits == digits.shift[i])
        {
            last->bits += 8;
            last->mask = (last->mask << 8) | 0xFF;
            continue;
        }
        runs[runCount++] = {digits.word[i], digits.shift[i], 8, 0xFF};
    }
    TempVector<uint64_t> items(2 * n);
    uint64_t* packed = items.data();
    uint64_t* spread = items.data() + n;
    uint64_t varies = 0;
    for (size_t j = 0; j < n; ++j)
    {
        const SetBindingKey& key = keys[order[j]];
        const uint64_t word[2] = {key.low, key.middle};
        uint64_t value = 0;
        for (int r = runCount - 1; r >= 0; --r)
            value = (value << runs[r].bits) | ((word[runs[r].word] >> runs[r].shift) & runs[r].mask);
        packed[j] = (value << positionBits) | j;
        varies |= packed[j] ^ packed[0];
    }
    const int topBit = 63 - __builtin_clzll(varies | 1);
    const int bucketBits = std::min(SetBitsFor(n), topBit + 1);
    const int bucketShift = topBit + 1 - bucketBits;
    const size_t bucketCount = size_t(1) << bucketBits;
    const uint64_t bucketMask = bucketCount - 1;
    TempVector<uint32_t> counts(bucketCount + 1, 0);
    for (size_t j = 0; j < n; ++j)
        ++counts[((packed[j] >> bucketShift) & bucketMask) + 1];
    // Insertion within the buckets moves about the sum of their squares.
    uint64_t crowding = 0;
    for (size_t b = 1; b <= bucketCount; ++b)
    {
        crowding += static_cast<uint64_t>(counts[b]) * counts[b];
        counts[b] += counts[b - 1];
    }
    if (crowding <= 4 * static_cast<uint64_t>(n))
    {
        for (size_t j = 0; j < n; ++j)
            spread[counts[(packed[j] >> bucketShift) & bucketMask]++] = packed[j];
        for (size_t j = 1; j < n; ++j)
        {
            const uint64_t value = spread[j];
            size_t at = j;
            while (at != 0 && spread[at - 1] > value)
            {
                spread[at] = spread[at - 1];
                --at;
            }
            spread[at] = value;
        }
    }
    else
    {
        TempVector<uint32_t> byteCounts(static_cast<size_t>(digits.count) * 256, 0);
        for (size_t j = 0; j < n; ++j)
        {
            for (int i = 0; i < digits.count; ++i)
                ++byteCounts[static_cast<size_t>(i) * 256 + static_cast<uint8_t>(packed[j] >> (positionBits + 8 * i))];
        }
        SetRadixPasses(packed, spread, n, digits.count, byteCounts.data(), [positionBits](uint64_t value, int i) {
            return static_cast<uint8_t>(value >> (positionBits + 8 * i));
        });
        std::copy(packed, packed + n, spread);
    }
    // `packed` now takes the group's order as it came.
    const uint64_t positionMask = (uint64_t(1) << positionBits) - 1;
    uint32_t* before = reinterpret_cast<uint32_t*>(packed);
    std::copy(order, order + n, before);
    for (size_t j = 0; j < n; ++j)
        order[j] = before[spread[j] & positionMask];
}

// Sorts the properties order[0, n), which share `high`, ascending by
// (middle, low) without comparisons, only over the bytes in which some keys
// of the group differ (mostly the four of a path or attribute hash).
void SortGroupByLowerWords(const SetBindingKey* keys, uint32_t* order, size_t n)
{
    if (n < 64)
    {
        SetOccurrence items[64];
        for (size_t j = 0; j < n; ++j)
            items[j] = {keys[order[j]], order[j]};
        std::sort(items, items + n);
        for (size_t j = 0; j < n; ++j)
            order[j] = items[j].distinct;
        return;
    }
    const SetBindingKey& first = keys[order[0]];
    uint64_t differs[2] = {};
    for (size_t j = 1; j < n; ++j)
    {
        differs[0] |= keys[order[j]].low ^ first.low;
        differs[1] |= keys[order[j]].middle ^ first.middle;
    }
    SetDigits digits;
    for (int d = 0; d < 16; ++d)
    {
        if (((differs[d / 8] >> (d % 8 * 8)) & 0xFF) != 0)
        {
            digits.word[digits.count] = d / 8;
            digits.shift[digits.count++] = d % 8 * 8;
        }
    }
    const int positionBits = SetBitsFor(n);
    if (digits.count * 8 + positionBits <= 64)
    {
        SortPackedGroup(keys, order, n, digits, positionBits);
        return;
    }
    // Byte by byte from the lowest of `low` to the highest of `middle`.
    TempVector<uint32_t> counts(static_cast<size_t>(digits.count) * 256, 0);
    const auto digitOf = [&digits](const SetWideItem& item, int i) {
        return static_cast<uint8_t>(item.word[digits.word[i]] >> digits.shift[i]);
    };
    TempVector<SetWideItem> items(2 * n);
    for (size_t j = 0; j < n; ++j)
    {
        const SetBindingKey& key = keys[order[j]];
        items[j] = {{key.low, key.middle}, order[j]};
        for (int i = 0; i < digits.count; ++i)
            ++counts[static_cast<size_t>(i) * 256 + digitOf(items[j], i)];
    }
    SetRadixPasses(items.data(), items.data() + n, n, digits.count, counts.data(), digitOf);
    for (size_t j = 0; j < n; ++j)
        order[j] = items[j].distinct;
}

// The distinct properties in ascending key order; keys are distinct, so
// the order is unique. `high` takes few values (transform channels; classes
// with their flags and custom types): the properties are first grouped by
// it, each group then sorted by the other two words, in which mostly the
// hashes of paths and attributes differ.
void SortByKey(const TempVector<SetBindingKey>& keys, TempVector<uint32_t>& order)
{
    const size_t n = keys.size();
    order.resize(n);
    // The distinct values of `high`, ascending, while they stay few.
    constexpr size_t kMostGroups = 64;
    uint64_t highs[kMostGroups];
    size_t groupCount = 0;
    bool few = true;
    for (size_t i = 0; i < n && few; ++i)
    {
        const uint64_t high = keys[i].high;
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
            items[i] = {keys[i], static_cast<uint32_t>(i)};
        std::sort(items.begin(), items.end());
        for (size_t i = 0; i < n; ++i)
            order[i] = items[i].distinct;
        return;
    }
    // A stable counting sort by the rank of `high`, then each group on its
    // own. Properties of one rank mostly come in runs, each counted and
    // placed at once.
    struct Run
    {
        uint32_t begin;
        uint32_t end;
        size_t rank;
    };
    TempVector<Run> runs;
    size_t starts[kMostGroups + 1] = {};
    for (size_t i = 0; i < n;)
    {
        const uint64_t high = keys[i].high;
        size_t end = i + 1;
        while (end < n && keys[end].high == high)
            ++end;
        const size_t rank = static_cast<size_t>(std::lower_bound(highs, highs + groupCount, high) - highs);
        runs.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(end), rank});
        starts[rank + 1] += end - i;
        i = end;
    }
    for (size_t g = 0; g < groupCount; ++g)
        starts[g + 1] += starts[g];
    size_t fill[kMostGroups];
    std::copy(starts, starts + groupCount, fill);
    for (const Run& run : runs)
    {
        uint32_t* to = order.data() + fill[run.rank];
        for (uint32_t i = run.begin; i < run.end; ++i)
            *to++ = i;
        fill[run.rank] += run.end - run.begin;
    }
    for (size_t g = 0; g < groupCount; ++g)
        SortGroupByLowerWords(keys.data(), order.data() + starts[g], starts[g + 1] - starts[g]);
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

// The distinct properties found so far while merging, in order of first
// sight: the binding that stands for each, its constant values while it is
// constant, its state; the distinct property of every binding by its place
// among all the clips'; and the hash table that finds a property by its key.
// Its entries hold the distinct property in the low word and the upper word
// of the key's hash above it, so that most probes that miss need not read
// the property's binding.
struct SetMerge
{
    static constexpr uint64_t kEmptyEntry = ~uint64_t(0);
    static constexpr uint64_t kTagBits = 0xFFFFFFFF00000000ull;

    const GenericBinding** bindings;
    const float** constants;
    uint8_t* states;
    uint32_t* distinctOfPlace;
    uint64_t* table;
    size_t mask;
    uint32_t count = 0;
};

// Merges the bindings of one clip, whose first binding is at `place`, with
// `animated` leading animated curves followed by `constantCount` constant
// values. A binding equal byte for byte to the one at its place in the
// clip before (`previous`, `previousCount` long, first at `previousPlace`)
// is that one's property without a look-up.
void SetMergeClip(SetMerge& merge, const GenericBinding* list, size_t listCount, size_t place, uint32_t animated,
                  const float* constants, uint32_t constantCount, const GenericBinding* previous, size_t previousCount,
                  size_t previousPlace)
{
    const size_t aligned = std::min(listCount, previousCount);
    uint32_t* distinctOfPlace = merge.distinctOfPlace + place;
    const uint32_t* previousDistincts = merge.distinctOfPlace + previousPlace;
    uint8_t* states = merge.states;
    uint64_t* table = merge.table;
    const size_t mask = merge.mask;
    uint32_t distinctCount = merge.count;
    uint32_t k = 0;
    for (size_t b = 0; b < listCount; ++b)
    {
        const GenericBinding& binding = list[b];
        const uint32_t n = static_cast<uint32_t>(SetCurveCountOf(binding));
        const uint32_t constantIndex = k - animated;
        const bool varying =
            k < animated || binding.classID != kSetTransformClassID || constantIndex + n > constantCount;
        k += n;
        uint32_t distinct;
        if (b < aligned && std::memcmp(&binding, previous + b, sizeof(GenericBinding)) == 0)
            distinct = previousDistincts[b];
        else
        {
            const SetBindingKey key = SetBindingKeyOf(binding);
            const uint64_t hash = SetBindingKeyHash(key);
            const uint64_t tag = hash & SetMerge::kTagBits;
            size_t at = static_cast<size_t>(hash) & mask;
            uint64_t entry = table[at];
            while (entry != SetMerge::kEmptyEntry &&
                   !((entry & SetMerge::kTagBits) == tag &&
                     SetBindingKeyOf(*merge.bindings[static_cast<uint32_t>(entry)]) == key))
            {
                at = (at + 1) & mask;
                entry = table[at];
            }
            if (entry == SetMerge::kEmptyEntry)
            {
                distinct = distinctCount++;
                table[at] = tag | distinct;
                merge.bindings[distinct] = &binding;
                merge.constants[distinct] = varying ? nullptr : constants + constantIndex;
                states[distinct] = varying ? kSetStateVarying : kSetStateConstant;
                distinctOfPlace[b] = distinct;
                continue;
            }
            distinct = static_cast<uint32_t>(entry);
        }
        if (states[distinct] == kSetStateConstant &&
            (varying || std::memcmp(merge.constants[distinct], constants + constantIndex, sizeof(float) * n) != 0))
            states[distinct] = kSetStateVarying;
        distinctOfPlace[b] = distinct;
    }
    merge.count = distinctCount;
}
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
    // it among its constant curves with the same values. Clips of one rig
    // mostly list the same properties at the same places, which the merge
    // takes without a look-up. The lists are sized once and the table,
    // taken last, is given back before the sort: the scratch stays within
    // the thread's stack and its pages stay warm.
    size_t bindingTotal = 0;
    for (const SetClipSource& source : sources)
        bindingTotal += source.runtimeClip != nullptr ? source.bindings->Size() : 0;
    TempVector<uint32_t> distinctOfPlace(bindingTotal);
    TempVector<const GenericBinding*> distinctBindings(bindingTotal);
    TempVector<const float*> distinctConstants(bindingTotal);
    TempVector<uint8_t> distinctStates(bindingTotal);
    size_t distinctCount = 0;
    {
        size_t tableSize = 16;
        while (tableSize < bindingTotal + bindingTotal / 2)
            tableSize *= 2;
        TempVector<uint64_t> table(tableSize, SetMerge::kEmptyEntry);
        SetMerge merge;
        merge.bindings = distinctBindings.data();
        merge.constants = distinctConstants.data();
        merge.states = distinctStates.data();
        merge.distinctOfPlace = distinctOfPlace.data();
        merge.table = table.data();
        merge.mask = tableSize - 1;
        size_t place = 0;
        const SetClipSource* previous = nullptr;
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
            source.firstPlace = place;
            SetMergeClip(merge, source.bindings->Data(), source.bindings->Size(), place, animated, constants,
                         constantCount, previous != nullptr ? previous->bindings->Data() : nullptr,
                         previous != nullptr ? previous->bindings->Size() : 0,
                         previous != nullptr ? previous->firstPlace : 0);
            place += source.bindings->Size();
            previous = &source;
        }
        distinctCount = merge.count;
    }
    // The keys once more, side by side for the sort and the slots;
    // order[position] = the distinct property at that position of the merge order.
    TempVector<SetBindingKey> keys(distinctCount);
    for (size_t d = 0; d < distinctCount; ++d)
        keys[d] = SetBindingKeyOf(*distinctBindings[d]);
    TempVector<uint32_t> order;
    SortByKey(keys, order);

    // 3, 4 and 5. Varying ones first, then the constant ones, each in merge
    // order: their slots (by distinct property) and the result's lists,
    // sized first. Whether a property is a transform, a reference or
    // without a slot shows in the upper word of its key.
    const auto isTransform = [](const SetBindingKey& key) { return (key.high >> 63) == 0; };
    const auto isReference = [](const SetBindingKey& key) { return ((key.high >> 8) & 0xFF) != 0; };
    const auto hasNoSlot = [](const SetBindingKey& key) {
        return ((key.high >> 16) & 0xFFFF) == kSetAnimatorClassID && (key.high & 0xFF) == kSetParameterlessCustomType;
    };
    size_t transformCount = 0;
    size_t floatCount = 0;
    size_t referenceCount = 0;
    size_t constantValueCount = 0;
    for (size_t d = 0; d < distinctCount; ++d)
    {
        const SetBindingKey& key = keys[d];
        if (isTransform(key))
        {
            ++transformCount;
            if (distinctStates[d] != kSetStateVarying)
                constantValueCount += key.high == kRotationChannel ? 4
                                      : key.high == kPositionChannel || key.high == kScaleChannel ? 3
                                                                                                   : 1;
        }
        else if (isReference(key))
            ++referenceCount;
        else if (!hasNoSlot(key))
            ++floatCount;
    }
    bool failed = false;
    TransformBinding* transforms = SetAllocateArray<TransformBinding>(allocator, transformCount, failed);
    GenericBinding* floats = SetAllocateArray<GenericBinding>(allocator, floatCount, failed);
    GenericBinding* references = SetAllocateArray<GenericBinding>(allocator, referenceCount, failed);
    float* constantValues = SetAllocateArray<float>(allocator, constantValueCount, failed);
    TempVector<SetBindingSlot> slots(distinctCount);
    int32_t next[11] = {};
    size_t transformsFilled = 0;
    size_t floatsFilled = 0;
    size_t referencesFilled = 0;
    size_t constantsFilled = 0;
    int32_t varyingTransforms = 0;
    // The varying ones as they come in merge order; the constant ones (only
    // transforms are ever constant) are kept for after them.
    TempVector<uint32_t> constantTransforms;
    const auto placeTransform = [&](uint32_t d) {
        const SetBindingKey& key = keys[d];
        SetBindingSlot& slot = slots[d];
        slot.state = distinctStates[d];
        const uint32_t channel = static_cast<uint32_t>(key.high);
        uint32_t type = palvic::kUnusedType;
        if (channel == kPositionChannel)
            type = palvic::kPositionType;
        else if (channel == kRotationChannel)
            type = palvic::kQuaternionType;
        else if (channel == kScaleChannel)
            type = palvic::kScaleType;
        slot.curveCount = channel == kRotationChannel ? 4 : type != palvic::kUnusedType ? 3 : 1;
        if (type != palvic::kUnusedType)
        {
            slot.index = next[type]++;
            slot.table = static_cast<int8_t>(SetTableOfType(type));
        }
        transforms[transformsFilled++] = {static_cast<uint32_t>(key.middle >> 32), channel};
        if (slot.state == kSetStateVarying)
            varyingTransforms = static_cast<int32_t>(transformsFilled);
        else
        {
            std::copy(distinctConstants[d], distinctConstants[d] + slot.curveCount, constantValues + constantsFilled);
            constantsFilled += slot.curveCount;
        }
    };
    for (size_t position = 0; !failed && position < distinctCount; ++position)
    {
        const uint32_t d = order[position];
        const SetBindingKey& key = keys[d];
        if (isTransform(key))
        {
            if (distinctStates[d] == kSetStateVarying)
                placeTransform(d);
            else
                constantTransforms.push_back(d);
            continue;
        }
        SetBindingSlot& slot = slots[d];
        slot.state = distinctStates[d];
        if (isReference(key))
        {
            slot.index = next[palvic::kIntType]++;
            slot.table = palvic::AnimationSetClip::kReferenceTable;
            references[referencesFilled++] = *distinctBindings[d];
        }
        else if (!hasNoSlot(key))
        {
            slot.index = next[palvic::kFloatType]++;
            slot.table = palvic::AnimationSetClip::kFloatTable;
            floats[floatsFilled++] = *distinctBindings[d];
        }
    }
    for (size_t i = 0; !failed && i < constantTransforms.size(); ++i)
        placeTransform(constantTransforms[i]);

    // 6. The clips' curve tables.
    const uint32_t tableLengths[palvic::AnimationSetClip::kTableCount] = {
        static_cast<uint32_t>(next[palvic::kPositionType]), static_cast<uint32_t>(next[palvic::kQuaternionType]),
        static_cast<uint32_t>(next[palvic::kScaleType]), static_cast<uint32_t>(next[palvic::kFloatType]),
        static_cast<uint32_t>(next[palvic::kIntType])};
    for (uint32_t i = 0; i < clipCount && !failed; ++i)
    {
        const SetClipSource& source = sources[i];
        if (source.runtimeClip == nullptr)
            continue;
        palvic::AnimationSetClip& record = set->m_Clips[i];
        for (int t = 0; t < palvic::AnimationSetClip::kTableCount; ++t)
        {
            record.m_CurveIndexTables[t] = SetAllocateArray<int16_t>(allocator, tableLengths[t], failed);
            if (record.m_CurveIndexTables[t] != nullptr)
                std::fill_n(record.m_CurveIndexTables[t], tableLengths[t], static_cast<int16_t>(-1));
        }
        if (failed)
            break;
        int16_t* const* tables = record.m_CurveIndexTables;
        int32_t k = 0;
        int32_t sampled = 0;
        const uint32_t* distincts = distinctOfPlace.data() + source.firstPlace;
        const size_t bindingCount = source.bindings->Size();
        for (size_t b = 0; b < bindingCount; ++b)
        {
            const SetBindingSlot slot = slots[distincts[b]];
            // A first curve past what a 16-bit entry holds would wrap onto
            // another property's curve: that value is left unanimated.
            if (slot.table >= 0 && k <= kSetLargestTableCurve)
                tables[slot.table][slot.index] = static_cast<int16_t>(k);
            k += slot.curveCount;
            sampled = slot.state == kSetStateVarying ? k : sampled;
        }
        for (int32_t index : source.runtimeClip->m_IndexArray)
            sampled = std::max(sampled, index + 1);
        record.m_CurveCount = static_cast<uint32_t>(std::max(sampled, 0));
    }

    // 7. The set's values: floats, references, then transforms.
    const uint32_t valueCount = static_cast<uint32_t>(floatCount + referenceCount + transformCount);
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
        for (size_t i = 0; i < floatCount; ++i, ++v)
            values[v] = {floats[i].attribute, 0, palvic::kFloatType, static_cast<uint32_t>(i)};
        for (size_t i = 0; i < referenceCount; ++i, ++v)
            values[v] = {references[i].attribute, 0, palvic::kIntType, static_cast<uint32_t>(i)};
        uint32_t transformIndex[4] = {};
        for (size_t i = 0; i < transformCount; ++i)
        {
            const TransformBinding& transform = transforms[i];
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
        // Every value has its flag: an empty skeleton mask admits them all,
        // any other admits every float and is asked about the rest.
        if (skeletonMask == nullptr || skeletonMask->m_Data.Data() == nullptr || skeletonMask->m_Data.Size() == 0)
        {
            palvic::SetValueArrayMask(*mask, true);
            continue;
        }
        std::fill_n(mask->m_FloatValues.Get(), mask->m_FloatCount, true);
        for (uint32_t v = static_cast<uint32_t>(floatCount); v < valueCount; ++v)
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
    for (size_t i = 0; !failed && i < floatCount; ++i)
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

    // 11. The result, with the lists made above.
    AnimationSetBindings* result = failed ? nullptr : allocator.Construct<AnimationSetBindings>(8);
    if (result == nullptr)
    {
        SetFree(allocator, transforms);
        SetFree(allocator, floats);
        SetFree(allocator, references);
        SetFree(allocator, constantValues);
        palvic::DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    result->animationSet = set;
    result->varyingTransformCount = varyingTransforms;
    result->transformBindingCount = static_cast<uint32_t>(transformCount);
    result->transformBindings = transforms;
    result->floatBindingCount = static_cast<uint32_t>(floatCount);
    result->floatBindings = floats;
    result->referenceBindingCount = static_cast<uint32_t>(referenceCount);
    result->referenceBindings = references;
    result->constantValueCount = static_cast<uint32_t>(constantValueCount);
    result->constantValues = constantValues;
    return result;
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

/*
 * Ties the curves of an animation set to the transforms and component properties under an
 * Animator's root, and moves values between value arrays, skeleton poses and the scene. Binding
 * collects the hierarchy by path hash, chooses how many leading transform bindings to keep, fills
 * one record per binding, then reads the default values. A transform record does not store its
 * value slot: readers and writers recount the slots per channel in record order, so that order and
 * each record's channel must not change after binding. Bound objects are watched, and their
 * destruction clears the pointers in place. Apart from the exposed and root writers, transform
 * writes stay pending until FlushAnimatedTransforms.
 */
#include "Runtime/Animation/AnimatorSceneBindings.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

namespace
{
constexpr ClassID kSceneRectTransformClassID = 224;
constexpr ClassID kSceneSkinnedMeshRendererClassID = 137;
// The channel numbers also index the four-element counter and group arrays below, whose entry 0
// stays unused. A new channel number needs larger arrays and a new end for the range tests.
constexpr uint32_t kScenePositionChannel = 1;
constexpr uint32_t kSceneRotationChannel = 2;
constexpr uint32_t kSceneScaleChannel = 3;
// Absolute and per component, whatever the unit: 0.5 against 0.500001 counts as equal, 0.5 against
// 0.5001 as different.
constexpr float kSceneConstantTolerance = 1e-5F;

typedef DynamicArray<CollectedTransform> CollectedList;

// A slot of the skeleton binding that may be bound: a value no object has.
char s_MarkedSlot;
Transform* MarkedSlot()
{
    // The mark is compared but must not be dereferenced. BindAvatarSkeletonTransforms replaces
    // every mark before it hands the table to the watch list or to its caller.
    return reinterpret_cast<Transform*>(&s_MarkedSlot);
}

// A zero-filled array from the animation allocator. `failed` is sticky: once set, later calls
// allocate nothing, so a row of allocations can be tested once at its end. No constructor runs, so
// elements start as zero bytes whatever their default member values are.
template<class T>
T* SceneAllocate(palvic::memory::Allocator& allocator, size_t count, bool& failed)
{
    // Null for an empty array is no failure. Callers therefore test `failed` to learn whether
    // memory ran out, and the pointer only to learn whether there is an array.
    if (count == 0 || failed)
        return nullptr;
    // The alignment is at least 8, even for bool or int32_t arrays.
    void* block = allocator.Allocate(sizeof(T) * count, alignof(T) < 8 ? 8 : alignof(T));
    if (block == nullptr)
    {
        failed = true;
        return nullptr;
    }
    std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}

void SceneFree(palvic::memory::Allocator& allocator, void* block)
{
    // Accepting null lets the Destroy functions tear down a binding whose arrays were built only
    // in part.
    if (block != nullptr)
        allocator.Deallocate(block);
}

// Gives the skeleton only when it has nodes and an id array; an absent, empty or id-less one
// becomes null, so callers have a single case to test.
const palvic::Skeleton* SkeletonWithNodes(const palvic::AvatarConstant& avatar)
{
    const palvic::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    return skeleton != nullptr && skeleton->m_Count != 0 && skeleton->m_ID.Get() != nullptr ? skeleton : nullptr;
}

int32_t SceneNodeOfPath(const palvic::AvatarConstant& avatar, uint32_t path)
{
    const palvic::Skeleton* skeleton = SkeletonWithNodes(avatar);
    return skeleton != nullptr ? palvic::SkeletonFindNode(*skeleton, path) : -1;
}

// The first node of the name-id array with this hash, when it is a node of
// the skeleton: the array may list more names than the skeleton has nodes.
int32_t SceneNodeOfName(const palvic::AvatarConstant& avatar, uint32_t hash)
{
    const palvic::Skeleton* skeleton = SkeletonWithNodes(avatar);
    const uint32_t* names = avatar.m_SkeletonNameIDArray.Data();
    const uint32_t count = names != nullptr ? avatar.m_SkeletonNameIDArray.Size() : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The first match decides, and the search does not go on after it: with 3 skeleton nodes
        // and 5 names, a hash first found at index 4 gives -1 even if no other entry was looked
        // at.
        if (names[i] == hash)
            return skeleton != nullptr && i < skeleton->m_Count ? static_cast<int32_t>(i) : -1;
    }
    return -1;
}

// The first match in collection order, which is depth first. Two siblings of the same name have
// the same path hash, so the earlier one gets the bindings and the later one none.
int FindCollected(const CollectedList& collected, uint32_t path)
{
    for (size_t i = 0; i < collected.Size(); ++i)
    {
        if (collected[i].pathHash == path)
            return static_cast<int>(i);
    }
    return -1;
}

int FindCollectedNode(const CollectedList& collected, int32_t node)
{
    // Entries without a node also hold -1, so a search for -1 must find nothing instead of the
    // first such entry.
    for (size_t i = 0; node != -1 && i < collected.Size(); ++i)
    {
        if (collected[i].node == node)
            return static_cast<int>(i);
    }
    return -1;
}

bool IsSceneChannel(uint32_t channel)
{
    return channel >= kScenePositionChannel && channel <= kSceneScaleChannel;
}

// The constant values a transform binding has in the set: 4 for a rotation,
// 3 for a position or scale, and 1 for a channel the set gives no slot.
uint32_t CurveCountOfChannel(uint32_t channel)
{
    // These counts step through the constant values in CountTransformBindingsToWrite. A wrong
    // count for one binding would shift the values of all bindings after it.
    return channel == kSceneRotationChannel ? 4 : IsSceneChannel(channel) ? 3 : 1;
}

// --- Watching ----------------------------------------------------------------------

void WatchObjects(BindingWatchList& list, const DynamicArray<Object*>& candidates, ObjectEventCallback callback,
                  void* userData, palvic::memory::Allocator& allocator, bool& failed)
{
    DynamicArray<Object*> fresh(kMemTempAlloc);
    fresh.Reserve(candidates.Size());
    for (Object* object : candidates)
    {
        // One object usually stands in several records, such as a transform with position,
        // rotation and scale bindings. The HasEvent test registers it once for this binding, so
        // that one RemoveEvent per list entry takes everything back. Candidates may also be null,
        // for records that found no target.
        if (object == nullptr || object->HasEvent(callback, userData))
            continue;
        object->AddEvent(callback, userData);
        fresh.PushBack(object);
    }
    // With nothing to watch SceneAllocate gives null without setting `failed`; the branch below
    // then has no callbacks to remove and leaves an empty list.
    list.count = static_cast<uint32_t>(fresh.Size());
    list.objects = SceneAllocate<Object*>(allocator, fresh.Size(), failed);
    if (list.objects != nullptr)
        std::copy(fresh.begin(), fresh.end(), list.objects);
    else
    {
        // Without a list the callbacks could not be taken back later.
        for (Object* object : fresh)
            object->RemoveEvent(callback, userData);
        list.count = 0;
    }
}

// Takes the callbacks back from every watched object still alive, then frees the list.
void Unwatch(BindingWatchList& list, ObjectEventCallback callback, void* userData, palvic::memory::Allocator& allocator)
{
    for (uint32_t i = 0; i < list.count; ++i)
    {
        // A null entry is an object that was destroyed meanwhile (ForgetWatched).
        if (list.objects[i] != nullptr)
            list.objects[i]->RemoveEvent(callback, userData);
    }
    SceneFree(allocator, list.objects);
    // The reset leaves a count of 0, so unwatching the same list again does nothing.
    list = BindingWatchList();
}

// The object is going away with its event list: nothing to take back later.
void ForgetWatched(BindingWatchList& list, Object* object)
{
    for (uint32_t i = 0; i < list.count; ++i)
    {
        // The entry is emptied in place and the count stays, so Unwatch must expect holes.
        if (list.objects[i] == object)
            list.objects[i] = nullptr;
    }
}

void OnAvatarBoundObjectEvent(void* userData, Object* object, int eventKind)
{
    if (eventKind != kObjectWillBeDestroyedEvent)
        return;
    // The user data is the binding itself. It must stay at its address while callbacks are
    // registered, and they must be removed before it is freed.
    auto& bindings = *static_cast<AvatarTransformBindings*>(userData);
    for (uint32_t i = 0; i < bindings.nodeCount; ++i)
    {
        // The table is indexed by skeleton node, so the slot is emptied and not removed; the
        // writer skips null slots.
        if (bindings.nodes[i] == object)
            bindings.nodes[i] = nullptr;
    }
    for (uint32_t i = 0; i < bindings.exposedCount; ++i)
    {
        if (bindings.exposed[i].transform == object)
            bindings.exposed[i].transform = nullptr;
    }
    ForgetWatched(bindings.watched, object);
}

// Resets every record of the object but keeps the array's length: float and reference values are
// matched to records by index, and moving a record would give it its neighbour's value.
void ClearRecordsOf(BoundBinding* records, uint32_t count, Object* object)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (records[i].object == object)
            records[i] = BoundBinding();
    }
}

void OnSceneBoundObjectEvent(void* userData, Object* object, int eventKind)
{
    if (eventKind != kObjectWillBeDestroyedEvent)
        return;
    auto& bindings = *static_cast<AnimatorSceneBindings*>(userData);
    // A transform record keeps its channel: the writers count the channels
    // of every record to find each one's value.
    for (uint32_t i = 0; i < bindings.transformCount; ++i)
    {
        // Only the pointer goes. With position records A and B in slots 0 and 1, dropping A's
        // channel as well would make B count as slot 0 and receive A's value.
        if (bindings.transforms[i].object == object)
            bindings.transforms[i].object = nullptr;
    }
    // Float and reference records can be reset whole, because their value is found by index and
    // not by counting channels.
    ClearRecordsOf(bindings.floats, bindings.floatCount, object);
    ClearRecordsOf(bindings.references, bindings.referenceCount, object);
    ForgetWatched(bindings.watched, object);
}

// --- Values --------------------------------------------------------------------------

Vector3f SceneVector(const palvic::float4& value)
{
    return Vector3f(value.x, value.y, value.z);
}

Quaternionf SceneRotation(const palvic::float4& value)
{
    // A zero, infinite or NaN value (damaged clip data) has no direction: the
    // identity rather than NaN in the scene.
    const float length = std::sqrt(value.x * value.x + value.y * value.y + value.z * value.z + value.w * value.w);
    const float inverse = 1.0F / length;
    // The negated comparison also catches NaN. The squares are taken in float, so extreme
    // components end here too: 1e20 overflows to an infinite length and 1e-30 underflows to zero,
    // and both give the identity. An ordinary value such as (0, 0, 0, 2) has length 2 and becomes
    // (0, 0, 0, 1).
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(inverse))
        return Quaternionf(0, 0, 0, 1);
    return Quaternionf(value.x * inverse, value.y * inverse, value.z * inverse, value.w * inverse);
}

// The channel's value group of an array and its size.
palvic::float4* ChannelValues(const palvic::ValueArray& values, uint32_t channel, uint32_t& count)
{
    // The result is writable although the array comes in as const, so that readers and writers
    // share one lookup. Code that was given a const array must only read through it. An unknown
    // channel gives a count of 0 and null.
    switch (channel)
    {
    case kScenePositionChannel: count = values.m_PositionCount; return const_cast<palvic::float4*>(values.m_PositionValues.Get());
    case kSceneRotationChannel: count = values.m_QuaternionCount; return const_cast<palvic::float4*>(values.m_QuaternionValues.Get());
    case kSceneScaleChannel: count = values.m_ScaleCount; return const_cast<palvic::float4*>(values.m_ScaleValues.Get());
    default: count = 0; return nullptr;
    }
}

// The transform's current value of a channel as four floats.
void ReadChannel(const Transform& transform, uint32_t channel, float out[4])
{
    // Any channel other than rotation and position is read as scale, so callers check the channel
    // first. A position or scale leaves 0 in the fourth float.
    if (channel == kSceneRotationChannel)
    {
        const Quaternionf& q = transform.GetLocalRotation();
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        return;
    }
    const Vector3f& v = channel == kScenePositionChannel ? transform.GetLocalPosition() : transform.GetLocalScale();
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = 0;
}

// The pose counterpart of ReadChannel. The fourth float of a position or scale is copied as it
// stands; the comparison that uses this looks at three floats for those channels and does not see
// it.
void ReadPoseChannel(const palvic::xform& x, uint32_t channel, float out[4])
{
    const palvic::float4& v = channel == kScenePositionChannel ? x.t : channel == kSceneRotationChannel ? x.q : x.s;
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
}

// Through the if-changed setters when `compare`, else stored with its pending bit.
inline void WriteChannel(Transform& transform, uint32_t channel, const palvic::float4& value, bool compare)
{
    // Rotations are normalized on the way, so blended or damaged values can be passed in directly.
    // A channel outside the three is ignored. A pending write is announced only by a later
    // SendPendingTransformChanges.
    if (channel == kSceneRotationChannel)
    {
        const Quaternionf rotation = SceneRotation(value);
        compare ? transform.SetLocalRotationIfChanged(rotation) : transform.SetLocalRotationPending(rotation);
    }
    else if (channel == kScenePositionChannel)
        compare ? transform.SetLocalPositionIfChanged(SceneVector(value)) : transform.SetLocalPositionPending(SceneVector(value));
    else if (channel == kSceneScaleChannel)
        compare ? transform.SetLocalScaleIfChanged(SceneVector(value)) : transform.SetLocalScalePending(SceneVector(value));
}

// The number of leading transform bindings to bind: up to the last varying
// one, and on to the last constant one whose scene value differs from its
// constant. `matches` is null without a transform hierarchy.
uint32_t CountTransformBindingsToWrite(const AnimationSetBindings& set, const CollectedList& collected,
                                       const int* matches, const palvic::AvatarConstant& avatar)
{
    // The set lists its varying transform bindings first, and these are kept without any
    // comparison. A negative count is taken as none.
    uint32_t count = static_cast<uint32_t>(std::max(set.varyingTransformCount, 0));
    if (count >= set.transformBindingCount)
        return set.transformBindingCount;
    const palvic::SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get();
    // Index of the current binding's first constant value. It starts at the first constant
    // binding, not at the first binding of the set: constant position, rotation and scale bindings
    // in that order use values 0 to 2, 3 to 6 and 7 to 9.
    uint32_t k = 0;
    for (uint32_t i = count; i < set.transformBindingCount; ++i)
    {
        const TransformBinding& binding = set.transformBindings[i];
        const uint32_t n = CurveCountOfChannel(binding.channel);
        float current[4] = {};
        bool compared = false;
        // A channel without a slot is never written: nothing to compare.
        const bool hasSlot = IsSceneChannel(binding.channel);
        if (hasSlot && matches != nullptr)
        {
            // A constant binding with no transform in the hierarchy has nothing to write to, so it
            // does not extend the count by itself.
            if (matches[i] != -1)
            {
                ReadChannel(*collected[static_cast<size_t>(matches[i])].transform, binding.channel, current);
                compared = true;
            }
        }
        else if (hasSlot && matches == nullptr)
        {
            // Without a hierarchy the avatar's default pose plays the part of the scene: a
            // constant equal to it need not be kept, because the pose already supplies that value.
            const int32_t node = SceneNodeOfPath(avatar, binding.path);
            if (node != -1 && pose != nullptr && static_cast<uint32_t>(node) < pose->m_X.Size())
            {
                ReadPoseChannel(pose->m_X[static_cast<uint32_t>(node)], binding.channel, current);
                compared = true;
            }
        }
        for (uint32_t j = 0; compared && j < n; ++j)
        {
            // A constant missing from the set counts as different, so the binding is kept and not
            // dropped on a guess.
            const bool known = k + j < set.constantValueCount;
            if (!known || std::fabs(current[j] - set.constantValues[k + j]) >= kSceneConstantTolerance)
            {
                // The result is a prefix length, so equal bindings before a differing one are kept
                // too. With 2 varying bindings of 6 and a difference only in binding 4, the count
                // becomes 5: bindings 2 and 3 come along and binding 5 is left out. The break
                // leaves just the component loop, since a later binding may extend the count
                // further.
                count = i + 1;
                break;
            }
        }
        // Advances for bindings that were not compared as well, which keeps the later ones on
        // their own values.
        k += n;
    }
    return count;
}

// Builds the value layout, the default value array, the node-to-slot table and the root motion
// flag of each layer. When a later allocation fails it returns the partly built object with
// `failed` set, and the caller must still store it so that it gets destroyed. Only a failure at
// the start gives null.
AnimatorValueBindings* CreateAnimatorValueBindings(const palvic::ControllerConstant& controller,
                                                   const palvic::AnimationSet& set, uint32_t valueCount,
                                                   const palvic::AvatarConstant& avatar,
                                                   palvic::memory::Allocator& allocator, bool& failed)
{
    AnimatorValueBindings* result = failed ? nullptr : allocator.Construct<AnimatorValueBindings>(8);
    if (result == nullptr)
    {
        failed = true;
        return nullptr;
    }
    // The avatar, controller and set are borrowed: they must outlive this object, and
    // DestroyValueBindings does not free them.
    result->avatar = &avatar;
    result->controller = &controller;
    result->animationSet = &set;
    const palvic::Skeleton* skeleton = SkeletonWithNodes(avatar);
    if (skeleton != nullptr)
    {
        result->nodeCount = skeleton->m_Count;
        result->nodeIndices = SceneAllocate<SkeletonNodeValueIndices>(allocator, skeleton->m_Count, failed);
        // The zero fill would mean slot 0 for every channel; -1 marks a channel that no binding
        // drives.
        for (uint32_t i = 0; result->nodeIndices != nullptr && i < skeleton->m_Count; ++i)
            result->nodeIndices[i] = {-1, -1, -1};
    }
    if (!failed && set.m_Values != nullptr)
        result->values = palvic::CloneValueArrayConstant(*set.m_Values, valueCount, allocator);
    else if (!failed)
        result->values = palvic::CreateValueArrayConstant(palvic::kUnusedType, 0, allocator);
    failed = failed || result->values == nullptr;
    if (!failed)
    {
        // The array's group sizes come from the layout just made, so the layout has to exist
        // first.
        result->defaultValues = palvic::CreateValueArray(*result->values, allocator);
        failed = result->defaultValues == nullptr;
    }

    const int32_t rootBone = avatar.m_RootMotionBoneIndex;
    // Without a valid root bone the id is 0, the hash the binding functions start the root
    // transform's path with.
    const uint32_t rootID = skeleton != nullptr && rootBone >= 0 && static_cast<uint32_t>(rootBone) < skeleton->m_Count
                                ? skeleton->m_ID[static_cast<uint32_t>(rootBone)]
                                : 0;
    result->layerCount = controller.m_LayerArray.Size();
    result->layerHasRootMotion = SceneAllocate<bool>(allocator, result->layerCount, failed);
    for (uint32_t layer = 0; result->layerHasRootMotion != nullptr && layer < result->layerCount; ++layer)
    {
        const palvic::LayerConstant* constant = controller.m_LayerArray[layer].Get();
        // A layer without a mask, or whose mask does not list the root bone, keeps the false of
        // the zero fill.
        const palvic::SkeletonMask* mask = constant != nullptr ? constant->m_SkeletonMask.Get() : nullptr;
        const uint32_t elements = mask != nullptr && mask->m_Data.Data() != nullptr ? mask->m_Data.Size() : 0;
        for (uint32_t e = 0; e < elements; ++e)
        {
            if (mask->m_Data[e].m_PathHash == rootID)
            {
                // The first mask element with the root's hash decides; a weight of 0 there means
                // no root motion from this layer, even if the hash appears again.
                result->layerHasRootMotion[layer] = mask->m_Data[e].m_Weight > 0;
                break;
            }
        }
    }
    return result;
}

void DestroyValueBindings(AnimatorValueBindings* bindings, palvic::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    palvic::DestroyValueArray(bindings->defaultValues, allocator);
    palvic::DestroyValueArrayConstant(bindings->values, allocator);
    SceneFree(allocator, bindings->nodeIndices);
    SceneFree(allocator, bindings->layerHasRootMotion);
    allocator.Deallocate(bindings);
}

// The channel counter of each of the first `count` transform bindings, into
// the node entry of its node (`nodes[i]`, -1 for none).
void FillSkeletonValueIndices(const AnimationSetBindings& set, uint32_t count, const int32_t* nodes,
                              AnimatorValueBindings& values)
{
    if (values.nodeIndices == nullptr)
        return;
    // The counters start at -1 and are raised before use, so the first binding of a channel gets
    // slot 0. Bindings position A, rotation A, position B get slots 0, 0 and 1, and B's entry
    // stores position 1.
    int32_t counters[4] = {-1, -1, -1, -1};
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t channel = set.transformBindings[i].channel;
        if (channel < kScenePositionChannel || channel > kSceneScaleChannel)
            continue;
        // Counted before the node is checked: a binding without a node still owns a slot in the
        // value array, and skipping it would shift all later slots of its channel.
        const int32_t counter = ++counters[channel];
        const int32_t node = nodes[i];
        if (node < 0 || static_cast<uint32_t>(node) >= values.nodeCount)
            continue;
        SkeletonNodeValueIndices& entry = values.nodeIndices[node];
        (channel == kScenePositionChannel ? entry.position : channel == kSceneRotationChannel ? entry.rotation : entry.scale) = counter;
    }
}

// Fills the defaults with what the scene holds at the moment of binding, or with the avatar's pose
// when transforms are not bound. It must run before the first write through these bindings, or
// animated values would be taken for defaults. The value bindings, their layout and their default
// array must all exist.
void ReadDefaultValues(const AnimatorSceneBindings& bindings, const palvic::AvatarConstant& avatar,
                       bool hasTransformHierarchy)
{
    AnimatorValueBindings& valueBindings = *bindings.valueBindings;
    palvic::ValueArray& defaults = *valueBindings.defaultValues;
    if (hasTransformHierarchy)
    {
        uint32_t counters[4] = {};
        for (uint32_t i = 0; i < bindings.transformCount; ++i)
        {
            const BoundBinding& record = bindings.transforms[i];
            const uint32_t channel = static_cast<uint32_t>(record.kind);
            if (channel < kScenePositionChannel || channel > kSceneScaleChannel)
                continue;
            // The slot is taken before the record is tested, so that a record without an object
            // still uses up its place, just as in WriteTransformValues.
            const uint32_t slot = counters[channel]++;
            uint32_t size = 0;
            palvic::float4* group = ChannelValues(defaults, channel, size);
            if (record.object == nullptr || group == nullptr || slot >= size)
                continue;
            float value[4];
            ReadChannel(*static_cast<Transform*>(record.object), channel, value);
            group[slot] = palvic::float4(value[0], value[1], value[2], value[3]);
        }
    }
    else
    {
        // Without transform records the pose is the source, spread over the slots by the table
        // FillSkeletonValueIndices made; that table must be filled before this point.
        const palvic::Skeleton* skeleton = SkeletonWithNodes(avatar);
        const palvic::SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get();
        if (skeleton != nullptr && pose != nullptr && valueBindings.nodeIndices != nullptr)
            SkeletonPoseToValues(*skeleton, *pose, valueBindings.nodeIndices, defaults);
    }
    float* floats = defaults.m_FloatValues.Get();
    for (uint32_t i = 0; floats != nullptr && i < bindings.floatCount && i < defaults.m_FloatCount; ++i)
    {
        // An unbound record leaves the value that the array was created with.
        if (bindings.floats[i].kind != kUnboundBinding)
            floats[i] = ReadFloatValue(bindings.floats[i]);
    }
    int32_t* references = defaults.m_IntValues.Get();
    for (uint32_t i = 0; references != nullptr && i < bindings.referenceCount && i < defaults.m_IntCount; ++i)
    {
        if (bindings.references[i].kind != kUnboundBinding)
            references[i] = ReadReferenceValue(bindings.references[i]);
    }
    // Floats that drive controller parameters start at the parameters' defaults.
    const palvic::ControllerConstant& controller = *valueBindings.controller;
    const palvic::ValueArrayConstant* parameters = controller.m_Values.Get();
    const palvic::ValueArray* parameterDefaults = controller.m_DefaultValues.Get();
    const palvic::AnimationSet& set = *valueBindings.animationSet;
    // This copy comes last so that a parameter's default replaces the scene value read above for
    // the same slot. A table with fewer entries than the controller has parameters is not used at
    // all.
    if (parameters != nullptr && parameterDefaults != nullptr && set.m_ValueIndexTable != nullptr &&
        set.m_ValueCount >= parameters->m_ValueArray.Size())
        palvic::CopyValuesBySourceMap(*parameters, *parameterDefaults, *valueBindings.values, defaults,
                                      set.m_ValueIndexTable);
}

void BindPropertyRecords(const GenericBinding* bindings, uint32_t count, BoundBinding* records, bool references,
                         const CollectedList& collected, const palvic::AvatarConstant& avatar, bool byPath)
{
    // Without a registry no record is bound, and all of them stay as they were allocated.
    AnimationBindingRegistry* registry = GetAnimationBindingRegistry();
    for (uint32_t i = 0; registry != nullptr && i < count; ++i)
    {
        const GenericBinding& binding = bindings[i];
        // With a hierarchy the binding's path is looked up among the transforms. Without one it
        // first becomes a node of the avatar, and the transform collected for that node is the
        // target, so properties can be bound even though transforms are not.
        const int found = byPath ? FindCollected(collected, binding.path)
                                 : FindCollectedNode(collected, SceneNodeOfPath(avatar, binding.path));
        if (found == -1)
            continue;
        Transform& target = *collected[static_cast<size_t>(found)].transform;
        BoundBinding& record = records[i];
        const int32_t result = references ? registry->BindReferenceBinding(binding, target, record)
                                          : registry->BindFloatBinding(binding, target, record);
        // A failed bind may have filled part of the record. The reset keeps such a half-bound
        // record from being read, written or watched.
        if (result == kAnimationBindFailed || record.kind == kUnboundBinding)
            record = BoundBinding();
    }
}

void CollectWatchCandidates(const AnimatorSceneBindings& bindings, DynamicArray<Object*>& out)
{
    // Nulls and repeated objects are passed on as they are; WatchObjects sorts them out.
    for (uint32_t i = 0; i < bindings.transformCount; ++i)
        out.PushBack(bindings.transforms[i].object);
    for (uint32_t i = 0; i < bindings.floatCount; ++i)
        out.PushBack(bindings.floats[i].object);
    for (uint32_t i = 0; i < bindings.referenceCount; ++i)
        out.PushBack(bindings.references[i].object);
}

// The common part of both public binding functions. The result is complete or null: a failed
// allocation undoes everything, callbacks included. The caller releases the result with
// DestroyAnimatorSceneBindings and the same allocator.
AnimatorSceneBindings* BindAnimationSet(const AnimationSetBindings& set, Transform& avatarRoot,
                                        const palvic::AvatarConstant& avatar,
                                        const palvic::ControllerConstant& controller, bool allowConstantOptimization,
                                        palvic::memory::Allocator& allocator, bool hasTransformHierarchy)
{
    if (set.animationSet == nullptr)
        return nullptr;
    CollectedList collected(kMemTempAlloc);
    collected.Reserve(64);
    CollectTransformsByPathHash(avatarRoot, 0, collected, avatar, hasTransformHierarchy);

    const uint32_t transformBindings = set.transformBindingCount;
    // Both arrays run parallel to the set's transform bindings: the index of the matching
    // collected transform, and the skeleton node. -1 means none.
    DynamicArray<int> matches(kMemTempAlloc);
    DynamicArray<int32_t> nodes(kMemTempAlloc);
    matches.ResizeInitialized(transformBindings, -1);
    nodes.ResizeInitialized(transformBindings, -1);
    for (uint32_t i = 0; i < transformBindings; ++i)
    {
        const uint32_t path = set.transformBindings[i].path;
        // Without a hierarchy no transform is matched and the nodes come straight from the avatar,
        // so a node can be animated that has no transform in the scene.
        matches[i] = hasTransformHierarchy ? FindCollected(collected, path) : -1;
        nodes[i] = hasTransformHierarchy ? (matches[i] != -1 ? collected[static_cast<size_t>(matches[i])].node : -1)
                                         : SceneNodeOfPath(avatar, path);
    }
    // The number of leading bindings that keep a record and a value. Without the optimization all
    // of them stay, even constants that equal the scene.
    const uint32_t written =
        allowConstantOptimization
            ? CountTransformBindingsToWrite(set, collected, hasTransformHierarchy ? matches.Data() : nullptr, avatar)
            : transformBindings;

    bool failed = false;
    AnimatorSceneBindings* bindings = allocator.Construct<AnimatorSceneBindings>(8);
    if (bindings == nullptr)
        return nullptr;
    // Without a hierarchy there are no transform records, but `written` still sets the size of the
    // value layout and of the node table below.
    bindings->transformCount = hasTransformHierarchy ? written : 0;
    // True when no constant binding has to be kept, so that sampling the varying curves is enough.
    // A single differing constant makes `written` exceed the varying count and turns this off.
    bindings->sampleVaryingCurvesOnly =
        allowConstantOptimization && written <= static_cast<uint32_t>(std::max(set.varyingTransformCount, 0));
    bindings->transforms = SceneAllocate<BoundBinding>(allocator, bindings->transformCount, failed);
    bindings->floatCount = set.floatBindingCount;
    bindings->floats = SceneAllocate<BoundBinding>(allocator, set.floatBindingCount, failed);
    bindings->referenceCount = set.referenceBindingCount;
    bindings->references = SceneAllocate<BoundBinding>(allocator, set.referenceBindingCount, failed);
    // One test covers the three allocations above, because SceneAllocate does nothing more after
    // the first failure.
    if (failed)
    {
        DestroyAnimatorSceneBindings(bindings, allocator);
        return nullptr;
    }

    // The next free slot of each channel, counted just as the readers and writers count it later.
    int32_t counters[4] = {};
    for (uint32_t i = 0; i < bindings->transformCount; ++i)
    {
        const uint32_t channel = set.transformBindings[i].channel;
        BoundBinding& record = bindings->transforms[i];
        // The channel is stored even for a binding without a transform, because the slot counting
        // depends on it.
        record.kind = static_cast<int32_t>(channel);
        const bool known = channel >= kScenePositionChannel && channel <= kSceneScaleChannel;
        if (matches[i] != -1 && known)
        {
            Transform* transform = collected[static_cast<size_t>(matches[i])].transform;
            record.object = transform;
            // A single RectTransform among the bound transforms switches every transform write of
            // this binding to the setters that compare first.
            if (IsClassDerivedFrom(transform->GetClassID(), kSceneRectTransformClassID))
                bindings->rectFlag = true;
            // In this code the mask is only tested for zero (HasAnimatedTransforms). Scale sets
            // one bit more than the other channels: 11 is 3 plus 8.
            bindings->changedMask |= channel == kSceneScaleChannel ? 11 : 3;
            if (transform == &avatarRoot)
            {
                int32_t& root = channel == kScenePositionChannel   ? bindings->rootPositionIndex
                                : channel == kSceneRotationChannel ? bindings->rootRotationIndex
                                                                   : bindings->rootScaleIndex;
                // Remembers the root's slot, so that WriteRootTransformValues can write the root
                // alone without walking the records. If the root's position is the third position
                // binding, the index is 2.
                root = counters[channel];
            }
        }
        // Raised after the slot was used above, and for unmatched bindings too, since their values
        // are still in the array.
        if (known)
            ++counters[channel];
    }
    BindPropertyRecords(set.floatBindings, set.floatBindingCount, bindings->floats, false, collected, avatar,
                        hasTransformHierarchy);
    BindPropertyRecords(set.referenceBindings, set.referenceBindingCount, bindings->references, true, collected,
                        avatar, hasTransformHierarchy);

    // The values of the transform bindings beyond `written` are the set's last.
    const uint32_t setValues = set.animationSet->m_Values != nullptr ? set.animationSet->m_Values->m_ValueArray.Size() : 0;
    // Each transform binding left out takes one value off the end: 20 values with 10 transform
    // bindings of which 7 are written leave 17.
    const uint32_t valueCount = setValues - (transformBindings - written);
    bindings->valueBindings =
        CreateAnimatorValueBindings(controller, *set.animationSet, valueCount, avatar, allocator, failed);
    // Skipped after a failure, when the value bindings may be null.
    if (!failed)
        FillSkeletonValueIndices(set, written, nodes.Data(), *bindings->valueBindings);

    DynamicArray<Object*> watched(kMemTempAlloc);
    CollectWatchCandidates(*bindings, watched);
    // The watch list is built after all records are bound, since it is gathered from them, and
    // before the binding is handed out, so no bound object can go away unnoticed later.
    if (!failed)
        WatchObjects(bindings->watched, watched, &OnSceneBoundObjectEvent, bindings, allocator, failed);
    if (failed)
    {
        DestroyAnimatorSceneBindings(bindings, allocator);
        return nullptr;
    }
    // Runs after the failure test because it uses the default array without checking it.
    ReadDefaultValues(*bindings, avatar, hasTransformHierarchy);
    return bindings;
}
} // namespace

// Adds the transform and everything below it, parents before their children. A child's hash
// continues its parent's hash with the child's name, so each entry's hash stands for the path from
// the starting transform, whose own hash is the one passed in. The order matters: FindCollected
// takes the first entry of equal ones.
void CollectTransformsByPathHash(Transform& transform, uint32_t pathHash, DynamicArray<CollectedTransform>& out,
                                 const palvic::AvatarConstant& avatar, bool hasTransformHierarchy)
{
    // The same hash is looked up as a node path with a hierarchy, and in the avatar's name list
    // without one. An unknown hash gives -1, and the transform is still added, since property
    // bindings may find it by path.
    const int32_t node = hasTransformHierarchy ? SceneNodeOfPath(avatar, pathHash) : SceneNodeOfName(avatar, pathHash);
    out.PushBack({pathHash, &transform, node});
    for (int c = 0; c < transform.GetChildrenCount(); ++c)
    {
        if (Transform* child = transform.GetChild(c))
            CollectTransformsByPathHash(*child, AppendPathHash(pathHash, child->GetName()), out, avatar,
                                        hasTransformHierarchy);
    }
}

// The reverse of ValuesToSkeletonPose. Channels without a slot are skipped, and slots that no node
// refers to keep their value. Without a table nothing is copied.
void SkeletonPoseToValues(const palvic::Skeleton& skeleton, const palvic::SkeletonPose& pose,
                          const SkeletonNodeValueIndices* nodeIndices, palvic::ValueArray& values)
{
    const uint32_t count = std::min(skeleton.m_Count, pose.m_X.Size());
    for (uint32_t i = 0; nodeIndices != nullptr && i < count; ++i)
    {
        const palvic::xform& x = pose.m_X[i];
        const int32_t channels[3] = {nodeIndices[i].position, nodeIndices[i].rotation, nodeIndices[i].scale};
        const palvic::float4* sources[3] = {&x.t, &x.q, &x.s};
        for (uint32_t c = 0; c < 3; ++c)
        {
            uint32_t size = 0;
            // c + 1 is the channel number, so the order position, rotation, scale of the two
            // arrays above must match the channel constants.
            palvic::float4* group = ChannelValues(values, c + 1, size);
            if (channels[c] >= 0 && group != nullptr && static_cast<uint32_t>(channels[c]) < size)
                group[channels[c]] = *sources[c];
        }
    }
}

// Each channel is decided on its own: a node with only a rotation slot takes that rotation from
// the values and its position and scale from the default pose. Nodes before `firstNode` are left
// untouched.
void ValuesToSkeletonPose(const palvic::Skeleton& skeleton, const palvic::SkeletonPose& defaultPose,
                          const palvic::ValueArray& values, const SkeletonNodeValueIndices* nodeIndices,
                          palvic::SkeletonPose& pose, const int32_t* skipMap, uint32_t firstNode)
{
    const uint32_t count = std::min({skeleton.m_Count, pose.m_X.Size(), defaultPose.m_X.Size()});
    for (uint32_t i = firstNode; i < count; ++i)
    {
        // A node with an entry other than -1 in the skip map keeps what the pose already holds; it
        // does not get the default.
        if (skipMap != nullptr && skipMap[i] != -1)
            continue;
        const palvic::xform& fallback = defaultPose.m_X[i];
        palvic::xform& x = pose.m_X[i];
        const int32_t channels[3] = {nodeIndices != nullptr ? nodeIndices[i].position : -1,
                                     nodeIndices != nullptr ? nodeIndices[i].rotation : -1,
                                     nodeIndices != nullptr ? nodeIndices[i].scale : -1};
        palvic::float4* targets[3] = {&x.t, &x.q, &x.s};
        const palvic::float4* defaults[3] = {&fallback.t, &fallback.q, &fallback.s};
        for (uint32_t c = 0; c < 3; ++c)
        {
            uint32_t size = 0;
            const palvic::float4* group = ChannelValues(values, c + 1, size);
            // The slot is checked against the group's size, so a table made for a larger layout
            // falls back to the default pose and does not read past the end.
            const bool bound = channels[c] >= 0 && group != nullptr && static_cast<uint32_t>(channels[c]) < size;
            *targets[c] = bound ? group[channels[c]] : *defaults[c];
        }
    }
}

// Builds a table from skeleton node to transform for the human bones and the nodes above the first
// of them. It marks the wanted nodes, replaces the marks by the transforms found, and clears the
// marks left over. Nodes that are not wanted stay null, so WriteSkeletonPoseToTransforms leaves
// their transforms alone.
AvatarTransformBindings* BindAvatarSkeletonTransforms(Transform& avatarRoot, const palvic::AvatarConstant& avatar,
                                                      palvic::memory::Allocator& allocator)
{
    CollectedList collected(kMemTempAlloc);
    collected.Reserve(64);
    CollectTransformsByPathHash(avatarRoot, 0, collected, avatar, true);
    AvatarTransformBindings* bindings = allocator.Construct<AvatarTransformBindings>(8);
    if (bindings == nullptr)
        return nullptr;
    bool failed = false;
    const palvic::Skeleton* skeleton = SkeletonWithNodes(avatar);
    if (skeleton != nullptr)
    {
        bindings->nodeCount = skeleton->m_Count;
        bindings->nodes = SceneAllocate<Transform*>(allocator, skeleton->m_Count, failed);
    }
    if (bindings->nodes != nullptr)
    {
        const int32_t* human = avatar.m_HumanSkeletonIndexArray.Data();
        const uint32_t humanCount = human != nullptr ? avatar.m_HumanSkeletonIndexArray.Size() : 0;
        const palvic::Node* nodes = skeleton->m_Node.Get();
        // The first human bone and every node above it, then every mapped human bone.
        // The walk up is bounded by the node count, so a damaged parent chain ends.
        int32_t up = humanCount > 0 ? human[0] : -1;
        for (uint32_t steps = 0; up >= 0 && static_cast<uint32_t>(up) < bindings->nodeCount && steps <= bindings->nodeCount; ++steps)
        {
            // If the first human bone is node 3 and the parents run 3, 2, 0, the walk marks these
            // three nodes and ends at the parent -1. Without a node array only the bone itself is
            // marked.
            bindings->nodes[up] = MarkedSlot();
            up = nodes != nullptr ? nodes[up].m_ParentId : -1;
        }
        for (uint32_t i = 0; i < humanCount; ++i)
        {
            // An unmapped human bone has a negative index and is passed over.
            if (human[i] >= 0 && static_cast<uint32_t>(human[i]) < bindings->nodeCount)
                bindings->nodes[human[i]] = MarkedSlot();
        }
        for (const CollectedTransform& entry : collected)
        {
            // A slot is filled once: after the first transform the mark is gone, so a second
            // transform with the same path is ignored.
            if (entry.node >= 0 && bindings->nodes[entry.node] == MarkedSlot())
            {
                bindings->nodes[entry.node] = entry.transform;
                bindings->boundFlag = 3;
            }
        }
        for (uint32_t i = 0; i < bindings->nodeCount; ++i)
        {
            // A wanted node without a transform becomes null here. A mark left in the table would
            // be taken for an object by the watch list and the writer.
            if (bindings->nodes[i] == MarkedSlot())
                bindings->nodes[i] = nullptr;
        }
    }
    DynamicArray<Object*> watched(kMemTempAlloc);
    for (uint32_t i = 0; bindings->nodes != nullptr && i < bindings->nodeCount; ++i)
        watched.PushBack(bindings->nodes[i]);
    // Also reached when the node table could not be allocated; there is then nothing to watch, and
    // the test below undoes the binding.
    WatchObjects(bindings->watched, watched, &OnAvatarBoundObjectEvent, bindings, allocator, failed);
    if (failed)
    {
        DestroyAvatarTransformBindings(bindings, allocator);
        return nullptr;
    }
    return bindings;
}

// Finds the direct children of the root that should follow a skeleton node although the skeleton
// itself has no transforms in the scene. Every entry kept has a node to follow.
AvatarTransformBindings* BindExposedTransforms(Transform& avatarRoot, const palvic::AvatarConstant& avatar,
                                               palvic::memory::Allocator& allocator)
{
    CollectedList collected(kMemTempAlloc);
    collected.Reserve(64);
    CollectTransformsByPathHash(avatarRoot, 0, collected, avatar, false);
    DynamicArray<ExposedTransform> exposed(kMemTempAlloc);
    for (const CollectedTransform& entry : collected)
    {
        // The whole hierarchy was collected, but deeper transforms move along with their exposed
        // ancestor and get no entry.
        if (entry.transform->GetParent() != &avatarRoot)
            continue;
        ExposedTransform item = {entry.transform, entry.node, entry.node};
        GameObject* gameObject = entry.transform->GetGameObjectPtr();
        auto* skinned = gameObject != nullptr
                            ? static_cast<SkinnedMeshRenderer*>(gameObject->FindComponent(kSceneSkinnedMeshRendererClassID))
                            : nullptr;
        Mesh* mesh = skinned != nullptr ? skinned->GetMesh() : nullptr;
        const palvic::Skeleton* skeleton = SkeletonWithNodes(avatar);
        // A skinned mesh follows the root bone of its mesh rather than the node with its own name:
        // an object whose own node is 4 and whose mesh has node 7 as root bone follows 7. If that
        // bone is not in the skeleton, the object keeps following node 4.
        if (mesh != nullptr && mesh->GetRootBoneNameHash() != 0 && skeleton != nullptr)
        {
            const int32_t node = palvic::SkeletonFindNode(*skeleton, mesh->GetRootBoneNameHash());
            if (node != -1)
                item.followedNode = node;
        }
        // A child with neither a node of its own nor a known root bone has nothing to follow.
        if (item.followedNode != -1)
            exposed.PushBack(item);
    }
    AvatarTransformBindings* bindings = allocator.Construct<AvatarTransformBindings>(8);
    if (bindings == nullptr)
        return nullptr;
    bool failed = false;
    bindings->exposedCount = static_cast<uint32_t>(exposed.Size());
    bindings->exposed = SceneAllocate<ExposedTransform>(allocator, exposed.Size(), failed);
    if (bindings->exposed != nullptr)
        std::copy(exposed.begin(), exposed.end(), bindings->exposed);
    DynamicArray<Object*> watched(kMemTempAlloc);
    for (const ExposedTransform& item : exposed)
        watched.PushBack(item.transform);
    // The entries are in place before the callbacks are registered, because the callback clears
    // them through the binding.
    if (!failed)
        WatchObjects(bindings->watched, watched, &OnAvatarBoundObjectEvent, bindings, allocator, failed);
    if (failed)
    {
        bindings->exposedCount = 0;
        DestroyAvatarTransformBindings(bindings, allocator);
        return nullptr;
    }
    return bindings;
}

AnimatorSceneBindings* BindAnimationSetToHierarchy(const AnimationSetBindings& set, Transform& avatarRoot,
                                                   const palvic::AvatarConstant& avatar,
                                                   const palvic::ControllerConstant& controller,
                                                   bool allowConstantOptimization, palvic::memory::Allocator& allocator)
{
    return BindAnimationSet(set, avatarRoot, avatar, controller, allowConstantOptimization, allocator, true);
}

// The result has no transform records, so WriteTransformValues does nothing with it. Transform
// values reach a pose through the node table instead (ValuesToSkeletonPose), while float and
// reference values still go to scene objects.
AnimatorSceneBindings* BindAnimationSetToSkeleton(const AnimationSetBindings& set, Transform& avatarRoot,
                                                  const palvic::AvatarConstant& avatar,
                                                  const palvic::ControllerConstant& controller,
                                                  bool allowConstantOptimization, palvic::memory::Allocator& allocator)
{
    return BindAnimationSet(set, avatarRoot, avatar, controller, allowConstantOptimization, allocator, false);
}

void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings, palvic::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // Comes first, because the callbacks hold this binding as their user data: an object destroyed
    // after the memory was freed would write into it.
    Unwatch(bindings->watched, &OnAvatarBoundObjectEvent, bindings, allocator);
    SceneFree(allocator, bindings->nodes);
    SceneFree(allocator, bindings->exposed);
    allocator.Deallocate(bindings);
}

void DestroyAnimatorSceneBindings(AnimatorSceneBindings* bindings, palvic::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // As above, the callbacks go before the record arrays they would write to.
    Unwatch(bindings->watched, &OnSceneBoundObjectEvent, bindings, allocator);
    SceneFree(allocator, bindings->transforms);
    SceneFree(allocator, bindings->floats);
    SceneFree(allocator, bindings->references);
    DestroyValueBindings(bindings->valueBindings, allocator);
    allocator.Deallocate(bindings);
}

// --- Writers ------------------------------------------------------------------------

void WriteSkeletonPoseToTransforms(const AvatarTransformBindings& bindings, const palvic::SkeletonPose& pose)
{
    const uint32_t count = std::min(bindings.nodeCount, pose.m_X.Size());
    // Starts at node 1, so the transform bound to node 0 is not moved here. Scale is not written
    // for any node. Both writes stay pending until the transforms are flushed.
    for (uint32_t i = 1; i < count; ++i)
    {
        Transform* transform = bindings.nodes[i];
        if (transform == nullptr)
            continue;
        const palvic::xform& x = pose.m_X[i];
        transform->SetLocalPositionPending(SceneVector(x.t));
        transform->SetLocalRotationPending(SceneRotation(x.q));
    }
}

// Writes every bound transform except `excluded`, which lets a caller handle one transform, such
// as the root, by itself. Changes may stay pending, so FlushAnimatedTransforms has to follow.
void WriteTransformValues(const AnimatorSceneBindings& bindings, const palvic::ValueArray& values,
                          const Transform* excluded)
{
    // The value groups by channel, looked up once.
    const palvic::float4* groups[4] = {};
    uint32_t sizes[4] = {};
    for (uint32_t channel = kScenePositionChannel; channel <= kSceneScaleChannel; ++channel)
        groups[channel] = ChannelValues(values, channel, sizes[channel]);
    uint32_t counters[4] = {};
    const bool compare = bindings.rectFlag;
    for (uint32_t i = 0; i < bindings.transformCount; ++i)
    {
        const BoundBinding& record = bindings.transforms[i];
        const uint32_t channel = static_cast<uint32_t>(record.kind);
        if (channel < kScenePositionChannel || channel > kSceneScaleChannel)
            continue;
        // Counted before the skips below: an excluded or destroyed transform still owns its slot,
        // and the next one must not receive its value.
        const uint32_t slot = counters[channel]++;
        auto* transform = static_cast<Transform*>(record.object);
        if (transform == nullptr || transform == excluded || slot >= sizes[channel])
            continue;
        WriteChannel(*transform, channel, groups[channel][slot], compare);
    }
}

bool HasAnimatedTransforms(const AnimatorSceneBindings* bindings, const AvatarTransformBindings* avatarBindings)
{
    return (bindings != nullptr && bindings->changedMask != 0) ||
           (avatarBindings != nullptr && avatarBindings->boundFlag != 0);
}

void FlushAnimatedTransforms(Transform& animatorTransform, const AnimatorSceneBindings* bindings,
                             const AvatarTransformBindings* avatarBindings)
{
    // Nothing is sent when neither binding has a transform to write.
    if (HasAnimatedTransforms(bindings, avatarBindings))
        animatorTransform.SendPendingTransformChanges();
}

void WriteExposedTransforms(const AvatarTransformBindings& bindings, const palvic::SkeletonPose& pose)
{
    for (uint32_t i = 0; i < bindings.exposedCount; ++i)
    {
        const ExposedTransform& entry = bindings.exposed[i];
        // An entry's transform becomes null when the object is destroyed. The node is tested
        // against the pose passed in, which may have fewer nodes than the avatar.
        if (entry.transform == nullptr || entry.followedNode < 0 || static_cast<uint32_t>(entry.followedNode) >= pose.m_X.Size())
            continue;
        // The pose is read at the followed node, which differs from the entry's own node for a
        // skinned mesh with a known root bone. Scale is left alone.
        const palvic::xform& x = pose.m_X[static_cast<uint32_t>(entry.followedNode)];
        entry.transform->SetPositionAndRotation(SceneVector(x.t), SceneRotation(x.q));
    }
}

namespace
{
// Writes value i into bound record i; consecutive changed records of one
// object cause one notice, sent when the next changed object comes or at the end.
// The pending object is known by its record: a script that destroys it clears that.
template<class Value, class Write>
bool ApplyBoundValues(const BoundBinding* records, uint32_t count, const Value* values, uint32_t valueCount,
                      Write write, const BoundWriteCheck& check)
{
    constexpr uint32_t kNonePending = ~0u;
    uint32_t pending = kNonePending;
    // Looks the object up through its record each time. Keeping the pointer itself would leave it
    // dangling if a script destroyed the object between its write and its notice.
    auto pendingObject = [&]() { return pending != kNonePending ? records[pending].object : nullptr; };
    for (uint32_t i = 0; values != nullptr && i < count && i < valueCount; ++i)
    {
        const BoundBinding& record = records[i];
        if (record.kind == kUnboundBinding)
            continue;
        // Activating a GameObject or writing through a custom binding can run scripts, which may
        // rebind or destroy the Animator. The check after such a write is made even if the value
        // did not change.
        const bool mayRunScripts = record.kind == kGameObjectActiveBinding || record.customBinding != nullptr;
        const bool changed = write(record, values[i]);
        // `records` may be freed by now, so the function leaves without touching them, and the
        // pending notice is dropped.
        if (mayRunScripts && !check.StillBound())
            return false;
        // An unchanged record does not end a run. Changes to A, A, B, A send notices to A, B and
        // A; if B's value did not change, A gets a single notice at the end.
        if (!changed || record.object == pendingObject())
            continue;
        if (Object* object = pendingObject())
        {
            NotifyAnimatedObject(*object);
            // The notice can run scripts as well, so the records are tested again before the loop
            // goes on.
            if (!check.StillBound())
                return false;
        }
        // Set only after the previous object's notice. If that notice destroyed this record's
        // object, the cleared record makes pendingObject give null and no notice is sent for it.
        pending = i;
    }
    // The last run has no following object to trigger its notice, so it is sent here.
    if (Object* object = pendingObject())
    {
        NotifyAnimatedObject(*object);
        if (!check.StillBound())
            return false;
    }
    return true;
}
} // namespace

// False means that the bindings did not survive a script; the caller must then stop and not use
// `bindings` again. Floats without a value in the array are left as they are.
bool ApplyFloatValues(const AnimatorSceneBindings& bindings, const palvic::ValueArray& values,
                      const BoundWriteCheck& check)
{
    auto write = [](const BoundBinding& record, float value) { return WriteFloatValue(record, value); };
    return ApplyBoundValues(bindings.floats, bindings.floatCount, values.m_FloatValues.Get(), values.m_FloatCount,
                            write, check);
}

// The same contract as ApplyFloatValues, with references passed as int32_t values.
bool ApplyReferenceValues(const AnimatorSceneBindings& bindings, const palvic::ValueArray& values,
                          const BoundWriteCheck& check)
{
    auto write = [](const BoundBinding& record, int32_t value) { return WriteReferenceValue(record, value); };
    return ApplyBoundValues(bindings.references, bindings.referenceCount, values.m_IntValues.Get(), values.m_IntCount,
                            write, check);
}

bool HasRootTransformChannels(const AnimatorSceneBindings& bindings)
{
    // Slot 0 is a valid index, so the test is against -1.
    return bindings.rootPositionIndex != -1 || bindings.rootRotationIndex != -1 || bindings.rootScaleIndex != -1;
}

// Writes the root's channels into the transform passed in, using the slots stored at binding time.
// The root's record is not consulted, so the caller must pass a live transform.
void WriteRootTransformValues(const AnimatorSceneBindings& bindings, const palvic::ValueArray& values,
                              Transform& transform)
{
    const int32_t indices[3] = {bindings.rootPositionIndex, bindings.rootRotationIndex, bindings.rootScaleIndex};
    for (uint32_t channel = kScenePositionChannel; channel <= kSceneScaleChannel; ++channel)
    {
        const int32_t index = indices[channel - 1];
        uint32_t size = 0;
        const palvic::float4* group = ChannelValues(values, channel, size);
        // A channel that is not animated has a negative index and keeps the transform's current
        // value.
        if (index >= 0 && group != nullptr && static_cast<uint32_t>(index) < size)
            WriteChannel(transform, channel, group[index], bindings.rectFlag);
    }
    // Sends the changes at once, so no separate flush is needed for this transform; anything
    // already pending on it goes out as well.
    transform.SendPendingTransformChanges();
}

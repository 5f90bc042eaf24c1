/*
 * Plays animation clips on a component: each clip becomes a state with its own time and weight,
 * and the enabled states are blended into the object's transforms and other bound fields. Once per
 * loop hook the manager runs through one of its two lists and calls Advance, which moves the
 * states on, removes finished clones, starts queued ones and then samples. Sampling binds curve
 * keys to targets when kDirtyRebind is set, sorts states when kDirtyResort is set, computes blend
 * weights and writes each bound curve. Writing can run scripts that destroy the component, so
 * results are passed up and members are left alone once it is gone. States are made on first
 * demand by BuildStates, and visibility events from renderers decide whether a culled component is
 * listed at all.
 */
#include "Runtime/Animation/Animation.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimationTimeLimits.h"
#include "Runtime/Animation/CurveKeyTable.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr FieldMetaFlags kHideInEditor = 0x800;
// At or below this weight a state takes no part in sampling, and a weight total this small is
// treated as nothing to normalise.
constexpr float kWeightEpsilon = 1e-4f;
// Awake modes in which a component plays its default clip by itself:
// read from a file, instantiated, activated.
constexpr int32_t kPlayAutomaticallyModes = 0xD;

// Made by Install and deleted by Uninstall. It is null outside that span, so users of Get have to
// check.
ClipAnimationManager* s_Manager = nullptr;

// Temporary arrays of a step: on the stack while small, else on the heap.
template<class T, size_t kInline = 2000 / sizeof(T)>
class ScratchArray
{
public:
    // A heap array comes zeroed from resize, while the inline one holds indeterminate numbers or
    // pointers, so callers must write an element before reading it. With the default size, 500
    // four-byte floats fit inline and the 501st moves the whole array to the heap.
    explicit ScratchArray(size_t count)
    {
        if (count > kInline)
        {
            m_Heap.resize(count);
            m_Data = m_Heap.data();
        }
        else
            m_Data = m_Inline;
    }
    T& operator[](size_t i) { return m_Data[i]; }
    T* Data() { return m_Data; }

private:
    T m_Inline[kInline];
    std::vector<T> m_Heap;
    T* m_Data;
};

bool SameName(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// Byte-wise over the common length, then the longer string is greater.
bool NameGreater(const char* a, const char* b)
{
    const size_t lengthA = std::strlen(a);
    const size_t lengthB = std::strlen(b);
    const int order = std::memcmp(a, b, std::min(lengthA, lengthB));
    if (order != 0)
        return order > 0;
    return lengthA > lengthB;
}

// The comparison is strict: a weight of exactly 1e-4 is left out, and so is NaN, which compares
// false. A state that was enabled by hand but has no weight therefore costs no sampling.
bool IsCandidate(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kWeightEpsilon;
}

// The hash is stored back into the curve, so the strings are hashed on first use only; 0 stands
// for not yet computed. It covers path and attribute but neither class nor script. The key borrows
// the clip's strings and is good only while the clip's curves stay in place.
CurveKey KeyWithCachedHash(const char* path, int32_t classID, const char* attribute, DurnexScript* script,
                           int32_t& cachedHash)
{
    CurveKey key;
    key.path = path;
    key.classID = classID;
    key.attribute = attribute;
    key.script = script;
    if (cachedHash == 0)
        cachedHash = CurveKey::ComputeHash(path, attribute);
    key.hash = cachedHash;
    return key;
}

// Hands each curve to the visitor as key, untyped pointer, key count and shape. The shape is the
// only record of what the pointer really is, so the three transform shapes and kBoundFloat must
// stay matched to their curve types. The pointers lead into the clip's own arrays and die when
// those are refilled.
template<class Visit>
void ForEachClipCurve(AnimationClip& clip, Visit&& visit)
{
    for (QuaternionCurve& curve : clip.m_RotationCurves)
        visit(KeyWithCachedHash(curve.path.c_str(), Transform::kClassID, "m_LocalRotation", nullptr, curve.cachedKeyHash),
              static_cast<void*>(&curve.curve), curve.curve.KeyCount(), kBoundLocalRotation);
    for (Vector3Curve& curve : clip.m_PositionCurves)
        visit(KeyWithCachedHash(curve.path.c_str(), Transform::kClassID, "m_LocalPosition", nullptr, curve.cachedKeyHash),
              static_cast<void*>(&curve.curve), curve.curve.KeyCount(), kBoundLocalPosition);
    for (Vector3Curve& curve : clip.m_ScaleCurves)
        visit(KeyWithCachedHash(curve.path.c_str(), Transform::kClassID, "m_LocalScale", nullptr, curve.cachedKeyHash),
              static_cast<void*>(&curve.curve), curve.curve.KeyCount(), kBoundLocalScale);
    for (FloatCurve& curve : clip.m_FloatCurves)
        visit(KeyWithCachedHash(curve.path.c_str(), curve.classID, curve.attribute.c_str(), curve.script.Get(),
                                curve.cachedKeyHash),
              static_cast<void*>(&curve.curve), curve.curve.KeyCount(), kBoundFloat);
}

// Whether a clip curve of this shape may feed a bound curve of that kind:
// vector and rotation curves only the transform channels, float curves
// everything else. A mismatch (a float curve named like a transform
// channel) is left out rather than read as the wrong curve type.
bool CurveFitsKind(int32_t curveShape, int32_t boundKind)
{
    switch (curveShape)
    {
        case kBoundLocalRotation:
            return boundKind == kBoundLocalRotation;
        // Position and scale both read Vector3 curves, so either may feed the other kind without a
        // wrong cast; a rotation has four components and may not.
        case kBoundLocalPosition:
        case kBoundLocalScale:
            return boundKind == kBoundLocalPosition || boundKind == kBoundLocalScale;
        default:
            // This relies on the numbering of the kinds: the transform channels come up to
            // kBoundLocalScale and those fed by a float curve after it. A new vector kind placed
            // above it would be read through a float curve.
            return boundKind > kBoundLocalScale;
    }
}

// The normalised blend weights of `count` states: states that take part
// are grouped by runs of one layer; each group gets what the groups before
// left over, and the result is scaled to a sum of 1.
template<class TakesPart>
void ComputeWeights(AnimationState* const* states, int32_t count, TakesPart&& takesPart, float* weights)
{
    // The first state is read below, so an empty list has to leave here.
    if (count <= 0)
        return;
    ScratchArray<float, 160> groupSums(static_cast<size_t>(count));
    ScratchArray<int32_t, 160> groups(static_cast<size_t>(count));
    int32_t group = 0;
    // Starting from the first state's own layer means that index 0 never opens a new group. The
    // group number therefore stays below count and within both scratch arrays.
    int32_t trackedLayer = states[0]->GetLayer();
    for (int32_t k = 0; k < count; ++k)
        groupSums[static_cast<size_t>(k)] = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        const AnimationState& state = *states[k];
        if (takesPart(k))
        {
            // States must arrive sorted by layer, as SortStates leaves them, because only a change
            // from the preceding state opens a group. Two runs of the same layer would otherwise
            // count as two layers.
            if (state.GetLayer() != trackedLayer)
                ++group;
            groupSums[static_cast<size_t>(group)] += state.GetWeight();
            groups[static_cast<size_t>(k)] = group;
            weights[k] = state.GetWeight();
        }
        else
        {
            weights[k] = 0;
            groups[static_cast<size_t>(k)] = 0;
        }
        // The layer is followed through states that sit out as well. This can leave a group with
        // sum 0, which takes nothing and passes the full remainder on.
        trackedLayer = state.GetLayer();
    }
    float remaining = 1.0f;
    for (int32_t g = 0; g <= group; ++g)
    {
        float sum = groupSums[static_cast<size_t>(g)];
        if (std::isinf(sum))
        {
            // Finite weights whose sum does not fit: the group's share only
            // depends on their ratios, so they are summed again scaled down
            // by an exact power of two.
            constexpr float kDownScale = 0x1p-64f;
            sum = 0;
            for (int32_t k = 0; k < count; ++k)
                if (takesPart(k) && groups[static_cast<size_t>(k)] == g)
                {
                    weights[k] *= kDownScale;
                    sum += weights[k];
                }
        }
        // A layer whose weights sum to less than 1 uses only that share, and one that sums to more
        // is scaled down to the remainder. Take 0.25 on the upper layer and 1 and 1 below: the
        // upper factor is 1 and leaves 0.75, the lower factor is 0.75 / 2 = 0.375, and the weights
        // become 0.25, 0.375 and 0.375.
        groupSums[static_cast<size_t>(g)] = remaining / std::max(sum, 1.0f);
        // Sums above 1 would take the remainder below zero, so it is clamped; layers further down
        // then get weight 0. The scaled-down sum of the overflow case is still far above 1 and
        // ends the same way.
        remaining = std::max(remaining - remaining * sum, 0.0f);
    }
    float total = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        weights[k] *= groupSums[static_cast<size_t>(groups[static_cast<size_t>(k)])];
        total += weights[k];
    }
    // Not multiplied by 0: a weight that is not finite must not reach the pose.
    const bool normalise = total > kWeightEpsilon;
    const float scale = normalise ? 1.0f / total : 0.0f;
    for (int32_t k = 0; k < count; ++k)
        weights[k] = normalise ? weights[k] * scale : 0.0f;
}

// Blends bound curve `index` over the states for which `contributes` holds
// and writes it. False when nothing was written. Script targets are woken
// once per run of curves with the same target (`pendingAwake`): when a run
// ends, its target comes back in `toWake` for the caller to wake.
template<class Contributes>
bool BlendAndWrite(const BoundCurve& bound, size_t index, AnimationState* const* states, const float* weights,
                   int32_t count, Contributes&& contributes, AnimationWakeTarget& pendingAwake,
                   AnimationWakeTarget& toWake)
{
    // The kind is copied first because the write may switch a game object and run scripts that
    // clear the bound curves, after which the reference must not be read.
    const int32_t kind = bound.Kind();
    if (kind == kBoundUnbound)
        return false;
    bool any = false;
    switch (kind)
    {
        case kBoundLocalPosition:
        case kBoundLocalScale:
        {
            Vector3f sum(0, 0, 0);
            for (int32_t k = 0; k < count; ++k)
            {
                if (!contributes(k))
                    continue;
                // The cast is sound because RebuildBindings enters a curve only where
                // CurveFitsKind agreed, and contributes(k) holds only for states with an entry at
                // this index.
                auto* curve = static_cast<AnimationCurveVec3*>(states[k]->GetCurveTable()[index]);
                sum += curve->ValueAtClamped(states[k]->GetWrappedTime()) * weights[k];
                any = true;
            }
            if (!any)
                return false;
            *static_cast<Vector3f*>(bound.target) = sum;
            // The vector was written straight into the transform's memory, so the transform has to
            // work out again what kind of scale it now has.
            if (kind == kBoundLocalScale)
                static_cast<Transform*>(bound.object)->UpdateLocalScaleType();
            return true;
        }
        case kBoundLocalRotation:
        {
            Quaternionf sum(0, 0, 0, 0);
            for (int32_t k = 0; k < count; ++k)
            {
                if (!contributes(k))
                    continue;
                auto* curve = static_cast<AnimationCurveQuat*>(states[k]->GetCurveTable()[index]);
                Quaternionf sample = curve->ValueAtClamped(states[k]->GetWrappedTime());
                // A quaternion and its negative are the same rotation, yet adding them cancels
                // out. Each sample is turned to the side of the sum so far: against a sum of
                // (0,0,0,0.5), a sample (0,0,0,-1) of weight 0.5 is added as +0.5 and gives 1
                // instead of 0. The first sample meets a zero sum and keeps its sign.
                const float dot = sum.x * sample.x + sum.y * sample.y + sum.z * sample.z + sum.w * sample.w;
                const float w = dot < 0 ? -weights[k] : weights[k];
                sum.x += sample.x * w;
                sum.y += sample.y * w;
                sum.z += sample.z * w;
                sum.w += sample.w * w;
                any = true;
            }
            if (!any)
                return false;
            // A weighted sum of unit quaternions is generally shorter than 1, so it is brought
            // back to unit length before it is stored as a rotation.
            const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z + sum.w * sum.w);
            Quaternionf& target = *static_cast<Quaternionf*>(bound.target);
            // NaN keys (damaged data) blend to no direction either.
            if (!(length >= 1e-5f))
                target = Quaternionf(0, 0, 0, 1);
            else
                target = Quaternionf(sum.x / length, sum.y / length, sum.z / length, sum.w / length);
            return true;
        }
        default:
        {
            float sum = 0;
            for (int32_t k = 0; k < count; ++k)
            {
                if (!contributes(k))
                    continue;
                auto* curve = static_cast<AnimationCurve*>(states[k]->GetCurveTable()[index]);
                sum += curve->ValueAtClamped(states[k]->GetWrappedTime()) * weights[k];
                any = true;
            }
            if (!any)
                return false;
            ClipCurveBinder::WriteFloat(bound, sum);
            if (kind == kBoundFloat || kind == kBoundBool)
            {
                // With curves on targets A, A, B, the first starts a run and hands back an empty
                // target, the second hands back nothing, and the third hands back A. B stays
                // pending, so the caller must wake it after its loop. The instance ID is kept with
                // the pointer so a target destroyed in between can be noticed without touching it.
                if (bound.object != pendingAwake.object)
                {
                    toWake = pendingAwake;
                    pendingAwake = AnimationWakeTarget{bound.object, bound.object->GetInstanceID()};
                }
            }
            return true;
        }
    }
}

void ReportRefusedRecordValue(Animation& animation, const AnimationState& state, const char* field, float value)
{
    ErrorStringObject(FormatString("The network record of the animation state %s: its %s %g is not a finite number "
                                   "and was not applied.",
                                   state.GetName(), field, static_cast<double>(value)),
                      animation.GetInstanceID());
}

// Network views read and write the states through this.
class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int32_t CountStates(Component& component) override { return static_cast<Animation&>(component).GetStateCount(); }

    void PackStates(Component& component, uint8_t* buffer, int32_t count) override
    {
        auto& animation = static_cast<Animation&>(component);
        if (!animation.BuildStates())
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            AnimationState* state = animation.GetStateAt(i);
            if (state == nullptr)
                return;
            // Each state takes 12 bytes: the enabled flag at 0, the weight at 4 and the time at 8,
            // with bytes 1 to 3 unused. State 2 thus starts at byte 24 and has its weight at 28. A
            // record carries no name, so sender and receiver must hold their states in the same
            // order, and the buffer must have room for count records.
            uint8_t* record = buffer + i * 12;
            record[0] = state->IsEnabled() ? 1 : 0;
            const float weight = state->GetWeight();
            // The state keeps its time as a wider number; the record carries it in float
            // precision.
            const float time = static_cast<float>(state->GetTime());
            std::memcpy(record + 4, &weight, 4);
            std::memcpy(record + 8, &time, 4);
        }
    }

    void UnpackStates(Component& component, const uint8_t* buffer, int32_t count) override
    {
        auto& animation = static_cast<Animation&>(component);
        if (!animation.BuildStates())
            return;
        // A refused value logs, and a script log handler may destroy the
        // animation there, its states with it.
        const ObjectLifeCheck life(animation);
        for (int32_t i = 0; i < count; ++i)
        {
            AnimationState* state = animation.GetStateAt(i);
            if (state == nullptr)
                return;
            const uint8_t* record = buffer + i * 12;
            float weight, time;
            std::memcpy(&weight, record + 4, 4);
            std::memcpy(&time, record + 8, 4);
            // The flag is applied before the two numbers are checked, so a record with a refused
            // weight or time still switches its state on or off.
            state->SetEnabled(record[0] != 0);
            // Records come from the network: a value that is not finite
            // would spread into the pose, so the state keeps its own.
            if (std::isfinite(weight))
                state->StoreWeight(weight); // as is: a running fade goes on from there
            else
            {
                ReportRefusedRecordValue(animation, *state, "weight", weight);
                if (!life.IsAlive())
                    return;
            }
            if (std::isfinite(time))
                state->SetTime(time);
            else
            {
                ReportRefusedRecordValue(animation, *state, "time", time);
                if (!life.IsAlive())
                    return;
            }
        }
    }
};

AnimationStateNetworkProvider* s_NetworkProvider = nullptr;

void UpdateClipAnimation()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}
} // namespace

// ---------------------------------------------------------------------------
// Class registration

void Animation::RegisterClass()
{
    RegisterObjectClass<Animation>(&ProduceObject<Animation>, false);
}

void Animation::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
}

// Connects this class to the rest: clips report changes to the states that use them, the loop
// hooks reach the manager, and network views reach the states. Repeating the call does no harm, as
// the manager and the provider are made only when there is none.
void Animation::InitializeClass()
{
    AnimationClip::SetStateListHook(&AnimationState::ClipStatesChanged);
    ClipAnimationManager::Install();
    if (s_NetworkProvider == nullptr)
    {
        s_NetworkProvider = new AnimationStateNetworkProvider();
        IAnimationStateNetworkProvider::Set(s_NetworkProvider);
    }
    RegisterFieldRenames();
}

void Animation::RegisterFieldRenames()
{
    // Data saved under m_PlayFixedFrameRate has to land in m_AnimatePhysics, the name under which
    // Transfer reads it.
    RegisterRenamedField("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterRenamedField("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::CleanupClass()
{
    AnimationClip::SetStateListHook(nullptr);
    ClipAnimationManager::Uninstall();
    // The registration is withdrawn only while it is still this provider, so one set by somebody
    // else in the meantime stays. It has to happen before the delete, or the interface would hand
    // out a dangling pointer.
    if (IAnimationStateNetworkProvider::Get() == s_NetworkProvider)
        IAnimationStateNetworkProvider::Set(nullptr);
    delete s_NetworkProvider;
    s_NetworkProvider = nullptr;
}

// ---------------------------------------------------------------------------
// The manager

void ClipAnimationManager::Install()
{
    if (s_Manager == nullptr)
        s_Manager = new ClipAnimationManager();
    // Both hooks get the same function. Which components run is decided in Update from the clock,
    // not by which hook was called.
    ModuleLoopHooks& hooks = GetModuleLoopHooks();
    hooks.clipAnimationUpdateA = &UpdateClipAnimation;
    hooks.clipAnimationUpdate = &UpdateClipAnimation;
}

void ClipAnimationManager::Uninstall()
{
    ModuleLoopHooks& hooks = GetModuleLoopHooks();
    if (hooks.clipAnimationUpdate == &UpdateClipAnimation)
        hooks.clipAnimationUpdate = nullptr;
    if (hooks.clipAnimationUpdateA == &UpdateClipAnimation)
        hooks.clipAnimationUpdateA = nullptr;
    if (s_Manager == nullptr)
        return;
    // Components can outlive the manager, and their nodes must not stay linked to list heads that
    // are about to be freed.
    s_Manager->m_NormalList.Clear();
    s_Manager->m_PhysicsList.Clear();
    delete s_Manager;
    s_Manager = nullptr;
}

ClipAnimationManager* ClipAnimationManager::Get()
{
    return s_Manager;
}

// Advances the components of one list: the physics list while the clock is in its fixed step,
// otherwise the normal one, which is also used when there is no clock.
void ClipAnimationManager::Update()
{
    TimeSource* clock = GetTimeSource();
    const double now = GetActiveClockTime();
    ListHead<Animation>& home = GetList(clock != nullptr && clock->IsInFixedStep());
    // Components that join during the pass wait for the next one; one that
    // leaves during its own advance stays out. The pass list's destructor
    // unlinks whatever an exception left in it.
    ListHead<Animation> pass;
    pass.SpliceBack(home);
    while (ListNode<Animation>* node = pass.First())
    {
        // The node goes home before Advance runs, because Advance may delete its owner or move it
        // to another list. Nothing of the node is read after that call. Each round takes one node
        // out of the pass, so the loop ends.
        home.PushBack(*node);
        node->GetOwner()->Advance(now);
    }
}

// ---------------------------------------------------------------------------
// Life cycle and serialization

Animation::Animation(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

// The renderers hold this component as their callback's user data and the manager's list holds its
// node, so both ties have to be cut before the memory goes.
Animation::~Animation()
{
    ClearCullingRenderers();
    DeleteStates();
    m_UpdateNode.RemoveFromList();
}

// The order and names of the fields are the stored layout, shared by reading, writing and the
// other transfers. AlignTo4 follows the two flags so that m_CullingType starts on a multiple of
// four. A field added or moved here changes how existing data is read.
template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(3);
    Super::Transfer(transfer);
    transfer.Transfer(m_Animation, "m_Animation", kHideInEditor);
    transfer.Transfer(m_Animations, "m_Animations", kHideInEditor);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kHideInEditor);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.AlignTo4();
    transfer.Transfer(m_CullingType, "m_CullingType");
    if constexpr (TransferFunction::kIsReading)
    {
        // Two former culling kinds both mean "while a renderer is visible".
        if (m_CullingType == 2 || m_CullingType == 3)
            m_CullingType = kCullingRendererVisible;
    }
}
ORVEL_INSTANTIATE_TRANSFER(Animation);

// The renderers are collected here only when states already exist; otherwise BuildStates does it
// once it has made them. Playing the default clip comes last, because it can build states, which
// can log and run scripts.
void Animation::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    ClearCullingRenderers();
    if (m_CullingType == kCullingRendererVisible && !m_States.Empty())
        RebuildCullingRenderers();
    GameObject* gameObject = GetGameObjectPtr();
    if (m_PlayAutomatically && (mode & kPlayAutomaticallyModes) != 0 && gameObject != nullptr &&
        gameObject->IsActiveInHierarchy())
        PlayDefaultClip(kPlayStopAllLayers);
}

// Switching off just the behaviour leaves states, queue and bindings as they are. Any other mode
// stops playback and drops the bindings, which also tells a write loop in progress to stop, since
// AfterScripts sees the number of bound curves change.
void Animation::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    if (mode == kDeactivateBehaviourOnly)
        return;
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.Clear();
    m_BoundCurves.Clear();
    m_DirtyFlags |= kDirtyRebind;
}

// Works out afresh where the component belongs, starting from unlisted. It therefore both adds and
// removes, and has to be called after a change to anything it tests: enabling, activity, states,
// culling or visibility. A component that was already listed moves to the back.
void Animation::JoinUpdateLists()
{
    m_UpdateNode.RemoveFromList();
    ClipAnimationManager* manager = ClipAnimationManager::Get();
    GameObject* gameObject = GetGameObjectPtr();
    if (manager == nullptr || !GetEnabled() || gameObject == nullptr || !gameObject->IsActiveInHierarchy() ||
        m_States.Empty())
        return;
    if (m_CullingType != kCullingAlways && !m_Visible)
        return;
    manager->GetList(m_AnimatePhysics).PushBack(m_UpdateNode);
}

void Animation::LeaveUpdateLists()
{
    m_UpdateNode.RemoveFromList();
}

void Animation::SetDefaultClip(AnimationClip* clip)
{
    m_Animation = clip;
}

AnimationClip* Animation::GetDefaultClip() const
{
    return m_Animation.Get();
}

void Animation::SetClips(const DynamicArray<AnimationClip*>& clips)
{
    // The step and the sample hold states across the scripts and log
    // handlers they run: none of those may delete the states under them.
    if (m_StepDepth > 0)
    {
        ErrorStringObject(FormatString("The clips of the Animation component '%s' cannot be replaced while it advances "
                                       "or samples its states; the clips stay as they are.",
                                       GetName()),
                          GetInstanceID());
        return;
    }
    DeleteStates();
    m_Animations.Clear();
    for (AnimationClip* clip : clips)
    {
        PPtr<AnimationClip> reference;
        reference = clip;
        m_Animations.PushBack(reference);
    }
    m_BoundCurves.Clear();
    m_DirtyFlags |= kDirtyRebind;
    // With the states deleted this takes the component off its list. It comes back when
    // BuildStates makes states from the new clips.
    JoinUpdateLists();
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    // An unlisted component stays unlisted; only one already listed has to change over to the list
    // of the new setting.
    if (IsInUpdateList())
        JoinUpdateLists();
}

void Animation::SetCullingType(int32_t type)
{
    m_CullingType = (type == 2 || type == 3) ? kCullingRendererVisible : type;
    if (m_CullingType == kCullingRendererVisible)
        RebuildCullingRenderers();
    else
        ClearCullingRenderers();
    JoinUpdateLists();
}

// ---------------------------------------------------------------------------
// States

void Animation::DeleteState(AnimationState* state)
{
    // Queue entries that point to the state go first, or ProcessQueue would later read a deleted
    // clone. The caller must already have taken the state out of m_States, which is not searched
    // here.
    for (size_t i = 0; i < m_Queue.Size();)
    {
        if (m_Queue[i].clone == state)
            m_Queue.Erase(m_Queue.begin() + i);
        else
            ++i;
    }
    // A clone may share this state's table: it must not outlive it.
    if (state->HasFlag(AnimationState::kOwnsCurves))
        m_DirtyFlags |= kDirtyRebind;
    delete state;
}

void Animation::DeleteStates()
{
    for (AnimationState* state : m_States)
        delete state;
    m_States.Clear();
    m_Queue.Clear();
    // CollectActiveStates compares pointers with those of the last sample. A new state can get the
    // address of a deleted one and pass for unchanged, so the remembered set is emptied by its
    // count.
    m_ActiveStateCount = 0;
}

bool Animation::CheckLegacyClip(AnimationClip& clip) const
{
    if (clip.m_AnimationType == 1)
        return true;
    WarningStringObject(FormatString("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                                     clip.GetName(), GetName()),
                        clip.GetInstanceID());
    return false;
}

// Makes one state per usable clip on first demand and does nothing while states exist. False means
// that a log handler destroyed this component, so a caller must return without touching a member.
// True does not promise a state: the clip list may be empty or hold nothing usable.
bool Animation::BuildStates()
{
    if (!m_States.Empty() || m_Animations.Empty())
        return true;
    DeleteStates();
    m_States.Reserve(m_Animations.Size());
    const double now = GetActiveClockTime();
    // References rather than raw pointers are kept, since the handler of one warning may destroy a
    // clip that is still to be reported; Get is asked again for each. The list is local, so it
    // also survives the component.
    DynamicArray<PPtr<AnimationClip>> refused(kMemTempAlloc);
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.Get();
        if (clip == nullptr)
            continue;
        if (clip->m_AnimationType != 1)
        {
            refused.PushBack(reference);
            continue;
        }
        auto* state = new AnimationState();
        m_States.PushBack(state);
        // A clip's own wrap mode wins, and 0 leaves the choice to the component: with m_WrapMode
        // 2, a clip set to 0 plays with 2 and a clip set to 1 keeps 1.
        state->Init(clip->GetName(), clip, clip->m_WrapMode != 0 ? clip->m_WrapMode : m_WrapMode, false, now);
    }
    if (m_CullingType == kCullingRendererVisible)
        RebuildCullingRenderers();
    m_DirtyFlags |= kDirtyRebind;
    JoinUpdateLists();
    // Warned once every state is in place: a script log handler may play
    // them, or destroy this component.
    const ObjectLifeCheck life(*this);
    for (const PPtr<AnimationClip>& reference : refused)
    {
        if (AnimationClip* clip = reference.Get())
            CheckLegacyClip(*clip);
        if (!life.IsAlive())
            return false;
    }
    return true;
}

// When two states share a name the first in list order is found, and SortStates may change that
// order. Queued clones carry a longer name, so the name of their source does not lead to them.
AnimationState* Animation::FindState(const char* name) const
{
    for (AnimationState* state : m_States)
        if (SameName(state->GetName(), name))
            return state;
    return nullptr;
}

AnimationState* Animation::FindStateForClip(const AnimationClip* clip) const
{
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

// The result is true on each path, including an unknown name, which is only logged. It cannot be
// used to tell whether something plays; IsPlaying answers that.
bool Animation::Play(const char* name, int32_t mode)
{
    if (!BuildStates())
        return true;
    AnimationState* state = FindState(name);
    if (state == nullptr)
    {
        ErrorStringObject(FormatString("The animation state %s could not be played because it couldn't be found!\n"
                                       "Please attach an animation clip with the name '%s' or call this function only "
                                       "for existing animations.",
                                       name, name),
                          GetInstanceID());
        return true;
    }
    if (mode == kPlayEnqueue)
        EnqueueClone(*state);
    else
        PlayState(*state, mode, true);
    return true;
}

bool Animation::PlayDefaultClip(int32_t mode)
{
    if (!BuildStates())
        return false;
    AnimationClip* clip = m_Animation.Get();
    if (clip == nullptr)
        return false;
    AnimationState* state = FindStateForClip(clip);
    // The default clip is a separate reference, so it can be set without being in m_Animations, or
    // be refused as not legacy. Either way there is no state for it.
    if (state == nullptr)
    {
        LogMessage("Default clip could not be found in attached animations list.", 0, "", __LINE__, kLogModeLog,
                   GetInstanceID(), 0);
        return false;
    }
    PlayState(*state, mode, true);
    return true;
}

// Switches to the target at full weight at once and stops the other states, on the target's layer
// or on all of them. Playing a state of layer 0 with a same-layer mode leaves layer 1 running.
// ProcessQueue passes false for dropQueued, so entries still waiting survive the start of one of
// them.
void Animation::PlayState(AnimationState& target, int32_t mode, bool dropQueued)
{
    const bool allLayers = (mode & kPlayStopAllLayers) != 0;
    const int32_t layer = target.GetLayer();
    for (AnimationState* state : m_States)
    {
        if (!allLayers && state->GetLayer() != layer)
            continue;
        if (state == &target)
        {
            // Playing again does not rewind: an enabled state keeps its time.
            state->SetEnabled(true);
            state->SetWeight(1, false);
            state->SetFadeOutLength(0);
        }
        else
        {
            state->Stop();
            state->SetWeight(0, false);
        }
    }
    if (!dropQueued)
        return;
    for (size_t i = 0; i < m_Queue.Size();)
    {
        AnimationState* clone = m_Queue[i].clone;
        if (allLayers || clone->GetLayer() == layer)
        {
            clone->Stop();
            // The clone is only marked here and not deleted, because an event handler may call
            // this while AdvanceStates is stepping through the states. The next AdvanceStates
            // cleanup pass takes it out and deletes it.
            clone->SetFlag(AnimationState::kAutoCleanup, true);
            clone->SetFlag(AnimationState::kMarkedForDestruction, true);
            m_Queue.Erase(m_Queue.begin() + i);
        }
        else
            ++i;
    }
}

AnimationState* Animation::CloneState(AnimationState& source)
{
    if (!BuildStates())
        return nullptr;
    // A source from another component, or one that is no longer listed, is refused: its curve
    // table would not match the bindings here.
    if (std::find(m_States.begin(), m_States.end(), &source) == m_States.end())
        return nullptr;
    auto* clone = new AnimationState();
    const std::string name = std::string(source.GetName()) + " - Queued Clone";
    clone->Init(name.c_str(), source.GetClip(), source.GetWrapMode(), true, GetActiveClockTime());
    clone->SetParentName(source.GetName());
    clone->SetLayer(source.GetLayer());
    clone->ShareCurveTable(source);
    // The shared table already fits the current bindings. Flags raised by the calls above would be
    // gathered by AdvanceStates and could force needless work, so only the re-sort that the new
    // entry needs is requested.
    clone->ClearDirtyFlags();
    m_States.PushBack(clone);
    m_DirtyFlags |= kDirtyResort;
    return clone;
}

AnimationState* Animation::EnqueueClone(AnimationState& state)
{
    AnimationState* clone = CloneState(state);
    if (clone == nullptr)
        return nullptr;
    clone->SetFlag(AnimationState::kAutoCleanup, true);
    // A fade length of 0 makes the clone wait until its layer has no play time left. The clone is
    // already in m_States, while the queue entry merely points to it.
    m_Queue.PushBack(QueuedPlay{kPlayStopSameLayer, 0.0f, clone});
    return clone;
}

// The longest time that an enabled state of this layer still has to run, or 0 when none is enabled
// or the end is already passed. With a range stop of 2 and a time of 1.5 this gives 0.5. A state
// that does not stop by itself counts as infinite, so an entry queued behind a loop waits until
// the loop is stopped.
float Animation::RemainingPlayTime(int32_t layer) const
{
    float remaining = 0;
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        const int32_t mode = state->GetWrapMode();
        const float left = (mode == kWrapUnset || mode == kWrapStopAtEnd)
                               ? state->GetRangeStop() - static_cast<float>(state->GetTime())
                               : kInfiniteAnimationTime;
        remaining = std::max(remaining, left);
    }
    return remaining;
}

bool Animation::ProcessQueue()
{
    bool started = false;
    bool cached = false;
    int32_t cachedLayer = 0;
    float cachedRemaining = 0;
    for (size_t i = 0; i < m_Queue.Size();)
    {
        // Copied, because the entry is erased before its clone is played.
        const QueuedPlay entry = m_Queue[i];
        const int32_t layer = entry.clone->GetLayer();
        if (!cached || cachedLayer != layer)
        {
            cachedRemaining = RemainingPlayTime(layer);
            cachedLayer = layer;
            cached = true;
        }
        if (cachedRemaining <= entry.fadeLength)
        {
            m_Queue.Erase(m_Queue.begin() + i);
            PlayState(*entry.clone, entry.playMode, false);
            started = true;
            // The start changed what plays on the layer, so the remembered time is void. With two
            // entries for an idle layer the first starts at once; the second is then measured
            // against the clone just started and waits for it. Without this line both would start
            // in the same step.
            cached = false;
            continue;
        }
        ++i;
    }
    return started;
}

void Animation::Blend(const char* name, float targetWeight, float fadeLength)
{
    if (!BuildStates())
        return;
    AnimationState* state = FindState(name);
    if (state == nullptr)
    {
        ErrorStringObject(FormatString("The animation state %s could not be played because it couldn't be found!\n"
                                       "Please attach an animation clip with the name '%s' or call this function only "
                                       "for existing animations.",
                                       name, name),
                          GetInstanceID());
        return;
    }
    if (!std::isfinite(targetWeight) || !std::isfinite(fadeLength))
    {
        ErrorStringObject(FormatString("Animation.Blend of the state %s was refused: the target weight %g and the fade "
                                       "length %g must be finite numbers.",
                                       name, static_cast<double>(targetWeight), static_cast<double>(fadeLength)),
                          GetInstanceID());
        return;
    }
    // Unlike PlayState this leaves the other states of the layer running, so the named one fades
    // in beside them. The refusals above come first so that a bad number changes nothing, not even
    // the enabled flag.
    state->SetEnabled(true);
    state->FadeTo(targetWeight, fadeLength, false);
    state->SetFadeOutLength(fadeLength);
}

void Animation::StopAll()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.Clear();
}

// Playing means enabled; the weight is not looked at. A queued clone counts under the name of its
// source once it has been started, which is what the second loop is for.
bool Animation::IsPlaying(const char* name)
{
    if (!BuildStates())
        return false;
    if (AnimationState* state = FindState(name))
        if (state->IsEnabled())
            return true;
    for (AnimationState* state : m_States)
        if (state->HasFlag(AnimationState::kClone) && state->IsEnabled() && SameName(state->GetParentName(), name))
            return true;
    return false;
}

int32_t Animation::GetStateCount()
{
    if (!BuildStates())
        return 0;
    return static_cast<int32_t>(m_States.Size());
}

// Null stands for an index out of range as well as for a component destroyed while its states were
// built. The order is that of m_States, clones included, and a re-sort can change it, so an index
// is not a lasting handle.
AnimationState* Animation::GetStateAt(int32_t index)
{
    if (!BuildStates())
        return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_States.Size())
        return nullptr;
    return m_States[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------
// The per-frame step

void Animation::Advance(double time)
{
    // A clock time that is no number (or infinite) would leave every state's
    // time and weight no number for good: the states wait, as they are, for
    // a reading that is a time, and step on from their last one.
    if (!std::isfinite(time))
    {
        // One message is logged per unbroken run of bad readings; the first finite time arms it
        // again.
        if (m_ClockRefused)
            return;
        m_ClockRefused = true;
        // A script log handler may destroy the component: nothing of it is touched after this.
        ErrorStringObject(FormatString("The Animation component '%s' was not advanced: the clock time %g is not a "
                                       "finite number.",
                                       GetName(), time),
                          GetInstanceID());
        return;
    }
    m_ClockRefused = false;
    ++m_StepDepth;
    // The depth keeps SetClips from deleting states that the step still holds. When the component
    // was destroyed on the way the counter went with it, so it is lowered only on true.
    if (AdvanceStates(time))
        --m_StepDepth;
}

// One step in a fixed order: update the enabled states, remove those marked, start what is due in
// the queue, sample. Returns false when the component was destroyed on the way, in which case
// neither members nor states may be touched.
bool Animation::AdvanceStates(double time)
{
    ScratchArray<AnimationState*> stopped(m_States.Size());
    size_t stoppedCount = 0;
    // Handlers may add states: the size is read every round, and a state
    // added now is not in the scratch array's range.
    const size_t statesAtStart = m_States.Size();
    // Event handlers, and a script log handler run by what they log, may
    // destroy this component and its states.
    const ObjectLifeCheck life(*this);
    for (size_t i = 0; i < m_States.Size() && i < statesAtStart; ++i)
    {
        AnimationState* state = m_States[i];
        if (!state->IsEnabled())
            continue;
        const bool stoppedNow = state->Update(time, this);
        if (!life.IsAlive())
            return false;
        // States that ended during this step are remembered for a last sample below. Marked ones
        // are passed over because the next loop deletes them.
        if (stoppedNow && !state->HasFlag(AnimationState::kMarkedForDestruction))
            stopped[stoppedCount++] = state;
    }

    bool needSample = false;
    for (size_t i = 0; i < m_States.Size();)
    {
        AnimationState* state = m_States[i];
        if (IsCandidate(*state))
            needSample = true;
        // The states' flags are merged into the component's, so one changed state is enough to
        // make the next sample bind or sort again. They have to be read before a marked state is
        // deleted.
        m_DirtyFlags |= static_cast<uint32_t>(state->GetDirtyFlags());
        state->ClearDirtyFlags();
        if (state->HasFlag(AnimationState::kMarkedForDestruction))
        {
            // A stopped state was never marked, so the scratch array holds
            // no deleted state.
            m_States.Erase(m_States.begin() + i);
            DeleteState(state);
            m_DirtyFlags |= kDirtyResort;
            // The remembered active set may contain the deleted state, and its masks number the
            // states by position.
            m_ActiveStateCount = 0;
            continue;
        }
        ++i;
    }

    // The queue is looked at after the updates, so a clone can start in the very step in which the
    // state before it ended, with no frame left without a pose.
    if (ProcessQueue())
        needSample = true;
    for (size_t i = 0; i < stoppedCount; ++i)
    {
        // A state that just ended may no longer count as a candidate, so its presence alone asks
        // for the sample. Each Begin is paired with an End below, unless the component did not
        // survive the sample.
        stopped[i]->BeginStopSample();
        needSample = true;
    }
    if (!needSample)
        return true;
    // A script woken by the sample may have destroyed this component.
    if (!Sample())
        return false;
    for (size_t i = 0; i < stoppedCount; ++i)
        stopped[i]->EndStopSample();
    return true;
}

// ---------------------------------------------------------------------------
// Sampling

void Animation::ValidateBindings()
{
    // The lock is held over the whole loop, which is why the lookup inside is the unlocked one.
    InstanceIdTableLock lock;
    for (const BoundCurve& bound : m_BoundCurves)
    {
        // Only addresses are compared and the object is not read, so a destroyed target is noticed
        // without being touched. The ID guards against another object at the same address. A curve
        // with ID 0 and no object matches and stays as it is.
        Object* live = bound.instanceID != 0 ? FindLiveObjectUnlocked(bound.instanceID) : nullptr;
        if (live != bound.object)
        {
            m_BoundCurves.Clear();
            m_DirtyFlags |= kDirtyRebind;
            return;
        }
    }
}

// Works in two passes over the same curves. The first gathers the distinct keys and binds them;
// the second adds each key again merely to learn its index and enters the curve pointer there. Two
// clips that both rotate "Arm" share one index, say 3, and slot 3 of each state's table points to
// that clip's own curve.
void Animation::RebuildBindings()
{
    CurveKeyTable table;
    table.Init();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    TypeTreeCache* cache = GetTypeTreeCache();
    TypeTreeCache localCache;
    if (root != nullptr)
    {
        for (AnimationState* state : m_States)
            if (AnimationClip* clip = state->GetClip())
                ForEachClipCurve(*clip, [&](const CurveKey& key, void*, int, int32_t) { table.Add(key); });
        ClipCurveBinder::BindCurves(cache != nullptr ? *cache : localCache, table, *root, m_BoundCurves,
                                    m_AffectedTransforms, m_TransformChangeMask);
        for (AnimationState* state : m_States)
        {
            // Done for states without a clip as well, so every table matches m_BoundCurves in
            // length. A clone gets its own table here and no longer depends on the state it was
            // copied from.
            state->AllocateCurveTable(table.Size());
            AnimationClip* clip = state->GetClip();
            if (clip == nullptr)
                continue;
            void** curves = state->GetCurveTable();
            ForEachClipCurve(*clip, [&](const CurveKey& key, void* curve, int keyCount, int32_t shape) {
                // One key animates nothing: bound, but not entered.
                if (keyCount < 2)
                    return;
                const int32_t index = table.Add(key);
                if (CurveFitsKind(shape, m_BoundCurves[static_cast<size_t>(index)].Kind()))
                    curves[index] = curve;
            });
        }
    }
    else
    {
        m_BoundCurves.Clear();
        m_AffectedTransforms.Clear();
        m_TransformChangeMask = 0;
        for (AnimationState* state : m_States)
            state->ReleaseCurveTable();
    }
    // The new bound curves carry no valid masks, so the remembered set is emptied to make the next
    // collection build them.
    m_ActiveStateCount = 0;
    m_DirtyFlags &= ~kDirtyRebind;
}

// Higher layers come first because ComputeWeights hands out the weight from front to back and
// lower layers get what is left. Names in descending order settle ties, so the order does not
// depend on how the states were added.
void Animation::SortStates()
{
    std::sort(m_States.begin(), m_States.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return NameGreater(a->GetName(), b->GetName());
    });
    m_DirtyFlags &= ~kDirtyResort;
    m_ActiveStateCount = 0;
}

// Finds the states that take part and records, per bound curve, which of them have a curve for it.
// False means there are too many for the masks and BlendAllStates has to be used; true with a
// count of 0 means there is nothing to blend.
bool Animation::CollectActiveStates()
{
    AnimationState* collected[kMaxActiveStates];
    int32_t count = 0;
    for (AnimationState* state : m_States)
    {
        if (!IsCandidate(*state))
            continue;
        if (count == kMaxActiveStates)
        {
            // More than the masks can tell apart: blended per curve.
            m_ActiveStateCount = 0;
            return false;
        }
        collected[count++] = state;
    }
    // The same states in the same order keep their masks valid, which spares the walk over every
    // bound curve in the usual frame. Code that changes curve tables or bindings must therefore
    // set m_ActiveStateCount to 0.
    bool same = count == m_ActiveStateCount && !m_AlwaysRecomputeMasks;
    for (int32_t k = 0; same && k < count; ++k)
        same = collected[k] == m_ActiveStates[k];
    if (same)
        return true;
    m_ActiveStateCount = count;
    std::copy(collected, collected + count, m_ActiveStates);
    ++m_MaskRebuildCount;
    for (size_t i = 0; i < m_BoundCurves.Size(); ++i)
    {
        uint32_t mask = 0;
        for (int32_t k = 0; k < count; ++k)
        {
            void** table = m_ActiveStates[k]->GetCurveTable();
            // Bit k stands for active state k: if states 0 and 2 have a curve here, the mask is 1
            // + 4 = 5. The mask has 32 bits, so kMaxActiveStates cannot grow beyond that.
            if (table != nullptr && table[i] != nullptr)
                mask |= 1u << k;
        }
        m_BoundCurves[i].ownerData = mask;
    }
    return true;
}

// Takes the component as an argument, and its ID and curve count from before the scripts ran,
// because it may no longer exist. That is checked first, and only then are members read. Sampling
// does not begin with an empty list, so a cleared one shows up as a different count.
Animation::WriteOutcome Animation::AfterScripts(Animation* animation, InstanceID self, size_t boundCount)
{
    if (FindLiveObject(self) != animation)
        return kComponentGone;
    // Switched off, or a target destroyed: the curves bind again at the next sample.
    if (animation->m_BoundCurves.Size() != boundCount)
        return kWritesStop;
    // A clip destroyed or read again: the curve tables of its states point
    // into what it held until the next sample binds again.
    for (const AnimationState* state : animation->m_States)
        if ((state->GetDirtyFlags() & AnimationState::kDirtyRebind) != 0)
            return kWritesStop;
    animation->ValidateBindings();
    // ValidateBindings clears the list when a target is gone, so the count is compared a second
    // time.
    return animation->m_BoundCurves.Size() == boundCount ? kWritesGoOn : kWritesStop;
}

// A write that switches a game object on or off, and the waking of a
// script target, run scripts: those may destroy this component or what it
// writes to, so the writing goes on only while both are there.
Animation::WriteOutcome Animation::AfterWrite(Animation* animation, int32_t kind, const AnimationWakeTarget& toWake,
                                              InstanceID self, size_t boundCount)
{
    // The target may have been destroyed since its last write, so it is woken only while its ID
    // still leads to the same object.
    if (toWake.object != nullptr && FindLiveObject(toWake.id) == toWake.object)
        toWake.object->AwakeAfterLoad(kAwakeFromCode);
    // Most writes run no script, and they skip the lookups of AfterScripts.
    if (kind != kBoundGameObjectActive && toWake.object == nullptr)
        return kWritesGoOn;
    return AfterScripts(animation, self, boundCount);
}

Animation::WriteOutcome Animation::BlendActiveStates()
{
    float weights[kMaxActiveStates];
    uint32_t weightsMask = 0;
    bool haveWeights = false;
    AnimationWakeTarget pendingAwake;
    AnimationState* const* states = m_ActiveStates;
    const int32_t count = m_ActiveStateCount;
    const InstanceID self = GetInstanceID();
    const size_t boundCount = m_BoundCurves.Size();
    for (size_t i = 0; i < m_BoundCurves.Size(); ++i)
    {
        const BoundCurve& bound = m_BoundCurves[i];
        const uint32_t mask = bound.ownerData;
        // No active state animates this target, so it keeps the value it has.
        if (mask == 0)
            continue;
        // Weights depend on the set of states that contribute, so neighbouring curves with equal
        // masks share one computation.
        if (!haveWeights || mask != weightsMask)
        {
            ComputeWeights(states, count, [mask](int32_t k) { return (mask & (1u << k)) != 0; }, weights);
            weightsMask = mask;
            haveWeights = true;
        }
        const int32_t kind = bound.Kind();
        AnimationWakeTarget toWake;
        BlendAndWrite(bound, i, states, weights, count, [mask](int32_t k) { return (mask & (1u << k)) != 0; },
                      pendingAwake, toWake);
        const WriteOutcome outcome = AfterWrite(this, kind, toWake, self, boundCount);
        if (outcome != kWritesGoOn)
            return outcome;
    }
    // The last run of script writes has no following curve to end it, so its target is woken here.
    // kBoundUnbound makes the outcome depend on that waking alone.
    return AfterWrite(this, kBoundUnbound, pendingAwake, self, boundCount);
}

// The way without masks, for more active states than they can hold: each curve looks into the
// tables of all candidates and computes its own weights, with no limit on the count.
Animation::WriteOutcome Animation::BlendAllStates()
{
    std::vector<AnimationState*> candidates;
    for (AnimationState* state : m_States)
        if (IsCandidate(*state))
            candidates.push_back(state);
    const int32_t count = static_cast<int32_t>(candidates.size());
    ScratchArray<float> weights(candidates.size());
    AnimationWakeTarget pendingAwake;
    const InstanceID self = GetInstanceID();
    const size_t boundCount = m_BoundCurves.Size();
    for (size_t i = 0; i < m_BoundCurves.Size(); ++i)
    {
        auto hasEntry = [&](int32_t k) {
            void** table = candidates[static_cast<size_t>(k)]->GetCurveTable();
            return table != nullptr && table[i] != nullptr;
        };
        ComputeWeights(candidates.data(), count, hasEntry, weights.Data());
        const float* w = weights.Data();
        const int32_t kind = m_BoundCurves[i].Kind();
        AnimationWakeTarget toWake;
        BlendAndWrite(m_BoundCurves[i], i, candidates.data(), w, count,
                      [&](int32_t k) { return hasEntry(k) && w[k] > kWeightEpsilon; }, pendingAwake, toWake);
        const WriteOutcome outcome = AfterWrite(this, kind, toWake, self, boundCount);
        if (outcome != kWritesGoOn)
            return outcome;
    }
    return AfterWrite(this, kBoundUnbound, pendingAwake, self, boundCount);
}

// Each affected transform is told once, after all writes, rather than once per curve. With
// m_AnimatePhysics one more bit goes into the change mask.
void Animation::NotifyTransforms()
{
    const int mask = m_TransformChangeMask | (m_AnimatePhysics ? 0x10 : 0);
    for (Transform* transform : m_AffectedTransforms)
        transform->SendTransformChanged(mask);
}

// Raises the depth for its own time too, so SetClips is refused even when a sample is taken
// outside of Advance. On false the component is gone and the counter with it.
bool Animation::Sample()
{
    ++m_StepDepth;
    const bool alive = SampleStates();
    if (alive)
        --m_StepDepth;
    return alive;
}

// The order matters: validating can request a rebind, rebinding gives the tables the indices used
// when collecting, and sorting settles the positions that the masks refer to.
bool Animation::SampleStates()
{
    ValidateBindings();
    if ((m_DirtyFlags & kDirtyRebind) != 0)
        RebuildBindings();
    if ((m_DirtyFlags & kDirtyResort) != 0)
        SortStates();
    if (m_BoundCurves.Empty())
        return true;
    WriteOutcome outcome = kWritesGoOn;
    if (CollectActiveStates())
    {
        if (m_ActiveStateCount > 0)
            outcome = BlendActiveStates();
    }
    else
        outcome = BlendAllStates();
    if (outcome == kComponentGone)
        return false;
    // Stopped early, the affected transforms may be gone: they are made again with the bindings.
    if (outcome == kWritesGoOn)
        NotifyTransforms();
    return true;
}

// ---------------------------------------------------------------------------
// Culling

void Animation::ClearCullingRenderers()
{
    // The function and the user data must be the same pair that RebuildCullingRenderers
    // registered, or the renderer would go on calling a component that may be deleted.
    for (Renderer* renderer : m_CullingRenderers)
        renderer->RemoveEvent(&OnRendererEvent, this);
    m_CullingRenderers.Clear();
}

namespace
{
// Goes through the whole hierarchy below the given transform, itself included, and takes at most
// one renderer per game object. Whether the object is active is not asked.
void CollectRenderers(Transform& transform, DynamicArray<Renderer*>& out)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        if (auto* renderer = static_cast<Renderer*>(gameObject->FindComponent(Renderer::kClassID)))
            out.PushBack(renderer);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectRenderers(*child, out);
}
} // namespace

// The old registrations are dropped first, so that no renderer is registered twice. The list is a
// snapshot of the hierarchy at this moment; the visibility is then read from it, as no event
// reports what is already visible.
void Animation::RebuildCullingRenderers()
{
    ClearCullingRenderers();
    GameObject* gameObject = GetGameObjectPtr();
    if (Transform* root = gameObject != nullptr ? gameObject->GetTransform() : nullptr)
        CollectRenderers(*root, m_CullingRenderers);
    for (Renderer* renderer : m_CullingRenderers)
        renderer->AddEvent(&OnRendererEvent, this);
    RecomputeVisibility();
}

void Animation::RecomputeVisibility()
{
    // Without any renderer the result is false, so a component culled by visibility is not
    // advanced when there is nothing to see.
    bool visible = false;
    for (Renderer* renderer : m_CullingRenderers)
        visible = visible || renderer->IsVisibleInScene();
    m_Visible = visible;
}

// Advance can run event handlers that destroy this component, so it has to remain the last thing
// done here, and callers must not use the component afterwards.
void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool wasListed = IsInUpdateList();
    JoinUpdateLists();
    // Catch up at once, before it is drawn.
    if (!wasListed && IsInUpdateList())
        Advance(GetActiveClockTime());
}

void Animation::OnRendererEvent(void* userData, Object* renderer, int eventKind)
{
    auto* self = static_cast<Animation*>(userData);
    switch (eventKind)
    {
        case Renderer::kBecameVisibleEvent:
            self->SetVisible(true);
            break;
        case Renderer::kBecameInvisibleEvent:
            // One renderer going out of sight does not settle it, as another may still be visible,
            // so all of them are asked again.
            self->RecomputeVisibility();
            self->JoinUpdateLists();
            break;
        case kObjectWillBeDestroyedEvent:
        {
            DynamicArray<Renderer*>& list = self->m_CullingRenderers;
            for (size_t i = 0; i < list.Size(); ++i)
            {
                if (list[i] != renderer)
                    continue;
                // The order of the list carries no meaning, so the last entry fills the gap. The
                // dying renderer has to be out before RecomputeVisibility, which calls into every
                // renderer listed.
                list[i] = list.Back();
                list.PopBack();
                break;
            }
            self->RecomputeVisibility();
            self->JoinUpdateLists();
            break;
        }
        default:
            break;
    }
}

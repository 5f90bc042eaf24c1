/*
 * Holds a clip's keyframe curves, events and runtime muscle data, and handles their loading,
 * saving, time range and event firing. One templated Transfer describes the stored layout and
 * serves reading, writing, reference remapping and type tree building; a read is followed by a
 * check that logs damaged keys without changing them. The time range is computed on first use and
 * cached until AwakeAfterLoad resets it. Event handlers may destroy the clip while it fires, so a
 * chain of ClipEventFiring records on the call stack tells the running loops when to stop.
 */
#include "Runtime/Animation/AnimationClip.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include "Runtime/Animation/AnimationTimeLimits.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Animation/CurveKeyTransfer.h"
#include "Runtime/Animation/Palvic/ClipMotion.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/RecordTransfer.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/CorruptedDataLog.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
// Called with the clip after loading and with null when the clip is destroyed, both times with the
// clip's state list.
ClipStateListHook s_StateListHook = nullptr;
AnimationEventDispatcher s_EventDispatcher = nullptr;
// Head of a chain of the firings now running, innermost first. It grows when an event handler
// makes another clip, or the same one, fire events.
ClipEventFiring* s_InnermostFiring = nullptr;

// What is wrong with the keys of one curve, or null when nothing is: no
// writer stores a time that is no finite number, keys out of time order or a
// value that is no number (infinite slopes are steps and fine).
template<class Key>
const char* FaultOfKeys(const Key* keys, size_t count, size_t& at)
{
    // Starting at minus infinity lets any finite first key pass. Equal times are allowed: 0, 1, 1
    // is in order, while 0, 1, 0.5 is reported with at = 2.
    float previous = -std::numeric_limits<float>::infinity();
    for (at = 0; at < count; ++at)
    {
        const Key& key = keys[at];
        if (!std::isfinite(key.time))
            return "a key time that is no finite number";
        if (key.time < previous)
            return "keys out of time order";
        previous = key.time;
        // An object-reference key holds a reference instead of floats, so looking for NaN in its
        // bytes would mean nothing.
        if constexpr (!std::is_same_v<Key, PPtrKeyframe>)
        {
            static_assert(sizeof(Key) % sizeof(float) == 0, "a key is a run of floats");
            float numbers[sizeof(Key) / sizeof(float)];
            // Copying the key into an array of floats checks value, slopes and whatever else the
            // key type holds without naming the members. The static_assert above keeps the array
            // the same size as the key.
            std::memcpy(numbers, &key, sizeof(Key));
            for (float number : numbers)
                if (std::isnan(number))
                    return "a key value or slope that is no number";
        }
    }
    return nullptr;
}

// Logs the first curve of `curves` whose keys are damaged; true when it did.
template<class Curve>
bool ReportDamagedCurve(const CacheStreamReader& reader, const char* clipName, const char* curveKind,
                        const DynamicArray<Curve>& curves)
{
    for (size_t i = 0; i < curves.Size(); ++i)
    {
        const Curve& curve = curves[i];
        size_t at = 0;
        const char* fault = nullptr;
        // Object-reference curves hold their key array directly, the others wrap it in an inner
        // curve object.
        if constexpr (std::is_same_v<Curve, PPtrCurve>)
            fault = FaultOfKeys(curve.curve.Data(), curve.curve.Size(), at);
        else
            fault = FaultOfKeys(curve.curve.m_Curve.Data(), curve.curve.m_Curve.Size(), at);
        if (fault == nullptr)
            continue;
        LogCorruptedData(reader.GetStreamName(),
                         FormatString("Animation Clip %s: %s curve %zu of '%s' has %s at key %zu", clipName, curveKind,
                                      i, curve.path.c_str(), fault, at)
                             .c_str());
        return true;
    }
    return false;
}

// A NaN time (damaged data) widens nothing.
void Widen(float& start, float& stop, float first, float last)
{
    if (first < start)
        start = first;
    if (last > stop)
        stop = last;
}
} // namespace

// Records have to end in the reverse order of their creation, which local variables do by
// themselves, because the destructor simply restores the outer record.
ClipEventFiring::ClipEventFiring(AnimationClip* clip) : m_Clip(clip), m_Outer(s_InnermostFiring)
{
    s_InnermostFiring = this;
}

ClipEventFiring::~ClipEventFiring()
{
    s_InnermostFiring = m_Outer;
}

const ClipEventFiring* ClipEventFiring::Current()
{
    return s_InnermostFiring;
}

// Walks the whole chain, since nested handlers can have the same clip firing at several depths and
// each of those loops has to stop.
void ClipEventFiring::ForgetClip(const AnimationClip* clip)
{
    for (ClipEventFiring* firing = s_InnermostFiring; firing != nullptr; firing = firing->m_Outer)
        if (firing->m_Clip == clip)
            firing->m_Clip = nullptr;
}

void AnimationClip::RegisterClass()
{
    RegisterObjectClass<AnimationClip>(&ProduceObject<AnimationClip>, false);
}

void AnimationClip::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void AnimationClip::InitializeClass()
{
    // Older data still names two fields by their former names.
    RegisterRenamedField("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterRenamedField("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void AnimationClip::SetStateListHook(ClipStateListHook hook)
{
    s_StateListHook = hook;
}

void AnimationClip::SetEventDispatcher(AnimationEventDispatcher dispatcher)
{
    s_EventDispatcher = dispatcher;
}

AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode) : Motion(label, mode)
{
}

AnimationClip::~AnimationClip()
{
    // Comes first, so that a FireEvents call further up the stack sees the clip as gone.
    ClipEventFiring::ForgetClip(this);
    if (s_StateListHook != nullptr)
        s_StateListHook(nullptr, m_States);
    DropRuntimeClip();
    NotifyUsers();
    m_States.Clear();
}

void AnimationClip::DropRuntimeClip()
{
    // A clip refused by the sampler may be reported again once its memory holds another.
    if (m_MuscleClip != nullptr)
    {
        // Reads through m_MuscleClip, so it has to run before the allocator below gives up the
        // memory.
        palvic::ForgetClipReport(m_MuscleClip->m_Clip.Get());
        palvic::ForgetClipMotionReport(m_MuscleClip);
    }
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    // The tree lives in this allocator's blocks, so the pointer is just nulled and never deleted
    // on its own.
    m_RuntimeAllocator.Reset();
    // The bindings are dropped together with the runtime data, so no binding list is left without
    // its clip.
    m_ClipBindingConstant.genericBindings.Clear();
    m_ClipBindingConstant.pptrCurveMapping.Clear();
}

void AnimationClip::CheckConsistency()
{
    // An animation type outside 1 to 3, such as 0 or 7, is replaced by 1, and the runtime data
    // that came with it is dropped.
    if (m_AnimationType >= 1 && m_AnimationType <= 3)
        return;
    DropRuntimeClip();
    m_AnimationType = 1;
}

void AnimationClip::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    NotifyUsers();
    // A start above the stop marks the range as not computed. GetRange tests for exactly this
    // pair, so both values have to be reset together.
    m_CachedRangeStart = kInfiniteAnimationTime;
    m_CachedRangeStop = -kInfiniteAnimationTime;
    if (s_StateListHook != nullptr)
        s_StateListHook(this, m_States);
}

// The pointer alone is not enough: TransferMuscleClip constructs a tree even when the stored size
// is 0, and such a clip has no runtime data to offer.
palvic::ClipMuscleConstant* AnimationClip::GetRuntimeClip() const
{
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

// Widens an inverted range by the ends of each curve and of the event list, then caches it. Curves
// from 0 to 2 with events at 0.5 and 3 give 0 to 3.
void AnimationClip::GetRange(float& start, float& stop)
{
    if (!(m_CachedRangeStart == kInfiniteAnimationTime && m_CachedRangeStop == -kInfiniteAnimationTime))
    {
        start = m_CachedRangeStart;
        stop = m_CachedRangeStop;
        return;
    }
    start = kInfiniteAnimationTime;
    stop = -kInfiniteAnimationTime;
    float first, last;
    for (QuaternionCurve& curve : m_RotationCurves)
    {
        curve.curve.GetRange(first, last);
        Widen(start, stop, first, last);
    }
    for (DynamicArray<Vector3Curve>* curves : {&m_PositionCurves, &m_ScaleCurves})
    {
        for (Vector3Curve& curve : *curves)
        {
            curve.curve.GetRange(first, last);
            Widen(start, stop, first, last);
        }
    }
    for (FloatCurve& curve : m_FloatCurves)
    {
        curve.curve.GetRange(first, last);
        Widen(start, stop, first, last);
    }
    // An object-reference key holds its value for one sample; a sample rate
    // that is not a positive number gives no sample length to hold it for.
    const float sampleLength = m_SampleRate > 0 && std::isfinite(1.0F / m_SampleRate) ? 1.0F / m_SampleRate : 0.0F;
    for (PPtrCurve& curve : m_PPtrCurves)
    {
        if (curve.curve.Empty())
            continue;
        // Takes the first and last keys as the extremes, which relies on the keys being in time
        // order. The events below are treated the same way.
        Widen(start, stop, curve.curve[0].time, curve.curve[curve.curve.Size() - 1].time + sampleLength);
    }
    if (!m_Events.Empty())
        Widen(start, stop, m_Events[0].time, m_Events[m_Events.Size() - 1].time);
    // Nothing widened the range, as in a clip without keys and events, so it gets a length of one
    // second instead of an inverted range.
    if (start == kInfiniteAnimationTime && stop == -kInfiniteAnimationTime)
    {
        start = 0;
        stop = 1;
    }
    // Only one end found (the other end's times were all NaN): the range is that one time.
    else if (start == kInfiniteAnimationTime)
        start = stop;
    else if (stop == -kInfiniteAnimationTime)
        stop = start;
    m_CachedRangeStart = start;
    m_CachedRangeStop = stop;
}

// Fires the events passed while time moved from one value to the other. A to smaller than from
// means the clip looped in between, not that it plays backwards.
void AnimationClip::FireEvents(Object* target, float from, float to)
{
    if (from == to || m_Events.Empty())
        return;
    // A handler may destroy this clip, and a script log handler the target:
    // nothing of either is touched after that.
    ClipEventFiring firing(this);
    // Stays empty for a null target, in which case the clip's survival alone decides whether
    // firing goes on.
    std::optional<ObjectLifeCheck> targetLife;
    if (target != nullptr)
        targetLife.emplace(*target);
    // Returns whether the loop may go on. After false the members of this clip may no longer
    // exist, so the callers return at once; the check itself uses locals on the stack.
    auto fire = [&](size_t index) {
        if (s_EventDispatcher != nullptr)
            s_EventDispatcher(m_Events[index], nullptr, target);
        return !firing.ClipGone() && (!targetLife || targetLife->IsAlive());
    };
    if (from < to)
    {
        // The loop below leaves out the start time, so an event at exactly 0 would be missed when
        // playback begins there. It is fired here and not repeated by the loop.
        if (from == 0 && m_Events[0].time == 0 && !fire(0))
            return;
        for (size_t i = 0; i < m_Events.Size(); ++i)
        {
            const float time = m_Events[i].time;
            // The start is excluded and the end included, so back-to-back steps fire an event
            // once: with one at 0.5, the step 0.2 to 0.5 fires it and 0.5 to 0.8 does not.
            if (time > from && time <= to && !fire(i))
                return;
        }
        return;
    }
    // Wrapped past the end of a loop: the rest of the loop, then its start.
    for (size_t i = 0; i < m_Events.Size(); ++i)
    {
        // For a step from 0.9 to 0.1 with events at 0.05 and 0.95, this pass fires 0.95 and the
        // next one 0.05, which keeps them in playing order.
        if (m_Events[i].time > from && !fire(i))
            return;
    }
    for (size_t i = 0; i < m_Events.Size(); ++i)
    {
        if (m_Events[i].time < to && !fire(i))
            return;
    }
}

void AnimationClip::CompressRotationCurves(DynamicArray<CompressedAnimationCurve>& out) const
{
    out.Clear();
    out.ResizeInitialized(m_RotationCurves.Size());
    // A resize that did not reach the wanted size ends the work here, before the loop would index
    // past the array.
    if (out.Size() != m_RotationCurves.Size())
        return;
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.Size(); ++i)
    {
        const QuaternionCurve& curve = m_RotationCurves[i];
        out[i].Compress(curve);
        // One warning per call is enough, and an empty curve has no first key to look at.
        if (warned || curve.curve.m_Curve.Empty())
            continue;
        // With keys in time order the first one is the earliest, so it is enough to test it. The
        // small margin lets rounding noise such as -0.000005 pass.
        if (curve.curve.m_Curve[0].time < -0.00001F)
        {
            const char* const kFormat = "Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as negative time keys are not supported in compressed animation clips!";
            LogMessage(FormatString(kFormat, GetName()).c_str(), 0, "", __LINE__, kLogModeLog, GetInstanceID(), 0);
            warned = true;
        }
    }
}

// Replaces the current rotation curves; output curve i comes from input curve i.
void AnimationClip::DecompressRotationCurves(const DynamicArray<CompressedAnimationCurve>& in)
{
    m_RotationCurves.Clear();
    m_RotationCurves.ResizeInitialized(in.Size());
    if (m_RotationCurves.Size() != in.Size())
        return;
    for (size_t i = 0; i < in.Size(); ++i)
        in[i].Decompress(m_RotationCurves[i]);
}

// The layout has a field for plain and one for compressed curves, and both are transferred
// whatever m_Compressed says, so the stream keeps one shape. The flag has to be transferred before
// this runs, because it decides which of the two carries the data.
template<class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    DynamicArray<QuaternionCurve> unusedCurves(kMemAnimation);
    DynamicArray<CompressedAnimationCurve> compressed(kMemAnimation);
    if constexpr (TransferFunction::kIsWriting)
    {
        if (m_Compressed)
            CompressRotationCurves(compressed);
        // A compressed clip writes an empty plain array here. Otherwise the compressed array below
        // is the empty one.
        transfer.Transfer(m_Compressed ? unusedCurves : m_RotationCurves, "m_RotationCurves", 1);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", 1);
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        // For a compressed clip the stored plain curves are read into a throwaway array, which
        // keeps the stream position right without touching m_RotationCurves.
        transfer.Transfer(m_Compressed ? unusedCurves : m_RotationCurves, "m_RotationCurves", 1);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", 1);
        if (m_Compressed)
        {
            // Checked before unpacking, as the packed counts exist just in this local array.
            ReportDamagedCompressedCurves(transfer.GetReader(), compressed);
            DecompressRotationCurves(compressed);
        }
    }
    else
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", 1);
        // The array is a local that ends with this call, so it goes through the call for temporary
        // values instead of being transferred like a member.
        TransferTemporaryValue(transfer, compressed, "m_CompressedRotationCurves", 1);
    }
}

template<class TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    // The whole tree goes into one block of the size stored beside it. Read
    // data may store any size: a tree takes no more than a few times the
    // bytes it is read from, so a block past that is cut to it (a tree that
    // outgrows its block goes on in further blocks).
    if (m_MuscleClip == nullptr)
    {
        size_t reserved = m_MuscleClipSize;
        // With 1000 bytes left in the stream the block is at most 8096 bytes, even if the stored
        // size says a million.
        if constexpr (TransferFunction::kIsReading)
            reserved = std::min(reserved, transfer.GetReader().BytesLeft() * 4 + 4096);
        m_RuntimeAllocator.Reserve(reserved);
        m_MuscleClip = m_RuntimeAllocator.Construct<palvic::ClipMuscleConstant>(16);
    }
    palvic::TransferRuntimeConstant(transfer, m_MuscleClip, m_RuntimeAllocator, "m_MuscleClip");
}

// The order of these calls is the stored layout. Two values steer later steps and must stay ahead
// of them: m_Compressed for the rotation curves and m_MuscleClipSize for the muscle clip.
template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(4);
    Super::Transfer(transfer);
    transfer.Transfer(m_AnimationType, "m_AnimationType");
    transfer.Transfer(m_Compressed, "m_Compressed", 16);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 16);
    // Brings the stream back to a multiple of four after the small flags, before the curve arrays
    // follow.
    transfer.AlignTo4();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", 1);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", 1);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", 1);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", 1);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", 1);
}

void AnimationClip::WriteObjectData(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}

void AnimationClip::ReadObjectData(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
    // Runs after the whole clip is read, so rotation curves that were unpacked from compressed
    // data are checked as well.
    ReportDamagedKeys(transfer.GetReader());
}

// Logs the first curve whose packed arrays do not hold whole keys and then stops, so a badly
// damaged clip gives one message instead of one per curve.
void AnimationClip::ReportDamagedCompressedCurves(const CacheStreamReader& reader,
                                                  const DynamicArray<CompressedAnimationCurve>& curves) const
{
    // Data that ran short was reported where it did.
    if (reader.IsOutOfRange())
        return;
    for (size_t i = 0; i < curves.Size(); ++i)
    {
        const CompressedAnimationCurve& curve = curves[i];
        if (curve.HoldsWholeKeys())
            continue;
        LogCorruptedData(reader.GetStreamName(),
                         FormatString("Animation Clip %s: compressed rotation curve %zu of '%s' stores %u key times, "
                                      "%u rotations in %zu bytes and %u slopes; its keys are read as far as the "
                                      "data holds them",
                                      GetName(), i, curve.m_Path.c_str(), curve.m_Times.m_NumItems,
                                      curve.m_Values.m_NumItems, curve.m_Values.m_Data.size(),
                                      curve.m_Slopes.m_NumItems)
                             .c_str());
        return;
    }
}

void AnimationClip::ReportDamagedKeys(const CacheStreamReader& reader) const
{
    // One message a clip; data that ran short was reported where it did.
    if (reader.IsOutOfRange())
        return;
    const char* name = GetName();
    // The chain stops at the first kind of curve that reports damage, which keeps it to one
    // message.
    if (ReportDamagedCurve(reader, name, "rotation", m_RotationCurves) ||
        ReportDamagedCurve(reader, name, "position", m_PositionCurves) ||
        ReportDamagedCurve(reader, name, "scale", m_ScaleCurves) ||
        ReportDamagedCurve(reader, name, "float", m_FloatCurves))
        return;
    ReportDamagedCurve(reader, name, "object-reference", m_PPtrCurves);
}

// Uses the same Transfer as loading and saving, so a reference field added there is remapped
// without further work here.
void AnimationClip::RemapObjectReferences(ReferenceRemapTransfer& transfer)
{
    Transfer(transfer);
}

// The tree is described by the same Transfer that reads and writes the data, so the two cannot
// drift apart.
void AnimationClip::BuildObjectTypeTree(TypeTreeBuilder& builder)
{
    BeginObjectTypeTreeRoot(builder, GetClassStringStatic(), this);
    Transfer(builder);
    EndObjectTypeTreeRoot(builder);
}

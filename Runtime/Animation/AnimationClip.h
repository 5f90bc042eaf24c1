#pragma once
#include <cstdint>
#include "Runtime/Animation/ClipCurves.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Geometry.h"

class AnimationState;
class AnimationClip;
struct CompressedAnimationCurve;
class CacheStreamReader;
namespace palvic
{
struct ClipMuscleConstant;
}

// Told about the states that play a clip: after the clip was loaded (with
// the clip) and when it goes away (with null). Installed by the Animation module.
typedef void (*ClipStateListHook)(AnimationClip* clip, ListHead<AnimationState>& states);
// Fires one event of a clip for `target` (the Animator that plays it; no state).
typedef void (*AnimationEventDispatcher)(AnimationEvent& event, AnimationState* state, Object* target);

// Tells the code that fires a clip's events whether a handler destroyed the
// clip (assets may be destroyed at once even inside a handler): its events
// are gone then and must not be touched again. Firings nest; main thread only.
class ClipEventFiring
{
public:
    explicit ClipEventFiring(AnimationClip* clip);
    ~ClipEventFiring();
    ClipEventFiring(const ClipEventFiring&) = delete;
    ClipEventFiring& operator=(const ClipEventFiring&) = delete;

    bool ClipGone() const { return m_Clip == nullptr; }
    // The innermost firing, null when no clip's events fire.
    static const ClipEventFiring* Current();
    // Called by a clip that goes away.
    static void ForgetClip(const AnimationClip* clip);

private:
    AnimationClip* m_Clip;
    ClipEventFiring* m_Outer;
};

// Keyframed animation: transform curves by path, float and object-reference
// curves of any property, events, the clip settings, and optionally the
// muscle clip that the state-machine runtime plays (read, written and copied
// as stored, never computed here). Kind 1 is played by the Animation
// component, kinds 2 and 3 by the Animator.
class AnimationClip : public Motion
{
    ORVEL_OBJECT_CLASS(AnimationClip, Motion, 74)
public:
    AnimationClip(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationClip() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();
    static void SetStateListHook(ClipStateListHook hook);
    static void SetEventDispatcher(AnimationEventDispatcher dispatcher);

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void WriteObjectData(BinaryWriteTransfer& transfer) override;
    void ReadObjectData(BinaryReadTransfer& transfer) override;
    void RemapObjectReferences(ReferenceRemapTransfer& transfer) override;
    void BuildObjectTypeTree(TypeTreeBuilder& builder) override;

    virtual bool SuitsAnimator() const { return m_AnimationType == 2 || m_AnimationType == 3; }

    // (start, stop) over every curve and event, cached until the next load;
    // (0, 1) for a clip with nothing in it.
    void GetRange(float& start, float& stop);
    bool HasEvents() const { return !m_Events.Empty(); }
    // Fires the events crossed going from `from` to `to`; a smaller `to` means
    // the playback wrapped past the end.
    void FireEvents(Object* target, float from, float to);
    // The muscle clip, when one of nonzero size was read.
    palvic::ClipMuscleConstant* GetRuntimeClip() const;
    palvic::memory::ChainedAllocator& GetRuntimeAllocator() { return m_RuntimeAllocator; }
    ListHead<AnimationState>& GetStateList() { return m_States; }

    // Builds one compressed record per rotation curve; logs once per pass
    // when a curve starts before 0.
    void CompressRotationCurves(DynamicArray<CompressedAnimationCurve>& out) const;
    void DecompressRotationCurves(const DynamicArray<CompressedAnimationCurve>& in);

    float m_SampleRate = 60;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    DynamicArray<QuaternionCurve> m_RotationCurves{kMemAnimation};
    DynamicArray<Vector3Curve> m_PositionCurves{kMemAnimation};
    DynamicArray<Vector3Curve> m_ScaleCurves{kMemAnimation};
    DynamicArray<FloatCurve> m_FloatCurves{kMemAnimation};
    DynamicArray<PPtrCurve> m_PPtrCurves{kMemAnimation};
    DynamicArray<AnimationEvent> m_Events{kMemAnimation};
    int32_t m_AnimationType = 1;
    palvic::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    float m_CachedRangeStart = 0;
    float m_CachedRangeStop = 0;
    AABB m_Bounds;

private:
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    void DropRuntimeClip();
    // Damaged data that reads without running short is logged as such.
    void ReportDamagedCompressedCurves(const CacheStreamReader& reader,
                                       const DynamicArray<CompressedAnimationCurve>& curves) const;
    void ReportDamagedKeys(const CacheStreamReader& reader) const;

    palvic::memory::ChainedAllocator m_RuntimeAllocator{4096};
    ListHead<AnimationState> m_States;
};

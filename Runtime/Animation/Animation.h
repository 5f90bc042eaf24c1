#pragma once
#include <cstdint>
#include "Runtime/Animation/ClipCurveBinder.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"

class AnimationClip;
class AnimationState;
class Renderer;
class Transform;

// How Play treats the other states.
enum PlayMode : int32_t
{
    kPlayStopSameLayer = 0,
    kPlayEnqueue = 1,
    // Any mode with this bit stops the states of every layer.
    kPlayStopAllLayers = 4,
};

// Plays keyframed legacy clips on its game object and the hierarchy below:
// one state per clip, a queue of clone states, per-frame (or per fixed step)
// advance with events and fades, and the blend of all playing states written
// through the curve bindings. Main thread only.
// A script target an Animation wakes once its run of curves ends, with its
// id: the scripts an earlier write ran may have destroyed it meanwhile.
struct AnimationWakeTarget
{
    Object* object = nullptr;
    InstanceID id = 0;
};

class Animation : public Behaviour
{
    ORVEL_OBJECT_CLASS(Animation, Behaviour, 111)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum CullingType : int32_t
    {
        kCullingAlways = 0,
        // Animates only while a renderer of the hierarchy is visible.
        kCullingRendererVisible = 1,
    };
    enum : uint32_t
    {
        kDirtyRebind = 1,
        kDirtyResort = 2,
    };
    static constexpr int kMaxActiveStates = 32;

    Animation(MemoryLabel label, ObjectCreationMode mode);
    ~Animation() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    // Clip hook, update lists with their loop hooks, network provider and
    // the former field names.
    static void InitializeClass();
    static void CleanupClass();
    // The former field names older data still uses (also recorded with the
    // class hand-over, so data read before initialisation finds them).
    static void RegisterFieldRenames();

    void AwakeAfterLoad(AwakeMode mode) override;
    void Deactivate(DeactivateMode mode) override;
    // Links into the list of its kind when it can animate: enabled, active,
    // visible (or not culled) and with states.
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Creates one state per legacy clip when there are none yet. False when
    // this component is gone (a script log handler of a warning destroyed it).
    bool BuildStates();
    AnimationState* FindState(const char* name) const;
    AnimationState* FindStateForClip(const AnimationClip* clip) const;
    // True in every case; an unknown name is logged.
    bool Play(const char* name, int32_t mode);
    bool PlayDefaultClip(int32_t mode);
    void PlayState(AnimationState& state, int32_t mode, bool dropQueued);
    AnimationState* EnqueueClone(AnimationState& state);
    void Blend(const char* name, float targetWeight, float fadeLength);
    void StopAll();
    bool IsPlaying(const char* name);
    int32_t GetStateCount();
    AnimationState* GetStateAt(int32_t index);

    // One step at global time `time`: states, queue, then the sample.
    void Advance(double time);
    // Writes the blend of the playing states. False when a script it ran
    // destroyed this component: nothing of it may be touched then.
    bool Sample();

    // Culling by renderer visibility.
    void RebuildCullingRenderers();
    void RecomputeVisibility();
    void SetVisible(bool visible);
    static void OnRendererEvent(void* userData, Object* renderer, int eventKind);

    // Settings as serialized.
    void SetDefaultClip(AnimationClip* clip);
    AnimationClip* GetDefaultClip() const;
    // Replaces the clip list; the states are built anew on next use. Refused
    // (logged) from a script or log handler run by Advance or Sample.
    void SetClips(const DynamicArray<AnimationClip*>& clips);
    int32_t GetClipCount() const { return static_cast<int32_t>(m_Animations.Size()); }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type);

    bool IsVisible() const { return m_Visible; }
    bool IsInUpdateList() const { return m_UpdateNode.IsInList(); }
    ListNode<Animation>& GetUpdateNode() { return m_UpdateNode; }
    uint32_t GetDirtyFlags() const { return m_DirtyFlags; }
    const DynamicArray<BoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const DynamicArray<Transform*>& GetAffectedTransforms() const { return m_AffectedTransforms; }
    int32_t GetTransformChangeMask() const { return m_TransformChangeMask; }
    int32_t GetActiveStateCount() const { return m_ActiveStateCount; }
    int32_t GetCullingRendererCount() const { return static_cast<int32_t>(m_CullingRenderers.Size()); }
    int32_t GetQueuedCount() const { return static_cast<int32_t>(m_Queue.Size()); }
    // How often the state masks of the bound curves were recomputed.
    int32_t GetMaskRebuildCount() const { return m_MaskRebuildCount; }
    // Forces the masks to be recomputed every sample (for measurements).
    void SetAlwaysRecomputeMasks(bool always) { m_AlwaysRecomputeMasks = always; }

private:
    struct QueuedPlay
    {
        int32_t playMode;
        float fadeLength;
        AnimationState* clone;
    };

    // The bodies of Advance and Sample; false when a script they ran
    // destroyed this component.
    bool AdvanceStates(double time);
    bool SampleStates();
    void DeleteStates();
    void DeleteState(AnimationState* state);
    bool CheckLegacyClip(AnimationClip& clip) const;
    AnimationState* CloneState(AnimationState& state);
    bool ProcessQueue();
    float RemainingPlayTime(int32_t layer) const;
    void ClearCullingRenderers();

    void ValidateBindings();
    void RebuildBindings();
    void SortStates();
    bool CollectActiveStates();
    enum WriteOutcome
    {
        kWritesGoOn,
        kWritesStop,
        kComponentGone,
    };
    // Static: the scripts may have destroyed `animation`, which is used only
    // once its id still finds it.
    static WriteOutcome AfterScripts(Animation* animation, InstanceID self, size_t boundCount);
    static WriteOutcome AfterWrite(Animation* animation, int32_t kind, const AnimationWakeTarget& toWake,
                                   InstanceID self, size_t boundCount);
    WriteOutcome BlendActiveStates();
    WriteOutcome BlendAllStates();
    void NotifyTransforms();

    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_Visible = false;
    int32_t m_CullingType = kCullingAlways;
    DynamicArray<Transform*> m_AffectedTransforms{kMemAnimation};
    int32_t m_TransformChangeMask = 0;
    DynamicArray<Renderer*> m_CullingRenderers{kMemAnimation};
    DynamicArray<BoundCurve> m_BoundCurves{kMemAnimation};
    DynamicArray<AnimationState*> m_States{kMemAnimation};
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int32_t m_ActiveStateCount = 0;
    uint32_t m_DirtyFlags = 0;
    ListNode<Animation> m_UpdateNode{this};
    PPtr<AnimationClip> m_Animation;
    DynamicArray<PPtr<AnimationClip>> m_Animations{kMemAnimation};
    DynamicArray<QueuedPlay> m_Queue{kMemAnimation};
    int32_t m_MaskRebuildCount = 0;
    bool m_AlwaysRecomputeMasks = false;
    // How many Advance and Sample calls are running on this component: the
    // clips are not replaced under them.
    int32_t m_StepDepth = 0;
    // The clock read no finite time at the last advance (reported once until
    // it reads one again).
    bool m_ClockRefused = false;
};

// The two update lists of every Animation: the normal one, advanced once per
// frame, and the one of the components that animate with physics, advanced
// in every fixed step. One per process while the class is initialised.
class ClipAnimationManager
{
public:
    static void Install();
    static void Uninstall();
    // Null outside the class's lifetime.
    static ClipAnimationManager* Get();

    // Advances the list of the running step (fixed or frame) at the
    // active clock's time.
    void Update();
    ListHead<Animation>& GetList(bool animatePhysics) { return animatePhysics ? m_PhysicsList : m_NormalList; }
    size_t CountListed() const { return m_NormalList.Count() + m_PhysicsList.Count(); }

private:
    ListHead<Animation> m_NormalList;
    ListHead<Animation> m_PhysicsList;
};

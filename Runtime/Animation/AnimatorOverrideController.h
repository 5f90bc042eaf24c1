#pragma once
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"

// One replaced clip: where the base plays `m_OriginalClip`, this plays `m_OverrideClip`.
struct AnimationClipOverride
{
    static const char* TypeName() { return "AnimationClipOverride"; }

    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A controller that plays the state machine of another (its base, maybe an
// override controller itself) with some of the base's clips replaced. The
// constant and names come from the base; the bindings are built on first
// request from the base's constant and the overridden clip list, in this
// controller's own memory. A change of the base or of a followed clip drops
// them, after telling the users ("OnDidModifyAnimatorController") so that
// no Animator still holds them when they are freed.
class AnimatorOverrideController : public RuntimeAnimatorController
{
    ORVEL_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController, 221)
    ORVEL_OBJECT_TRANSFERS()
public:
    typedef DynamicArray<AnimationClipOverride> OverrideList;

    AnimatorOverrideController(MemoryLabel label, ObjectCreationMode mode);
    ~AnimatorOverrideController() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    // Registers with the base and tells this controller's users; builds nothing.
    void AwakeAfterLoad(AwakeMode mode) override;

    const palvic::ControllerConstant* GetControllerConstant() const override;
    AnimationSetBindings* GetAnimationSetBindings() override;
    AnimationClipList GetAnimationClips() const override;
    size_t GetAnimationClipCount() const override;
    PPtr<AnimationClip> GetAnimationClipAt(size_t index) const override;
    EngineString StringFromID(uint32_t id) const override;
    AnimationClipList GetClipsToLink() const override;
    virtual void BuildAnimationSetBindings();
    virtual void ClearAnimationSetBindings();

    PPtr<RuntimeAnimatorController>& GetBaseController() { return m_Controller; }
    OverrideList& GetOverrides() { return m_Clips; }
    bool IsRegisteredWithBase() const { return m_BaseControllerNode.IsLinked(); }

private:
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The first entry whose original clip is `clip`; null when none.
    const AnimationClipOverride* FindOverride(const PPtr<AnimationClip>& clip) const;
    // The base changed or a followed clip did.
    void OnSourceModified();
    // ask(base), or `none` without a base or while this controller is
    // already asking its base: a chain of overrides that comes back to
    // itself (damaged data) is cut there, reported once, instead of being
    // followed without end.
    template<class Answer, class Ask>
    Answer AskBase(Answer none, Ask ask) const;

    PPtr<RuntimeAnimatorController> m_Controller;
    OverrideList m_Clips;
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
    palvic::memory::PalvicAllocator m_BindingAllocator;
    ListenerNode m_BaseControllerNode;
    mutable bool m_AskingBase = false;
    // Set while a change notice passes through to the users.
    bool m_ForwardingNotice = false;
    // The base's constant was handed out since the last notice.
    mutable bool m_HandedOutConstant = false;
    mutable bool m_ChainLoopReported = false;
};

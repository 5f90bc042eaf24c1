#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

template<class TransferFunction>
void AnimationClipOverride::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_OriginalClip, "m_OriginalClip");
    transfer.Transfer(m_OverrideClip, "m_OverrideClip");
}
ORVEL_INSTANTIATE_TRANSFER(AnimationClipOverride);

void AnimatorOverrideController::RegisterClass()
{
    RegisterObjectClass<AnimatorOverrideController>(&ProduceObject<AnimatorOverrideController>, false);
}

void AnimatorOverrideController::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void AnimatorOverrideController::InitializeClass()
{
    const MessageHandler handler = [](Object* receiver, int, MessageData&) {
        static_cast<AnimatorOverrideController*>(receiver)->OnSourceModified();
    };
    RegisterMessageHandler(kClassID, kOnDidModifyAnimatorController, handler, MessageIdentifier::kNoParameter);
    RegisterMessageHandler(kClassID, kOnDidModifyMotion, handler, MessageIdentifier::kNoParameter);
}

AnimatorOverrideController::AnimatorOverrideController(MemoryLabel label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_BindingAllocator(label), m_BaseControllerNode(this)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // Users hear of it while the bindings still exist (the shared part's
    // notice below comes after they are gone).
    OnSourceModified();
    m_BaseControllerNode.Unlink();
    m_Clips.Clear();
}

void AnimatorOverrideController::OnSourceModified()
{
    // A notice that comes back here through a chain of controllers is not
    // sent round again.
    if (m_ForwardingNotice)
        return;
    AnimationSetBindings* bindings = m_AnimationSetBindings;
    // Users drop what they took from this controller before its bindings
    // go. A controller without bindings tells them too when it handed out
    // the base's constant (an override based on this one plays it through
    // it, and must let go of it before the base frees it).
    if (bindings == nullptr && !m_HandedOutConstant)
        return;
    m_ForwardingNotice = true;
    m_AnimationSetBindings = nullptr;
    m_HandedOutConstant = false;
    NotifyUsers();
    DestroyAnimationSetBindings(bindings, m_BindingAllocator);
    m_ForwardingNotice = false;
}

void AnimatorOverrideController::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (RuntimeAnimatorController* base = m_Controller.Get())
        base->GetUserList().AddNode(m_BaseControllerNode);
    NotifyUsers();
}

template<class Answer, class Ask>
Answer AnimatorOverrideController::AskBase(Answer none, Ask ask) const
{
    RuntimeAnimatorController* base = m_Controller.Get();
    if (base == nullptr)
        return none;
    if (m_AskingBase)
    {
        if (!m_ChainLoopReported)
        {
            m_ChainLoopReported = true;
            ErrorStringObject(FormatString("The Animator Override Controller '%s' is its own base through its chain of "
                                           "controllers; it plays nothing.",
                                           GetName()),
                              GetInstanceID());
        }
        return none;
    }
    // The chain's error above runs the game's script log handler, which may
    // destroy any controller of the chain: a destroyed one is not touched,
    // and an answer that went through one is not kept.
    const ObjectLifeCheck life(*this);
    const ObjectLifeCheck baseLife(*base);
    m_AskingBase = true;
    Answer answer = ask(*base);
    if (!life.IsAlive())
        return none;
    m_AskingBase = false;
    return baseLife.IsAlive() ? answer : none;
}

const palvic::ControllerConstant* AnimatorOverrideController::GetControllerConstant() const
{
    // Null when this controller went meanwhile (AskBase).
    const palvic::ControllerConstant* constant = AskBase<const palvic::ControllerConstant*>(
        nullptr, [](RuntimeAnimatorController& base) { return base.GetControllerConstant(); });
    if (constant != nullptr)
        m_HandedOutConstant = true;
    return constant;
}

AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings()
{
    if (m_AnimationSetBindings == nullptr)
    {
        const ObjectLifeCheck life(*this);
        BuildAnimationSetBindings();
        if (!life.IsAlive())
            return nullptr;
    }
    return m_AnimationSetBindings;
}

const AnimationClipOverride* AnimatorOverrideController::FindOverride(const PPtr<AnimationClip>& clip) const
{
    for (const AnimationClipOverride& entry : m_Clips)
    {
        if (entry.m_OriginalClip == clip)
            return &entry;
    }
    return nullptr;
}

AnimationClipList AnimatorOverrideController::GetAnimationClips() const
{
    AnimationClipList clips = AskBase<AnimationClipList>(
        AnimationClipList(kMemAnimation), [](RuntimeAnimatorController& base) { return base.GetAnimationClips(); });
    for (PPtr<AnimationClip>& clip : clips)
    {
        const AnimationClipOverride* entry = FindOverride(clip);
        if (entry != nullptr && entry->m_OverrideClip.Get() != nullptr)
            clip = entry->m_OverrideClip;
    }
    return clips;
}

size_t AnimatorOverrideController::GetAnimationClipCount() const
{
    return AskBase<size_t>(0, [](RuntimeAnimatorController& base) { return base.GetAnimationClipCount(); });
}

PPtr<AnimationClip> AnimatorOverrideController::GetAnimationClipAt(size_t index) const
{
    const ObjectLifeCheck life(*this);
    const PPtr<AnimationClip> clip = AskBase<PPtr<AnimationClip>>(
        PPtr<AnimationClip>(), [index](RuntimeAnimatorController& base) { return base.GetAnimationClipAt(index); });
    if (!life.IsAlive())
        return clip;
    const AnimationClipOverride* entry = FindOverride(clip);
    return entry != nullptr && entry->m_OverrideClip.Get() != nullptr ? entry->m_OverrideClip : clip;
}

AnimationClipList AnimatorOverrideController::GetClipsToLink() const
{
    AnimationClipList clips = AskBase<AnimationClipList>(
        AnimationClipList(kMemAnimation), [](RuntimeAnimatorController& base) { return base.GetAnimationClips(); });
    for (PPtr<AnimationClip>& clip : clips)
    {
        if (const AnimationClipOverride* entry = FindOverride(clip))
            clip = entry->m_OverrideClip;
    }
    return clips;
}

EngineString AnimatorOverrideController::StringFromID(uint32_t id) const
{
    return AskBase<EngineString>(EngineString(), [id](RuntimeAnimatorController& base) { return base.StringFromID(id); });
}

void AnimatorOverrideController::BuildAnimationSetBindings()
{
    ClearAnimationSetBindings();
    // Asking the chain may end in a script log handler that destroys this
    // controller: nothing of it is touched then.
    const ObjectLifeCheck life(*this);
    const palvic::ControllerConstant* constant = GetControllerConstant();
    if (!life.IsAlive())
        return;
    if (constant == nullptr)
    {
        m_Clips.Clear();
        return;
    }
    LinkToClips();
    if (!life.IsAlive())
        return;
    const AnimationClipList clips = GetAnimationClips();
    if (!life.IsAlive())
        return;
    m_AnimationSetBindings = CreateAnimationSetBindings(constant, clips, m_BindingAllocator);
}

void AnimatorOverrideController::ClearAnimationSetBindings()
{
    DestroyAnimationSetBindings(m_AnimationSetBindings, m_BindingAllocator);
    m_AnimationSetBindings = nullptr;
}

template<class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(1);
    Super::Transfer(transfer);
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
}
ORVEL_INSTANTIATE_TRANSFER(AnimatorOverrideController);

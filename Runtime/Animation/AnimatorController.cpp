/*
 * Reads and writes a compiled controller constant, and derives from it and its clips the bindings
 * that evaluation uses. Transfer fills the constant, the name table and the clip list;
 * AwakeAfterLoad then builds the bindings. A modified clip sends control through OnClipModified,
 * which drops them, and the next GetAnimationSetBindings builds them again. Both builds go through
 * BuildBindings, which needs the constant and the clip list in place.
 */
#include "Runtime/Animation/AnimatorController.h"
#include <algorithm>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/RecordTransfer.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

void AnimatorController::RegisterClass()
{
    RegisterObjectClass<AnimatorController>(&ProduceObject<AnimatorController>, false);
}

void AnimatorController::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void AnimatorController::InitializeClass()
{
    RegisterMessageHandler(
        kClassID, kOnDidModifyMotion,
        [](Object* receiver, int, MessageData&) { static_cast<AnimatorController*>(receiver)->OnClipModified(); },
        MessageIdentifier::kNoParameter);
}

AnimatorController::AnimatorController(MemoryLabel label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode)
{
}

AnimatorController::~AnimatorController()
{
    // Users let go while the constant and the bindings are still there.
    NotifyUsers();
    m_TOS.clear();
    m_AnimationSetBindings = nullptr;
    m_BindingAllocator.Reset();
    m_Controller = nullptr;
    m_Allocator.Reset();
    m_AnimationClips.Clear();
}

void AnimatorController::BuildBindings()
{
    LinkToClips();
    const AnimationClipList clips = GetAnimationClips();
    m_AnimationSetBindings = CreateAnimationSetBindings(m_Controller, clips, m_BindingAllocator);
    m_RebuildOnRequest = false;
}

void AnimatorController::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Bindings that already exist are kept when the object awakes again; without a constant there
    // is nothing to build from.
    if (m_AnimationSetBindings == nullptr && m_Controller != nullptr)
        BuildBindings();
}

AnimationSetBindings* AnimatorController::GetAnimationSetBindings()
{
    // The flag is set only after a clip change has dropped existing bindings, so a request made
    // before the first build gets null instead of starting one.
    if (m_AnimationSetBindings == nullptr && m_RebuildOnRequest && m_Controller != nullptr)
        BuildBindings();
    return m_AnimationSetBindings;
}

void AnimatorController::OnClipModified()
{
    // Users are told first, while the bindings they may still point into are intact, and they are
    // told even when no bindings exist.
    NotifyUsers();
    if (m_AnimationSetBindings == nullptr)
        return;
    // The set holds the clips' muscle clips: a changed or destroyed clip
    // must not be sampled through it again.
    m_AnimationSetBindings = nullptr;
    m_BindingAllocator.Reset();
    m_RebuildOnRequest = true;
}

EngineString AnimatorController::StringFromID(uint32_t id) const
{
    const StringTable::const_iterator found = m_TOS.find(id);
    // An unknown id gives an empty string, and the lookup adds no entry to the table.
    return found != m_TOS.end() ? found->second : EngineString();
}

template<class TransferFunction>
void AnimatorController::TransferConstant(TransferFunction& transfer)
{
    // A transfer that neither reads nor writes allocates nothing, so the constant it passes on may
    // be null.
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsWriting)
    {
        // The whole constant goes into one block of the size stored beside it.
        if (m_Controller == nullptr)
        {
            if constexpr (TransferFunction::kIsReading)
                m_Allocator.Reserve(palvic::ConstantReserveSize(m_ControllerSize, transfer));
            else
                m_Allocator.Reserve(m_ControllerSize);
            m_Controller = m_Allocator.Construct<palvic::ControllerConstant>(16);
        }
    }
    palvic::TransferRuntimeConstant(transfer, m_Controller, m_Allocator, "m_Controller");
}

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(2);
    Super::Transfer(transfer);
    // The size has to precede the constant, because TransferConstant reserves its block from it.
    transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    TransferConstant(transfer);
    // Reading starts from an empty table, so names from an earlier read cannot survive.
    if constexpr (TransferFunction::kIsReading)
        m_TOS.clear();
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(AnimatorController);

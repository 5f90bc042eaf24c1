/*
 * Plays an animator controller on a game object and carries the result to transforms, renderers
 * and scripts. CreateEvaluationState builds one shared state from the avatar and the controller;
 * the step methods work on it, the update lists decide whether the Animator is run, and renderer
 * callbacks keep its visibility. AdvanceTime stores the delta that EvaluateJob consumes,
 * EvaluateJob leaves the outputs and deltaPosition that the root motion, IK and write steps take
 * up, and FinishWrite applies the remaining values. Messages, events and logged errors can run
 * scripts that destroy the Animator or release the state, so code after them checks FindLive,
 * ObjectLifeCheck or m_EvaluationReleases first.
 */
#include "Runtime/Animation/Animator.h"
#include <zlib.h>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/AnimatorSceneBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/Animation/PalvicAnimation.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/AvatarBlocks.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/ControllerEvaluation.h"
#include "Runtime/Animation/Palvic/HumanPasses.h"
#include "Runtime/Animation/Palvic/FieldRenames.h"
#include "Runtime/Animation/Palvic/HumanBody.h"
#include "Runtime/Animation/Palvic/MuscleCurveNames.h"
#include "Runtime/Animation/Palvic/RecordArrays.h"
#include "Runtime/Animation/Palvic/RootMotion.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/Renderer.h"

namespace
{
// The custom binding type of a renderer's material property.
constexpr int32_t kRendererMaterialBinding = 22;
// Not offered to clips as an animated property.
constexpr FieldMetaFlags kNotAnimatable = 0x800000;

palvic::float4 PositionOf(const Transform& transform)
{
    const Vector3f p = transform.GetPosition();
    return palvic::float4(p.x, p.y, p.z, 0);
}
palvic::float4 RotationOf(const Transform& transform)
{
    const Quaternionf q = transform.GetRotation();
    return palvic::float4(q.x, q.y, q.z, q.w);
}
// Made on the first call, so the list does not depend on the order in which static objects are
// constructed. It is empty until BuildHumanNameLists fills it and again after
// ReleaseHumanNameLists.
std::vector<std::string>& HumanBoneNames()
{
    static std::vector<std::string> s_Names;
    return s_Names;
}

std::vector<std::string>& HumanMuscleNames()
{
    static std::vector<std::string> s_Names;
    return s_Names;
}

// The body's bones, then per hand (left, right) each finger's three
// phalanxes; the body's muscles, then per hand each finger's four.
void BuildHumanNameLists()
{
    // The position of a name is its index. With side 0 for left and 1 for right, a finger bone
    // stands at kHumanBoneCount + (side * kFingerCount + finger) * kPhalanxCount + phalanx, so
    // finger 1, phalanx 2 of the right hand is kHumanBoneCount + (kFingerCount + 1) * 3 + 2.
    // Finger muscles follow the same rule with kDoFCount and kFingerMuscleCount. Changing the loop
    // order renumbers the names.
    std::vector<std::string>& bones = HumanBoneNames();
    std::vector<std::string>& muscles = HumanMuscleNames();
    // Emptied first, so that building the lists a second time does not append the names again
    // behind the old ones.
    bones.clear();
    muscles.clear();
    for (int bone = 0; bone < palvic::kHumanBoneCount; ++bone)
        bones.emplace_back(palvic::GetBoneName(bone));
    for (int muscle = 0; muscle < palvic::HumanPose::kDoFCount; ++muscle)
        muscles.emplace_back(palvic::GetMuscleName(muscle));
    for (const char* side : {"Left", "Right"})
        for (int finger = 0; finger < palvic::kFingerCount; ++finger)
        {
            const std::string prefix = std::string(side) + " " + palvic::GetFingerName(finger) + " ";
            for (int phalanx = 0; phalanx < palvic::kPhalanxCount; ++phalanx)
                bones.push_back(prefix + palvic::GetPhalanxName(phalanx));
            for (int muscle = 0; muscle < palvic::kFingerMuscleCount; ++muscle)
                muscles.push_back(prefix + palvic::GetFingerMuscleName(muscle));
        }
}

void ReleaseHumanNameLists()
{
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity
    // until the static itself is destroyed.
    std::vector<std::string>().swap(HumanBoneNames());
    std::vector<std::string>().swap(HumanMuscleNames());
}

palvic::float4 ScaleOf(const Transform& transform)
{
    // World scale, unlike a local one, includes the parents. The w of 1 leaves the fourth
    // component of a vector unchanged when EvaluateJob multiplies a root motion delta by this
    // scale.
    const Vector3f s = transform.GetLossyScale();
    return palvic::float4(s.x, s.y, s.z, 1);
}
} // namespace

// ---------------------------------------------------------------------------
// Class registration and module start

void Animator::RegisterClass()
{
    RegisterObjectClass<Animator>(&ProduceObject<Animator>, false);
}

void Animator::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
}

void Animator::InitializeClass()
{
    // The lambdas are plain functions without captures, so each handler gets its Animator through
    // the receiver and casts it; the class ID given at registration is what makes that cast valid.
    RegisterMessageHandler(
        kClassID, kOnTransformChanged,
        [](Object* receiver, int, MessageData& data) { static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt()); },
        MessageIdentifier::kIntParameter);
    // A changed controller is judged afresh: a refusal is reported again.
    RegisterMessageHandler(
        kClassID, kOnDidModifyAnimatorController,
        [](Object* receiver, int, MessageData&) {
            auto* animator = static_cast<Animator*>(receiver);
            animator->m_RefusedController = nullptr;
            animator->ClearEvaluationState();
        },
        MessageIdentifier::kNoParameter);
    // These two messages just drop the built state. Nothing is rebuilt here: the next IsReady or
    // GetAvatarConstantEnsured finds no memory and calls CreateEvaluationState. Unlike the
    // controller message above, they leave m_RefusedController alone, so a controller refused
    // before is not reported again because of them.
    const MessageIdentifier* invalidations[] = {&kOnDidModifyMotion, &kOnDidModifyAvatar};
    for (const MessageIdentifier* message : invalidations)
        RegisterMessageHandler(
            kClassID, *message,
            [](Object* receiver, int, MessageData&) { static_cast<Animator*>(receiver)->ClearEvaluationState(); },
            MessageIdentifier::kNoParameter);
    RegisterMessageHandler(
        kClassID, kOnDidAddComponent,
        [](Object* receiver, int, MessageData& data) {
            static_cast<Animator*>(receiver)->OnDidAddComponent(data.GetPointer<Object>());
        },
        kOnDidAddComponent.parameter);
    AnimatorManager::Create();
    InstallPalvicAnimation();
    // The parameter hashes use zlib's CRC-32, whose table is built in.
    RegisterFieldRenames();
    BuildHumanNameLists();
}

void Animator::RegisterFieldRenames()
{
    // Before any asset is read: the runtime constants' former field names.
    palvic::RegisterControllerConstantRenames();
    palvic::RegisterAvatarConstantRenames();
    palvic::RegisterStateConstantRenames();
    palvic::BuildMuscleCurveNameTable();
}

void Animator::CleanupClass()
{
    // Takes back what InitializeClass set up. The name lists go last; references handed out by
    // GetHumanBoneNames and GetHumanMuscleNames stay valid but then see empty lists.
    AnimatorManager::Destroy();
    UninstallPalvicAnimation();
    ReleaseHumanNameLists();
}

const std::vector<std::string>& Animator::GetHumanBoneNames()
{
    return HumanBoneNames();
}

const std::vector<std::string>& Animator::GetHumanMuscleNames()
{
    return HumanMuscleNames();
}

// ---------------------------------------------------------------------------
// Life cycle and serialization

Animator::Animator(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_AvatarNode(this), m_ControllerNode(this)
{
}

Animator::~Animator()
{
    // Normally Deactivate released it and left the lists; an Animator
    // deleted without it (shutdown) leaks nothing and leaves no dangling
    // entry for the next pass.
    if (normalListIndex != -1 || fixedListIndex != -1)
        AnimatorManager::RemoveAnimator(*this);
    // Calls the release directly and not ClearEvaluationState, so no kObjectAnimatorEvent is
    // raised from an object that is already being destroyed.
    ReleaseEvaluationState();
    // The renderers it culls by outlive it there (the shutdown deletes in
    // any order): they must not tell it of their visibility or their end.
    // One deleted before it has already left the list.
    RemoveRendererCallbacks();
    // Entries are null where the renderer was destroyed first. Unlike ClearMaterialRenderers, this
    // loop only takes the callback back and leaves the renderers' property blocks as they are.
    for (Renderer* renderer : m_MaterialRenderers)
        if (renderer != nullptr)
            renderer->RemoveEvent(&OnMaterialRendererEvent, this);
    m_MaterialRenderers.Clear();
    m_AvatarNode.Unlink();
    m_ControllerNode.Unlink();
}

void Animator::ResetToDefaults()
{
    m_CullingMode = kAlwaysAnimate;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = true;
    m_HasTransformHierarchy = true;
}

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    // The version, the order of the calls, the names and the alignment together form the stored
    // layout. A field moved, renamed or given another size no longer matches data written before.
    transfer.SetLayoutVersion(3);
    Super::Transfer(transfer);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kNotAnimatable);
    transfer.AlignTo4();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kNotAnimatable);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization");
}
ORVEL_INSTANTIATE_TRANSFER(Animator);

void Animator::AwakeAfterLoad(AwakeMode mode)
{
    // Runs after loading and after changes to the serialized fields, so it has to cope with an
    // Animator that is already listed and already has a state: it leaves a list that no longer
    // fits, rebuilds the state, sets up culling and then brings the list membership in line.
    Super::AwakeAfterLoad(mode);
    // A changed update mode moves the Animator to the other list.
    const bool inWantedList = m_UpdateMode == kUpdateAnimatePhysics ? fixedListIndex != -1 : normalListIndex != -1;
    // Example: the Animator sits in the normal list (normalListIndex 5, fixedListIndex -1) and the
    // mode becomes kUpdateAnimatePhysics. The test looks at fixedListIndex, finds -1 and leaves
    // the lists; SyncUpdateListMembership below then sees it as unlisted and joins it again.
    // Without leaving first, Sync would take it as listed and keep it in the old list.
    if (!inWantedList)
        LeaveUpdateLists();
    // Its references may have been read anew: a refusal is reported again.
    m_RefusedController = nullptr;
    // False means that the Animator was destroyed while building, so no member may be touched from
    // here on.
    if (!CreateEvaluationState())
        return;
    SetupCulling();
    SyncUpdateListMembership();
}

void Animator::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    // Works from its own renderer list, not from the evaluation state. That list outlives a
    // rebuild of the state, so here is where the property blocks of animated renderers are
    // cleared.
    ClearMaterialRenderers();
    ClearEvaluationState();
    RemoveRendererCallbacks();
}

void Animator::JoinUpdateLists()
{
    AnimatorManager::AddAnimator(*this);
}

void Animator::LeaveUpdateLists()
{
    AnimatorManager::RemoveAnimator(*this);
}

void Animator::SyncUpdateListMembership()
{
    // Membership follows the controller reference and the active state, not readiness. An Animator
    // whose state could not be built stays listed, and the passes that ask IsReady try again.
    const bool wanted = HasControllerReference() && IsActiveAndEnabled();
    const bool listed = normalListIndex != -1 || fixedListIndex != -1;
    if (wanted && !listed)
        JoinUpdateLists();
    else if (listed && !wanted)
        LeaveUpdateLists();
}

// ---------------------------------------------------------------------------
// References

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return m_Controller.Get();
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    // Stores the reference and forgets an earlier refusal; it neither releases nor builds
    // anything. A state already built keeps the constants it was made from until it is released.
    m_Controller = controller;
    m_RefusedController = nullptr;
}

Avatar* Animator::GetAvatar() const
{
    return m_Avatar.Get();
}

void Animator::SetAvatar(Avatar* avatar)
{
    m_Avatar = avatar;
}

const palvic::AvatarConstant* Animator::GetAvatarConstantEnsured()
{
    // A true result of CreateEvaluationState does not promise a state: on an inactive game object
    // nothing is built, and the constant returned below is then null. Only a destroyed Animator
    // ends here early. The returned constant may be the built-in default, and it ends with the
    // state if the Animator owns it.
    if (m_Evaluation.memory == nullptr && !CreateEvaluationState())
        return nullptr;
    return m_Evaluation.avatarConstant;
}

const palvic::SkeletonPose* Animator::GetSkeletonPoseIfReady() const
{
    // The pose counts as ready only after a step has set m_SkeletonPoseOutputReady; before that
    // its buffer exists but holds no result. The returned pointer belongs to the evaluation state,
    // so a caller must drop it when kObjectAnimatorEvent comes from ClearEvaluationState.
    if (m_Evaluation.avatarConstant == nullptr || m_Evaluation.memory == nullptr ||
        !m_Evaluation.memory->m_SkeletonPoseOutputReady || m_Evaluation.output == nullptr)
        return nullptr;
    return m_Evaluation.output->m_OutputSkeletonPose;
}

// ---------------------------------------------------------------------------
// Evaluation state

bool Animator::IsReady()
{
    // Tries to build whenever the controller memory is missing, even if the avatar part exists. If
    // building destroyed the Animator, the false result ends the method before the last line would
    // read a member.
    if ((m_Evaluation.memory == nullptr || m_Evaluation.memory->m_ControllerMemory.IsNull()) &&
        !CreateEvaluationState())
        return false;
    return m_Evaluation.memory != nullptr && !m_Evaluation.memory->m_ControllerMemory.IsNull();
}

bool Animator::HasControllerMemory() const
{
    return m_Evaluation.memory != nullptr && !m_Evaluation.memory->m_ControllerMemory.IsNull();
}

// Builds the avatar part first and the controller part on top of it. The result tells whether the
// Animator is still alive, not whether it is ready: without an active game object, a controller or
// enough memory it also returns true. Callers must stop at false and test the memory after true.
bool Animator::CreateEvaluationState()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return true;
    const ObjectLifeCheck life(*this);
    // Releasing also unlinks m_AvatarNode and m_ControllerNode, so both are free when they are
    // added to the user lists below.
    ClearEvaluationState();
    palvic::AvatarConstant* constant = nullptr;
    if (Avatar* avatar = m_Avatar.Get())
    {
        constant = avatar->GetAvatarConstant();
        avatar->GetUserList().AddNode(m_AvatarNode);
    }
    CreateAvatarState(constant);
    if (!life.IsAlive())
        return false;
    // No memory block means that CreateAvatarState gave up and cleared the state; the controller
    // part needs it. Without a controller the avatar part alone stays built, and
    // GetAvatarConstantEnsured can still serve it.
    if (m_Evaluation.memory == nullptr)
        return true;
    RuntimeAnimatorController* controller = m_Controller.Get();
    if (controller == nullptr)
        return true;
    controller->GetUserList().AddNode(m_ControllerNode);
    // An override controller whose chain loops back to itself logs here; a
    // script log handler may destroy this Animator, its controller or its
    // game object, or clear what was built so far.
    const ObjectLifeCheck controllerLife(*controller);
    const uint32_t releases = m_EvaluationReleases;
    // The release count also catches a state that was cleared and built again by the handler. Its
    // memory pointer would not be null then, and going on would build a second controller part
    // into it.
    const auto interrupted = [&] { return !controllerLife.IsAlive() || m_EvaluationReleases != releases; };
    const palvic::ControllerConstant* controllerConstant = controller->GetControllerConstant();
    if (!life.IsAlive())
        return false;
    if (interrupted())
        return true;
    AnimationSetBindings* setBindings = controller->GetAnimationSetBindings();
    if (!life.IsAlive())
        return false;
    if (interrupted())
        return true;
    if (controllerConstant == nullptr || setBindings == nullptr || setBindings->animationSet == nullptr)
        return true;
    CreateControllerState(*controllerConstant, *setBindings);
    if (!life.IsAlive())
        return false;
    CollectMaterialRenderers();
    return true;
}

void Animator::CreateAvatarState(palvic::AvatarConstant* constant)
{
    if (constant == nullptr)
    {
        // Without an avatar the Animator makes a default constant of its own. The ownership flag
        // makes ReleaseEvaluationState destroy it and makes the member IsHumanoid answer false; a
        // constant taken from an Avatar stays that Avatar's.
        constant = palvic::CreateDefaultAvatarConstant(m_Allocator, 16);
        if (constant == nullptr)
            return;
        m_Evaluation.ownsAvatarConstant = true;
    }
    // Stored before the blocks are made, so that the clean-up on failure finds it together with
    // the ownership flag and frees a default constant too.
    m_Evaluation.avatarConstant = constant;
    m_Evaluation.input = palvic::CreateAvatarInput(*constant, m_EvaluationArena);
    m_Evaluation.memory = palvic::CreateAvatarMemory(*constant, m_EvaluationArena);
    m_Evaluation.output = palvic::CreateAvatarOutput(*constant, m_HasTransformHierarchy, m_EvaluationArena);
    m_Evaluation.workspace = palvic::CreateAvatarWorkspace(*constant, m_EvaluationArena);
    if (m_Evaluation.input == nullptr || m_Evaluation.memory == nullptr || m_Evaluation.output == nullptr ||
        m_Evaluation.workspace == nullptr)
    {
        // Out of memory (reported by the memory manager): nothing half made stays.
        ClearEvaluationState();
        return;
    }
    Transform& root = GetAvatarRoot();
    m_Evaluation.avatarBindings = m_HasTransformHierarchy
                                      ? BindAvatarSkeletonTransforms(root, *constant, m_Allocator)
                                      : BindExposedTransforms(root, *constant, m_Allocator);
    // Starts the avatar's placement from the transform as it is now. The game object must exist
    // here, which CreateEvaluationState has checked. Later moves arrive through
    // OnTransformChanged, and ApplyRootMotion reads position and rotation back after applying
    // motion.
    const Transform& own = *GetGameObjectPtr()->GetTransform();
    m_Evaluation.memory->m_AvatarX.t = PositionOf(own);
    m_Evaluation.memory->m_AvatarX.q = RotationOf(own);
    m_Evaluation.memory->m_AvatarX.s = ScaleOf(own);
}

Transform& Animator::GetAvatarRoot()
{
    // Falls back to the Animator's own transform when there is no avatar, when the avatar has no
    // skeleton, or when the search finds no match. It therefore has a result in each case, but
    // needs a game object, whose pointer is not tested.
    Transform& own = *GetGameObjectPtr()->GetTransform();
    Avatar* avatar = m_Avatar.Get();
    const palvic::AvatarConstant* constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return own;
    Transform* found = FindAvatarRoot(constant->m_AvatarSkeleton.Get(), constant->m_SkeletonNameIDArray.Data(),
                                      constant->m_SkeletonNameIDArray.Size(), own, m_HasTransformHierarchy);
    return found != nullptr ? *found : own;
}

void Animator::CreateControllerState(const palvic::ControllerConstant& constant, AnimationSetBindings& setBindings)
{
    AnimatorEvaluationState& e = m_Evaluation;
    // The caller has checked that the constant, the bindings and their animation set are not null.
    // Each early return below leaves the controller memory unset, so IsReady stays false while the
    // parts already stored in the state wait for ReleaseEvaluationState.
    e.controllerConstant = &constant;
    e.animationSetBindings = &setBindings;
    Transform& root = GetAvatarRoot();
    e.sceneBindings = m_HasTransformHierarchy
                          ? BindAnimationSetToHierarchy(setBindings, root, *e.avatarConstant, constant,
                                                        m_AllowConstantClipSamplingOptimization, m_Allocator)
                          : BindAnimationSetToSkeleton(setBindings, root, *e.avatarConstant, constant,
                                                       m_AllowConstantClipSamplingOptimization, m_Allocator);
    if (e.sceneBindings == nullptr || e.sceneBindings->valueBindings == nullptr ||
        e.sceneBindings->valueBindings->values == nullptr)
        return;
    const palvic::AnimationSet& set = *setBindings.animationSet;
    const palvic::ValueArrayConstant& values = *e.sceneBindings->valueBindings->values;
    const char* reason = nullptr;
    // Checked against the animation set before the constant is used to size or fill runtime
    // memory. On refusal `reason` is what goes into the message.
    if (!palvic::ValidateControllerConstant(constant, set, reason))
    {
        // Every pass tries again (IsReady): the refusal is logged once, not every frame.
        // Marked first: a script log handler may destroy the animator at the message.
        const bool report = m_RefusedController != &constant;
        m_RefusedController = &constant;
        if (report)
            ErrorStringObject(FormatString("The animator controller cannot be played: %s.", reason), GetInstanceID());
        return;
    }
    palvic::ControllerMemory* controllerMemory =
        palvic::CreateControllerMemory(constant, *e.avatarConstant, values, m_EvaluationArena);
    e.animationSetMemory =
        palvic::CreateAnimationSetMemory(set, e.sceneBindings->sampleVaryingCurvesOnly, m_EvaluationArena);
    e.workspace->m_ControllerWorkspace =
        palvic::CreateControllerWorkspace(constant, *e.avatarConstant, set, values, m_EvaluationArena);
    e.output->m_OutputValues = palvic::CreateValueArray(values, m_EvaluationArena);
    bool failed = false;
    // One record per layer of the controller.
    e.input->m_GotoStateInfoArray = palvic::AllocateRecordArray(
        m_EvaluationArena, palvic::LinkedCount(constant.m_LayerArray), palvic::GotoStateInfo(), 4, failed);
    if (controllerMemory == nullptr || e.animationSetMemory == nullptr || e.workspace->m_ControllerWorkspace == nullptr ||
        e.output->m_OutputValues == nullptr || failed)
    {
        // Out of memory: the Animator stays not ready.
        palvic::DestroyControllerMemory(controllerMemory, m_EvaluationArena);
        return;
    }
    // Set last: it is what makes the Animator ready.
    e.memory->m_ControllerMemory.Set(controllerMemory);
}

void Animator::ClearEvaluationState()
{
    // Skinned renderers following the pose let go of it first.
    InvokeEvent(kObjectAnimatorEvent);
    ReleaseEvaluationState();
}

void Animator::ReleaseEvaluationState()
{
    // Inner blocks go before the records that hold their pointers, since each holder is read to
    // find them. The arena is reset after the last block from it has been returned, and the state
    // is then overwritten with an empty one, which makes the pointers null and lets a second
    // release run without finding old blocks.
    AnimatorEvaluationState& e = m_Evaluation;
    if (e.animationSetMemory != nullptr)
        palvic::DestroyAnimationSetMemory(e.animationSetMemory, m_EvaluationArena);
    DestroyAnimatorSceneBindings(e.sceneBindings, m_Allocator);
    DestroyAvatarTransformBindings(e.avatarBindings, m_Allocator);
    if (e.workspace != nullptr)
        palvic::DestroyControllerWorkspace(e.workspace->m_ControllerWorkspace, m_EvaluationArena);
    palvic::DestroyAvatarWorkspace(e.workspace, m_EvaluationArena);
    if (e.input != nullptr)
    {
        m_EvaluationArena.Deallocate(e.input->m_GotoStateInfoArray);
        // Cleared so that destroying the input record next does not meet a pointer to a block
        // already returned. The output values below are handled the same way.
        e.input->m_GotoStateInfoArray = nullptr;
    }
    palvic::DestroyAvatarInput(e.input, m_EvaluationArena);
    if (e.memory != nullptr)
        palvic::DestroyControllerMemory(e.memory->m_ControllerMemory.Get(), m_EvaluationArena);
    palvic::DestroyAvatarMemory(e.memory, m_EvaluationArena);
    if (e.output != nullptr)
    {
        palvic::DestroyValueArray(e.output->m_OutputValues, m_EvaluationArena);
        e.output->m_OutputValues = nullptr;
    }
    palvic::DestroyAvatarOutput(e.output, m_EvaluationArena);
    // Destroyed after the bindings and memory that were made for it. A constant that came from an
    // Avatar is left alone.
    if (e.ownsAvatarConstant)
        palvic::DestroyAvatarConstant(e.avatarConstant, m_Allocator);
    m_EvaluationArena.Reset();
    e = AnimatorEvaluationState();
    // Counts releases even when there was nothing to release. CreateEvaluationState and
    // FinishWrite compare it across calls that may run scripts, to notice that their pointers into
    // the state are out of date.
    ++m_EvaluationReleases;
    m_ControllerNode.Unlink();
    m_AvatarNode.Unlink();
}

void Animator::CollectMaterialRenderers()
{
    const AnimatorSceneBindings* bindings = m_Evaluation.sceneBindings;
    if (bindings == nullptr)
        return;
    for (uint32_t i = 0; i < bindings->floatCount; ++i)
    {
        const BoundBinding& bound = bindings->floats[i];
        // Several bindings can name one renderer: a colour animated by four float curves gives
        // four bindings. The HasEvent test below keeps it to one list entry and one callback.
        if (bound.kind != kRendererMaterialBinding || bound.object == nullptr)
            continue;
        auto* renderer = static_cast<Renderer*>(bound.object);
        // Watched so that one destroyed before the Animator is deactivated
        // leaves an empty entry; one listed by an earlier build stays once.
        if (renderer->HasEvent(&OnMaterialRendererEvent, this))
            continue;
        m_MaterialRenderers.PushBack(renderer);
        renderer->AddEvent(&OnMaterialRendererEvent, this);
    }
}

// Null entries are renderers that were destroyed earlier. The callback is removed before the
// property block is cleared, and the list is emptied at the end so a second call does nothing.
void Animator::ClearMaterialRenderers()
{
    for (Renderer* renderer : m_MaterialRenderers)
        if (renderer != nullptr)
        {
            renderer->RemoveEvent(&OnMaterialRendererEvent, this);
            renderer->ClearPropertyBlock();
        }
    m_MaterialRenderers.Clear();
}

void Animator::OnMaterialRendererEvent(void* userData, Object* renderer, int eventKind)
{
    if (eventKind != kObjectWillBeDestroyedEvent)
        return;
    // It goes with its event list: nothing to take back later.
    for (Renderer*& entry : static_cast<Animator*>(userData)->m_MaterialRenderers)
        if (entry == renderer)
            entry = nullptr;
}

void Animator::OnTransformChanged(int changeFlags)
{
    // With no controller memory the change is ignored without loss: completing the state goes
    // through CreateEvaluationState, which starts over and reads the whole transform again in
    // CreateAvatarState.
    if (m_Evaluation.memory == nullptr || m_Evaluation.memory->m_ControllerMemory.IsNull())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    palvic::xform& x = m_Evaluation.memory->m_AvatarX;
    // Just the flagged parts are read, so a pure move leaves the stored rotation and scale
    // untouched.
    if (changeFlags & kPositionChanged)
        x.t = PositionOf(*transform);
    if (changeFlags & kRotationChanged)
        x.q = RotationOf(*transform);
    if (changeFlags & kScaleChanged)
        x.s = ScaleOf(*transform);
}

// ---------------------------------------------------------------------------
// Batch steps

void Animator::AdvanceTime(float deltaTime)
{
    if (m_Evaluation.input == nullptr)
        return;
    if (std::isfinite(deltaTime))
    {
        // A finite delta arms the message again. For the deltas NaN, NaN, 0.016, NaN the error is
        // logged at the first and the last one, and the three bad steps run with a delta of 0.
        m_DeltaRefused = false;
        m_Evaluation.input->m_DeltaTime = deltaTime;
        return;
    }
    // The states hold still this step; the error is logged last, as a
    // script log handler may destroy the Animator there.
    m_Evaluation.input->m_DeltaTime = 0;
    if (m_DeltaRefused)
        return;
    m_DeltaRefused = true;
    ErrorStringObject(FormatString("The Animator of '%s' held its states still: the frame's delta time %g is not a "
                                   "finite number.",
                                   GetName(), static_cast<double>(deltaTime)),
                      GetInstanceID());
}

void Animator::EvaluateJob()
{
    AnimatorEvaluationState& e = m_Evaluation;
    // Reset before the readiness test, so an Animator that cannot be evaluated does not hand on
    // the displacement of an earlier step.
    deltaPosition = Vector3f(0, 0, 0);
    if (e.memory == nullptr || e.memory->m_ControllerMemory.IsNull() || e.sceneBindings == nullptr ||
        e.sceneBindings->valueBindings == nullptr || e.animationSetMemory == nullptr)
        return;
    const palvic::AvatarConstant& avatar = *e.avatarConstant;
    const palvic::AnimationSet& set = *e.animationSetBindings->animationSet;
    // The state machines run first: they advance the controller's states by the delta in the
    // input, and the controller evaluation then samples and blends for the states they arrived at.
    palvic::EvaluateStateMachines(avatar, *e.input, e.output, *e.memory, *e.workspace, *e.controllerConstant, set);
    palvic::EvaluateController(*e.sceneBindings->valueBindings, *e.input, *e.output, *e.memory, *e.workspace,
                               *e.animationSetMemory);
    palvic::MotionOutput* motion = e.output->m_MotionOutput;
    if (motion == nullptr)
        return;
    // The displacement the root motion gives the avatar root in world space:
    // the local delta scaled like the avatar (and the human) and turned by it.
    const palvic::xform& avatarX = e.memory->m_AvatarX;
    palvic::float4 local;
    if (palvic::IsHumanoid(avatar))
    {
        const float humanScale = palvic::HumanScale(*avatar.m_Human);
        motion->m_TargetX.t = motion->m_TargetX.t * humanScale;
        // Example: a local delta of (0, 0, 0.1) with an avatar scale of 2 and a human scale of 1.5
        // gives (0, 0, 0.3), which is then turned by the avatar's rotation. A generic avatar takes
        // the same path without the human scale and would give (0, 0, 0.2).
        local = motion->m_DX.t * avatarX.s * humanScale;
    }
    else if (palvic::HasGenericRootMotion(avatar))
        local = motion->m_DX.t * avatarX.s;
    else
        return;
    const palvic::float4 moved = palvic::QuatRotate(palvic::QuatNormalize(avatarX.q), local);
    deltaPosition = Vector3f(moved.x, moved.y, moved.z);
    // Comes after deltaPosition is computed, because `avatarX` refers to the record advanced here:
    // the displacement has to use the rotation from before this step.
    palvic::AccumulateAvatarX(avatar, *e.input, *e.output, *e.memory, *e.workspace);
}

void Animator::FireAnimationEvents()
{
    if (!HasControllerMemory())
        return;
    RuntimeAnimatorController* controller = m_Controller.Get();
    const palvic::ControllerWorkspace* workspace = m_Evaluation.workspace->m_ControllerWorkspace;
    if (controller == nullptr || workspace == nullptr)
        return;
    // The records' clips are taken before any handler runs: a handler may
    // change the controller's list or clear the state. The usual few go on
    // the stack (no block taken each frame); beyond them the list is copied.
    constexpr uint32_t kClipsOnStack = 16;
    PPtr<AnimationClip> recordClips[kClipsOnStack];
    AnimationClipList copied(kMemAnimation);
    const uint32_t count = workspace->m_ClipPlayedCount;
    const bool onStack = count <= kClipsOnStack;
    if (onStack)
    {
        const size_t clipCount = controller->GetAnimationClipCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            // An index outside the controller's list leaves the entry empty, and the firing loop
            // skips it.
            const int32_t index = workspace->m_ClipPlayedArray[i].m_ClipIndex;
            if (index >= 0 && static_cast<size_t>(index) < clipCount)
                recordClips[i] = controller->GetAnimationClipAt(static_cast<size_t>(index));
        }
    }
    else
        copied = controller->GetAnimationClips();
    // Kept as a number, since reading it from the object after a handler has destroyed it would
    // not be possible.
    const InstanceID self = GetInstanceID();
    for (uint32_t i = 0; i < count; ++i)
    {
        // A handler may destroy this Animator or clear what it built.
        if (FindLive(self) != this || !HasControllerMemory())
            return;
        // Copied by value, because the handlers called below may release the array it comes from.
        // The controller workspace is not null here: controller memory is set only after that
        // workspace was made.
        const palvic::ClipPlayedRecord record = m_Evaluation.workspace->m_ControllerWorkspace->m_ClipPlayedArray[i];
        AnimationClip* clip = nullptr;
        if (onStack)
            clip = recordClips[i].Get();
        else if (record.m_ClipIndex >= 0 && static_cast<size_t>(record.m_ClipIndex) < copied.Size())
            clip = copied[static_cast<size_t>(record.m_ClipIndex)].Get();
        if (clip == nullptr || !clip->HasEvents())
            continue;
        // The times are passed with the earlier one first. A clip playing backwards from 0.6 to
        // 0.2 has previous 0.6 and current 0.2, and the call gets 0.2 and 0.6, as it would for
        // playing forwards over the same stretch.
        if (record.m_Reverse)
            clip->FireEvents(this, record.m_CurrentTime, record.m_PreviousTime);
        else
            clip->FireEvents(this, record.m_PreviousTime, record.m_CurrentTime);
    }
}

// Looks the object up by ID and checks the exact class. Callers compare the result with `this`
// without dereferencing it, which works even after the Animator was destroyed and its memory
// reused by another object with a different ID.
Animator* Animator::FindLive(InstanceID id)
{
    Object* object = FindLiveObject(id);
    return object != nullptr && object->GetClassID() == kClassID ? static_cast<Animator*>(object) : nullptr;
}

bool Animator::IsHumanoid() const
{
    const palvic::AvatarConstant* constant = m_Evaluation.avatarConstant;
    // The default constant made for an Animator without an avatar does not count as humanoid,
    // whatever it contains.
    return constant != nullptr && !m_Evaluation.ownsAvatarConstant && palvic::IsHumanoid(*constant);
}

void Animator::ApplyRootMotion()
{
    AnimatorEvaluationState& e = m_Evaluation;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr || e.memory == nullptr || e.avatarConstant == nullptr)
        return;
    const bool noRootMotion = !palvic::IsHumanoid(*e.avatarConstant) && e.avatarConstant->m_RootMotionBoneIndex == -1;
    const InstanceID self = GetInstanceID();
    // Three ways to move the object, in this order: a handler for kOnAnimatorMove takes over
    // completely and nothing is written for it; otherwise built-in root motion is applied if the
    // avatar supports it and the setting is on; otherwise plain animated root channels are written
    // to the transform.
    if (gameObject->WillHandleMessage(kOnAnimatorMove))
    {
        gameObject->SendMessageToComponents(kOnAnimatorMove, MessageData());
        // The script may have destroyed the Animator or cleared its state.
        if (FindLive(self) != this || e.memory == nullptr)
            return;
        gameObject = GetGameObjectPtr();
        transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
        if (transform == nullptr)
            return;
    }
    else if (!noRootMotion && m_ApplyRootMotion)
        ApplyBuiltinRootMotion();
    else if (e.sceneBindings != nullptr && e.output->m_OutputValues != nullptr &&
             HasRootTransformChannels(*e.sceneBindings))
        WriteRootTransformValues(*e.sceneBindings, *e.output->m_OutputValues, *transform);
    if (FindLive(self) != this || e.memory == nullptr)
        return;
    // Takes over where the object really ended up, which may differ from the computed placement
    // when a handler moved it. The next step continues from there. Scale is not read here; it
    // follows OnTransformChanged.
    e.memory->m_AvatarX.t = PositionOf(*transform);
    e.memory->m_AvatarX.q = RotationOf(*transform);
}

void Animator::ApplyBuiltinRootMotion()
{
    AnimatorEvaluationState& e = m_Evaluation;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const palvic::float4 q =
        e.memory != nullptr ? palvic::QuatNormalize(e.memory->m_AvatarX.q) : palvic::float4(0, 0, 0, 1);
    const palvic::MotionOutput* motion = e.output != nullptr ? e.output->m_MotionOutput : nullptr;
    // Lives on the stack for the length of the message, so a receiver must not keep its address.
    // It may change the rotation and set `handled`. If it changes the rotation but leaves
    // `handled` false, the changed rotation is the one written below.
    RootMotionRecord record{deltaPosition, Quaternionf(q.x, q.y, q.z, q.w),
                            motion != nullptr ? motion->m_GravityWeight : 0.0F, false};
    const InstanceID self = GetInstanceID();
    gameObject->SendMessageToComponents(
        kOnAnimatorMoveBuiltin, MessageData(MessageIdentifier::kAnimatorMoveParameter, reinterpret_cast<intptr_t>(&record)));
    if (record.handled || FindLive(self) != this || e.memory == nullptr)
        return;
    if (Transform* transform = gameObject->GetTransform())
    {
        // The position is the one EvaluateJob has already accumulated, so it is set as an absolute
        // value. Adding deltaPosition here would apply the step twice.
        const palvic::float4& t = e.memory->m_AvatarX.t;
        transform->SetPositionAndRotation(Vector3f(t.x, t.y, t.z), record.rotation);
    }
}

uint32_t Animator::GetLayerCount() const
{
    const palvic::ControllerConstant* controller = m_Evaluation.controllerConstant;
    return controller != nullptr ? palvic::LinkedCount(controller->m_LayerArray) : 0;
}

bool Animator::LayerHasIKPass(uint32_t layer) const
{
    // Also covers an Animator without a controller constant, whose layer count is 0, so the
    // constant may be dereferenced after this test.
    if (layer >= GetLayerCount())
        return false;
    const palvic::LayerConstant* constant = m_Evaluation.controllerConstant->m_LayerArray.Data()[layer].Get();
    return constant != nullptr && constant->m_IKPass;
}

void Animator::SendOnAnimatorIK(int layer)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->WillHandleMessage(kOnAnimatorIK))
        gameObject->SendMessageToComponents(kOnAnimatorIK, MessageData::FromInt(layer));
}

void Animator::SetPassFlags(bool needsIK, bool needsWrite)
{
    palvic::AvatarWorkspace* workspace = m_Evaluation.workspace;
    if (workspace == nullptr || workspace->m_ControllerWorkspace == nullptr)
        return;
    // The IK flag holds until the next call, while WriteJob consumes the write flag; a write
    // therefore needs the flag set anew each time.
    workspace->m_ControllerWorkspace->m_EvaluateIKPass = needsIK;
    workspace->m_ControllerWorkspace->m_WriteSkeletonPose = needsWrite;
}

void Animator::HumanPoseJob()
{
    AnimatorEvaluationState& e = m_Evaluation;
    if (!HasControllerMemory())
        return;
    palvic::EvaluateAvatarIK(*e.avatarConstant, *e.input, *e.output, *e.memory, *e.workspace, e.controllerConstant);
}

void Animator::IKJob()
{
    AnimatorEvaluationState& e = m_Evaluation;
    if (!HasControllerMemory() || e.workspace->m_ControllerWorkspace == nullptr ||
        !e.workspace->m_ControllerWorkspace->m_EvaluateIKPass)
        return;
    // The retargeting comes second because it carries the human pose, as changed by the IK pass,
    // over to the avatar's skeleton.
    palvic::RunIKPass(*e.avatarConstant, *e.input, *e.output, *e.memory, *e.workspace, e.controllerConstant);
    palvic::RetargetToAvatarSkeleton(*e.avatarConstant, *e.input, *e.output, *e.memory, *e.workspace,
                                     e.controllerConstant);
}

void Animator::WriteJob()
{
    // Cleared before the early returns, so that a result from an earlier pass cannot make
    // FinishWrite believe that this pass's notices were sent.
    m_TransformNoticesSent = false;
    AnimatorEvaluationState& e = m_Evaluation;
    if (e.workspace == nullptr || e.workspace->m_ControllerWorkspace == nullptr ||
        !e.workspace->m_ControllerWorkspace->m_WriteSkeletonPose)
        return;
    e.workspace->m_ControllerWorkspace->m_WriteSkeletonPose = false;
    if (e.sceneBindings == nullptr || e.output->m_OutputValues == nullptr)
        return;
    if (m_HasTransformHierarchy)
    {
        // The skeleton pose is written first and the animated values after it, so where both reach
        // the same transform the animated value stands.
        if (IsHumanoid() && e.avatarBindings != nullptr && e.output->m_OutputSkeletonPose != nullptr)
            WriteSkeletonPoseToTransforms(*e.avatarBindings, *e.output->m_OutputSkeletonPose);
        GameObject* gameObject = GetGameObjectPtr();
        WriteTransformValues(*e.sceneBindings, *e.output->m_OutputValues,
                             gameObject != nullptr ? gameObject->GetTransform() : nullptr);
    }
    else if (e.sceneBindings->valueBindings != nullptr)
        e.unplacedPoseNodes = palvic::WriteSkeletonPoseOutput(*e.sceneBindings->valueBindings, *e.output, *e.memory);
}

void Animator::SendUnheardTransformNoticesJob()
{
    const AnimatorEvaluationState& e = m_Evaluation;
    // Applies to Animators that write real transforms. In the other cases m_TransformNoticesSent
    // keeps the false that WriteJob gave it.
    if (!m_HasTransformHierarchy || e.memory == nullptr || !HasAnimatedTransforms(e.sceneBindings, e.avatarBindings))
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr)
        m_TransformNoticesSent = transform->SendPendingTransformChangesUnheard();
}

void Animator::FinishWrite(float deltaTime, uint32_t pendingRaisedCount)
{
    // The job's notices count only if no further transform change was raised since the caller took
    // its number. With 12 passed in and 13 counted now, something changed in between and the
    // result of the job is not relied on.
    const bool noticesSent = m_TransformNoticesSent && pendingRaisedCount == Transform::GetPendingRaisedCount();
    m_TransformNoticesSent = false;
    AnimatorEvaluationState& e = m_Evaluation;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || e.memory == nullptr)
        return;
    if (m_HasTransformHierarchy && !noticesSent)
        FlushAnimatedTransforms(*gameObject->GetTransform(), e.sceneBindings, e.avatarBindings);
    else if (e.avatarConstant != nullptr && e.memory->m_SkeletonPoseOutputReady &&
             e.output->m_OutputSkeletonPose != nullptr && e.avatarBindings != nullptr)
        WriteExposedTransforms(*e.avatarBindings, *e.output->m_OutputSkeletonPose);
    if (e.sceneBindings != nullptr && e.output->m_OutputValues != nullptr)
    {
        // The writes may run scripts that destroy this Animator or release what it built.
        struct Owner
        {
            const Animator* animator;
            InstanceID id;
            uint32_t releases;
        } owner{this, GetInstanceID(), m_EvaluationReleases};
        BoundWriteCheck check;
        check.owner = &owner;
        check.stillBound = [](const void* data) {
            // The lookup comes first in the test, so the Animator's release count is read only
            // after the Animator was found alive.
            const Owner& o = *static_cast<const Owner*>(data);
            return FindLive(o.id) == o.animator && o.animator->m_EvaluationReleases == o.releases;
        };
        // A false result means that the owner or its state is gone, and `e` with it, so nothing
        // below may run.
        if (!ApplyFloatValues(*e.sceneBindings, *e.output->m_OutputValues, check) ||
            !ApplyReferenceValues(*e.sceneBindings, *e.output->m_OutputValues, check))
            return;
    }
    // A pass with a delta of 0 leaves the first-evaluation mark standing; SetVisible relies on
    // this when it decides whether the state machines still have to run.
    if (deltaTime != 0)
        e.memory->m_FirstEval = false;
    // Logged last and marked first: a script log handler may destroy the
    // Animator at the message.
    if (e.unplacedPoseNodes == 0 || e.unplacedPoseReported)
        return;
    // The mark is part of the evaluation state and is reset with it, so the message can come once
    // for each state built and not once per frame.
    e.unplacedPoseReported = true;
    ErrorStringObject(FormatString("The Animator of '%s' could not place %u of its bones: composed with their "
                                   "parents, their positions or scales are not a finite number, so they stand in "
                                   "their default pose (or at their parent) instead.",
                                   GetName(), e.unplacedPoseNodes),
                      GetInstanceID());
}

// ---------------------------------------------------------------------------
// Parameters

uint32_t Animator::StringToHash(const char* name)
{
    // CRC-32 of the name's bytes, case-sensitive and without the terminating zero: "123456789"
    // gives 0xCBF43926. An empty name gives 0, as the CRC of no bytes does, and a null name is
    // treated the same.
    if (name == nullptr || name[0] == '\0')
        return 0;
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
}

ParameterStatus Animator::SetBoolValue(uint32_t id, bool value)
{
    if (m_Evaluation.memory == nullptr || m_Evaluation.memory->m_ControllerMemory.IsNull() ||
        m_Evaluation.controllerConstant == nullptr)
        return kParameterAnimatorNotReady;
    const palvic::ValueArrayConstant* parameters = m_Evaluation.controllerConstant->m_Values.Get();
    // Finds the place in the controller's parameter list by hash. The same place is used to look
    // into the animation set's table, but the value itself is stored under the parameter's own
    // m_Index.
    const int32_t index = palvic::FindValueIndex(parameters, id);
    if (index < 0)
        return kParameterNotFound;
    const palvic::AnimationSet* set =
        m_Evaluation.animationSetBindings != nullptr ? m_Evaluation.animationSetBindings->animationSet : nullptr;
    // An entry other than -1 means that a clip curve drives this parameter, so a value set by
    // script is refused. This is tested before the type, so a curve-driven float reports the curve
    // and not a mismatch.
    if (set != nullptr && set->m_ValueIndexTable != nullptr && static_cast<uint32_t>(index) < set->m_ValueCount &&
        set->m_ValueIndexTable[index] != -1)
        return kParameterControlledByCurve;
    const palvic::ValueConstant& parameter = parameters->m_ValueArray[static_cast<uint32_t>(index)];
    // Triggers are stored among the bools, so both types pass.
    if (parameter.m_Type != palvic::kBoolType && parameter.m_Type != palvic::kTriggerType)
        return kParameterTypeMismatch;
    palvic::ValueArray* values = m_Evaluation.memory->m_ControllerMemory->m_Values.Get();
    if (values == nullptr || parameter.m_Index >= values->m_BoolCount)
        return kParameterNotFound;
    // m_Index counts within the bool values, not within the parameter list: a bool at place 4 of
    // the list with m_Index 1 is written to m_BoolValues[1].
    values->m_BoolValues.Get()[parameter.m_Index] = value;
    return kParameterSet;
}

void Animator::ReportParameterStatus(ParameterStatus status, const char* name)
{
    const char* shown = name != nullptr ? name : "";
    // kParameterAnimatorNotReady falls to the default case and is not logged; a caller learns of
    // it from the returned status alone.
    switch (status)
    {
        case kParameterTypeMismatch:
            ErrorString(FormatString("Parameter type '%s' does not match.", shown));
            break;
        case kParameterNotFound:
            ErrorString(FormatString("Parameter '%s' does not exist.", shown));
            break;
        case kParameterControlledByCurve:
            ErrorString(FormatString("Parameter '%s' is controlled by a curve.", shown));
            break;
        default:
            break;
    }
}

ParameterStatus Animator::SetTriggerByName(const char* name)
{
    // The lookup goes by hash; the name is passed along just for the message, since the hash
    // cannot be turned back into it.
    const ParameterStatus status = SetTrigger(StringToHash(name));
    if (status != kParameterSet)
        ReportParameterStatus(status, name);
    return status;
}

ParameterStatus Animator::ResetTriggerByName(const char* name)
{
    const ParameterStatus status = ResetTrigger(StringToHash(name));
    if (status != kParameterSet)
        ReportParameterStatus(status, name);
    return status;
}

// ---------------------------------------------------------------------------
// Culling

void Animator::OnDidAddComponent(Object* component)
{
    // A renderer added later has to be found too, so the whole collection is made anew.
    if (component != nullptr && IsClassDerivedFrom(component->GetClassID(), Renderer::kClassID))
        SetupCulling();
}

void Animator::SetupCulling()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // Removed before collecting again, so no renderer is listed or called back twice. In the modes
    // that do not cull by visibility the list then stays empty and the Animator counts as visible.
    RemoveRendererCallbacks();
    if (m_CullingMode != kCullWhenInvisible)
    {
        m_Visible = true;
        return;
    }
    if (Transform* transform = gameObject->GetTransform())
        CollectRenderers(*transform);
    if (m_Renderers.Empty())
        m_Visible = AnyRendererVisible();
}

void Animator::CollectRenderers(Transform& transform)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        if (auto* renderer = static_cast<Renderer*>(gameObject->FindComponent(Renderer::kClassID)))
        {
            m_Renderers.PushBack(renderer);
            renderer->AddEvent(&OnRendererEvent, this);
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectRenderers(*child);
}

void Animator::RemoveRendererCallbacks()
{
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveEvent(&OnRendererEvent, this);
    m_Renderers.Clear();
}

bool Animator::AnyRendererVisible() const
{
    for (Renderer* renderer : m_Renderers)
        if (renderer->IsVisibleInScene())
            return true;
    return false;
}

void Animator::SetVisible(bool visible)
{
    // Only the change from hidden to visible triggers an update; a repeated call with true, for
    // instance from a second renderer coming into view, does nothing more.
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    if (!becameVisible || !IsWorldPlaying())
        return;
    const TimeSource* clock = GetTimeSource();
    const float deltaTime = clock != nullptr ? clock->GetDeltaTime() : 0.0F;
    // IsReady stands last because it may build the whole state. Once it returns true, the memory
    // read below exists; if it destroyed the Animator it returned false, and no member is touched
    // after that.
    if (deltaTime == 0 || (normalListIndex == -1 && fixedListIndex == -1) || !IsReady())
        return;
    // Shows the current pose at once; the state machines run first while
    // no post pass with a delta has cleared the first evaluation yet.
    const bool firstEval = m_Evaluation.memory->m_FirstEval;
    m_Evaluation.memory->m_FirstEval = true;
    Animator* self = this;
    AnimatorManager::UpdateAnimators(&self, 1, firstEval, true, deltaTime, 0);
}

void Animator::OnRendererEvent(void* userData, Object* renderer, int eventKind)
{
    auto* self = static_cast<Animator*>(userData);
    switch (eventKind)
    {
        case Renderer::kBecameVisibleEvent:
            self->SetVisible(true);
            break;
        case Renderer::kBecameInvisibleEvent:
            // One renderer going out of view does not hide the Animator while another is still
            // visible, so the list is asked again.
            self->SetVisible(self->AnyRendererVisible());
            break;
        case kObjectWillBeDestroyedEvent:
        {
            DynamicArray<Renderer*>& list = self->m_Renderers;
            for (size_t i = 0; i < list.Size(); ++i)
                if (list[i] == renderer)
                {
                    // The last entry fills the gap and the list shrinks by one, which changes the
                    // order but nothing relies on it. With a single entry it is copied onto itself
                    // and removed. No RemoveEvent is needed, as the renderer is going away.
                    list[i] = list[list.Size() - 1];
                    list.PopBack();
                    break;
                }
            self->SetVisible(self->AnyRendererVisible());
            break;
        }
        default:
            break;
    }
}

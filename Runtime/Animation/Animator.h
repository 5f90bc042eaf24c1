#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"

class Avatar;
class Renderer;
class RuntimeAnimatorController;
class Transform;
struct AnimationSetBindings;
struct AnimatorSceneBindings;
struct AvatarTransformBindings;
namespace palvic
{
struct AnimationSetMemory;
struct AvatarConstant;
struct AvatarInput;
struct AvatarMemory;
struct AvatarOutput;
struct AvatarWorkspace;
struct ControllerConstant;
struct SkeletonPose;
} // namespace palvic

// What an Animator built from its avatar and controller: the runtime records
// and the scene bindings. All pointers are null when nothing is built; the
// memory is there only together with the input, workspace and output.
struct AnimatorEvaluationState
{
    palvic::AvatarConstant* avatarConstant = nullptr;
    palvic::AvatarInput* input = nullptr;
    palvic::AvatarWorkspace* workspace = nullptr;
    palvic::AvatarMemory* memory = nullptr;
    palvic::AvatarOutput* output = nullptr;
    const palvic::ControllerConstant* controllerConstant = nullptr;
    palvic::AnimationSetMemory* animationSetMemory = nullptr;
    AnimatorSceneBindings* sceneBindings = nullptr;
    AvatarTransformBindings* avatarBindings = nullptr;
    // The controller's own; not released by the Animator.
    AnimationSetBindings* animationSetBindings = nullptr;
    // The avatar constant is the default one the Animator made itself.
    bool ownsAvatarConstant = false;
    // Without transform hierarchy: how many bones the last write could not
    // place as evaluated (composed past the float range), and whether that
    // was reported (once for the state, not every frame).
    uint32_t unplacedPoseNodes = 0;
    bool unplacedPoseReported = false;
};

// The result of a parameter write.
enum ParameterStatus : int32_t
{
    kParameterSet = 0,
    kParameterTypeMismatch = 1,
    kParameterNotFound = 2,
    kParameterAnimatorNotReady = 3,
    kParameterControlledByCurve = 4,
};

// Plays a state-machine controller on its game object. From its avatar and
// controller it builds the evaluation state (runtime records and the
// bindings to the objects below the avatar root); the AnimatorManager
// evaluates every listed Animator. It watches the renderers below it for
// culling and clears what it built when the avatar, the controller or a clip
// changes. Main thread only, apart from the manager's batches.
class Animator : public Behaviour
{
    ORVEL_OBJECT_CLASS(Animator, Behaviour, 95)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum CullingMode : int32_t
    {
        kAlwaysAnimate = 0,
        // Animates only while a renderer of the hierarchy is visible.
        kCullWhenInvisible = 1,
    };
    enum UpdateMode : int32_t
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };

    Animator(MemoryLabel label, ObjectCreationMode mode);
    ~Animator() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    // The module's start: message handlers, the manager, the runtime's
    // former field names, the hash table and the name tables.
    static void InitializeClass();
    static void CleanupClass();
    // The runtime constants' former field names and the muscle curve names
    // (also recorded with the class hand-over, before any data is read).
    static void RegisterFieldRenames();

    void AwakeAfterLoad(AwakeMode mode) override;
    // Nothing of the animator's own needs a repair; its game object link gets
    // the component's, or an animator its game object does not list would
    // outlive that game object.
    void CheckConsistency() override { Super::CheckConsistency(); }
    void ResetToDefaults() override;
    void Deactivate(DeactivateMode mode) override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;
    virtual void OnTransformChanged(int changeFlags);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The live Animator with this id; null for none (nothing is loaded).
    static Animator* FindLive(InstanceID id);

    // The parameter id of a name: its CRC-32; 0 for null.
    static uint32_t StringToHash(const char* name);

    // Builds the evaluation state when it is missing; true when the
    // controller memory is there.
    bool IsReady();
    // The same test without building anything.
    bool HasControllerMemory() const;
    ParameterStatus SetBoolValue(uint32_t id, bool value);
    ParameterStatus SetTrigger(uint32_t id) { return SetBoolValue(id, true); }
    ParameterStatus ResetTrigger(uint32_t id) { return SetBoolValue(id, false); }
    // Logs what went wrong with the parameter `name`; status 3 logs nothing.
    static void ReportParameterStatus(ParameterStatus status, const char* name);
    // The script calls by name: a failed write is reported.
    ParameterStatus SetTriggerByName(const char* name);
    ParameterStatus ResetTriggerByName(const char* name);

    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    Avatar* GetAvatar() const;
    void SetAvatar(Avatar* avatar);
    const palvic::AvatarConstant* GetAvatarConstantEnsured();
    const palvic::SkeletonPose* GetSkeletonPoseIfReady() const;
    const AnimatorEvaluationState& GetEvaluationState() const { return m_Evaluation; }

    // False when a script log handler destroyed the animator meanwhile (a
    // refused controller or avatar logs).
    bool CreateEvaluationState();
    void ClearEvaluationState();

    // The batch's per-Animator steps (AnimatorManager::UpdateAnimators).
    // Main thread: the delta of the next evaluation. One that is no finite
    // number is logged and taken as 0: it would leave every state time no
    // number for good.
    void AdvanceTime(float deltaTime);
    // Job: the state machines advance, the clips are sampled and blended,
    // and root motion moves the avatar root (deltaPosition is its
    // world-space displacement).
    void EvaluateJob();
    // Main thread, after the evaluation: the clip events passed.
    void FireAnimationEvents();
    // Main thread, after every Animator's events: an "OnAnimatorMove" script
    // takes root motion over; otherwise the root motion (or the clips' values
    // for the Animator's own transform) moves the transform; the avatar root
    // then follows the transform.
    void ApplyRootMotion();
    // "OnAnimatorMoveBuiltin" to the game object; the transform is placed
    // at the avatar root unless a body handled the record.
    void ApplyBuiltinRootMotion();
    // The avatar resolves and has a human with a skeleton.
    bool IsHumanoid() const;
    // Layers of the controller in use (0 without one) and whether a layer
    // asks for the IK pass.
    uint32_t GetLayerCount() const;
    bool LayerHasIKPass(uint32_t layer) const;
    // Main thread: "OnAnimatorIK"(layer) when a script of the game object
    // implements it.
    void SendOnAnimatorIK(int layer);
    // Main thread, between the post pass's stages: what the next IK and
    // write jobs do.
    void SetPassFlags(bool needsIK, bool needsWrite);
    // Job: the humanoid body and goal pose with the feet stabilised.
    void HumanPoseJob();
    // Job: when asked, the IK pass and the retargeting onto the skeleton.
    void IKJob();
    // Job, when asked: the transform channels (with a hierarchy; a
    // humanoid's skeleton pose first) or the global skeleton pose (without
    // one). Notices stay pending for FinishWrite.
    void WriteJob();
    // Job, after the last write, for an Animator active in the hierarchy
    // whose transforms no other job of the stage reaches: the notices of
    // its written transforms when none of them has a listener
    // (Transform::SendPendingTransformChangesUnheard).
    void SendUnheardTransformNoticesJob();
    // Main thread: the pending transform notices (with a hierarchy) or the
    // exposed transforms (without), the float and reference values; the
    // first evaluation ends with a non-zero delta. The notices are not
    // walked again when the job sent them and `pendingRaisedCount` (the
    // Transform's count taken before the write stage) shows no transform
    // made since.
    void FinishWrite(float deltaTime, uint32_t pendingRaisedCount);

    // Culling.
    void SetupCulling();
    void SetVisible(bool visible);
    bool AnyRendererVisible() const;
    bool IsVisible() const { return m_Visible; }
    const DynamicArray<Renderer*>& GetCullingRenderers() const { return m_Renderers; }
    const DynamicArray<Renderer*>& GetMaterialRenderers() const { return m_MaterialRenderers; }

    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode) { m_CullingMode = mode; }
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool has) { m_HasTransformHierarchy = has; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    // The controller reference is set (whether or not it resolves).
    bool HasControllerReference() const { return m_Controller.GetInstanceID() != 0; }

    // Kept by the AnimatorManager: the position in its lists, -1 for none.
    int32_t normalListIndex = -1;
    int32_t fixedListIndex = -1;
    Vector3f deltaPosition = Vector3f(0, 0, 0);

    // The names of the human bones (body, then the fingers of the left and
    // the right hand) and muscles, built at the module's start and released
    // at its clean-up; empty outside.
    static const std::vector<std::string>& GetHumanBoneNames();
    static const std::vector<std::string>& GetHumanMuscleNames();

private:
    // The records freed and the listener nodes detached; no event.
    void ReleaseEvaluationState();
    void CreateAvatarState(palvic::AvatarConstant* constant);
    void CreateControllerState(const palvic::ControllerConstant& constant, AnimationSetBindings& setBindings);
    Transform& GetAvatarRoot();
    void CollectMaterialRenderers();
    void ClearMaterialRenderers();
    void CollectRenderers(Transform& transform);
    void RemoveRendererCallbacks();
    void SyncUpdateListMembership();
    void OnDidAddComponent(Object* component);
    static void OnRendererEvent(void* userData, Object* renderer, int eventKind);
    static void OnMaterialRendererEvent(void* userData, Object* renderer, int eventKind);

    bool m_Visible = false;
    int32_t m_CullingMode = kAlwaysAnimate;
    int32_t m_UpdateMode = kUpdateNormal;
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    palvic::memory::PalvicAllocator m_Allocator{kMemAnimation};
    // The runtime records an evaluation reads and writes (input, memory,
    // workspace, output, the controller's and the clips' blocks), built and
    // released together: kept in blocks of their own, so that the job that
    // evaluates this Animator touches memory no other Animator's job writes
    // and finds its records side by side.
    palvic::memory::ChainedAllocator m_EvaluationArena{palvic::kEvaluationArenaBlockSize};
    AnimatorEvaluationState m_Evaluation;
    bool m_ApplyRootMotion = true;
    DynamicArray<Renderer*> m_Renderers{kMemDynamicArray};
    DynamicArray<Renderer*> m_MaterialRenderers{kMemDynamicArray};
    ListenerNode m_AvatarNode;
    ListenerNode m_ControllerNode;
    bool m_AllowConstantClipSamplingOptimization = true;
    bool m_HasTransformHierarchy = true;
    // Set by SendUnheardTransformNoticesJob, cleared by WriteJob and FinishWrite.
    bool m_TransformNoticesSent = false;
    // Counts the releases of the evaluation state: a script run in the middle
    // of a step tells by it whether what the step holds is still there.
    uint32_t m_EvaluationReleases = 0;
    // The controller constant last refused as unplayable (already reported);
    // forgotten when the controller changes, another is set or the Animator awakes.
    const palvic::ControllerConstant* m_RefusedController = nullptr;
    // The last delta handed to AdvanceTime was no finite number (reported
    // once until a finite one comes).
    bool m_DeltaRefused = false;
};

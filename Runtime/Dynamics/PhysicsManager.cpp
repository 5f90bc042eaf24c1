#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/BodySyncRecord.h"
#include "Runtime/Dynamics/SharedCollisionMeshes.h"
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Dynamics/Cloth/Cloth.h"
#include "Runtime/Dynamics/Cloth/SkinnedCloth.h"
#include "Runtime/Dynamics/Colliders/CharacterController.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Joints/Joint.h"
#include "Runtime/Dynamics/PhysicsScriptCalls.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsErrorStream.h"
#include "Runtime/Dynamics/MeshCollisionSource.h"
#include "Runtime/Dynamics/PhysicsModuleInterface.h"
#include "Runtime/Dynamics/PhysicsReports.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
const Vector3f kDefaultGravity(0.0F, -9.81F, 0.0F);
constexpr uint32_t kEveryLayer = 0xFFFFFFFFu;
constexpr int32_t kDefaultSolverIterations = 6;
constexpr float kDefaultSkinWidth = 0.01F;
// Written in place of the kit-held values while the kit failed to load.
constexpr float kUnloadedBounceThreshold = 2.0F;
constexpr float kUnloadedSleepVelocity = 0.15F;
constexpr float kUnloadedSleepAngularVelocity = 0.14F;
constexpr float kUnloadedMaxAngularVelocity = 7.0F;
constexpr float kUnloadedMinPenetration = 1.0F;
// Contact report wishes of actor groups 0 (none), 1 (start, end) and 2 (also touching).
constexpr uint32_t kActorGroupNotify[3] = {0, kKitNotifyOnStartTouch | kKitNotifyOnEndTouch,
                                           kKitNotifyOnStartTouch | kKitNotifyOnEndTouch | kKitNotifyOnTouch};
constexpr int kMaxClothScenes = 32;

// Module-wide kit objects: main thread only, from module start to module end.
PhysicsKitSDK* s_SDK = nullptr;
PhysicsKitScene* s_MainScene = nullptr;
PhysicsKitScene* s_InactiveScene = nullptr;
std::vector<PhysicsKitScene*> s_ClothScenes;
PhysicsErrorStream* s_ErrorStream = nullptr;
PhysicsRaycast* s_Raycast = nullptr;
PhysicsModuleInterface* s_Interface = nullptr;

void CreatePhysicsScenes()
{
    PhysicsKitSceneDesc desc;
    desc.gravity = kDefaultGravity;
    if (s_InactiveScene == nullptr)
        s_InactiveScene = s_SDK->CreateScene(desc);
    s_MainScene = s_SDK->CreateScene(desc);
    if (s_MainScene == nullptr)
        return;
    s_MainScene->SetGravity(kDefaultGravity);
    s_MainScene->SetTiming(1.0F, 8, kKitTimeStepVariable);

    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const size_t clothSlots = processors < 2 ? 1 : std::min<size_t>(4 * processors, kMaxClothScenes);
    s_ClothScenes.assign(clothSlots, nullptr);

    for (uint16_t a = 0; a < 3; ++a)
    {
        for (uint16_t b = 0; b < 3; ++b)
            s_MainScene->SetActorGroupPairFlags(a, b, kActorGroupNotify[a] | kActorGroupNotify[b]);
    }
    s_MainScene->SetGroupCollisionFlag(3, 3, false);
    AttachReportHandlers(*s_MainScene);

    PhysicsKitMaterialDesc frictionless;
    frictionless.dynamicFriction = 0.0F;
    frictionless.staticFriction = 0.0F;
    frictionless.restitution = 0.0F;
    frictionless.directionOfAnisotropy = Vector3f(1.0F, 0.0F, 0.0F);
    frictionless.flags = 0;
    s_MainScene->CreateMaterial(frictionless);
    PhysicsKitMaterialDesc frictionDisabled = frictionless;
    frictionDisabled.flags = kKitMaterialDisableFriction;
    s_MainScene->CreateMaterial(frictionDisabled);
}

// Every cloth component gives its kit cloth up before the scenes it lives in go.
void ReleaseAllKitCloths()
{
    std::vector<Object*> cloths;
    FindAllObjectsOfClass(Cloth::kClassID, &cloths, false);
    for (Object* object : cloths)
        static_cast<Cloth*>(object)->Release();
}

void ReleaseClothScenes()
{
    for (PhysicsKitScene*& scene : s_ClothScenes)
    {
        if (scene != nullptr)
            s_SDK->ReleaseScene(*scene);
        scene = nullptr;
    }
}

struct SavedMaterial
{
    PhysicMaterial* material;
    // The kit's errors and the engine's own are logged on the way, and a log
    // handler may destroy any material of the list.
    ObjectLifeCheck life;
    PhysicsKitMaterialDesc desc;
};

// Every live PhysicMaterial with a kit material gives it up, keeping its state.
std::vector<SavedMaterial> SavePhysicMaterialStates()
{
    std::vector<SavedMaterial> saved;
    std::vector<Object*> materials;
    FindAllObjectsOfClass(PhysicMaterial::kClassID, &materials, false);
    std::vector<ObjectLifeCheck> lives;
    lives.reserve(materials.size());
    for (Object* object : materials)
        lives.emplace_back(*object);
    for (size_t i = 0; i < materials.size(); ++i)
    {
        if (!lives[i].IsAlive())
            continue;
        auto* material = static_cast<PhysicMaterial*>(materials[i]);
        PhysicsKitMaterial* kitMaterial = material->GetKitMaterial();
        if (kitMaterial == nullptr)
            continue;
        SavedMaterial entry{material, lives[i], PhysicsKitMaterialDesc()};
        entry.desc.directionOfAnisotropy = Vector3f(1.0F, 0.0F, 0.0F);
        kitMaterial->SaveToDesc(entry.desc);
        s_MainScene->ReleaseMaterial(*kitMaterial);
        material->SetKitMaterial(nullptr, material->GetMaterialIndex());
        saved.push_back(entry);
    }
    return saved;
}

float FixedDeltaTime()
{
    const TimeSource* clock = GetTimeSource();
    return clock != nullptr ? clock->GetFixedDeltaTime() : 0.02F;
}

// A pose write reads the Transform's pose, flags, children and parent link,
// over four cache lines.
void PrefetchTransform(const Transform* transform)
{
    if (const char* address = reinterpret_cast<const char*>(transform))
        for (size_t line = 0; line < 4; ++line)
            __builtin_prefetch(address + line * 64);
}

void PrefetchRecord(const BodySyncRecord* record)
{
    __builtin_prefetch(record);
    __builtin_prefetch(reinterpret_cast<const char*>(record) + 64);
}

// The passes over the moved bodies ask for what they read ahead, stage by
// stage, each stage through what the one before it brought: the actor, then
// its record and pose, then the Transform the record names (only a hint: the
// record is asked whether it still holds). Each stage runs this many bodies
// ahead of the body being written.
constexpr size_t kActorsAhead = 12;
constexpr size_t kRecordsAhead = 8;
constexpr size_t kTransformsAhead = 4;

BodySyncRecord* RecordOfMoved(const std::vector<PhysicsKitActor*>& moved, std::vector<BodySyncRecord>& records, size_t i)
{
    const int32_t slot = moved[i]->userIndex;
    return slot >= 0 && static_cast<size_t>(slot) < records.size() ? &records[slot] : nullptr;
}

void PrefetchMovedStages(const std::vector<PhysicsKitActor*>& moved, std::vector<BodySyncRecord>& records, size_t i, bool actors,
                         bool recordsAndPoses, bool transforms)
{
    const size_t n = moved.size();
    if (actors && i + kActorsAhead < n)
        __builtin_prefetch(moved[i + kActorsAhead]);
    if (recordsAndPoses && i + kRecordsAhead < n)
        if (const BodySyncRecord* record = RecordOfMoved(moved, records, i + kRecordsAhead))
        {
            PrefetchRecord(record);
            moved[i + kRecordsAhead]->PrefetchPose();
        }
    if (transforms && i + kTransformsAhead < n)
        if (const BodySyncRecord* record = RecordOfMoved(moved, records, i + kTransformsAhead))
            PrefetchTransform(record->transform);
}

// Before the first body: what the stages would have asked for in the
// iterations before it.
void PrefetchMovedStart(const std::vector<PhysicsKitActor*>& moved, std::vector<BodySyncRecord>& records)
{
    const size_t n = moved.size();
    for (size_t i = 0; i < std::min(n, kActorsAhead); ++i)
        __builtin_prefetch(moved[i]);
    for (size_t i = 0; i < std::min(n, kRecordsAhead); ++i)
        if (const BodySyncRecord* record = RecordOfMoved(moved, records, i))
        {
            PrefetchRecord(record);
            moved[i]->PrefetchPose();
        }
    for (size_t i = 0; i < std::min(n, kTransformsAhead); ++i)
        if (const BodySyncRecord* record = RecordOfMoved(moved, records, i))
            PrefetchTransform(record->transform);
}

// As the stages above, for the write-back's records sorted by depth, which
// the sort just read: the records' poses and the actors' poses, then the Transforms.
void PrefetchSortedStage(const std::vector<int32_t>& slots, std::vector<BodySyncRecord>& records, size_t i, bool poses, bool transforms)
{
    if (poses && i < slots.size())
    {
        const BodySyncRecord& record = records[slots[i]];
        __builtin_prefetch(reinterpret_cast<const char*>(&record) + 64);
        if (record.actor != nullptr)
            record.actor->PrefetchPose();
    }
    if (transforms && i < slots.size())
        PrefetchTransform(records[slots[i]].transform);
}

// Writes a simulated or smoothed pose. What the notice would do when nobody
// else hears it: the cached matrices go.
void WritePose(Transform& transform, bool silent, const Vector3f& position, const Quaternionf& rotation)
{
    if (silent)
        transform.SetPositionAndRotationUnheard(position, rotation);
    else
        transform.SetPositionAndRotation(position, rotation);
}

// What the kit says inside its step is logged once the step is over: a script
// log handler may destroy or switch off what the kit is still walking.
void HoldKitMessages()
{
    if (s_ErrorStream != nullptr)
        s_ErrorStream->Hold();
}

void ReleaseKitMessages()
{
    if (s_ErrorStream != nullptr)
        s_ErrorStream->Release();
}

void SimulateMainScene(float dt)
{
    HoldKitMessages();
    s_MainScene->Simulate(dt);
    s_MainScene->FlushStream();
    s_MainScene->FetchResults(true);
    ReleaseKitMessages();
}

// The fixed step: simulate, write the simulated poses back parents first,
// then send what the kit reported.
void PhysicsFixedStep()
{
    PhysicsManager* manager = GetPhysicsManager();
    if (s_MainScene == nullptr || manager == nullptr)
        return;
    manager->ClearTeleportMarks();
    if (s_InactiveScene != nullptr)
        s_InactiveScene->FlushCaches();
    SimulateMainScene(FixedDeltaTime());
    manager->WriteBackSimulatedPoses();
    ProcessPhysicsReports();
}

// Slot 5: smooths the rendered pose of bodies between fixed steps.
void PhysicsInterpolate()
{
    PhysicsManager* manager = GetPhysicsManager();
    const TimeSource* clock = GetTimeSource();
    if (s_MainScene == nullptr || manager == nullptr || clock == nullptr)
        return;
    const float d = static_cast<float>(clock->GetCurTime()) - static_cast<float>(clock->GetLastFixedStepTime());
    manager->InterpolateBodies(d, FixedDeltaTime());
}

// Slot 6: time stands still, yet moved objects still meet triggers.
void PhysicsRefreshWhileStopped()
{
    if (s_MainScene == nullptr)
        return;
    // Kinematic bodies may reach their targets in it: no pose written before still holds.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->NoteSimulateWithoutStep();
    HoldKitMessages();
    s_MainScene->Simulate(0.0F);
    s_MainScene->FlushCaches();
    s_MainScene->FlushStream();
    s_MainScene->FetchResults(true);
    ReleaseKitMessages();
    ProcessPhysicsReports();
}

// Slot 8: last frame's smoothed poses give way to the simulated ones.
void PhysicsRestorePoses()
{
    // Without a main scene the restore does nothing by itself.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->RestoreSimulatedPoses();
}

void* ClothSceneJob(void* userData)
{
    const ClothSceneJobData& job = *static_cast<ClothSceneJobData*>(userData);
    RunClothSceneStep(*job.scene, job.gravity, job.fixedDeltaTime, job.smoothedDelta);
    return nullptr;
}

// Slot 7: the skinned cloths' scenes step on the job workers. What the kit
// says meanwhile, on whichever thread, is logged here once they are done.
void PhysicsClothStep()
{
    PhysicsManager* manager = GetPhysicsManager();
    if (s_SDK == nullptr || manager == nullptr)
        return;
    HoldKitMessages();
    manager->StepCloth();
    manager->FinishClothStep();
    ReleaseKitMessages();
}

void PhysicsManagerCleanup()
{
    CleanupPhysicsModule();
}
} // namespace

PhysicsKitSDK* GetPhysicsSDK()
{
    return s_SDK;
}

PhysicsKitScene* GetMainPhysicsScene()
{
    return s_MainScene;
}

PhysicsKitScene* GetInactivePhysicsScene()
{
    return s_InactiveScene;
}

PhysicsManager* GetPhysicsManager()
{
    return dynamic_cast<PhysicsManager*>(ManagerSlotAt(kPhysicsManagerSlot));
}

void InitializePhysicsModule()
{
    if (s_Interface != nullptr)
        return;
    RegisterRenamedField("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    s_Raycast = new PhysicsRaycast();
    IRaycast::Set(s_Raycast);
    s_Interface = new PhysicsModuleInterface();
    IPhysics::Set(s_Interface);
    InstallMeshCollisionSource();

    s_ErrorStream = new PhysicsErrorStream();
    s_SDK = CreatePhysicsKitSDK(s_ErrorStream);
    if (s_SDK == nullptr)
        ErrorString("Couldn't load physics");
    if (!InitPhysicsKitCooking(s_ErrorStream))
        ErrorString("Couldn't load physics ");
    if (s_SDK != nullptr)
    {
        s_SDK->SetParameter(kKitParameterStartupOption, 0.0F);
        CreatePhysicsScenes();
        CreateControllerManager();
    }

    ModuleLoopHooks& hooks = GetModuleLoopHooks();
    hooks.physicsFixedStep = &PhysicsFixedStep;
    hooks.physicsInterpolate = &PhysicsInterpolate;
    hooks.physicsRefreshWhileStopped = &PhysicsRefreshWhileStopped;
    hooks.physicsRestorePoses = &PhysicsRestorePoses;
    hooks.clothStep = &PhysicsClothStep;
    // Scripts get the collision of a 3D message as a Collision; the 2D
    // physics keeps its own maker.
    DurnexBehaviour::SetScriptCollisionMakers(&MakeScriptCollision, DurnexBehaviour::GetScriptCollisionMaker2D());

    GlobalCallbackArray& unloaded = GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks];
    if (!unloaded.IsRegistered(&RebuildEmptyPhysicsScene))
        unloaded.Register(&RebuildEmptyPhysicsScene);
}

void CleanupPhysicsModule()
{
    GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks].Unregister(&RebuildEmptyPhysicsScene);
    ModuleLoopHooks& hooks = GetModuleLoopHooks();
    if (hooks.physicsFixedStep == &PhysicsFixedStep)
        hooks.physicsFixedStep = nullptr;
    if (hooks.physicsInterpolate == &PhysicsInterpolate)
        hooks.physicsInterpolate = nullptr;
    if (hooks.physicsRefreshWhileStopped == &PhysicsRefreshWhileStopped)
        hooks.physicsRefreshWhileStopped = nullptr;
    if (hooks.physicsRestorePoses == &PhysicsRestorePoses)
        hooks.physicsRestorePoses = nullptr;
    if (hooks.clothStep == &PhysicsClothStep)
        hooks.clothStep = nullptr;
    if (DurnexBehaviour::GetScriptCollisionMaker3D() == &MakeScriptCollision)
        DurnexBehaviour::SetScriptCollisionMakers(nullptr, DurnexBehaviour::GetScriptCollisionMaker2D());
    PendingTriggerRecords().clear();
    PendingContactRecords().clear();
    PendingJointBreakRecords().clear();

    if (IRaycast::Get() == s_Raycast)
        IRaycast::Set(nullptr);
    delete s_Raycast;
    s_Raycast = nullptr;
    RemoveMeshCollisionSource();

    ClosePhysicsKitCooking();
    if (s_SDK != nullptr)
    {
        // Components outlive the module: they give their kit objects up now
        // rather than reach into released scenes later.
        ReleaseAllKitJoints();
        ReleaseAllKitCloths();
        std::vector<Object*> objects;
        FindAllObjectsOfClass(Collider::kClassID, &objects, false);
        for (Object* object : objects)
            static_cast<Collider*>(object)->Cleanup();
        DestroyControllerManager();
        objects.clear();
        FindAllObjectsOfClass(Rigidbody::kClassID, &objects, false);
        for (Object* object : objects)
            static_cast<Rigidbody*>(object)->ReleaseActor(false);
        SavePhysicMaterialStates();
        if (s_MainScene != nullptr)
            s_SDK->ReleaseScene(*s_MainScene);
        s_MainScene = nullptr;
        if (s_InactiveScene != nullptr)
            s_SDK->ReleaseScene(*s_InactiveScene);
        s_InactiveScene = nullptr;
        ReleaseClothScenes();
        s_ClothScenes.clear();
        ReleaseAllSharedCollisionMeshes();
        ReleasePhysicsKitSDK(s_SDK);
        s_SDK = nullptr;
    }
    // The meshes' collision caches gave their kit meshes back through the
    // interface above; it goes last.
    if (IPhysics::Get() == s_Interface)
        IPhysics::Set(nullptr);
    delete s_Interface;
    s_Interface = nullptr;
    delete s_ErrorStream;
    s_ErrorStream = nullptr;
}

void RebuildEmptyPhysicsScene()
{
    if (s_SDK == nullptr || s_MainScene == nullptr)
        return;
    if (s_MainScene->GetActorCount() != 0 || s_MainScene->GetStaticShapeCount() != 0)
        return;
    std::vector<SavedMaterial> saved = SavePhysicMaterialStates();
    ReleaseAllKitJoints();
    ReleaseAllKitCloths();
    ReleaseClothScenes();
    s_SDK->ReleaseScene(*s_MainScene);
    s_MainScene = nullptr;
    CreatePhysicsScenes();
    if (s_MainScene == nullptr)
        return;
    for (SavedMaterial& entry : saved)
    {
        if (!entry.life.IsAlive())
            continue;
        PhysicsKitMaterial* kitMaterial = s_MainScene->CreateMaterial(entry.desc);
        if (kitMaterial == nullptr && entry.life.IsAlive())
            ErrorString(std::string("Invalid physics material ") + entry.material->GetName());
        if (!entry.life.IsAlive())
        {
            if (kitMaterial != nullptr)
                s_MainScene->ReleaseMaterial(*kitMaterial);
            continue;
        }
        entry.material->SetKitMaterial(kitMaterial, kitMaterial != nullptr ? kitMaterial->GetMaterialIndex() : 0);
        // A refused material stays on the default one instead of trying again.
        if (kitMaterial != nullptr)
            entry.material->AwakeAfterLoad(kAwakeFromCode);
    }
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->AwakeAfterLoad(kAwakeFromCode);
}

// ---- PhysicsManager ---------------------------------------------------------

// A smoothed pose waiting to be written without the notice: the rotation is
// the end of the blend from `from`, or the final one when `blend` is false.
struct PhysicsManager::HeldPose
{
    Transform* transform;
    Vector3f position;
    Quaternionf from;
    Quaternionf rotation;
    bool blend;
};

PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_Gravity(kDefaultGravity)
    , m_RaycastsHitTriggers(true)
    , m_TransformMessageEnabled(true)
    , m_ResolvedDefaultMaterial(nullptr)
    , m_SolverIterationCount(kDefaultSolverIterations)
    , m_LayerCollisionMatrix(kLayerCount, kEveryLayer)
{
    if (s_SDK != nullptr)
    {
        s_SDK->SetParameter(kKitParameterSkinWidth, kDefaultSkinWidth);
        s_SDK->SetParameter(kKitParameterContinuousCollision, 1.0F);
        s_SDK->SetParameter(kKitParameterContinuousCollisionEpsilon, 0.01F);
        ApplyDefaultMaterial();
        CollectDerivedClassIds(Collider::kClassID, m_ColliderClassIds, false);
    }
}

// The depth lists unlink their bodies as they go.
PhysicsManager::~PhysicsManager() = default;

void PhysicsManager::RegisterClass()
{
    RegisterObjectClass<PhysicsManager>(&ProduceObject<PhysicsManager>, false);
}

void PhysicsManager::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializePhysicsModule, nullptr, &PhysicsManagerCleanup);
}

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");

    float bounceThreshold = kUnloadedBounceThreshold;
    float sleepVelocity = kUnloadedSleepVelocity;
    float sleepAngularVelocity = kUnloadedSleepAngularVelocity;
    float maxAngularVelocity = kUnloadedMaxAngularVelocity;
    float minPenetration = kUnloadedMinPenetration;
    int32_t solverIterations = m_SolverIterationCount;
    if constexpr (!TransferFunction::kIsReading)
    {
        if (s_SDK != nullptr)
        {
            bounceThreshold = -s_SDK->GetParameter(kKitParameterBounceThreshold);
            sleepVelocity = std::sqrt(s_SDK->GetParameter(kKitParameterDefaultSleepLinearVelocitySquared));
            sleepAngularVelocity = std::sqrt(s_SDK->GetParameter(kKitParameterDefaultSleepAngularVelocitySquared));
            maxAngularVelocity = s_SDK->GetParameter(kKitParameterMaxAngularVelocity);
            minPenetration = s_SDK->GetParameter(kKitParameterSkinWidth);
        }
    }
    transfer.Transfer(bounceThreshold, "m_BounceThreshold");
    transfer.Transfer(sleepVelocity, "m_SleepVelocity");
    transfer.Transfer(sleepAngularVelocity, "m_SleepAngularVelocity");
    transfer.Transfer(maxAngularVelocity, "m_MaxAngularVelocity");
    transfer.Transfer(minPenetration, "m_MinPenetrationForPenalty");
    transfer.Transfer(solverIterations, "m_SolverIterationCount");
    if constexpr (TransferFunction::kIsReading)
    {
        if (s_SDK != nullptr)
        {
            s_SDK->SetParameter(kKitParameterBounceThreshold, -bounceThreshold);
            s_SDK->SetParameter(kKitParameterDefaultSleepLinearVelocitySquared, sleepVelocity * sleepVelocity);
            s_SDK->SetParameter(kKitParameterDefaultSleepAngularVelocitySquared, sleepAngularVelocity * sleepAngularVelocity);
            s_SDK->SetParameter(kKitParameterMaxAngularVelocity, maxAngularVelocity);
            s_SDK->SetParameter(kKitParameterSkinWidth, minPenetration);
            m_SolverIterationCount = std::clamp(solverIterations, 1, 100);
        }
    }
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.AlignTo4();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    // Rows are read by layer 0-31; layers missing from short data collide with all.
    if constexpr (TransferFunction::kIsReading)
    {
        if (m_LayerCollisionMatrix.size() < kLayerCount)
            m_LayerCollisionMatrix.resize(kLayerCount, kEveryLayer);
    }
}
ORVEL_INSTANTIATE_TRANSFER(PhysicsManager);

void PhysicsManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    if (s_SDK == nullptr)
        return;
    m_Gravity = kDefaultGravity;
    m_LayerCollisionMatrix.assign(kLayerCount, kEveryLayer);
    m_SolverIterationCount = kDefaultSolverIterations;
    s_SDK->SetParameter(kKitParameterSkinWidth, kDefaultSkinWidth);
}

void PhysicsManager::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (s_SDK == nullptr || s_MainScene == nullptr)
        return;
    // The kit refuses gravity that is not finite and would keep its own, while
    // the cloth steps and the controllers' fall read this one: data holding
    // such a gravity gets the default instead.
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y) || !std::isfinite(m_Gravity.z))
    {
        const ObjectLifeCheck life(*this);
        ErrorStringObject(FormatString("Physics gravity must be finite; (%g, %g, %g) from data is replaced by the default",
                                       m_Gravity.x, m_Gravity.y, m_Gravity.z),
                          GetInstanceID());
        if (!life.IsAlive())
            return;
        m_Gravity = kDefaultGravity;
    }
    s_MainScene->SetGravity(m_Gravity);
    ApplyLayerCollisionMatrix();
    if (ManagerSlotAt(kPhysicsManagerSlot) != nullptr)
        ApplyDefaultMaterial();
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // The kit keeps its old gravity for one it refuses; the cloth steps and
    // the controllers' fall read this one.
    ORVEL_GUARD_OBJECT(std::isfinite(gravity.x) && std::isfinite(gravity.y) && std::isfinite(gravity.z),
                       FormatString("Physics gravity must be finite; (%g, %g, %g) is refused", gravity.x, gravity.y, gravity.z),
                       GetInstanceID());
    m_Gravity = gravity;
    if (s_MainScene != nullptr)
        s_MainScene->SetGravity(gravity);
}

void PhysicsManager::SetTransformMessageEnabled(bool enabled)
{
    MessageRegistry& registry = GetMessageRegistry();
    for (ClassID classId : m_ColliderClassIds)
        registry.SetHandlerEnabled(classId, kOnTransformChanged.messageID, enabled);
    m_TransformMessageEnabled = enabled;
}

int PhysicsManager::PlaceInDepthList(int depth, ListNode<Rigidbody>& link)
{
    link.RemoveFromList();
    if (depth >= kDepthListCount - 1)
    {
        // A log handler may destroy the body: its link joins no list then.
        std::optional<ObjectLifeCheck> body;
        if (link.GetOwner() != nullptr)
            body.emplace(*link.GetOwner());
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        if (body.has_value() && !body->IsAlive())
            return -1;
        depth = kDepthListCount - 1;
    }
    depth = std::max(depth, 0);
    m_DepthLists[depth].PushBack(link);
    return depth;
}

void PhysicsManager::SetSmoothed(const Rigidbody& body, bool smoothed)
{
    BodySyncRecord* record = FindSyncRecord(body);
    if (record == nullptr || record->Has(BodySyncRecord::kSmoothed) == smoothed)
        return;
    if (!smoothed)
    {
        if (record->teleported != 0)
            std::erase(m_TeleportedSlots, body.GetSyncSlot());
        record->teleported = 0;
        record->Set(BodySyncRecord::kSmoothed, false);
        return;
    }
    record->writtenStep = 0;
    record->writtenPlacement = 0;
    record->writtenPosition = Vector3f(0, 0, 0);
    record->writtenRotation = Quaternionf::Identity();
    record->previousPosition = Vector3f(0, 0, 0);
    record->previousRotation = Quaternionf::Identity();
    record->Set(BodySyncRecord::kSmoothed, true);
    NoteTeleported(body);
}

void PhysicsManager::NoteTeleported(const Rigidbody& body)
{
    BodySyncRecord* record = FindSyncRecord(body);
    if (record == nullptr || !record->Has(BodySyncRecord::kSmoothed) || record->teleported != 0)
        return;
    record->teleported = 1;
    m_TeleportedSlots.push_back(body.GetSyncSlot());
}

void PhysicsManager::ClearTeleportMarks()
{
    // A record leaves the list when it goes or stops being smoothed.
    for (int32_t slot : m_TeleportedSlots)
        m_SyncRecords[slot].teleported = 0;
    m_TeleportedSlots.clear();
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    if (s_MainScene == nullptr)
        return;
    for (int i = 0; i < kLayerCount; ++i)
    {
        const uint32_t row = i < static_cast<int>(m_LayerCollisionMatrix.size()) ? m_LayerCollisionMatrix[i] : kEveryLayer;
        for (int j = i; j < kLayerCount; ++j)
            s_MainScene->SetGroupCollisionFlag(static_cast<uint16_t>(i), static_cast<uint16_t>(j), ((row >> j) & 1u) != 0);
    }
}

void PhysicsManager::ApplyDefaultMaterial()
{
    m_ResolvedDefaultMaterial = m_DefaultMaterial;
    if (s_MainScene == nullptr)
        return;
    if (m_ResolvedDefaultMaterial != nullptr)
    {
        m_ResolvedDefaultMaterial->CopyToDefaultMaterial();
        return;
    }
    PhysicsKitMaterialDesc desc;
    desc.dynamicFriction = 0.6F;
    desc.staticFriction = 0.6F;
    desc.restitution = 0.0F;
    desc.directionOfAnisotropy = Vector3f(1.0F, 0.0F, 0.0F);
    if (PhysicsKitMaterial* defaultMaterial = s_MainScene->GetMaterialFromIndex(0))
        defaultMaterial->LoadFromDesc(desc);
}

BodySyncRecord* PhysicsManager::GetSyncRecord(int32_t slot)
{
    return slot >= 0 && static_cast<size_t>(slot) < m_SyncRecords.size() ? &m_SyncRecords[slot] : nullptr;
}

BodySyncRecord* PhysicsManager::FindSyncRecord(const Rigidbody& body)
{
    BodySyncRecord* record = GetSyncRecord(body.GetSyncSlot());
    return record != nullptr && record->body == &body && record->actor == body.GetActor() ? record : nullptr;
}

int32_t PhysicsManager::AddSyncRecord(Rigidbody& body, PhysicsKitActor& actor)
{
    int32_t slot;
    if (!m_FreeSyncSlots.empty())
    {
        slot = m_FreeSyncSlots.back();
        m_FreeSyncSlots.pop_back();
        m_SyncRecords[slot] = BodySyncRecord();
    }
    else
    {
        slot = static_cast<int32_t>(m_SyncRecords.size());
        m_SyncRecords.emplace_back();
    }
    m_SyncRecords[slot].actor = &actor;
    m_SyncRecords[slot].body = &body;
    return slot;
}

void PhysicsManager::RemoveSyncRecord(int32_t slot)
{
    BodySyncRecord* record = GetSyncRecord(slot);
    if (record == nullptr || record->body == nullptr)
        return;
    if (record->actor != nullptr && record->actor->userIndex == slot)
        record->actor->userIndex = -1;
    if (record->teleported != 0)
        std::erase(m_TeleportedSlots, slot);
    *record = BodySyncRecord();
    (m_BodyPassDepth > 0 ? m_SyncSlotsFreedInPass : m_FreeSyncSlots).push_back(slot);
}

void PhysicsManager::EndBodyPass()
{
    // A pass a listener started inside another ends first: the slots stay
    // held until the outer one ends too.
    if (--m_BodyPassDepth > 0)
        return;
    m_FreeSyncSlots.insert(m_FreeSyncSlots.end(), m_SyncSlotsFreedInPass.begin(), m_SyncSlotsFreedInPass.end());
    m_SyncSlotsFreedInPass.clear();
}

Transform* PhysicsManager::PoseTransformOf(BodySyncRecord& record)
{
    const uint64_t listChanges = GameObject::GetComponentListChangeCount();
    if (record.transformListCount != listChanges)
    {
        record.transform = record.gameObject != nullptr ? RememberedTransformOf(*record.gameObject, record.transform) : nullptr;
        record.transformListCount = listChanges;
    }
    return record.transform;
}

// Whether writing a body's pose may go without the notice (see
// OnlyOwnerHearsTransformWrite): both passes switch the colliders' handlers off.
bool PhysicsManager::OnlyBodyHearsPoseWrite(BodySyncRecord& record, Transform& transform, const Component* self)
{
    return OnlyOwnerHearsTransformWrite(*record.gameObject, transform, self, record.body, m_ColliderClassIds,
                                        record.soleHearerListCount);
}

void PhysicsManager::WriteBackSimulatedPoses()
{
    if (s_MainScene == nullptr)
        return;
    ++m_FixedStepCount;
    // The bodies the step left awake, sorted into their depths: parents first.
    const std::vector<PhysicsKitActor*>& moved = s_MainScene->GetMovedActors();
    for (size_t i = 0; i < moved.size(); ++i)
    {
        if (i + 16 < moved.size())
            __builtin_prefetch(moved[i + 16]);
        if (i + 8 < moved.size())
            if (const BodySyncRecord* ahead = GetSyncRecord(moved[i + 8]->userIndex))
                __builtin_prefetch(ahead);
        PhysicsKitActor* actor = moved[i];
        const BodySyncRecord* record = GetSyncRecord(actor->userIndex);
        if (record != nullptr && record->actor == actor && record->Has(BodySyncRecord::kInDepthList))
            m_MovedByDepth[record->depth].push_back(actor->userIndex);
    }
    SetTransformMessageEnabled(false);
    ++m_BodyPassDepth;
    for (std::vector<int32_t>& slots : m_MovedByDepth)
    {
        for (size_t i = 0; i < slots.size(); ++i)
        {
            // What the loop reads through each record is asked for ahead (see PrefetchMovedStages).
            if (i == 0)
                for (size_t j = 0; j < kRecordsAhead; ++j)
                    PrefetchSortedStage(slots, m_SyncRecords, j, true, j < kTransformsAhead);
            PrefetchSortedStage(slots, m_SyncRecords, i + kRecordsAhead, true, false);
            PrefetchSortedStage(slots, m_SyncRecords, i + kTransformsAhead, false, true);
            const int32_t slot = slots[i];
            // A message of this write-back may add records: no reference to one outlives a write.
            BodySyncRecord& record = m_SyncRecords[slot];
            PhysicsKitActor* actor = record.actor;
            if (actor == nullptr)
                continue; // destroyed by a message of this write-back
            // A kinematic body moved by its Transform is skipped for this one step only.
            if (record.Has(BodySyncRecord::kKinematicMovedThisStep))
            {
                record.body->ClearKinematicMovedThisStep();
                continue;
            }
            Transform* transform = PoseTransformOf(record);
            if (transform == nullptr)
                continue;
            const bool smoothed = record.Has(BodySyncRecord::kSmoothed);
            if (smoothed && record.interpolation == 1)
            {
                // Unplaced since the last step's write-back, the body began
                // this step where that one left it.
                if (record.writtenStep + 1 == m_FixedStepCount && record.writtenPlacement == actor->placementStamp)
                {
                    record.previousPosition = record.writtenPosition;
                    record.previousRotation = record.writtenRotation;
                }
                else
                {
                    const PhysicsKitPose before = actor->GetPoseBeforeStep();
                    record.previousPosition = before.position;
                    record.previousRotation = before.rotation;
                }
            }
            const PhysicsKitPose pose = actor->GetGlobalPose();
            if (smoothed)
            {
                record.writtenStep = m_FixedStepCount;
                record.writtenPlacement = actor->placementStamp;
                record.writtenPosition = pose.position;
                record.writtenRotation = pose.rotation;
            }
            // The body's own handler ignores the write for an awake body that
            // is not kinematic (see Rigidbody::OnTransformChanged).
            const bool silent = !record.Has(BodySyncRecord::kKinematic) && !actor->IsSleeping() &&
                                OnlyBodyHearsPoseWrite(record, *transform, record.body);
            GameObject* gameObject = record.gameObject;
            WritePose(*transform, silent, pose.position, pose.rotation);
            // The mask as well: a game object being destroyed drops its
            // interests without telling its components.
            if (m_SyncRecords[slot].Has(BodySyncRecord::kHearsVelocityChange) &&
                (gameObject->GetMessageInterestMask() & BodySyncRecord::kVelocityChangeInterest) != 0)
            {
                Vector3f velocity = actor->GetLinearVelocity();
                gameObject->SendMessageToComponents(kOnDidVelocityChange,
                                                    MessageData(MessageIdentifier::kVelocityParameter, reinterpret_cast<intptr_t>(&velocity)));
            }
        }
        slots.clear();
    }
    EndBodyPass();
    SetTransformMessageEnabled(true);
}

void PhysicsManager::InterpolateBodies(float sinceStep, float fixedDeltaTime)
{
    SetTransformMessageEnabled(false);
    MessageRegistry& registry = GetMessageRegistry();
    const bool bodyHandlerWas = registry.HasMessageCallback(Rigidbody::kClassID, kOnTransformChanged.messageID);
    registry.SetHandlerEnabled(Rigidbody::kClassID, kOnTransformChanged.messageID, false);
    const float t = std::clamp(fixedDeltaTime > 0.0F ? sinceStep / fixedDeltaTime : 1.0F, 0.0F, 1.0F);
    // Bodies asleep after the step did not move in it: only the moved ones are smoothed.
    // By index: a body released by a Transform message leaves the list at once.
    const std::vector<PhysicsKitActor*> none;
    const std::vector<PhysicsKitActor*>& moved = s_MainScene != nullptr ? s_MainScene->GetMovedActors() : none;
    ++m_BodyPassDepth;
    for (size_t i = 0; i < moved.size(); ++i)
    {
        // As in the write-back: each actor's record, pose and Transform are
        // asked for ahead, so that the loop does not wait for them one
        // after another.
        if (i == 0)
            PrefetchMovedStart(moved, m_SyncRecords);
        PrefetchMovedStages(moved, m_SyncRecords, i, true, true, true);
        PhysicsKitActor* actor = moved[i];
        BodySyncRecord* found = GetSyncRecord(actor->userIndex);
        if (found == nullptr || found->actor != actor || !found->Has(BodySyncRecord::kSmoothed))
            continue;
        BodySyncRecord& record = *found;
        Transform* transform = PoseTransformOf(record);
        if (record.teleported != 0 || actor->IsSleeping() || transform == nullptr)
            continue;
        const int interpolation = record.interpolation;
        if (interpolation != 1 && interpolation != 2)
            continue;
        // The pose this step's write-back read, unless the body was placed since.
        PhysicsKitPose pose;
        if (record.writtenStep == m_FixedStepCount && record.writtenPlacement == actor->placementStamp)
        {
            pose.position = record.writtenPosition;
            pose.rotation = record.writtenRotation;
        }
        else
            pose = actor->GetGlobalPose();
        Vector3f position;
        Quaternionf rotation;
        bool blend = false;
        if (interpolation == 2)
        {
            position = pose.position + actor->GetLinearVelocity() * sinceStep;
            rotation = pose.rotation;
            const Vector3f omega = actor->GetAngularVelocity();
            const float speed = Magnitude(omega);
            if (speed > 1e-5F)
            {
                const float half = sinceStep * speed * 0.5F;
                const Vector3f axis = omega / speed * std::sin(half);
                Quaternionf step(axis.x, axis.y, axis.z, std::cos(half));
                const float norm = Magnitude(step);
                step = norm < 1e-5F ? Quaternionf::Identity() : step / norm;
                rotation = step * rotation;
            }
        }
        else
        {
            position = pose.position * t + record.previousPosition * (1.0F - t);
            rotation = pose.rotation;
            blend = true;
        }
        // Collider and body handlers are off here: only another listener
        // hears it, and a write it hears may run code that changes bodies
        // still to come, so the held writes are made first and it at once.
        // A held write changes nothing this loop reads: its Transform has
        // no children, and the checks above read no pose of a Transform.
        if (OnlyBodyHearsPoseWrite(record, *transform, nullptr))
        {
            m_HeldPoses.push_back(HeldPose{transform, position, record.previousRotation, rotation, blend});
            continue;
        }
        const Quaternionf from = record.previousRotation;
        WriteHeldPoses(t);
        WritePose(*transform, false, position, blend ? Slerp(from, rotation, t) : rotation);
    }
    WriteHeldPoses(t);
    EndBodyPass();
    registry.SetHandlerEnabled(Rigidbody::kClassID, kOnTransformChanged.messageID, bodyHandlerWas);
    SetTransformMessageEnabled(true);
}

void PhysicsManager::RestoreSimulatedPoses()
{
    if (s_MainScene == nullptr)
        return;
    // Only the bodies that moved in the last step were smoothed. By index:
    // a body released by a Transform message leaves the list at once.
    const std::vector<PhysicsKitActor*>& moved = s_MainScene->GetMovedActors();
    for (size_t i = 0; i < moved.size(); ++i)
    {
        PhysicsKitActor* actor = moved[i];
        BodySyncRecord* record = GetSyncRecord(actor->userIndex);
        if (record == nullptr || record->actor != actor || !record->Has(BodySyncRecord::kSmoothed) || actor->IsSleeping())
            continue;
        if (Transform* transform = PoseTransformOf(*record))
            transform->SetPositionAndRotation(actor->GetGlobalPosition(), actor->GetGlobalOrientation());
    }
}

void PhysicsManager::WriteHeldPoses(float t)
{
    // Each rotation's blend and normalisation wait on a root and a division:
    // in loops of their own, those of many bodies overlap.
    for (HeldPose& held : m_HeldPoses)
        if (held.blend)
            held.rotation = Slerp(held.from, held.rotation, t);
    for (const HeldPose& held : m_HeldPoses)
        WritePose(*held.transform, true, held.position, held.rotation);
    m_HeldPoses.clear();
}

void RunClothSceneStep(PhysicsKitScene& scene, const Vector3f& gravity, float fixedDeltaTime, float smoothedDelta)
{
    const float k = smoothedDelta > 0.0F ? fixedDeltaTime / smoothedDelta : 1.0F;
    scene.SetGravity(gravity * k);
    const uint32_t count = scene.GetClothCount();
    PhysicsKitCloth* const* cloths = scene.GetCloths();
    for (uint32_t i = 0; i < count; ++i)
        cloths[i]->SetExternalAcceleration(cloths[i]->GetExternalAcceleration() * k);
    scene.Simulate(smoothedDelta);
    scene.FlushStream();
    scene.FetchResults(true);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (auto* cloth = dynamic_cast<SkinnedCloth*>(static_cast<Cloth*>(cloths[i]->userData)))
            cloth->WriteBackVertices();
    }
}

PhysicsKitScene* PhysicsManager::PickClothScene()
{
    if (s_SDK == nullptr || s_MainScene == nullptr)
        return nullptr;
    PhysicsKitScene* remembered = nullptr;
    int64_t smallest = 0x7FFFFFFF;
    for (PhysicsKitScene*& slot : s_ClothScenes)
    {
        if (slot == nullptr)
        {
            PhysicsKitSceneDesc desc;
            desc.gravity = kDefaultGravity;
            slot = s_SDK->CreateScene(desc);
            if (slot == nullptr)
                continue;
            slot->SetGravity(kDefaultGravity);
            slot->SetTiming(1.0F, 8, kKitTimeStepVariable);
        }
        const uint32_t count = slot->GetClothCount();
        if (count == 0)
            return slot;
        int64_t total = 0;
        for (uint32_t i = 0; i < count; ++i)
            total += slot->GetCloths()[i]->GetNumberOfParticles();
        if (total < smallest)
        {
            smallest = total;
            remembered = slot;
            if (total == 0)
                break;
        }
    }
    return remembered;
}

const std::vector<PhysicsKitScene*>& PhysicsManager::GetClothScenes() const { return s_ClothScenes; }

void PhysicsManager::StepCloth()
{
    // The frame's own step: for a frame without time the clock's inverse step is 1, not infinity.
    const TimeSource* clock = GetTimeSource();
    const float frameDelta = clock != nullptr ? clock->GetDeltaTime() : 0.0F;
    m_SmoothedClothDelta = m_SmoothedClothDelta == 0.0F ? frameDelta : 0.99F * m_SmoothedClothDelta + 0.01F * frameDelta;
    if (s_ClothScenes.empty())
        return;
    m_ClothSkinned.clear();
    SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kClothPass, &m_ClothSkinned);
    m_ClothJobs.clear();
    m_ClothJobs.reserve(s_ClothScenes.size());
    for (PhysicsKitScene*& slot : s_ClothScenes)
    {
        if (slot == nullptr)
            continue;
        if (slot->GetClothCount() == 0)
        {
            s_SDK->ReleaseScene(*slot);
            slot = nullptr;
            continue;
        }
        // No time gathered yet: nothing to step by, and the gravity scale would be infinite.
        if (m_SmoothedClothDelta > 0.0F)
            m_ClothJobs.push_back({slot, m_Gravity, FixedDeltaTime(), m_SmoothedClothDelta});
    }
    JobScheduler* scheduler = AccessJobScheduler();
    m_ClothJobGroup = scheduler != nullptr && !m_ClothJobs.empty() ? scheduler->ReserveGroup(static_cast<int>(m_ClothJobs.size())) : -1;
    for (ClothSceneJobData& job : m_ClothJobs)
    {
        if (m_ClothJobGroup < 0 || !scheduler->QueueJob(m_ClothJobGroup, &ClothSceneJob, &job, nullptr))
            ClothSceneJob(&job);
    }
}

void PhysicsManager::FinishClothStep()
{
    if (m_ClothJobGroup >= 0)
    {
        if (JobScheduler* scheduler = AccessJobScheduler())
            scheduler->CompleteGroup(m_ClothJobGroup);
        m_ClothJobGroup = -1;
    }
    m_ClothJobs.clear();
    SkinnedMeshRenderer::UploadSkinnedVertices(m_ClothSkinned);
    m_ClothSkinned.clear();
}

#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"

class PhysicMaterial;
class SkinnedMeshRenderer;
class PhysicsKitScene;

// What one cloth scene's job needs; the manager's values are only read.
struct ClothSceneJobData
{
    PhysicsKitScene* scene;
    Vector3f gravity;
    float fixedDeltaTime;
    float smoothedDelta;
};
class PhysicsKitActor;
class PhysicsKitSDK;
class PhysicsKitScene;
class Rigidbody;
struct BodySyncRecord;

// The project's 3D physics settings (manager slot 9) and the owner of the
// per-depth rigid-body lists. Gravity, the layer matrix, the default material
// and the trigger rule of ray casts are stored here; the bounce threshold,
// sleep speeds, maximum angular speed and skin width live in the kit as SDK
// parameters and are converted on every read and write. Every setting that
// touches the kit does nothing while the kit failed to load.
class PhysicsManager : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(PhysicsManager, GlobalGameManager, 55)
    ORVEL_OBJECT_TRANSFERS()
public:
    static constexpr int kDepthListCount = 64;
    static constexpr int kLayerCount = 32;

    PhysicsManager(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Switches "OnTransformChanged" of every collider class on or off while
    // simulated poses are written back.
    void SetTransformMessageEnabled(bool enabled);
    bool IsTransformMessageEnabled() const { return m_TransformMessageEnabled; }

    // The simulated poses into the Transforms, parents first. Only the bodies
    // the kit's step left awake are visited; those moved by their Transform
    // this step are left alone.
    // A body destroyed while it runs (by a message it sent) is passed over.
    void WriteBackSimulatedPoses();
    // `sinceStep` seconds after the last fixed step: interpolated or
    // extrapolated poses into the Transforms of the bodies that ask for it
    // and moved in the step.
    void InterpolateBodies(float sinceStep, float fixedDeltaTime);
    // Last frame's smoothed poses give way to the simulated ones.
    void RestoreSimulatedPoses();
    // Whether the body's record is smoothed. Switched on, it keeps no poses
    // yet and is not smoothed before the next fixed step.
    void SetSmoothed(const Rigidbody& body, bool smoothed);
    // A smoothed body placed by hand since the last fixed step is not
    // smoothed this frame; the step clears the marks.
    void NoteTeleported(const Rigidbody& body);
    void ClearTeleportMarks();

    // The sync records of the bodies in the main scene (see BodySyncRecord),
    // by slot. A slot freed while a pass over the moved bodies runs is not
    // given out again before it ends, so that the pass passes it over.
    int32_t AddSyncRecord(Rigidbody& body, PhysicsKitActor& actor);
    void RemoveSyncRecord(int32_t slot);
    // Null for a slot out of the table.
    BodySyncRecord* GetSyncRecord(int32_t slot);
    // The record of the body's present actor, null while it has none.
    BodySyncRecord* FindSyncRecord(const Rigidbody& body);

    // Moves the link to the end of the list of that depth (63 at most) and
    // answers the depth used.
    int PlaceInDepthList(int depth, ListNode<Rigidbody>& link);
    ListHead<Rigidbody>& GetDepthList(int depth) { return m_DepthLists[depth]; }

    // Group collision flags of the main scene from the matrix's upper triangle.
    void ApplyLayerCollisionMatrix();
    // Kit material 0 from the default PhysicMaterial, else friction 0.6.
    void ApplyDefaultMaterial();

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    PhysicMaterial* GetResolvedDefaultMaterial() const { return m_ResolvedDefaultMaterial; }
    void SetDefaultMaterial(InstanceID material) { m_DefaultMaterial.SetInstanceID(material); }
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }
    int32_t GetSolverIterationCount() const { return m_SolverIterationCount; }
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    void SetLayerCollisionRow(int layer, uint32_t row) { m_LayerCollisionMatrix[layer] = row; }
    const std::vector<ClassID>& GetColliderClassIds() const { return m_ColliderClassIds; }

    // The cloth scene a new skinned cloth goes into: an empty slot gets a new
    // scene, a scene without cloths is taken at once, else the one with the
    // fewest particles (ties to the earlier slot).
    PhysicsKitScene* PickClothScene();
    const std::vector<PhysicsKitScene*>& GetClothScenes() const;
    // Skins the cloth-fed meshes, releases scenes whose last cloth went and
    // queues one job per cloth scene; FinishClothStep waits for them and
    // uploads the written-back vertices.
    void StepCloth();
    void FinishClothStep();
    float GetSmoothedClothDelta() const { return m_SmoothedClothDelta; }

    // Counts the write-backs and the simulates of dt 0 between them (which
    // may move kinematic bodies to their targets).
    uint32_t GetFixedStepCount() const { return m_FixedStepCount; }
    void NoteSimulateWithoutStep() { ++m_FixedStepCount; }

private:
    // Slots of the sync records of this write-back's bodies, by depth.
    std::vector<int32_t> m_MovedByDepth[kDepthListCount];
    std::vector<BodySyncRecord> m_SyncRecords;
    std::vector<int32_t> m_FreeSyncSlots;
    std::vector<int32_t> m_SyncSlotsFreedInPass;
    int m_BodyPassDepth = 0;
    void EndBodyPass();
    Transform* PoseTransformOf(BodySyncRecord& record);
    bool OnlyBodyHearsPoseWrite(BodySyncRecord& record, Transform& transform, const Component* self);
    uint32_t m_FixedStepCount = 0;
    // The slots of the records marked teleported.
    std::vector<int32_t> m_TeleportedSlots;
    // Smoothed poses whose writes run no code, held to be written a batch at
    // a time (see InterpolateBodies).
    struct HeldPose;
    std::vector<HeldPose> m_HeldPoses;
    void WriteHeldPoses(float t);
    Vector3f m_Gravity;
    bool m_RaycastsHitTriggers;
    bool m_TransformMessageEnabled;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_ResolvedDefaultMaterial;
    int32_t m_SolverIterationCount;
    std::vector<ClassID> m_ColliderClassIds;
    ListHead<Rigidbody> m_DepthLists[kDepthListCount];
    std::vector<uint32_t> m_LayerCollisionMatrix;
    float m_SmoothedClothDelta = 0.0F;
    int m_ClothJobGroup = -1;
    std::vector<SkinnedMeshRenderer*> m_ClothSkinned;
    std::vector<ClothSceneJobData> m_ClothJobs;
};

// The manager in slot 9, null while none is loaded.
PhysicsManager* GetPhysicsManager();

// The kit objects of the module: null while the module is not started or the
// kit failed to load.
PhysicsKitSDK* GetPhysicsSDK();
PhysicsKitScene* GetMainPhysicsScene();
// Never simulated: holds the actors of bodies whose game object is inactive.
PhysicsKitScene* GetInactivePhysicsScene();

// One step of a cloth scene as its job runs it: gravity and every cloth's
// external acceleration scaled by fixed delta / smoothed delta, a simulate by
// the smoothed delta, then the skinned cloths' write-back.
void RunClothSceneStep(PhysicsKitScene& scene, const Vector3f& gravity, float fixedDeltaTime, float smoothedDelta);

// The module's start and end, run by the manager class's start-up and clean-up.
void InitializePhysicsModule();
void CleanupPhysicsModule();
// After a scene unload: a main scene left without actors is built anew, and
// every PhysicMaterial gets a kit material in it again.
void RebuildEmptyPhysicsScene();

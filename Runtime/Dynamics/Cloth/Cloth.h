#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class Mesh;
class PhysicsKitCloth;
class PhysicsKitScene;
struct PhysicsKitClothDesc;

// The shared process-wide noise of every cloth: Marsaglia's xorshift128.
struct ClothNoise
{
    uint32_t x, y, z, w;
    uint32_t Draw()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};
ClothNoise& GetClothNoise();
// The wake counter the engine wakes its cloths with: 0.39999998, not 0.4.
float ClothWakeCounter();

// The base of the two cloth components: owns the kit cloth and its cooked
// mesh, holds the shared settings with their range checks, turns a Mesh into
// the arrays the kit simulates in and the arrays a renderer draws from,
// takes in what tearing adds, and pushes noise into the kit cloth every fixed
// step. The kit writes into the arrays directly; they are sized once when the
// kit cloth is made and not reallocated while it lives.
class Cloth : public Behaviour
{
    ORVEL_OBJECT_CLASS(Cloth, Behaviour, 183)
    ORVEL_OBJECT_TRANSFERS()
public:
    Cloth(MemoryLabel label, ObjectCreationMode mode);
    ~Cloth() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();
    static void CleanupClass();
    // Seeds the shared noise again; runs after every level load.
    static void ResetRandomState();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    void Deactivate(DeactivateMode mode) override;
    void FixedUpdate() override;
    void SetEnabled(bool enabled) override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    // The operations Cloth adds, in slot order.
    virtual void ProcessSimulatedMesh();
    virtual void PauseSimulation();
    virtual void ResumeSimulation();
    virtual void Create() = 0;
    virtual void Release();

    void SetThickness(float value);
    float GetThickness() const { return m_Thickness; }
    void SetBendingStiffness(float value);
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetStretchingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetDamping(float value);
    float GetDamping() const { return m_Damping; }
    void SetUseGravity(bool value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetSelfCollision(bool value);
    bool GetSelfCollision() const { return m_SelfCollision; }
    void SetExternalAcceleration(const Vector3f& value);
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetRandomAcceleration(const Vector3f& value);
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }
    void SetMesh(InstanceID mesh) { m_Mesh.SetInstanceID(mesh); }
    InstanceID GetMeshID() const { return m_Mesh.GetInstanceID(); }

    // Visibility pauses (the renderer): one reason more or less.
    void ChangePauseCount(bool add);
    int32_t GetPauseCount() const { return m_PauseCount; }
    bool IsPausedBySelf() const { return m_PausedBySelf; }

    PhysicsKitCloth* GetKitCloth() const { return m_KitCloth; }
    PhysicsKitScene* GetKitScene() const { return m_KitScene; }

    // The arrays and counts the kit and a renderer share.
    uint32_t simVertexCount = 0;
    uint32_t currentVertexCount = 0;
    uint32_t renderVertexCount = 0;
    uint32_t simIndexCount = 0;
    uint32_t currentIndexCount = 0;
    uint32_t renderIndexCount = 0;
    uint32_t parentIndexCount = 0;
    std::vector<Vector3f> positions, renderPositions, normals, renderNormals;
    std::vector<uint16_t> indices, renderIndices, parentIndices, vertexRemap;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv0, uv1;
    std::vector<uint32_t> colors;
    const std::vector<Vector3f>& RenderPositionSource() const { return m_RenderFromCopies ? renderPositions : positions; }
    const std::vector<Vector3f>& RenderNormalSource() const { return m_RenderFromCopies ? renderNormals : normals; }
    const std::vector<uint16_t>& RenderIndexSource() const { return m_RenderFromCopies ? renderIndices : indices; }
    bool HasRenderCopies() const { return m_RenderFromCopies; }

protected:
    bool PauseReasonHolds() const { return !GetEnabled() || m_PauseCount != 0; }
    // Sets the kit cloth's flag word's bit on or off.
    void ChangeKitFlag(uint32_t flag, bool on);
    bool SetupMeshData(bool toWorld, bool skinned, int capacityFactor);
    bool SetupClothDesc(PhysicsKitClothDesc& desc, bool tearable);
    void FillMeshDataBuffers(PhysicsKitClothDesc& desc);
    void* CookClothMesh(bool tearable);
    Vector3f DrawNoise() const;
    // Releases the cooked mesh of a description the kit refused.
    void DropCookedMesh(PhysicsKitClothDesc& desc);
    bool ActiveInHierarchy() const;
    void ReapplySharedSettings();

    PPtr<Mesh> m_Mesh;
    float m_BendingStiffness;
    float m_StretchingStiffness;
    float m_Damping;
    float m_Thickness;
    bool m_UseGravity;
    bool m_SelfCollision;
    Vector3f m_ExternalAcceleration;
    Vector3f m_RandomAcceleration;
    PhysicsKitCloth* m_KitCloth = nullptr;
    PhysicsKitScene* m_KitScene = nullptr;
    int32_t m_PauseCount = 0;
    bool m_PausedBySelf = false;
    bool m_SettingsChanged = false;
    bool m_RenderFromCopies = false;
    // Simulated triangles as last taken in, to see which ones tearing rewrote.
    std::vector<uint16_t> m_TakenIndices;
    // For every simulated vertex, the render vertex that shows it.
    std::vector<uint16_t> m_SimToRender;

private:
    BehaviourListNode m_UpdateListNode;
};

// Range checks of the cloth setters: the clamped value, the violation logged.
float ClothCheckAbove0(float value);
float ClothCheckAtLeast0(float value);
float ClothCheck01(float value);
float ClothCheckFinite(float value);

#pragma once
#include <vector>
#include "Runtime/Dynamics/Colliders/Collider.h"

class Heightmap;

// The reference to the terrain data, kept as an instance id: the terrain
// module sits above this one and is reached through ITerrainManager.
struct TerrainDataReference
{
    InstanceID id = 0;
};

// A terrain's physical surface: one height-field shape over the terrain
// data's heightmap, axis-aligned at the game object's world position whatever
// its rotation and scale, and, while the world plays and "m_CreateTreeColliders"
// is set, one upright capsule on a static actor for every tree whose prefab
// carries a CapsuleCollider. The shape joins the heightmap's collider list,
// so a refreshed height field recreates it.
class TerrainCollider : public Collider
{
    ORVEL_OBJECT_CLASS(TerrainCollider, Collider, 154)
    ORVEL_OBJECT_TRANSFERS()
public:
    TerrainCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    ~TerrainCollider() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool SupportsMaterial() const override { return false; }
    void Create(const Rigidbody* ignored) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void TransformChanged(int mask) override;
    // No rotation, at the game object's world position.
    void FetchPoseFromTransform() override;

    // Stores a different terrain data and builds the shapes over it.
    void SetTerrainData(InstanceID terrainData);
    InstanceID GetTerrainData() const { return m_TerrainData.id; }
    bool GetCreateTreeColliders() const { return m_CreateTreeColliders; }
    void SetCreateTreeColliders(bool create) { m_CreateTreeColliders = create; }
    // "OnTerrainChanged": the shapes go only when the terrain data goes (256).
    void OnTerrainChanged(int flags);
    // Texture coordinates per world unit along x, y and z: the inverse of the
    // heightmap's size at the last build, (1, 1, 1) before.
    Vector3f GetTexCoordScale() const { return m_InverseSize; }
    const std::vector<PhysicsKitShape*>& GetTreeShapes() const { return m_TreeShapes; }

private:
    void CreateTreeColliders();
    void ReleaseTreeShapes();
    void LeaveHeightmap();

    TerrainDataReference m_TerrainData;
    bool m_CreateTreeColliders = true;
    Heightmap* m_LinkedHeightmap = nullptr;
    std::vector<PhysicsKitShape*> m_TreeShapes;
    Vector3f m_InverseSize = Vector3f(1.0F, 1.0F, 1.0F);
};

template<>
struct SerializeTraits<TerrainDataReference>
{
    static const char* TypeName() { return "PPtr<TerrainData>"; }
    static constexpr bool kMayHoldReferences = true;
    static constexpr size_t kMinStreamedSize = 8;
    static void Write(TerrainDataReference& reference, BinaryWriteTransfer& transfer) { WriteReference(transfer, reference.id); }
    static void Read(TerrainDataReference& reference, BinaryReadTransfer& transfer) { reference.id = ReadReference(transfer); }
    static void Remap(TerrainDataReference& reference, ReferenceRemapTransfer& transfer)
    {
        const InstanceID id = RemapReference(transfer, reference.id);
        if (transfer.IsWritingBack())
            reference.id = id;
    }
    static void Describe(TerrainDataReference&, TypeTreeBuilder& builder) { DescribeReferenceFields(builder); }
};

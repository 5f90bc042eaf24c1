#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainRecords.h"

class TerrainData;

// What the tree renderer, the imposters and the collider read of one tree
// prototype: its prefab and mesh, run-time copies of its materials (one for
// mesh trees and one with the billboard shader per slot) and its size. The
// record owns its material copies and deletes those that still exist.
struct TreePrototypeData
{
    TreePrototypeData() = default;
    ~TreePrototypeData();
    TreePrototypeData(const TreePrototypeData&) = delete;
    TreePrototypeData& operator=(const TreePrototypeData&) = delete;
    TreePrototypeData(TreePrototypeData&& other) noexcept;
    TreePrototypeData& operator=(TreePrototypeData&& other) noexcept;

    // Builds the record from the prototype; logs what keeps it from drawing.
    // False when the terrain data went during a log (this record may be gone with it).
    bool Build(const TreePrototype& prototype, TerrainData& owner, float bendFactor);
    // Copies the slot's material twice and gives the second copy the billboard
    // shader; false when the shader has no "BillboardShader" dependency.
    bool SetupMaterial(int slot, Material& source);
    // Deletes the material copies of both arrays.
    void DestroyMaterials();

    InstanceID prefab = 0;
    InstanceID mesh = 0;
    std::vector<float> halfOverCutoff;
    std::vector<PPtr<Material>> materials;
    std::vector<ColorRGBA> colors;
    std::vector<PPtr<Material>> billboardMaterials;
    float height = 1.0F;
    float top = 1.0F;
    float width = 1.0F;
    float aspect = 1.0F;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    float bendFactor = 0.0F;
};

// A terrain's tree prototypes and tree instances; a tree is known by its
// position in the instance list. The two lists travel inside the detail
// database's record. Every edit of the instances keeps them inside the
// terrain and tells the terrain data's users.
class TreeDatabase
{
public:
    explicit TreeDatabase(TerrainData& owner) : m_Owner(owner) {}
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    std::vector<TreeInstance>& GetInstances() { return m_Instances; }
    const std::vector<TreeInstance>& GetInstances() const { return m_Instances; }
    std::vector<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    const std::vector<TreePrototype>& GetTreePrototypes() const { return m_TreePrototypes; }
    const std::vector<TreePrototypeData>& GetPrototypeData() const { return m_PrototypeData; }
    TerrainData& GetOwner() const { return m_Owner; }

    // Rebuilds every prototype's run-time record and tells the users (flag 8).
    void RefreshPrototypes();
    // The same without the message, for a caller that flushes the users itself.
    // False when the terrain data was destroyed by a handler of its warnings.
    bool RebuildPrototypeData();
    // Clamps every tree into the terrain and drops the trees of unknown prototypes;
    // false when the terrain data was destroyed by a handler of its errors.
    bool ValidateTrees();
    // Puts every tree back on the heightmap surface.
    void RecalculateTreePositions();
    // Appends the tree on the surface; false (logged) for an unknown prototype.
    bool AddTree(const TreeInstance& tree);
    // Removes the trees of the prototype (every prototype with -1) within the
    // radius around the point, in normalised terrain units (position.y pairs
    // with the trees' z); returns how many went.
    int32_t RemoveTrees(const Vector2f& position, float radius, int32_t prototypeIndex);

private:
    float SurfaceHeight(const TreeInstance& tree) const;

    TerrainData& m_Owner;
    std::vector<TreeInstance> m_Instances;
    std::vector<TreePrototype> m_TreePrototypes;
    std::vector<TreePrototypeData> m_PrototypeData;
};

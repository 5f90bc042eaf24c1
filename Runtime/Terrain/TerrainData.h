#pragma once
#include <set>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

// The flags of "OnTerrainChanged", sent to the game objects that use a TerrainData.
enum TerrainChangedFlags : int32_t
{
    kTerrainHeightmapChanged = 1,
    kTerrainTreeInstancesChanged = 2,
    kTerrainPatchErrorsChanged = 4,
    kTerrainFlushAll = 8,
    kTerrainDirtyDetailsChanged = 16,
    kTerrainDataDestroyed = 256,
};

// The terrain asset: heightmap, splat maps, trees and detail layers, shared
// by the terrains that use it. Never copied.
class TerrainData : public NamedObject
{
    ORVEL_OBJECT_CLASS(TerrainData, NamedObject, 156)
    ORVEL_OBJECT_TRANSFERS()
public:
    TerrainData(MemoryLabel label, ObjectCreationMode mode);
    ~TerrainData() override;
    TerrainData(const TerrainData&) = delete;
    TerrainData& operator=(const TerrainData&) = delete;

    void AwakeAfterLoad(AwakeMode mode) override;
    void AfterRead() override;
    // Keeps the trees inside the terrain and drops those of unknown prototypes.
    void CheckConsistency() override;

    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }

    // The game objects of the enabled terrains over this data, by instance id (null is 0).
    bool HasUser(const GameObject* user) const;
    void AddUser(const GameObject* user);
    void RemoveUser(const GameObject* user);
    const std::set<InstanceID>& GetUsers() const { return m_Users; }
    // Sends "OnTerrainChanged" with the flags to every user that still exists,
    // in ascending id order; ids that no longer resolve are skipped and kept.
    void NotifyUsers(int32_t flags);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void RegisterClassCallbacks();

private:
    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    std::set<InstanceID> m_Users;
};

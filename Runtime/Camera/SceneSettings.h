#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"

class Renderer;
class OcclusionPortal;
namespace OcclusionKit
{
struct Data;
}

// The scene's precomputed occlusion data: the kit's block, the static
// renderers its objects stand for (object user id i = element i) and the
// portals its gates stand for (gate user id u = element u - renderer count).
// Loading hands the block to the kit and tells the culling scene to rebuild
// against it before the next camera renders.
class SceneSettings : public LevelGameManager
{
    ORVEL_OBJECT_CLASS(SceneSettings, LevelGameManager, 29)
    ORVEL_OBJECT_TRANSFERS()
public:
    SceneSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    ~SceneSettings() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The kit's loaded data; null when the scene has none (or it was refused).
    OcclusionKit::Data* GetOcclusionData() const { return m_OcclusionData; }
    // Loads the block as reading does (the former data is released first).
    void SetPVSData(const std::vector<uint8_t>& bytes);
    // The block's bytes as writing takes them from the kit.
    std::vector<uint8_t> GetPVSData() const;
    const std::vector<PPtr<Renderer>>& GetPVSObjects() const { return m_PVSObjectsArray; }
    void SetPVSObjects(const std::vector<PPtr<Renderer>>& objects) { m_PVSObjectsArray = objects; }
    const std::vector<PPtr<OcclusionPortal>>& GetPVSPortals() const { return m_PVSPortalsArray; }
    void SetPVSPortals(const std::vector<PPtr<OcclusionPortal>>& portals) { m_PVSPortalsArray = portals; }

private:
    void ReleaseOcclusionData();

    OcclusionKit::Data* m_OcclusionData = nullptr;
    std::vector<PPtr<Renderer>> m_PVSObjectsArray;
    std::vector<PPtr<OcclusionPortal>> m_PVSPortalsArray;
};

// The SceneSettings of the loaded scene, or null.
SceneSettings* GetSceneSettings();

extern const char* const kDeprecatedOcclusionDataMessage;

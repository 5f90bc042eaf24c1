#pragma once
#include <cstddef>
#include <vector>
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Graphics/Texture2D.h"

// One baked lightmap and, in the dual and directional modes, its second map.
struct LightmapData
{
    PPtr<Texture2D> lightmap;
    PPtr<Texture2D> indirectLightmap;
};

// How the lightmaps were baked; names in LightmapsModeName.
enum LightmapsMode
{
    kSingleLightmapsMode = 0,
    kDualLightmapsMode = 1,
    kDirectionalLightmapsMode = 2,
    kRNMLightmapsMode = 3,
};

// "Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps", "RNM";
// "Unknown" for any other value.
const char* LightmapsModeName(int mode);

// The scene's lightmaps (manager slot 20). Renderers refer to them by index.
// The lightmaps and the mode are not read from data yet: the lighting code
// gives them their serialized form; until then they are set from code.
class LightmapSettings : public LevelGameManager
{
    ORVEL_OBJECT_CLASS(LightmapSettings, LevelGameManager, 157)
    ORVEL_OBJECT_TRANSFERS()
public:
    // Renderer lightmap indices 254 and 255 mean "not lightmapped".
    enum { kMaxLightmaps = 254 };

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps) { m_Lightmaps = lightmaps; }
    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }

    // Appends an added scene's lightmaps after the current ones; what would
    // go past kMaxLightmaps is dropped with a warning.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);

private:
    std::vector<LightmapData> m_Lightmaps;
    int m_LightmapsMode = kSingleLightmapsMode;
};

// The active settings (manager slot 20), null when the slot is empty.
LightmapSettings* GetLightmapSettings();

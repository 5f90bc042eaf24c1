#pragma once
#include <cstddef>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture2D.h"

class LightProbes;

// One baked lightmap and, in the dual and directional modes, its second map.
// The third map is not stored in files; it travels along when lightmaps are appended.
struct LightmapData
{
    PPtr<Texture2D> lightmap;
    PPtr<Texture2D> indirectLightmap;
    PPtr<Texture2D> thirdLightmap;

    static const char* TypeName() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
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

// The scene's lightmaps (manager slot 20), its light probes and how the
// lightmaps were baked. Renderers refer to the lightmaps by index.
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

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeAfterLoad(AwakeMode mode) override;

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    int GetBakedColorSpace() const { return m_BakedColorSpace; }
    bool GetUseDualLightmapsInForward() const { return m_UseDualLightmapsInForward; }
    void SetUseDualLightmapsInForward(bool on) { m_UseDualLightmapsInForward = on; }
    // Dual lightmaps are drawn by the forward path too.
    bool DualLightmapsInForward() const;

    LightProbes* GetLightProbes() const;
    void SetLightProbes(LightProbes* probes);

    // Three texture identities per lightmap (0 for a missing texture).
    const std::vector<TextureID>& GetTextureTable() const { return m_TextureTable; }
    int GetTextureTableCount() const { return static_cast<int>(m_TextureTable.size() / 3); }
    void RebuildTextureTable();

    // Appends an added scene's lightmaps after the current ones; what would
    // go past kMaxLightmaps is dropped with an error.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);

private:
    std::vector<TextureID> m_TextureTable;
    PPtr<LightProbes> m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    int32_t m_LightmapsMode = kDualLightmapsMode;
    int32_t m_BakedColorSpace = 0;
    bool m_UseDualLightmapsInForward = false;
};

// The active settings (manager slot 20), null when the slot is empty.
LightmapSettings* GetLightmapSettings();

#pragma once
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Terrain/TerrainRecords.h"

class TerrainData;

// The splat prototypes that paint a terrain and their alpha maps (four
// layers a map, in its red, green, blue and alpha channels), and the base
// map: one colour texture blended from all layers for distant patches.
class SplatDatabase
{
public:
    // Thirty-two materials of four layers each.
    static constexpr int kMaxLayers = 128;
    // The alpha-map resolution of a new terrain.
    static constexpr int kDefaultAlphamapResolution = 512;

    explicit SplatDatabase(TerrainData& owner) : m_Owner(owner) {}
    ~SplatDatabase();

    // Without mode bit 2: makes the missing alpha maps and marks the base map
    // dirty. The maps made take the size of an alpha map the data holds; data
    // holding none gets them at the alpha-map resolution, at most
    // kDefaultAlphamapResolution (with an error when it names more). False
    // when a handler of its errors destroyed the terrain data (and this
    // database with it).
    bool AwakeAfterLoad(AwakeMode mode);
    // A new alpha map of the alpha-map resolution, every texel `colour`.
    Texture2D* CreateAlphaTexture(const ColorRGBA& colour);
    Texture2D* GetAlphaTexture(int index) const;
    Texture2D* GetBasemap() const;
    bool IsBasemapDirty() const { return m_BaseMapDirty; }
    void SetBasemapDirty() { m_BaseMapDirty = true; }
    // Blends the base map from the layers; `upload` also registers and uploads it.
    void RecalculateBasemap(bool upload);
    bool RecalculateBasemapIfDirty();
    // Registers the base map (when it has no id yet) and uploads it.
    void UploadBasemap();
    // One weight a layer for every alpha-map texel, layers interleaved:
    // layer l of texel (x, y) at (y × R + x) × L + l. False when a handler of
    // its logs destroyed the terrain data, and this database with it.
    bool GetSplatMaps(std::vector<uint8_t>& weights);
    // The layers used: at most kMaxLayers.
    int GetLayerCount() const;
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    const std::vector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    const std::vector<PPtr<Texture2D>>& GetAlphaTextures() const { return m_AlphaTextures; }
    int32_t GetAlphamapResolution() const { return m_AlphamapResolution; }
    int32_t GetBaseMapResolution() const { return m_BaseMapResolution; }
    TerrainData& GetOwner() const { return m_Owner; }

    static const char* TypeName() { return "SplatDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void DestroyBasemap();
    Texture2D* CreateAlphaTexture(const ColorRGBA& colour, int edge);
    // The size the missing alpha maps are made at; false when a handler of
    // its error destroyed the terrain data.
    bool MissingAlphaMapEdge(int& edge);
    // Checks every alpha map against the alpha-map resolution, which the
    // first map's own size replaces. False when a handler of its logs
    // destroyed the terrain data.
    bool ValidateAlphaMaps();
    // Alpha map k's 32-bit pixels into `pixels` when it is `resolution`
    // square and readable; otherwise logs that it is invalid and gives false.
    bool ReadAlphaMap(int k, int resolution, std::vector<uint8_t>& pixels) const;
    // The resolution the weights are unpacked at: the alpha-map resolution,
    // or 0 when no alpha map can have it.
    int WeightResolution() const;

    TerrainData& m_Owner;
    // Until it is registered the base map is known by address alone; after,
    // by its id, so that a base map destroyed with every other object at
    // shutdown is not destroyed twice.
    Texture2D* m_UnregisteredBaseMap = nullptr;
    PPtr<Texture2D> m_BaseMap;
    bool m_BaseMapDirty = true;
    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
};

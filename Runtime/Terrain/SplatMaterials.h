#pragma once
#include <bitset>
#include "Runtime/BaseObject/Objects.h"

class Material;
class Shader;
class TerrainData;

// The materials one terrain renderer draws its patches with: near patches
// with one splat material per group of four layers (the first with the
// first-pass shader, every further group added on top with the add-pass
// shader, one render queue later each), distant ones with the base-map
// material over the pre-blended base map. Made for a template material:
// another template drops and remakes them all.
class SplatMaterials
{
public:
    static constexpr int kMaxMaterials = 32;

    explicit SplatMaterials(PPtr<TerrainData> terrainData) : m_TerrainData(terrainData) {}
    ~SplatMaterials() { Cleanup(); }
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    // Forgets the shaders and the template and deletes every material made.
    void Cleanup();
    void LoadSplatShaders(Material* templateMaterial);
    Material* GetBasemapMaterial(Material* templateMaterial);
    // The slots; `count` gets the number of materials to draw.
    Material* const* GetSplatMaterials(Material* templateMaterial, int& count);

    Shader* GetFirstPassShader() const { return m_FirstPassShader.Get(); }
    Shader* GetAddPassShader() const { return m_AddPassShader.Get(); }
    Shader* GetBasemapShader() const { return m_BasemapShader.Get(); }

private:
    void SetSplatLayer(Material& material, int slot, int layer, bool withNormals);

    PPtr<TerrainData> m_TerrainData;
    PPtr<Shader> m_BasemapShader;
    PPtr<Shader> m_FirstPassShader;
    PPtr<Shader> m_AddPassShader;
    PPtr<Material> m_Slots[kMaxMaterials];
    // The slots resolved for the caller of GetSplatMaterials.
    Material* m_Resolved[kMaxMaterials] = {};
    PPtr<Material> m_BasemapMaterial;
    PPtr<Material> m_Template;
    bool m_ShadersLoaded = false;
    // Layers whose tiling was reported unusable: told once, not every frame.
    std::bitset<kMaxMaterials * 4> m_ReportedTiling;
};

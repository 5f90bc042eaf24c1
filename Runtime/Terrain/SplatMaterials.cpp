/*
 * Makes and caches the materials that draw one terrain, from its layers near by and from its base
 * map far away. Both getters load the shaders for the given template first, because a changed
 * template destroys the cached materials; then they resolve the terrain and slots, create what is
 * missing and bind textures. SetSplatLayer binds one layer's texture, tiling and normal map into
 * its group's material. Objects are kept by id, since a log handler may destroy them, and raw
 * pointers are resolved again or life-checked after calls that can log.
 */
#include "Runtime/Terrain/SplatMaterials.h"
#include <cmath>
#include <limits>
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Terrain/SplatMaterialsErrorReset.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
constexpr int kSplatMaterialHideFlags = 13;
// The first pass is asked for by its old name: the script mapper knows it
// under the new one.
constexpr const char* kSplatFirstPassShaderName = "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass";
constexpr const char* kSplatAddPassShaderName = "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass";
constexpr const char* kSplatFallbackShaderName = "Diffuse";
constexpr const char* kSplatShadersMissingMessage =
    "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.";
// Told once for the process.
bool s_SplatShadersMissingReported = false;

// The array index is a layer's place within its group of four: layer 6 uses _Splat2 and _Normal2
// of the second material.
struct SplatPropertyNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName control{"_Control"};
    FastPropertyName splat[4] = {FastPropertyName("_Splat0"), FastPropertyName("_Splat1"), FastPropertyName("_Splat2"),
                                 FastPropertyName("_Splat3")};
    FastPropertyName normal[4] = {FastPropertyName("_Normal0"), FastPropertyName("_Normal1"), FastPropertyName("_Normal2"),
                                  FastPropertyName("_Normal3")};
};


// Null also when there is no script mapper, so callers handle both cases as a shader not found.
Shader* FindSplatShader(const char* name)
{
    const ScriptMapper* mapper = ScriptMapper::Get();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// The template's properties and keywords over a material made for it.
void CopySplatTemplate(Material& material, Material* templateMaterial)
{
    if (templateMaterial == nullptr)
        return;
    // Callers bind the terrain's own textures after this copy, so that those win over values the
    // template holds under the same names.
    material.CopyPropertiesFrom(*templateMaterial);
    if (material.GetShaderKeywords() != templateMaterial->GetShaderKeywords())
        material.SetShaderKeywords(templateMaterial->GetShaderKeywords());
}

// The template after its shaders were loaded: null when a log handler run
// meanwhile destroyed it.
Material* LoadSplatShadersFor(SplatMaterials& materials, Material* templateMaterial)
{
    // Without a template the shaders must still be loaded: the search then goes straight to the
    // named ones.
    if (templateMaterial == nullptr)
    {
        materials.LoadSplatShaders(nullptr);
        return nullptr;
    }
    // Set up before the load, while the pointer is still known to be good; afterwards it could not
    // be asked.
    const ObjectLifeCheck templateLife(*templateMaterial);
    materials.LoadSplatShaders(templateMaterial);
    return templateLife.IsAlive() ? templateMaterial : nullptr;
}

// A material already destroyed elsewhere resolves to null and is not destroyed again; the slot is
// emptied either way.
void DestroySplatMaterial(PPtr<Material>& slot)
{
    if (Material* material = slot.Get())
        DestroyObjectImmediate(material);
    slot = PPtr<Material>();
}
} // namespace

void ResetSplatShadersErrorForTests()
{
    s_SplatShadersMissingReported = false;
}

// m_Resolved keeps its old pointers until the next GetSplatMaterials call, so an array obtained
// earlier must not be used after this.
void SplatMaterials::Cleanup()
{
    m_BasemapShader = PPtr<Shader>();
    m_FirstPassShader = PPtr<Shader>();
    m_AddPassShader = PPtr<Shader>();
    m_Template = PPtr<Material>();
    m_ShadersLoaded = false;
    for (PPtr<Material>& slot : m_Slots)
        DestroySplatMaterial(slot);
    DestroySplatMaterial(m_BasemapMaterial);
}

void SplatMaterials::LoadSplatShaders(Material* templateMaterial)
{
    const PPtr<Material> requested(templateMaterial);
    // A base-map shader that was destroyed forces a new search even for the same template. The
    // materials already made stay in that case, as only another template leads to Cleanup.
    if (m_ShadersLoaded && m_BasemapShader.Get() != nullptr && requested == m_Template)
        return;
    if (requested != m_Template)
    {
        // Cleanup clears m_Template as well, so the new one has to be stored after it.
        Cleanup();
        m_Template = requested;
    }
    // A log handler run by a shader's parse or by the error below may destroy
    // the template or any shader found so far: they are held by id and looked
    // up again after each call that can log.
    PPtr<Shader> firstPass;
    PPtr<Shader> addPass;
    PPtr<Shader> basemap;
    if (templateMaterial != nullptr)
    {
        // The template's own shader serves as the first pass and names the other two as its
        // dependencies. Whatever it does not supply is filled in below.
        firstPass = templateMaterial->GetShader();
        if (Shader* shader = firstPass.Get())
            addPass = shader->GetDependency("AddPassShader");
        if (Shader* shader = firstPass.Get())
            basemap = shader->GetDependency("BaseMapShader");
    }
    if (basemap.Get() == nullptr)
        basemap = FindSplatShader(kSplatFallbackShaderName);
    if (firstPass.Get() == nullptr)
        firstPass = FindSplatShader(kSplatFirstPassShaderName);
    if (addPass.Get() == nullptr)
        addPass = FindSplatShader(kSplatAddPassShaderName);
    // One missing pass is enough to report the error, but only the shaders still absent are
    // replaced by the fallback.
    if (firstPass.Get() == nullptr || addPass.Get() == nullptr)
    {
        if (!s_SplatShadersMissingReported)
        {
            // Marked before logging, so that a handler which loads splat shaders again does not
            // repeat the error.
            s_SplatShadersMissingReported = true;
            ErrorString(kSplatShadersMissingMessage);
        }
        if (basemap.Get() == nullptr)
            basemap = FindSplatShader(kSplatFallbackShaderName);
        if (firstPass.Get() == nullptr)
            firstPass = FindSplatShader(kSplatFallbackShaderName);
        if (addPass.Get() == nullptr)
            addPass = FindSplatShader(kSplatFallbackShaderName);
    }
    m_BasemapShader = basemap;
    m_FirstPassShader = firstPass;
    m_AddPassShader = addPass;
    // Set even when the searches found nothing: a null base-map shader fails the test at the top,
    // so the next call searches again.
    m_ShadersLoaded = true;
}

Material* SplatMaterials::GetBasemapMaterial(Material* templateMaterial)
{
    // Must come before the cached material is resolved, since loading for another template
    // destroys it.
    templateMaterial = LoadSplatShadersFor(*this, templateMaterial);
    // Looked up per call: ids do not outlive a release of the name table.
    const SplatPropertyNames names;
    TerrainData* terrain = m_TerrainData.Get();
    Texture2D* basemap = terrain != nullptr ? terrain->GetSplatDatabase().GetBasemap() : nullptr;
    Material* material = m_BasemapMaterial.Get();
    // Without a template the base map is bound only at creation. A material whose main texture is
    // gone is therefore dropped here and remade with the current base map.
    if (material != nullptr && material->GetTexture(names.mainTex) == nullptr)
    {
        DestroySplatMaterial(m_BasemapMaterial);
        material = nullptr;
    }
    if (material == nullptr)
    {
        material = Material::CreateWithShader(m_BasemapShader.Get(), kSplatMaterialHideFlags);
        if (material == nullptr)
            return nullptr;
        m_BasemapMaterial = material;
        material->SetTexture(names.mainTex, basemap);
    }
    if (templateMaterial != nullptr)
    {
        // Copied on every call, so later changes to the template reach the cached material. The
        // copy may replace the main texture, hence the base map is bound again after it.
        CopySplatTemplate(*material, templateMaterial);
        material->SetTexture(names.mainTex, basemap);
    }
    return material;
}

// The returned array belongs to this object and is refilled by the next call. Slots from `count`
// on may still hold materials made for more layers, so callers must go by `count`. Six layers give
// a count of 2: layers 0 to 3 in the first material, 4 and 5 in the second.
Material* const* SplatMaterials::GetSplatMaterials(Material* templateMaterial, int& count)
{
    templateMaterial = LoadSplatShadersFor(*this, templateMaterial);
    // Looked up per call: ids do not outlive a release of the name table.
    const SplatPropertyNames names;
    count = 0;
    TerrainData* terrain = m_TerrainData.Get();
    for (int slot = 0; slot < kMaxMaterials; ++slot)
        m_Resolved[slot] = m_Slots[slot].Get();
    if (terrain == nullptr)
        return m_Resolved;
    SplatDatabase& splats = terrain->GetSplatDatabase();
    const int layers = splats.GetLayerCount();
    // With no layers the loop still runs once, so the terrain gets a first-pass material with a
    // null control map and an empty first layer.
    const int total = layers > 1 ? layers : 1;
    // A handler of a layer's error may destroy the terrain data, a material
    // or the template: the binding ends there, and the caller gets only the
    // materials that still live.
    const ObjectLifeCheck terrainLife(*terrain);
    // The life check needs an object to watch; without a template the terrain stands in, which
    // merely repeats the terrain check.
    const Object& templateObject = templateMaterial != nullptr ? *static_cast<Object*>(templateMaterial) : *terrain;
    const ObjectLifeCheck templateLife(templateObject);
    Material* material = nullptr;
    for (int layer = 0; layer < total; ++layer)
    {
        const int group = layer / 4;
        if (layer % 4 == 0)
        {
            material = m_Resolved[group];
            if (material == nullptr)
            {
                material = Material::CreateWithShader(group == 0 ? m_FirstPassShader.Get() : m_AddPassShader.Get(),
                                                      kSplatMaterialHideFlags);
                // `count` still covers just the groups before this one, so the caller gets no null
                // entry.
                if (material == nullptr)
                    break;
                m_Slots[group] = material;
                m_Resolved[group] = material;
                // A queue at the top of the int range stays there: wrapped
                // round, the add pass would draw before the first.
                const int queue = material->GetRenderQueue();
                // Done only at creation, as a repeat would add the group number again. A queue of
                // 100 becomes 102 for group 2.
                material->SetCustomRenderQueue(queue > std::numeric_limits<int>::max() - group
                                                   ? std::numeric_limits<int>::max()
                                                   : queue + group);
            }
            // Counted before the tag test below, so a material whose shader does not take four
            // layers is still drawn.
            count = group + 1;
            CopySplatTemplate(*material, templateMaterial);
            if (material->HasProperty(names.mainTex))
                material->SetTexture(names.mainTex, splats.GetBasemap());
            // Without this tag value there are no four layers to bind, and further groups would
            // add nothing, so the loop ends with this material as the last.
            if (material->GetTag("SplatCount", 0, "") != "4")
                break;
            // Alpha map and material share the group index: the map's four channels weight the
            // material's four layers.
            material->SetTexture(names.control, layers > 0 ? splats.GetAlphaTexture(group) : nullptr);
        }
        const ObjectLifeCheck materialLife(*material);
        SetSplatLayer(*material, layer % 4, layer, true);
        if (!terrainLife.IsAlive() || !templateLife.IsAlive() || !materialLife.IsAlive())
        {
            for (int slot = 0; slot < kMaxMaterials; ++slot)
                m_Resolved[slot] = m_Slots[slot].Get();
            // Cuts the count at the first dead slot, so the caller sees an unbroken run of live
            // materials. With a count of 3 and slot 1 dead it becomes 1, which also ends the loop.
            for (int slot = 0; slot < count; ++slot)
            {
                if (m_Resolved[slot] == nullptr)
                    count = slot;
            }
            break;
        }
    }
    return m_Resolved;
}

// `slot` is the place within the material, 0 to 3, and `layer` the index across the whole terrain.
// Properties the shader lacks are skipped.
void SplatMaterials::SetSplatLayer(Material& material, int slot, int layer, bool withNormals)
{
    // Looked up per call: ids do not outlive a release of the name table.
    const SplatPropertyNames names;
    const FastPropertyName splatName = names.splat[slot];
    const FastPropertyName normalName = names.normal[slot];
    const bool hasSplat = material.HasProperty(splatName);
    const bool hasNormal = withNormals && material.HasProperty(normalName);
    TerrainData* terrain = m_TerrainData.Get();
    const std::vector<SplatPrototype>* prototypes =
        terrain != nullptr ? &terrain->GetSplatDatabase().GetSplatPrototypes() : nullptr;
    // Clears the textures, so that a reused material does not go on showing a layer that no longer
    // exists.
    if (prototypes == nullptr || layer >= terrain->GetSplatDatabase().GetLayerCount())
    {
        if (hasSplat)
            material.SetTexture(splatName, nullptr);
        if (hasNormal)
            material.SetTexture(normalName, nullptr);
        return;
    }
    const SplatPrototype& prototype = (*prototypes)[size_t(layer)];
    if (hasSplat)
    {
        const ObjectLifeCheck terrainLife(*terrain);
        const ObjectLifeCheck materialLife(material);
        const Vector3f size = terrain->GetHeightmap().GetSize();
        // Scale is the number of tiles across the terrain, and offset is a fraction of a tile:
        // 1000 wide with tiles of 20 gives 50, and an offset of 5 gives 5 / 1000 × 50 = 0.25. The
        // tile's y goes with the terrain's z. A tile width of 0 divides to infinity and is caught
        // below.
        float scaleX = size.x / prototype.tileSize.x;
        float scaleY = size.z / prototype.tileSize.y;
        float offsetX = prototype.tileOffset.x / size.x * scaleX;
        float offsetY = prototype.tileOffset.y / size.z * scaleY;
        // A tile of no extent (or damaged numbers) gives an endless or NaN
        // tiling, which no sampler can use: the layer then spans the terrain once.
        if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || !std::isfinite(offsetX) || !std::isfinite(offsetY))
        {
            // The bit is cleared once the tiling is usable, so a later bad value is reported anew.
            // Layers stay below kMaxLayers, 128, which is also the size of this bitset.
            if (!m_ReportedTiling[size_t(layer)])
            {
                m_ReportedTiling[size_t(layer)] = true;
                ErrorStringObject(FormatString("Terrain splat %d has an invalid tile size (%g, %g) or offset (%g, %g); "
                                               "it is drawn once across the terrain.",
                                               layer, double(prototype.tileSize.x), double(prototype.tileSize.y),
                                               double(prototype.tileOffset.x), double(prototype.tileOffset.y)),
                                  terrain->GetInstanceID());
            }
            // `prototype` lives inside the terrain data, so neither it nor the material may be
            // touched once its owner is gone. GetSplatMaterials makes the same checks and stops
            // there.
            if (!terrainLife.IsAlive() || !materialLife.IsAlive())
                return;
            scaleX = scaleY = 1.0F;
            offsetX = offsetY = 0.0F;
        }
        else
            m_ReportedTiling[size_t(layer)] = false;
        material.SetTexture(splatName, prototype.texture.Get());
        material.SetTextureScale(splatName, scaleX, scaleY);
        material.SetTextureOffset(splatName, offsetX, offsetY);
    }
    // Only the texture is bound for the normal map; scale and offset are set on the splat property
    // alone.
    if (hasNormal)
        material.SetTexture(normalName, prototype.normalMap.Get());
}

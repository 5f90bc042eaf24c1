/*
 * Turns a terrain's detail prototypes and its patches' per-cell counts into one mesh per patch and
 * render mode. RefreshPrototypes fills m_Geometry, index for index with m_DetailPrototypes, packs
 * the textures into an atlas and moves the uvs into it; this must precede counting and building,
 * which skip layers without geometry. BuildPatchMesh counts first, to size its arrays and cap each
 * layer, then places instances pseudo-randomly and copies them into a new mesh.
 * SetupPreloadedAtlas can pack the atlas ahead off the main thread, leaving its registration to
 * the next refresh.
 */
#include "Runtime/Terrain/DetailDatabase.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/AtlasPacker.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/WindZone.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/ScratchArray.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
constexpr int kDetailHideFlags = 13;
constexpr int kDetailAtlasMaxSize = 2048;

// The ordered dither of a cell: row cell x & 7, column cell y & 7.
constexpr uint8_t kDetailDither[8][8] = {
    {1, 49, 13, 61, 4, 52, 16, 64},  {33, 17, 45, 29, 36, 20, 48, 32}, {9, 57, 5, 53, 12, 60, 8, 56},
    {41, 25, 37, 21, 44, 28, 40, 24}, {3, 51, 15, 63, 2, 50, 14, 62},  {35, 19, 47, 31, 34, 18, 46, 30},
    {11, 59, 7, 55, 10, 58, 6, 54},  {43, 27, 39, 23, 42, 26, 38, 22}};

// Table values 1 to 64 become offsets from 0.5 / 64 to 63.5 / 64, so truncating after adding one
// rounds up in a matching share of the cells. A count of 1 at density 0.5 gives an instance where
// the table holds 33 or more: half the cells. At density 1 counts stay unchanged, as the offset is
// below 1.
float DitherOffset(int cx, int cy)
{
    return (float(kDetailDither[cx & 7][cy & 7]) - 0.5F) * 0.015625F;
}

// Adding 1 to b lets a shift replace the division by 255 and makes 255 neutral: a * 256 >> 8 is a.
// 160 by 200 gives 160 * 201 >> 8 = 125, and 0 on either side gives 0.
uint8_t MultiplyBytes(uint8_t a, uint8_t b)
{
    return uint8_t((uint32_t(a) * (uint32_t(b) + 1U)) >> 8);
}

const char* NameOf(const Object& object)
{
    return object.GetName();
}

// The layers of a patch whose prototype draws in the mode, with the number
// of instances each may add (the counting pass's caps).
struct DetailLayerBudget
{
    // Position in the patch's own layer list, which selects the block of counts; `prototype` is
    // the index into the database's prototypes and geometry.
    int layer;
    int prototype;
    int instances;
};

// A build whose scratch memory could not be had makes nothing.
Mesh* ScratchFailed(const TerrainData& owner)
{
    // Returns a mesh pointer just so that BuildPatchMesh can return the call itself; the void
    // callers ignore it.
    ErrorStringObject("Terrain details could not get the temporary memory to build.", owner.GetInstanceID());
    return nullptr;
}
} // namespace

DetailDatabase::DetailDatabase(TerrainData& owner, TreeDatabase& trees) : m_Owner(owner), m_Trees(trees) {}

// An atlas that was packed ahead but not yet registered has no instance id, so it is destructed
// directly. A registered one is destroyed like other objects, and is skipped when the pointer no
// longer finds it.
DetailDatabase::~DetailDatabase()
{
    if (m_UnregisteredAtlas != nullptr)
        Object::DestructAndFree(m_UnregisteredAtlas);
    else if (Texture2D* atlas = m_Atlas.Get())
        DestroyObjectImmediate(atlas);
}

// Discards the contents of the existing patches, even when the layout stays the same. The sample
// count is held at 1 or more because the counting divides by its square.
void DetailDatabase::SetPatchLayout(int32_t patchCount, int32_t patchSamples)
{
    m_PatchCount = std::max(patchCount, 0);
    m_PatchSamples = std::max(patchSamples, 1);
    m_Patches.assign(size_t(m_PatchCount) * size_t(m_PatchCount), DetailPatch());
}

// The product is taken in 64 bits: a count of 65,536 would wrap to 0 in 32 bits and seem to match
// an empty list.
bool DetailDatabase::HasPatchGrid() const
{
    // The layer counts of a patch are read per sample: without samples
    // there is nothing to read them by (and a division by none).
    return m_PatchCount >= 0 && m_PatchSamples > 0 && int64_t(m_PatchCount) * m_PatchCount == int64_t(m_Patches.size());
}

// Logs at most one message, the sample count first. BuildPatchMesh later turns down the same data
// without logging, so the problem is not repeated for each patch.
void DetailDatabase::ReportPatchGridAfterRead() const
{
    if (HasPatchGrid())
        return;
    if (m_PatchSamples <= 0)
    {
        ErrorStringObject("Terrain details have patches of " + std::to_string(m_PatchSamples) + " x " +
                              std::to_string(m_PatchSamples) + " samples: no details are drawn.",
                          m_Owner.GetInstanceID());
        return;
    }
    ErrorStringObject("Terrain details have a grid of " + std::to_string(m_PatchCount) + " x " +
                          std::to_string(m_PatchCount) + " patches but " + std::to_string(m_Patches.size()) +
                          " patches were read: no details are drawn.",
                      m_Owner.GetInstanceID());
}

void DetailDatabase::RepairWavingGrassAfterRead()
{
    // The wind clock of every detail renderer adds the strength each frame:
    // one value that is no number would stop the grass's waving for good.
    float* const values[] = {&m_WavingGrassStrength, &m_WavingGrassAmount, &m_WavingGrassSpeed};
    // One message covers the three values. It is logged before the first replacement, so it shows
    // them as they were read.
    bool repaired = false;
    for (float* value : values)
    {
        if (std::isfinite(*value))
            continue;
        if (!repaired)
            ErrorStringObject(FormatString("Terrain details have waving grass strength %g, amount %g and speed %g: "
                                           "a value that is not finite is taken as 0.5.",
                                           m_WavingGrassStrength, m_WavingGrassAmount, m_WavingGrassSpeed),
                              m_Owner.GetInstanceID());
        repaired = true;
        *value = 0.5F;
    }
}

namespace
{
// The place of patch (x, y) in the grid, or the patch count for a place off
// it: a negative coordinate would otherwise wrap onto another patch.
size_t DetailPatchIndex(int x, int y, int32_t patchCount, size_t patches)
{
    // In a grid 4 wide, (-1, 1) would come to 1 * 4 - 1 = 3, which is patch (3, 0). The returned
    // patch count fails the callers' range test instead.
    if (x < 0 || y < 0 || x >= patchCount || y >= patchCount)
        return patches;
    return size_t(y) * size_t(patchCount) + size_t(x);
}
} // namespace

bool DetailDatabase::IsPatchEmpty(int x, int y) const
{
    const size_t index = DetailPatchIndex(x, y, m_PatchCount, m_Patches.size());
    // The index is compared with the real list as well, because the patches read may be fewer than
    // the grid calls for. A place off the grid counts as empty.
    return index >= m_Patches.size() || m_Patches[index].numberOfObjects.empty();
}

bool DetailDatabase::IsPatchDirty(int x, int y) const
{
    const size_t index = DetailPatchIndex(x, y, m_PatchCount, m_Patches.size());
    // A place off the grid is not dirty, so nobody is asked to rebuild it.
    return index < m_Patches.size() && m_Patches[index].dirty;
}

void DetailDatabase::RefreshPrototypesIfDirty()
{
    // The flag is cleared at the end of RefreshPrototypes. A refresh that returns early leaves it
    // set, and the next call here tries again.
    if (m_IsPrototypesDirty)
        RefreshPrototypes();
}

// Takes the geometry from the prototype's mesh or makes a grass quad. On false one message has
// been logged and `geometry` may be partly filled, so the caller has to reset it. On true the
// texture may still be null, when the material has no 2D main texture.
bool DetailDatabase::BuildPrototypeGeometry(const DetailPrototype& prototype, DetailPrototypeGeometry& geometry,
                                            Texture2D*& texture) const
{
    texture = nullptr;
    GameObject* object = prototype.prototype.Get();
    if (prototype.usePrototypeMesh != 0 && object != nullptr)
    {
        const std::string name = NameOf(*object);
        auto* renderer = static_cast<Renderer*>(object->FindComponent(Renderer::kClassID));
        ORVEL_GUARD_OBJECT(renderer != nullptr, "Missing renderer " + name, m_Owner.GetInstanceID(), false);
        // Material 0 is the one whose texture goes into the atlas, and a patch mesh has a single
        // index list, so a second material would have no place.
        ORVEL_GUARD_OBJECT(renderer->GetMaterialCount() == 1, name + " must have exactly one material.",
                           m_Owner.GetInstanceID(), false);
        Material* material = renderer->GetMaterial(0).Get();
        ORVEL_GUARD_OBJECT(material != nullptr, "Missing material " + name, m_Owner.GetInstanceID(), false);
        auto* filter = static_cast<MeshFilter*>(object->FindComponent(MeshFilter::kClassID));
        ORVEL_GUARD_OBJECT(filter != nullptr, "Missing mesh filter " + name, m_Owner.GetInstanceID(), false);
        Mesh* mesh = filter->GetSharedMesh();
        ORVEL_GUARD_OBJECT(mesh != nullptr, "Missing mesh " + name, m_Owner.GetInstanceID(), false);
        const uint32_t count = mesh->GetVertexCount();
        const VertexData& data = mesh->GetVertexData();
        ORVEL_GUARD_OBJECT(count != 0 && data.HasChannel(kShaderChannelVertex), "No vertices available " + name,
                           m_Owner.GetInstanceID(), false);
        geometry.vertices.resize(count);
        mesh->GetVertices(geometry.vertices.data());
        // White is neutral in the later multiplication: MultiplyBytes(255, 200) is 200. A mesh
        // without colours thus shows the instance's tint unchanged.
        geometry.colors.assign(count, PackedColorRGBA(255, 255, 255, 255));
        if (StridedPointer<PackedColorRGBA> colours = data.ChannelPointer<PackedColorRGBA>(kShaderChannelColor))
            for (uint32_t v = 0; v < count; ++v)
                geometry.colors[v] = colours[v];
        // Straight up for a mesh that has no normals.
        geometry.normals.assign(count, Vector3f(0, 1, 0));
        if (StridedPointer<Vector3f> normals = data.ChannelPointer<Vector3f>(kShaderChannelNormal))
            for (uint32_t v = 0; v < count; ++v)
                geometry.normals[v] = normals[v];
        // The atlas places a prototype by moving its uvs, so a mesh without them cannot be drawn
        // from it.
        ORVEL_GUARD_OBJECT(data.HasChannel(kShaderChannelTexCoord0), "No uvs available " + name,
                           m_Owner.GetInstanceID(), false);
        geometry.uvs.resize(count);
        mesh->CopyUvChannel(0, geometry.uvs.data());
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        ORVEL_GUARD_OBJECT(!triangles.empty(), "No triangles available " + name, m_Owner.GetInstanceID(), false);
        geometry.triangles.assign(triangles.begin(), triangles.end());
        texture = dynamic_cast<Texture2D*>(material->GetTexture(FastPropertyName("_MainTex")));
        return true;
    }
    // With usePrototypeMesh set, this point is reached when the object is missing; it then falls
    // through to the error below.
    if (prototype.usePrototypeMesh == 0)
    {
        if (Texture2D* grass = prototype.prototypeTexture.Get())
        {
            // A unit quad with the middle of its base at the origin, so that width and height
            // scale it directly. The order of the corners has to match the corner offsets in
            // BuildPatchMesh.
            geometry.vertices = {Vector3f(-0.5F, 0, 0), Vector3f(-0.5F, 1, 0), Vector3f(0.5F, 1, 0), Vector3f(0.5F, 0, 0)};
            // The base is darker and has alpha 0, which stays 0 when multiplied by the tint, so
            // alpha still tells base from top in the finished mesh.
            const PackedColorRGBA bottom(160, 160, 160, 0), top(255, 255, 255, 255);
            geometry.colors = {bottom, top, top, bottom};
            geometry.uvs = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
            geometry.triangles = {0, 1, 2, 2, 3, 0};
            // The waving modes take their normals from the heightmap; lit
            // quads face up.
            geometry.normals.assign(4, Vector3f(0, 1, 0));
            texture = grass;
            return true;
        }
    }
    ErrorStringObject(object != nullptr ? std::string("Missing prototype ") + NameOf(*object) : std::string("Missing prototype"),
                      m_Owner.GetInstanceID());
    return false;
}

void DetailDatabase::RefreshPrototypes()
{
    // Starts from empty entries with the original uvs, since the atlas step moves them each time.
    // A prototype that fails keeps an empty entry, and the counting skips its layer.
    m_Geometry.assign(m_DetailPrototypes.size(), DetailPrototypeGeometry());
    // The atlas's sources, one per prototype (null for one that failed).
    ScratchArray<Texture2D*> textures(m_DetailPrototypes.size());
    if (textures.Data() == nullptr)
    {
        ScratchFailed(m_Owner);
        return;
    }
    // Each prototype logs what keeps it from drawing, and a handler of that may
    // destroy this data or a texture an earlier prototype gave the atlas.
    const ObjectLifeCheck owner(m_Owner);
    // Pairs a prototype's index with a check on the texture it gave, to be looked at again when
    // the later prototypes are done.
    std::vector<std::pair<size_t, ObjectLifeCheck>> sources;
    for (size_t i = 0; i < m_DetailPrototypes.size() && i < m_Geometry.size(); ++i)
    {
        textures[i] = nullptr;
        DetailPrototypeGeometry& geometry = m_Geometry[i];
        bool built = BuildPrototypeGeometry(m_DetailPrototypes[i], geometry, textures[i]);
        // The prototypes and the geometry belong to that data, so no member may be touched after a
        // log call before this check.
        if (!owner.IsAlive())
            return;
        const DetailPrototype& prototype = m_DetailPrototypes[i];
        if (built && !(std::isfinite(prototype.minWidth) && std::isfinite(prototype.maxWidth) &&
                       std::isfinite(prototype.minHeight) && std::isfinite(prototype.maxHeight) &&
                       std::isfinite(prototype.noiseSpread)))
        {
            // Every instance's size and place come from these: one that is no
            // number puts the whole layer, and the patch bounds, nowhere.
            ErrorStringObject("Detail prototype " + std::to_string(i) +
                                  " has a width, height or noise spread that is not a finite number: it is not drawn.",
                              m_Owner.GetInstanceID());
            if (!owner.IsAlive())
                return;
            built = false;
        }
        const ColorRGBA& healthy = prototype.healthyColor;
        const ColorRGBA& dry = prototype.dryColor;
        // A bad channel is reported but does not fail the prototype: unlike the sizes above, it
        // leaves `built` as it is.
        const float channels[] = {healthy.r, healthy.g, healthy.b, healthy.a, dry.r, dry.g, dry.b, dry.a};
        if (built && std::any_of(std::begin(channels), std::end(channels), [](float c) { return std::isnan(c); }))
        {
            // Every instance's tint mixes the two: the channel packs as 0.
            ErrorStringObject("Detail prototype " + std::to_string(i) +
                                  " has a healthy or dry colour channel that is not a number: the channel is taken as 0.",
                              m_Owner.GetInstanceID());
            if (!owner.IsAlive())
                return;
        }
        // BuildPatchMesh indexes its four corner offsets by vertex number, so a fifth vertex would
        // read beyond them.
        if (built && m_DetailPrototypes[i].renderMode == kDetailBillboardWaving && geometry.vertices.size() != 4)
        {
            // Billboards carry the four corner offsets of a quad.
            ErrorStringObject("Detail prototype " + std::to_string(i) + " is drawn as a billboard but has " +
                                  std::to_string(geometry.vertices.size()) + " vertices instead of 4.",
                              m_Owner.GetInstanceID());
            if (!owner.IsAlive())
                return;
            built = false;
        }
        // Clears what a failed build left behind. With no vertices the layer adds nothing to a
        // patch, and with no texture it takes no room in the atlas.
        if (!built)
        {
            geometry = DetailPrototypeGeometry();
            textures[i] = nullptr;
        }
        if (textures[i] != nullptr)
            sources.emplace_back(i, ObjectLifeCheck(*textures[i]));
    }
    // A texture that went is a prototype that failed.
    for (const auto& [i, life] : sources)
    {
        if (life.IsAlive() || i >= m_Geometry.size())
            continue;
        // The pointer in `textures` would dangle, so it is cleared before the packer sees the
        // array.
        m_Geometry[i] = DetailPrototypeGeometry();
        textures[i] = nullptr;
    }
    // Comes after the loop because it needs the textures together and moves the uvs of the
    // finished geometry.
    RefreshAtlas(textures.Data(), textures.Size());
    m_IsPrototypesDirty = false;
}

// Registers an atlas packed ahead if there is one, and otherwise creates the atlas on first use
// and packs into it. Both ways end by moving the uvs, which must happen once per refresh: a second
// time would shrink them into the rectangle again.
void DetailDatabase::RefreshAtlas(Texture2D* const* textures, size_t count)
{
    // Maps a uv from 0..1 into the prototype's rectangle. With x 0.5, y 0, width 0.25 and height
    // 0.5, the uv (1, 1) becomes (0.75, 0.5).
    auto remap = [this](const Rectf* rects, size_t rectCount) {
        for (size_t i = 0; i < m_Geometry.size() && i < rectCount; ++i)
            for (Vector2f& uv : m_Geometry[i].uvs)
                uv = Vector2f(rects[i].x + rects[i].width * uv.x, rects[i].y + rects[i].height * uv.y);
    };
    // The textures passed in are not used on this path: the rectangles stored with the preloaded
    // atlas apply. Clearing the member hands the atlas over to m_Atlas, so a later refresh packs
    // anew.
    if (Texture2D* preloaded = m_UnregisteredAtlas)
    {
        // Packed after the read: only its registration and upload are left.
        m_UnregisteredAtlas = nullptr;
        // The id is assigned before the PPtr is made, as the pointer finds its object by it.
        Object::AssignRuntimeInstanceId(preloaded);
        preloaded->SetHideFlags(kDetailHideFlags);
        preloaded->SetWrapMode(1);
        m_Atlas = PPtr<Texture2D>(preloaded);
        remap(m_AtlasRects.data(), m_AtlasRects.size());
        preloaded->AwakeAfterLoad(AwakeMode(0));
        return;
    }
    Texture2D* atlas = m_Atlas.Get();
    // An existing atlas is packed again in place, so references to it stay valid over a refresh.
    if (atlas == nullptr)
    {
        atlas = static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemTexture, kCreateObjectDefault));
        if (atlas == nullptr)
            return;
        atlas->ResetToDefaults();
        atlas->SetHideFlags(kDetailHideFlags);
        // A small start size; with no prototypes nothing is packed and it stays 2 x 2.
        atlas->InitTexture(2, 2, ARGB32, kTexCreateMipMaps, 1);
        atlas->SetWrapMode(1);
        m_Atlas = PPtr<Texture2D>(atlas);
    }
    // The atlas has one colour space for its whole area, so a single source with a non-zero one
    // decides for the rest.
    bool linear = false;
    for (size_t i = 0; i < count; ++i)
        linear = linear || (textures[i] != nullptr && textures[i]->GetColorSpace() != 0);
    atlas->SetColorSpace(linear ? 1 : 0);
    ScratchArray<Rectf> rects(count);
    if (rects.Data() == nullptr)
    {
        ScratchFailed(m_Owner);
        return;
    }
    // Zero rectangles for a pack that fails (the packer logs it and leaves
    // them as they were, and a scratch array starts undefined).
    std::fill_n(rects.Data(), count, Rectf(0.0F, 0.0F, 0.0F, 0.0F));
    if (count > 0)
        AtlasPacker::PackTextures(*atlas, kDetailAtlasMaxSize, int(count), textures, rects.Data(), 0, true, false);
    // A prototype left with a zero rectangle gets (0, 0) for its uvs.
    remap(rects.Data(), count);
}

// Packs the atlas off the main thread and leaves it unregistered. Where something is missing it
// returns without a change, and the next refresh packs in the ordinary way.
void DetailDatabase::SetupPreloadedAtlas()
{
    if (m_PreloadTextureAtlasData.empty() || GetAtlas() != nullptr)
        return;
    // One texture per prototype, in prototype order, or nothing is packed ahead.
    if (m_PreloadTextureAtlasData.size() != m_DetailPrototypes.size())
        return;
    ScratchArray<Texture2D*> textures(m_PreloadTextureAtlasData.size());
    if (textures.Data() == nullptr)
    {
        ScratchFailed(m_Owner);
        return;
    }
    for (size_t i = 0; i < textures.Size(); ++i)
    {
        textures[i] = m_PreloadTextureAtlasData[i].Get();
        // One missing texture gives up the whole pack, as the rectangles are matched to the
        // prototypes by index.
        if (textures[i] == nullptr)
            return;
    }
    // Made without an instance id. RefreshAtlas assigns one, or the destructor frees the object if
    // no refresh follows.
    auto* atlas = static_cast<Texture2D*>(ProduceObject<Texture2D>(kMemTexture, kCreateObjectFromNonMainThread));
    if (atlas == nullptr)
        return;
    atlas->ResetToDefaults();
    atlas->AfterRead();
    // Kept as a member because the uvs they apply to are built later, in RefreshPrototypes.
    m_AtlasRects.assign(textures.Size(), Rectf());
    bool linear = false;
    for (size_t i = 0; i < textures.Size(); ++i)
        linear = linear || textures[i]->GetColorSpace() != 0;
    atlas->SetColorSpace(linear ? 1 : 0);
    AtlasPacker::PackTextures(*atlas, kDetailAtlasMaxSize, int(textures.Size()), textures.Data(), m_AtlasRects.data(), 0, false, false);
    // Set last, when atlas and rectangles are complete; from here the database owns the texture.
    m_UnregisteredAtlas = atlas;
}

namespace
{
// Counts a patch's layers of the mode; `budgets` gets each layer's instance cap.
void CountDetailLayers(const DetailPatch& patch, const std::vector<DetailPrototype>& prototypes,
                       const std::vector<DetailPrototypeGeometry>& geometry, int samples, int mode, float density,
                       int& vertexCount, int& indexCount, DetailLayerBudget* budgets, size_t* budgetCount)
{
    // The totals grow from layer to layer and the caps apply to the sum, so earlier layers come
    // first and a later one gets the room they leave.
    vertexCount = indexCount = 0;
    if (budgetCount != nullptr)
        *budgetCount = 0;
    const size_t cells = size_t(samples) * size_t(samples);
    for (size_t layer = 0; layer < patch.layerIndices.size(); ++layer)
    {
        const int index = patch.layerIndices[layer];
        // The cast turns a negative index into a huge one, so one comparison rejects both ends.
        if (size_t(index) >= prototypes.size() || size_t(index) >= geometry.size() || prototypes[size_t(index)].renderMode != mode)
            continue;
        const DetailPrototypeGeometry& g = geometry[size_t(index)];
        const int n = int(g.vertices.size()), t = int(g.triangles.size());
        // By division: with the samples of a damaged file the product wraps.
        if (n == 0 || patch.numberOfObjects.size() / cells < layer + 1)
            continue;
        // The counts lie layer after layer, by the position in the patch's list and not by
        // prototype: with 8 samples a side, layer 2 starts at 2 * 64 = 128.
        const uint8_t* counts = patch.numberOfObjects.data() + layer * cells;
        // Wide: a patch of a few thousand samples a side can hold more instances than an int.
        int64_t s = 0;
        for (int cy = 0; cy < samples; ++cy)
            for (int cx = 0; cx < samples; ++cx)
            {
                // A count of 3 at density 0.5 gives 1.5 plus the offset: 2 where the offset is at
                // least 0.5, otherwise 1. The fill rounds the same way and has to stay in step
                // with this.
                const uint8_t v = counts[size_t(cy) * size_t(samples) + size_t(cx)];
                if (v != 0)
                    s += int(float(v) * density + DitherOffset(cx, cy));
            }
        // Integer division keeps instances whole. With a cap of 50,000 vertices, a quad prototype
        // fits 12,500 times, so 16,320 wanted instances are cut to that.
        const int64_t byVertices = (DetailDatabase::kMaxPatchVertices - vertexCount) / n;
        // A prototype without triangles uses no indices, so the vertex limit stands in and a
        // division by zero is avoided.
        const int64_t byIndices = t > 0 ? (DetailDatabase::kMaxPatchIndices - indexCount) / t : byVertices;
        const int k = int(std::min({s, byVertices, byIndices}));
        vertexCount += n * k;
        indexCount += t * k;
        // Layers with nothing to place get no entry. The array needs room for as many entries as
        // the patch has layers.
        if (budgets != nullptr && budgetCount != nullptr && k > 0)
            budgets[(*budgetCount)++] = {int(layer), index, k};
    }
}
} // namespace

void DetailDatabase::CountPatchGeometry(const DetailPatch& patch, int mode, float density, int& vertexCount, int& indexCount) const
{
    // Shares the counting with BuildPatchMesh, caps included, so both come to the same numbers for
    // the same patch, mode and density.
    CountDetailLayers(patch, m_DetailPrototypes, m_Geometry, m_PatchSamples, mode, density, vertexCount, indexCount, nullptr, nullptr);
}

// Returns a new mesh that the caller has to destroy, or null when the place is off the grid,
// nothing of this mode is to be drawn or memory is short. The prototypes must have been refreshed
// before.
Mesh* DetailDatabase::BuildPatchMesh(int patchX, int patchY, int mode, const Vector3f& size, float density)
{
    // Read data whose patches do not fill the grid draws no details (it was
    // reported at the read): a patch of the grid may not exist.
    if (patchX < 0 || patchY < 0 || patchX >= m_PatchCount || patchY >= m_PatchCount || !HasPatchGrid())
        return nullptr;
    const DetailPatch& patch = m_Patches[size_t(patchY) * size_t(m_PatchCount) + size_t(patchX)];
    const int samples = m_PatchSamples;
    int vertexCount = 0, indexCount = 0;
    // At most one budget per layer.
    ScratchArray<DetailLayerBudget> budgets(patch.layerIndices.size());
    size_t budgetCount = 0;
    if (budgets.Data() == nullptr)
        return ScratchFailed(m_Owner);
    CountDetailLayers(patch, m_DetailPrototypes, m_Geometry, samples, mode, density, vertexCount, indexCount, budgets.Data(),
                      &budgetCount);
    // Memory for the vertices is requested after this, so an empty patch costs no more than the
    // count.
    if (vertexCount == 0 || indexCount == 0)
        return nullptr;

    const bool billboard = mode == kDetailBillboardWaving;
    const size_t vertices = static_cast<size_t>(vertexCount);
    ScratchArray<Vector3f> patchPositions(vertices), patchNormals(vertices);
    ScratchArray<PackedColorRGBA> patchColours(vertices);
    ScratchArray<Vector2f> patchUvs(vertices), patchUvs2(vertices);
    // Tangents carry the corner offsets of billboards; the other modes ask for size 0. The check
    // below covers this array as well, so it relies on an empty scratch array having a pointer
    // that is not null.
    ScratchArray<Vector4f> patchTangents(billboard ? vertices : 0);
    ScratchArray<uint16_t> patchIndices(static_cast<size_t>(indexCount));
    if (patchPositions.Data() == nullptr || patchNormals.Data() == nullptr || patchColours.Data() == nullptr ||
        patchUvs.Data() == nullptr || patchUvs2.Data() == nullptr || patchTangents.Data() == nullptr ||
        patchIndices.Data() == nullptr)
        return ScratchFailed(m_Owner);
    const Heightmap& heightmap = m_Owner.GetHeightmap();
    const float patches = float(m_PatchCount);
    // Cells along the whole terrain. With 4 patches of 8 samples that is 32, so cell 2 of patch 1
    // starts at 1/4 + 2/32 = 0.3125 and is 1/32 wide.
    const float cellsAcross = float(m_PatchCount) * float(samples);
    const size_t cells = size_t(samples) * size_t(samples);
    // Vertices and indices written so far. `g` is also the base added to the next instance's
    // indices.
    int g = 0, written = 0;
    float maxHW = 0.0F, maxH = 0.0F;
    // xorshift128, seeded per cell so that every build places the same instances.
    ParticleRandomGenerator random;

    for (size_t b = 0; b < budgetCount; ++b)
    {
        const DetailLayerBudget& budget = budgets[b];
        const DetailPrototype& prototype = m_DetailPrototypes[size_t(budget.prototype)];
        const DetailPrototypeGeometry& geometry = m_Geometry[size_t(budget.prototype)];
        const int n = int(geometry.vertices.size()), t = int(geometry.triangles.size());
        const uint8_t* counts = patch.numberOfObjects.data() + size_t(budget.layer) * cells;
        // The fill never writes more of a layer than the counting gave it.
        int left = budget.instances;
        for (int cy = 0; cy < samples && left > 0; ++cy)
            for (int cx = 0; cx < samples && left > 0; ++cx)
            {
                const uint8_t v = counts[size_t(cy) * size_t(samples) + size_t(cx)];
                if (v == 0)
                    continue;
                // The seed depends on patch, layer and cell, so a cell's plants do not move when
                // other cells change, and a lower density drops its last ones while the first stay
                // put. In a 4 x 4 grid with 8 samples, patch (1, 2), layer 0, cell (3, 1) gives 6
                // * 1013 + 11 = 6089.
                random.Seed(uint32_t((patchY + m_PatchCount * patchX) * 1013) + uint32_t(budget.layer * int(cells) + cy * samples + cx));
                int k = int(float(std::min(int(v), (kMaxPatchVertices - g) / n)) * density + DitherOffset(cx, cy));
                // The arrays were sized from the budgets, so this limit keeps the writes inside
                // them whatever the rounding above gives.
                k = std::min(k, left);
                if (k < 1)
                    continue;
                left -= k;
                for (int instance = 0; instance < k; ++instance)
                {
                    // The order of the random draws is part of the result: x first, then z, then
                    // the angle for meshes. Another order would move the existing plants.
                    const float p = float(patchX) / patches + float(cx) / cellsAcross + random.NextFloat() / cellsAcross;
                    const float q = float(patchY) / patches + float(cy) / cellsAcross + random.NextFloat() / cellsAcross;
                    const Vector3f position(p * size.x, heightmap.GetInterpolatedHeight(p, q), q * size.z);
                    // Maps noise from -0.69..0.793 to 0..1; noise 0 gives 0.465. It is sampled by
                    // position, so neighbours look alike, and the same f drives tint and size:
                    // near 1 a plant has the healthy colour and the greatest width and height.
                    const float f = (PerlinNoise2D(prototype.noiseSpread * position.x, prototype.noiseSpread * position.z) + 0.69F) / 1.483F;
                    const ColorRGBA tint = prototype.healthyColor * f + prototype.dryColor * (1.0F - f);
                    const PackedColorRGBA instanceColour(ChannelToByte(tint.r), ChannelToByte(tint.g), ChannelToByte(tint.b), ChannelToByte(tint.a));
                    const float width = prototype.minWidth * (1.0F - f) + prototype.maxWidth * f;
                    const float height = prototype.minHeight * (1.0F - f) + prototype.maxHeight * f;
                    for (int j = 0; j < n; ++j)
                    {
                        const PackedColorRGBA& own = geometry.colors[size_t(j)];
                        patchColours[size_t(g + j)] = PackedColorRGBA(MultiplyBytes(own.r, instanceColour.r), MultiplyBytes(own.g, instanceColour.g),
                                                                 MultiplyBytes(own.b, instanceColour.b), MultiplyBytes(own.a, instanceColour.a));
                        // The place on the terrain as fractions of its sides, the same for all
                        // vertices of the instance.
                        patchUvs2[size_t(g + j)] = Vector2f(p, q);
                        patchUvs[size_t(g + j)] = geometry.uvs[size_t(j)];
                    }
                    if (billboard)
                    {
                        const Vector3f normal = heightmap.GetInterpolatedNormal(p, q);
                        // Half the interpolated width: from 1 to 2 at f = 0.5 it is 0.75.
                        const float hw = prototype.minWidth * 0.5F + (prototype.maxWidth - prototype.minWidth) * 0.5F * f;
                        const float h = prototype.minHeight + (prototype.maxHeight - prototype.minHeight) * f;
                        const Vector4f corners[4] = {Vector4f(-hw, 0, 0, 0), Vector4f(-hw, h, 0, 0), Vector4f(hw, h, 0, 0), Vector4f(hw, 0, 0, 0)};
                        for (int j = 0; j < n; ++j)
                        {
                            // The corners share the root position and keep their offsets in the
                            // tangent, so the quad has no area until these are applied. This is
                            // why the bounds are enlarged at the end.
                            patchPositions[size_t(g + j)] = position;
                            patchNormals[size_t(g + j)] = normal;
                            patchTangents[size_t(g + j)] = corners[j];
                        }
                        maxHW = std::max(maxHW, hw);
                        maxH = std::max(maxH, h);
                    }
                    else
                    {
                        // A random turn of up to 2 pi about the vertical axis. Billboards skip
                        // this draw.
                        const float angle = random.NextFloat() * 6.283185F;
                        const float c = std::cos(angle), s = std::sin(angle);
                        const bool waving = mode == kDetailWaving;
                        // Waving meshes take the ground's normal for all their vertices; the
                        // others turn their own normals along with the mesh.
                        const Vector3f groundNormal = waving ? heightmap.GetInterpolatedNormal(p, q) : Vector3f(0, 1, 0);
                        for (int j = 0; j < n; ++j)
                        {
                            const Vector3f& local = geometry.vertices[size_t(j)];
                            const float lx = local.x * width, ly = local.y * height, lz = local.z * width;
                            // A rotation about y after scaling: at 90 degrees a point at x = 1
                            // goes to z = -1. The normals below use the same formula, so the two
                            // must change together.
                            patchPositions[size_t(g + j)] = position + Vector3f(lx * c + lz * s, ly, -lx * s + lz * c);
                            const Vector3f& own = geometry.normals[size_t(j)];
                            patchNormals[size_t(g + j)] = waving ? groundNormal : Vector3f(own.x * c + own.z * s, own.y, -own.x * s + own.z * c);
                        }
                    }
                    // Local indices are shifted by the vertices already written: 2 with g = 8
                    // becomes 10. The vertex cap keeps the sum within 16 bits.
                    for (int j = 0; j < t; ++j)
                        patchIndices[size_t(written + j)] = uint16_t(geometry.triangles[size_t(j)] + g);
                    g += n;
                    written += t;
                }
            }
    }

    // Created after the fill, so the failures above have no mesh to clean up.
    Mesh* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemGeometry, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->ResetToDefaults();
    mesh->AwakeAfterLoad(AwakeMode(4));
    mesh->SetHideFlags(kDetailHideFlags);
    mesh->Clear(false);
    uint32_t channels = (1U << kShaderChannelVertex) | (1U << kShaderChannelNormal) | (1U << kShaderChannelColor) |
                        (1U << kShaderChannelTexCoord0) | (1U << kShaderChannelTexCoord1);
    if (billboard)
        channels |= 1U << kShaderChannelTangent;
    // Sized by the vertices written, not by those counted. The channel pointers are fetched
    // afterwards because this call sets up the storage.
    mesh->ResizeVertices(uint32_t(g), channels);
    VertexData& data = mesh->GetVertexDataForWriting();
    StridedPointer<Vector3f> outPositions = data.ChannelPointer<Vector3f>(kShaderChannelVertex);
    StridedPointer<Vector3f> outNormals = data.ChannelPointer<Vector3f>(kShaderChannelNormal);
    StridedPointer<PackedColorRGBA> outColours = data.ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
    StridedPointer<Vector2f> outUvs = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord0);
    StridedPointer<Vector2f> outUvs2 = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord1);
    StridedPointer<Vector4f> outTangents = data.ChannelPointer<Vector4f>(kShaderChannelTangent);
    for (int v = 0; v < g; ++v)
    {
        outPositions[size_t(v)] = patchPositions[size_t(v)];
        outNormals[size_t(v)] = patchNormals[size_t(v)];
        outColours[size_t(v)] = patchColours[size_t(v)];
        outUvs[size_t(v)] = patchUvs[size_t(v)];
        outUvs2[size_t(v)] = patchUvs2[size_t(v)];
        if (billboard && outTangents)
            outTangents[size_t(v)] = patchTangents[size_t(v)];
    }
    mesh->SetIndices(patchIndices.Data(), size_t(written), 0, kPrimitiveTriangles, kSetIndices16Bit);
    mesh->MarkChannelsChanged(channels, true);
    // For billboards this covers the root points alone, since the offsets are not in the
    // positions.
    mesh->RecalculateBounds();
    if (billboard)
    {
        AABB bounds = mesh->GetBounds();
        Vector3f centre = bounds.GetCenter(), extent = bounds.GetExtent();
        // Raising centre and half height by the same amount keeps the bottom and lifts the top.
        // Roots from 0 to 10 with a greatest height of 2 go from centre 5, extent 5 to centre 6,
        // extent 6, which is 0 to 12.
        centre.y += maxH * 0.5F;
        extent.y += maxH * 0.5F;
        // Sideways the box grows by the larger of half width and height on both axes: half width
        // 0.5 and height 2 add 2 on each side.
        const float grow = std::max(maxHW, maxH);
        extent.x += grow;
        extent.z += grow;
        mesh->SetBounds(AABB(centre, extent));
    }
    return mesh;
}

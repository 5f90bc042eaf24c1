#include "Runtime/Terrain/SplatDatabase.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// Fixed-point (16.16) reader of one layer texture, repeating over the terrain.
struct SplatSampler
{
    std::vector<uint8_t> pixels;
    int width = 1;
    int maskX = 0, maskY = 0;
    int stepX = 0, stepY = 0;
    int offsetX = 0;
    int row = 0;
};

// A 16.16 texel position moved by a step, wrapped by the mask as the 32-bit word it is.
int WrappedStep(int position, int step, int mask)
{
    return int((uint32_t(position) + uint32_t(step)) & uint32_t(mask));
}

uint8_t SplatColourByte(float channel)
{
    return uint8_t(std::clamp(channel, 0.0F, 1.0F) * 255.0F + 0.5F);
}

// Every texel of mip 0 to the colour; the image is applied.
void FillSplatTexture(Texture2D& texture, const ColorRGBA& colour)
{
    uint8_t* pixels = texture.GetRawImageData();
    ORVEL_GUARD_OBJECT(pixels != nullptr && texture.GetTextureFormat() == ARGB32, "Unable to retrieve image reference",
                       texture.GetInstanceID());
    const uint8_t argb[4] = {SplatColourByte(colour.a), SplatColourByte(colour.r), SplatColourByte(colour.g),
                             SplatColourByte(colour.b)};
    const size_t texels = size_t(texture.GetDataWidth()) * size_t(texture.GetDataHeight());
    for (size_t i = 0; i < texels; ++i)
        std::copy(argb, argb + 4, pixels + 4 * i);
    texture.Apply(true, false);
}
// Whether a script handler of a log has destroyed the terrain data, and the
// database with it. Data still being read is in no id table, where no
// handler can reach it, and is never taken for gone.
class SplatOwnerLife
{
public:
    explicit SplatOwnerLife(const Object& owner)
        : m_Registered(FindLiveObject(owner.GetInstanceID()) == &owner), m_Life(owner)
    {
    }
    bool Gone() const { return m_Registered && !m_Life.IsAlive(); }

private:
    bool m_Registered;
    ObjectLifeCheck m_Life;
};
} // namespace

SplatDatabase::~SplatDatabase()
{
    DestroyBasemap();
}

Texture2D* SplatDatabase::GetBasemap() const
{
    return m_UnregisteredBaseMap != nullptr ? m_UnregisteredBaseMap : m_BaseMap.Get();
}

void SplatDatabase::DestroyBasemap()
{
    if (m_UnregisteredBaseMap != nullptr)
        Object::DestructAndFree(m_UnregisteredBaseMap);
    else if (Texture2D* basemap = m_BaseMap.Get())
        DestroyObjectImmediate(basemap);
    m_UnregisteredBaseMap = nullptr;
    m_BaseMap = PPtr<Texture2D>();
}

int SplatDatabase::GetLayerCount() const
{
    return std::min(int(m_Splats.size()), kMaxLayers);
}

Texture2D* SplatDatabase::GetAlphaTexture(int index) const
{
    if (index < 0 || size_t(index) >= m_AlphaTextures.size())
        return nullptr;
    return m_AlphaTextures[size_t(index)].Get();
}

Texture2D* SplatDatabase::CreateAlphaTexture(const ColorRGBA& colour)
{
    return CreateAlphaTexture(colour, m_AlphamapResolution);
}

Texture2D* SplatDatabase::CreateAlphaTexture(const ColorRGBA& colour, int edge)
{
    Texture2D* texture = static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->SetHideFlags(13);
    if (!texture->InitTexture(edge, edge, ARGB32, kTexCreateMipMaps, 1))
    {
        DestroyObjectImmediate(texture);
        return nullptr;
    }
    texture->SetWrapMode(1);
    FillSplatTexture(*texture, colour);
    texture->SetName(FormatString("SplatAlpha %u", unsigned(m_AlphaTextures.size())).c_str());
    return texture;
}

bool SplatDatabase::MissingAlphaMapEdge(int& edge)
{
    // A map the data holds gives the size the others must have to match it.
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
    {
        if (const Texture2D* held = m_AlphaTextures[k].Get())
        {
            edge = held->GetDataWidth();
            return true;
        }
    }
    // Data holding no map has nothing behind its resolution: a few bytes
    // would otherwise ask for up to 32 maps of the largest texture each.
    // The maps made are of one colour, which blends alike at any size.
    if (m_AlphamapResolution > kDefaultAlphamapResolution)
    {
        const SplatOwnerLife owner(m_Owner);
        ErrorStringObject(FormatString("splatdatabase holds no alphamap texture for alphamap resolution %d: the missing "
                                       "alphamaps are made at %d",
                                       m_AlphamapResolution, kDefaultAlphamapResolution),
                          m_Owner.GetInstanceID());
        if (owner.Gone())
            return false;
        m_AlphamapResolution = kDefaultAlphamapResolution;
    }
    edge = m_AlphamapResolution;
    return true;
}

bool SplatDatabase::AwakeAfterLoad(AwakeMode mode)
{
    if ((mode & kAwakeLoadedThreaded) != 0)
        return true;
    if (m_Splats.size() > size_t(kMaxLayers))
    {
        const SplatOwnerLife owner(m_Owner);
        ErrorStringObject("Terrain has " + std::to_string(m_Splats.size()) + " splat layers; only the first " +
                              std::to_string(kMaxLayers) + " are used.",
                          m_Owner.GetInstanceID());
        if (owner.Gone())
            return false;
    }
    const int maps = (GetLayerCount() + 3) / 4;
    int edge = 0;
    bool sized = false;
    for (int k = 0; k < maps; ++k)
    {
        if (GetAlphaTexture(k) != nullptr)
            continue;
        if (!sized && !MissingAlphaMapEdge(edge))
            return false;
        sized = true;
        Texture2D* made = CreateAlphaTexture(k == 0 ? ColorRGBA(1, 0, 0, 0) : ColorRGBA(0, 0, 0, 0), edge);
        // Data with fewer alpha maps than its layers need grows by the new map.
        if (size_t(k) < m_AlphaTextures.size())
            m_AlphaTextures[size_t(k)] = PPtr<Texture2D>(made);
        else
            m_AlphaTextures.push_back(PPtr<Texture2D>(made));
    }
    m_BaseMapDirty = true;
    return true;
}

int SplatDatabase::WeightResolution() const
{
    // Read data may name a resolution no texture can have: no alpha map can
    // match it, so every weight would be zero, and the weights are not
    // spread over memory the device does not have.
    return m_AlphamapResolution > Texture2D::kMaxEdge ? 0 : std::max(m_AlphamapResolution, 0);
}

bool SplatDatabase::ValidateAlphaMaps()
{
    // A handler of these logs may destroy an alpha map or the terrain data:
    // nothing is read through either after its log.
    const SplatOwnerLife owner(m_Owner);
    for (int k = 0; k < int(m_AlphaTextures.size()); ++k)
    {
        Texture2D* map = GetAlphaTexture(k);
        if (map == nullptr)
        {
            ErrorStringObject(FormatString("splatdatabase alphamap %d is null", k), m_Owner.GetInstanceID());
            if (owner.Gone())
                return false;
            continue;
        }
        const int width = map->GetDataWidth();
        if (width == m_AlphamapResolution)
            continue;
        if (k == 0)
        {
            WarningStringObject(FormatString("splatdatabase alphamap %d texture size doesn't match alphamap resolution "
                                             "setting: please resave the terrain asset.",
                                             k),
                                m_Owner.GetInstanceID());
            if (owner.Gone())
                return false;
            m_AlphamapResolution = width;
        }
        else
        {
            ErrorStringObject(FormatString("splatdatabase alphamap %d texture size doesn't match to other alphamap textures.", k),
                              m_Owner.GetInstanceID());
            if (owner.Gone())
                return false;
        }
    }
    if (WeightResolution() != std::max(m_AlphamapResolution, 0))
    {
        ErrorStringObject(FormatString("splatdatabase alphamap resolution %d is larger than any alphamap texture can be",
                                       m_AlphamapResolution),
                          m_Owner.GetInstanceID());
        if (owner.Gone())
            return false;
    }
    return true;
}

bool SplatDatabase::ReadAlphaMap(int k, int resolution, std::vector<uint8_t>& pixels) const
{
    Texture2D* map = GetAlphaTexture(k);
    const bool fits = map != nullptr && map->GetDataWidth() == resolution && map->GetDataHeight() == resolution;
    // Room only for a map that is there: a missing one reserves nothing.
    if (fits)
        pixels.resize(size_t(resolution) * size_t(resolution) * 4);
    if (fits && map->GetPixels32(0, pixels.data()))
        return true;
    ErrorStringObject(FormatString("splatdatabase alphamap %d is invalid", k), m_Owner.GetInstanceID());
    return false;
}

bool SplatDatabase::GetSplatMaps(std::vector<uint8_t>& weights)
{
    const SplatOwnerLife owner(m_Owner);
    if (!ValidateAlphaMaps())
        return false;
    const int layers = GetLayerCount();
    const int maps = (layers + 3) / 4;
    const int resolution = WeightResolution();
    const size_t texels = size_t(resolution) * size_t(resolution);
    weights.assign(texels * size_t(layers), 0);
    std::vector<uint8_t> pixels;
    for (int k = 0; k < maps; ++k)
    {
        // A missing or wrongly sized map leaves its layers' weights at zero.
        const bool valid = ReadAlphaMap(k, resolution, pixels);
        if (owner.Gone())
            return false;
        if (!valid)
            continue;
        const int channels = std::min(4, layers - 4 * k);
        for (size_t texel = 0; texel < texels; ++texel)
            for (int c = 0; c < channels; ++c)
                weights[texel * size_t(layers) + size_t(4 * k + c)] = pixels[texel * 4 + size_t(c)];
    }
    return true;
}

void SplatDatabase::RecalculateBasemap(bool upload)
{
    const int size = std::max(m_BaseMapResolution, 1);
    Texture2D* basemap = GetBasemap();
    if (basemap == nullptr)
    {
        // The constructor alone: this may run on the loading thread, before
        // the texture may enter the id table.
        basemap = static_cast<Texture2D*>(ProduceObject<Texture2D>(kMemTexture, kCreateObjectFromNonMainThread));
        if (basemap == nullptr)
            return;
        m_UnregisteredBaseMap = basemap;
        basemap->ResetToDefaults();
        basemap->InitTexture(size, size, RGBA32, kTexCreateMipMaps, 1);
    }
    else if (basemap->GetDataWidth() != size || basemap->GetDataHeight() != size ||
             basemap->GetTextureFormat() != RGBA32 || !basemap->HasMipMap())
        basemap->InitTexture(size, size, RGBA32, kTexCreateMipMaps, 1);
    uint8_t* target = basemap->GetRawImageData();
    if (target == nullptr)
        return;
    // A handler of the logs below may destroy the terrain data (and this with
    // it) or the registered base map: the blend then ends, and a base map
    // destroyed is made anew at the next recalculation.
    const SplatOwnerLife owner(m_Owner);
    const auto lost = [&owner, basemap, this] { return owner.Gone() || GetBasemap() != basemap; };

    const Vector3f terrainSize = m_Owner.GetHeightmap().GetSize();
    const int layers = GetLayerCount();
    std::vector<SplatSampler> samplers(static_cast<size_t>(layers));
    int colorSpace = 0;
    for (int l = 0; l < layers; ++l)
    {
        SplatSampler& sampler = samplers[size_t(l)];
        const SplatPrototype& prototype = m_Splats[size_t(l)];
        Texture2D* texture = prototype.texture.Get();
        if (texture == nullptr)
        {
            ErrorStringObject(FormatString("Terrain splat %d is null.", l), m_Owner.GetInstanceID());
            if (lost())
                return;
            sampler.pixels.assign(4, 255);
            continue;
        }
        if (texture->GetColorSpace() != 0)
            colorSpace = 1;
        const float tilesX = terrainSize.x / prototype.tileSize.x;
        const float tilesZ = terrainSize.z / prototype.tileSize.y;
        // A terrain or tile of no extent makes the tiling infinite or NaN.
        const int64_t per = int64_t(std::max(SaturatingTruncate(float(size) / tilesX), 1)) *
                            std::max(SaturatingTruncate(float(size) / tilesZ), 1);
        const int w = texture->GetDataWidth();
        const int h = texture->GetDataHeight();
        const int texelsPerTile = std::max(int(int64_t(w) * h / per), 1);
        const int mip = std::clamp(int(std::log2(float(texelsPerTile)) * 0.5F), 0, std::max(texture->CountMipmaps() - 1, 0));
        const int block = GetMinTextureBlockSize(texture->GetTextureFormat());
        const int mipWidth = std::max(w >> mip, block);
        const int mipHeight = std::max(h >> mip, block);
        sampler.pixels.assign(size_t(mipWidth) * size_t(mipHeight) * 4, 0);
        if (!texture->GetPixels32(mip, sampler.pixels.data()))
        {
            std::fill(sampler.pixels.begin(), sampler.pixels.end(), 0);
            ErrorStringObject("Failed to get pixels of splat texture", m_Owner.GetInstanceID());
        }
        if (lost())
            return;
        sampler.width = mipWidth;
        sampler.maskX = mipWidth * 65536 - 1;
        sampler.maskY = mipHeight * 65536 - 1;
        sampler.stepX = SaturatingTruncate(tilesX * float(mipWidth) / float(size) * 65536.0F);
        sampler.stepY = SaturatingTruncate(tilesZ * float(mipHeight) / float(size) * 65536.0F);
        sampler.offsetX = SaturatingTruncate(tilesX * (prototype.tileOffset.x / terrainSize.x) * float(mipWidth) * 65536.0F);
        const int offsetY =
            SaturatingTruncate(tilesZ * (prototype.tileOffset.y / terrainSize.z) * float(mipHeight) * 65536.0F);
        sampler.row = WrappedStep(offsetY, sampler.stepY / 2, sampler.maskY);
    }
    basemap->SetColorSpace(colorSpace);

    if (layers == 0)
        std::fill(target, target + size_t(size) * size_t(size) * 4, 255);
    else
    {
        if (!ValidateAlphaMaps() || lost())
            return;
        // One alpha map at a time, never the weights of all layers at once:
        // those are layers x resolution squared bytes, gigabytes for the
        // largest terrains. A map missing or of another size weighs nothing.
        const int unpacked = WeightResolution();
        const int resolution = std::max(unpacked, 1);
        const int alphaStep = int((int64_t(resolution) * 65536) / size);
        std::fill(target, target + size_t(size) * size_t(size) * 4, 0);
        // Each map's sums are added to the base map saturated, which gives
        // the saturated sum over all layers: every term is non-negative.
        std::vector<uint32_t> sums(size_t(size) * 3);
        std::vector<uint8_t> pixels;
        const int maps = (layers + 3) / 4;
        for (int k = 0; k < maps; ++k)
        {
            const bool valid = ReadAlphaMap(k, unpacked, pixels);
            if (lost())
                return;
            if (!valid || unpacked < 1)
                continue;
            SplatSampler* group = samplers.data() + 4 * k;
            const int channels = std::min(4, layers - 4 * k);
            int ay = 0;
            // One row at a time, layer after layer: each layer's walk along
            // the row stays in registers, and the sums of a row wait in `sums`.
            for (int y = 0; y < size; ++y)
            {
                std::fill(sums.begin(), sums.end(), 0u);
                const uint8_t* alphaRow = pixels.data() + size_t(ay >> 16) * size_t(resolution) * 4;
                for (int c = 0; c < channels; ++c)
                {
                    SplatSampler& sampler = group[c];
                    const uint8_t* texels = sampler.pixels.data() + size_t(sampler.row >> 16) * size_t(sampler.width) * 4;
                    const uint8_t* weight = alphaRow + c;
                    const int stepX = sampler.stepX;
                    const int maskX = sampler.maskX;
                    int position = WrappedStep(sampler.offsetX, stepX / 2, maskX);
                    int ax = 0;
                    uint32_t* sum = sums.data();
                    for (int x = 0; x < size; ++x)
                    {
                        const uint32_t w = weight[size_t(ax >> 16) * 4];
                        const uint8_t* texel = texels + size_t(position >> 16) * 4;
                        sum[0] += (texel[0] * w) >> 8;
                        sum[1] += (texel[1] * w) >> 8;
                        sum[2] += (texel[2] * w) >> 8;
                        sum += 3;
                        position = WrappedStep(position, stepX, maskX);
                        ax += alphaStep;
                    }
                    sampler.row = WrappedStep(sampler.row, sampler.stepY, sampler.maskY);
                }
                uint8_t* out = target + size_t(y) * size_t(size) * 4;
                for (int x = 0; x < size; ++x)
                {
                    out[4 * x + 0] = uint8_t(std::min(out[4 * x + 0] + sums[3 * size_t(x)], 255u));
                    out[4 * x + 1] = uint8_t(std::min(out[4 * x + 1] + sums[3 * size_t(x) + 1], 255u));
                    out[4 * x + 2] = uint8_t(std::min(out[4 * x + 2] + sums[3 * size_t(x) + 2], 255u));
                }
                ay += alphaStep;
            }
        }
    }
    basemap->RebuildMipMap();
    // Cleared first: a handler of the upload's logs may destroy the terrain data.
    m_BaseMapDirty = false;
    if (upload)
        UploadBasemap();
}

bool SplatDatabase::RecalculateBasemapIfDirty()
{
    if (!m_BaseMapDirty)
        return false;
    RecalculateBasemap(true);
    return true;
}

void SplatDatabase::UploadBasemap()
{
    if (m_UnregisteredBaseMap != nullptr)
    {
        Object::AssignRuntimeInstanceId(m_UnregisteredBaseMap);
        m_UnregisteredBaseMap->SetHideFlags(13);
        m_UnregisteredBaseMap->SetWrapMode(1);
        m_BaseMap = PPtr<Texture2D>(m_UnregisteredBaseMap);
        m_UnregisteredBaseMap = nullptr;
    }
    if (Texture2D* basemap = m_BaseMap.Get())
        basemap->AwakeAfterLoad(AwakeMode(0));
}

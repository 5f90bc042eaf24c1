#pragma once
// Terrain data bodies laid out byte by byte as a data file holds them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/Math.h"
#include "Runtime/Terrain/TerrainRecords.h"
// A little-endian object body, field by field.
struct TerrainBodyBytes
{
    std::vector<uint8_t> bytes;
    template<class T>
    void Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
    void Int(int32_t value) { Put(value); }
    void Float(float value) { Put(value); }
    void Reference(int32_t fileId, int32_t pathId)
    {
        Int(fileId);
        Int(pathId);
    }
    void Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void String(const std::string& text)
    {
        Int(int32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        Align();
    }
};

// The heightmap part of a body: `samples` samples of one value (or the
// given `heights`), the given levels, and errors and patch heights as counted.
struct TerrainHeightmapLayout
{
    int32_t width = 17;
    int32_t height = 17;
    int32_t levels = 0;
    size_t samples = 17 * 17;
    int16_t value = 0;
    std::vector<int16_t> heights;
    float error = 0.0F;
    int32_t materialPathId = 0;
    size_t errors = 1;
    size_t minMax = 2;
    // When given: one error a patch in patch order, instead of `errors` copies of `error`.
    std::vector<float> patchErrors;
    Vector3f scale = Vector3f(2.0F, 600.0F, 3.0F);
};

inline void PutTerrainHeightmap(TerrainBodyBytes& body, const TerrainHeightmapLayout& layout)
{
    const size_t samples = layout.heights.empty() ? layout.samples : layout.heights.size();
    body.Int(int32_t(samples));
    for (size_t i = 0; i < samples; ++i)
        body.Put<int16_t>(layout.heights.empty() ? layout.value : layout.heights[i]);
    body.Align();
    if (!layout.patchErrors.empty())
    {
        body.Int(int32_t(layout.patchErrors.size()));
        for (float error : layout.patchErrors)
            body.Float(error);
    }
    else
    {
        body.Int(int32_t(layout.errors));
        for (size_t i = 0; i < layout.errors; ++i)
            body.Float(layout.error);
    }
    body.Int(int32_t(layout.minMax));
    for (size_t i = 0; i < layout.minMax; ++i)
        body.Float(float(layout.value) / 32766.0F);
    body.Reference(0, layout.materialPathId);
    body.Int(layout.width);
    body.Int(layout.height);
    body.Int(layout.levels);
    body.Float(layout.scale.x);
    body.Float(layout.scale.y);
    body.Float(layout.scale.z);
}

// A body with one of every element record, odd lengths where padding shows.
// The splat part of a body: a layer per texture path id (0 for none), the
// alpha maps by path id and the two resolutions.
struct TerrainSplatLayout
{
    std::vector<int32_t> layerTextures{7};
    Vector2f tileSize = Vector2f(10.0F, 12.0F);
    Vector2f tileOffset = Vector2f(0.5F, 0.25F);
    // Per layer, in place of `tileSize` for the first ones when set.
    std::vector<Vector2f> layerTileSizes;
    std::vector<int32_t> alphaMaps{8, 9};
    int32_t alphamapResolution = 256;
    int32_t baseMapResolution = 128;
};

// The tree part of a body: when `instances` is set, those trees and one
// prototype whose prefab is the object at `prefabPathId` of the same file;
// otherwise one tree and a prototype referring to object 12 with `references`.
struct TerrainTreeLayout
{
    const std::vector<TreeInstance>* instances = nullptr;
    int32_t prefabPathId = 0;
    float bendFactor = 0.6F;
};

// The sizes and colours of the body's one detail prototype and the waving grass values.
struct TerrainDetailLayout
{
    float minWidth = 0.5F, maxWidth = 1.5F, minHeight = 0.75F, maxHeight = 1.25F, noiseSpread = 4.0F;
    ColorRGBA healthyColor = ColorRGBA(0.1F, 0.2F, 0.3F, 1.0F), dryColor = ColorRGBA(0.4F, 0.5F, 0.6F, 0.7F);
    float wavingGrassStrength = 0.2F, wavingGrassAmount = 0.3F, wavingGrassSpeed = 0.4F;
};

// With `references`, the references name objects 7 to 12 of the same file;
// without, they are all null. The one detail patch is stored under a grid of
// `detailPatchCount` patches a side, of `detailPatchSamples` samples a side.
inline std::vector<uint8_t> FullTerrainBody(const TerrainHeightmapLayout& heightmap, bool references = false,
                                            const TerrainSplatLayout& splats = TerrainSplatLayout(),
                                            const TerrainTreeLayout& treeLayout = TerrainTreeLayout(),
                                            int32_t detailPatchCount = 1, int32_t detailPatchSamples = 16,
                                            const TerrainDetailLayout& details = TerrainDetailLayout())
{
    TerrainBodyBytes body;
    auto reference = [&body, references](int32_t pathId) { body.Reference(0, references ? pathId : 0); };
    body.String("Hills");
    body.Int(int32_t(splats.layerTextures.size()));
    for (size_t layer = 0; layer < splats.layerTextures.size(); ++layer)
    {
        reference(splats.layerTextures[layer]);
        body.Reference(0, 0);
        const Vector2f& tileSize =
            layer < splats.layerTileSizes.size() ? splats.layerTileSizes[layer] : splats.tileSize;
        body.Float(tileSize.x);
        body.Float(tileSize.y);
        body.Float(splats.tileOffset.x);
        body.Float(splats.tileOffset.y);
    }
    body.Int(int32_t(splats.alphaMaps.size()));
    for (int32_t map : splats.alphaMaps)
        reference(map);
    body.Int(splats.alphamapResolution);
    body.Int(splats.baseMapResolution);
    // Detail database: one patch with 5 + 3 bytes, one prototype.
    body.Int(1);
    for (float f : {1.0F, 2.0F, 3.0F, 4.0F, 5.0F, 6.0F})
        body.Float(f);
    body.Int(5);
    for (uint8_t b : {1, 2, 3, 4, 5})
        body.Put(b);
    body.Align();
    body.Int(3);
    for (uint8_t b : {9, 8, 7})
        body.Put(b);
    body.Align();
    body.Int(1);
    body.Reference(0, 0);
    reference(10);
    for (float f : {details.minWidth, details.maxWidth, details.minHeight, details.maxHeight, details.noiseSpread})
        body.Float(f);
    body.Float(0.3F);
    for (const ColorRGBA& colour : {details.healthyColor, details.dryColor})
        for (float channel : {colour.r, colour.g, colour.b, colour.a})
            body.Float(channel);
    body.Float(0.9F);
    body.Int(1);
    body.Int(0);
    body.Int(detailPatchCount);
    body.Int(detailPatchSamples);
    body.Int(1);
    body.Float(0.1F);
    body.Float(0.2F);
    body.Float(0.3F);
    for (float f : {0.7F, 0.6F, 0.5F, 0.0F, details.wavingGrassStrength, details.wavingGrassAmount, details.wavingGrassSpeed})
        body.Float(f);
    // Tree instances and prototypes.
    if (treeLayout.instances != nullptr)
    {
        body.Int(int32_t(treeLayout.instances->size()));
        for (const TreeInstance& tree : *treeLayout.instances)
        {
            for (float f : {tree.position.x, tree.position.y, tree.position.z, tree.widthScale, tree.heightScale})
                body.Float(f);
            for (const PackedColorRGBA& colour : {tree.color, tree.lightmapColor})
                for (uint8_t channel : {colour.r, colour.g, colour.b, colour.a})
                    body.Put(channel);
            body.Int(tree.index);
        }
        body.Int(1);
        body.Reference(0, treeLayout.prefabPathId);
        body.Float(treeLayout.bendFactor);
    }
    else
    {
        body.Int(1);
        for (float f : {0.25F, 0.1F, 0.75F, 1.2F, 0.8F})
            body.Float(f);
        body.Put<uint32_t>(0x04030201);
        body.Put<uint32_t>(0xFF7F80FE);
        body.Int(0);
        body.Int(1);
        reference(11);
        body.Float(0.6F);
    }
    body.Int(1);
    reference(12);
    PutTerrainHeightmap(body, heightmap);
    return body.bytes;
}

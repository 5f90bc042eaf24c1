/*
 * Defines how the splat, detail and tree records, and the databases that hold them, pass their
 * fields to a transfer object. One template serves reading and the other transfers, so the order
 * and names of the fields agree between them. The databases send their arrays through the same
 * interface. DetailDatabase also has work to do once a read has filled its fields.
 */
#include "Runtime/Terrain/TerrainRecords.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

template<class TransferFunction>
void SplatPrototype::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(normalMap, "normalMap");
    transfer.Transfer(tileSize, "tileSize");
    transfer.Transfer(tileOffset, "tileOffset");
}
// The template body is visible in this file alone, so the transfers used elsewhere have to be
// instantiated here.
ORVEL_INSTANTIATE_TRANSFER(SplatPrototype);

template<class TransferFunction>
void DetailPatch::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(bounds, "bounds");
    transfer.Transfer(layerIndices, "layerIndices");
    // A byte array may end off a four-byte boundary: 5 layer indices leave 3 bytes to pad before
    // the next array. Reader and writer must align at the same places.
    transfer.AlignTo4();
    transfer.Transfer(numberOfObjects, "numberOfObjects");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(DetailPatch);

template<class TransferFunction>
void DetailPrototype::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(2);
    transfer.Transfer(prototype, "prototype");
    transfer.Transfer(prototypeTexture, "prototypeTexture");
    transfer.Transfer(minWidth, "minWidth");
    transfer.Transfer(maxWidth, "maxWidth");
    transfer.Transfer(minHeight, "minHeight");
    transfer.Transfer(maxHeight, "maxHeight");
    transfer.Transfer(noiseSpread, "noiseSpread");
    transfer.Transfer(bendFactor, "bendFactor");
    transfer.Transfer(healthyColor, "healthyColor");
    transfer.Transfer(dryColor, "dryColor");
    transfer.Transfer(lightmapFactor, "lightmapFactor");
    transfer.Transfer(renderMode, "renderMode");
    transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
}
ORVEL_INSTANTIATE_TRANSFER(DetailPrototype);

template<class TransferFunction>
void TreeInstance::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(position, "position");
    transfer.Transfer(widthScale, "widthScale");
    transfer.Transfer(heightScale, "heightScale");
    transfer.Transfer(color, "color");
    transfer.Transfer(lightmapColor, "lightmapColor");
    transfer.Transfer(index, "index");
}
ORVEL_INSTANTIATE_TRANSFER(TreeInstance);

template<class TransferFunction>
void TreePrototype::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(prefab, "prefab");
    transfer.Transfer(bendFactor, "bendFactor");
}
ORVEL_INSTANTIATE_TRANSFER(TreePrototype);

template<class TransferFunction>
void SplatDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Splats, "m_Splats");
    transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
    transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
    transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
}
ORVEL_INSTANTIATE_TRANSFER(SplatDatabase);

template<class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.Transfer(m_PatchCount, "m_PatchCount");
    transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    // The stored name has no m_ prefix, unlike the others here, so it does not follow from the
    // member name.
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    // The tree arrays belong to m_Trees but are stored as fields of this database, so m_Trees has
    // no entry of its own.
    transfer.Transfer(m_Trees.GetInstances(), "m_TreeInstances");
    transfer.Transfer(m_Trees.GetTreePrototypes(), "m_TreePrototypes");
    transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
    // Decided at compile time, so transfers that do not read contain none of this. It stands last
    // so that all fields are in place when the two calls run.
    if constexpr (TransferFunction::kIsReading)
    {
        ReportPatchGridAfterRead();
        RepairWavingGrassAfterRead();
    }
}
ORVEL_INSTANTIATE_TRANSFER(DetailDatabase);

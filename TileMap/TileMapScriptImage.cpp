#include "TileMap/TileMapScriptImage.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/Material.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/Brushes/BrushContext.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/Brushes/Tileset.h"
#include "TileMap/Chunk.h"
#include "TileMap/ChunkMeshBuilder.h"
#include "TileMap/ColliderSettings.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/PlopInstance.h"
#include "TileMap/ProceduralMesh.h"
#include "TileMap/TileData.h"
#include "TileMap/TileSystem.h"
#include "TileMap/TileSystemRegistry.h"
#include "TileMap/TimingReport.h"

using namespace Durnex;

namespace
{
void RegisterTileRecords(Image* image)
{
    ClassBuilder<TileIndex>(image, "", "TileIndex")
        .Serializable()
        .Field("row", &TileIndex::row)
        .Field("column", &TileIndex::column)
        .Constructor<&TileIndex::ctor>()
        .Build();
    ClassBuilder<TileIndexComparer>(image, "", "TileIndexComparer").Parent<System::Collections::Generic::EqualityComparer<TileIndex>>().Build();
    ClassBuilder<TileData>(image, "", "TileData")
        .Serializable()
        .Field("flags", &TileData::flags)
        .Field("gameObject", &TileData::gameObject)
        .Field("orientationMask", &TileData::orientationMask)
        .Field("variationIndex", &TileData::variationIndex)
        .Field("tilesetIndex", &TileData::tilesetIndex)
        .Field("tileset", &TileData::tileset)
        .Field("brush", &TileData::brush)
        .Constructor<&TileData::ctor>()
        .Build();
    ClassBuilder<TileInfo>(image, "", "TileInfo")
        .Field("row", &TileInfo::row)
        .Field("column", &TileInfo::column)
        .Field("tile", &TileInfo::tile)
        .Build();
    ClassBuilder<ColliderSettings>(image, "", "ColliderSettings")
        .Serializable()
        .Field("KeepFlag", &ColliderSettings::KeepFlag)
        .Field("Tolerance", &ColliderSettings::Tolerance)
        .Field("Separation", &ColliderSettings::Separation)
        .Field("BoxesForSolidTiles", &ColliderSettings::BoxesForSolidTiles)
        .Field("ColliderType", &ColliderSettings::ColliderType)
        .Constructor<&ColliderSettings::ctor>()
        .Build();
}

void RegisterComponents(Image* image, Class* durnexBehaviour)
{
    // Chunk and ProceduralMesh first: the tile system's fields name them.
    ClassBuilder<ProceduralMesh>(image, "", "ProceduralMesh").Parent(durnexBehaviour).Build();
    ClassBuilder<Chunk>(image, "", "Chunk")
        .Parent(durnexBehaviour)
        .Field("IsInitialised", &Chunk::IsInitialised)
        .Field("TileSystem", &Chunk::m_TileSystem)
        .Field("ProceduralMesh", &Chunk::m_ProceduralMesh)
        .Field("FirstRow", &Chunk::FirstRow)
        .Field("FirstColumn", &Chunk::FirstColumn)
        .Field("Flags", &Chunk::Flags)
        .Field("Tiles", &Chunk::Tiles)
        .Build();
    ClassBuilder<TileSystem>(image, "", "TileSystem")
        .Parent(durnexBehaviour)
        .Field("DataVersion", &TileSystem::DataVersion)
        .Field("IsEditable", &TileSystem::IsEditable)
        .Field("IsBuilt", &TileSystem::IsBuilt)
        .Field("EditorToggle", &TileSystem::EditorToggle)
        .Field("CellSize", &TileSystem::CellSize)
        .Field("TilesFacing", &TileSystem::TilesFacing)
        .Field("RowCount", &TileSystem::RowCount)
        .Field("ColumnCount", &TileSystem::ColumnCount)
        .Field("CachedTransform", &TileSystem::CachedTransform)
        .Field("StrippingPreset", &TileSystem::StrippingPreset)
        .Field("StrippingOptions", &TileSystem::StrippingOptions)
        .Field("ApplyRuntimeStripping", &TileSystem::ApplyRuntimeStripping)
        .Field("UpdateProceduralAtStart", &TileSystem::UpdateProceduralAtStart)
        .Field("CombineMethod", &TileSystem::CombineMethod)
        .Field("CombineChunkWidth", &TileSystem::CombineChunkWidth)
        .Field("CombineChunkHeight", &TileSystem::CombineChunkHeight)
        .Field("BuildFlagA", &TileSystem::BuildFlagA)
        .Field("BuildFlagB", &TileSystem::BuildFlagB)
        .Field("BuildThreshold", &TileSystem::BuildThreshold)
        .Field("GenerateSecondUVs", &TileSystem::GenerateSecondUVs)
        .Field("SecondUVsHardAngle", &TileSystem::SecondUVsHardAngle)
        .Field("SecondUVsPackMargin", &TileSystem::SecondUVsPackMargin)
        .Field("SecondUVsAngleError", &TileSystem::SecondUVsAngleError)
        .Field("SecondUVsAreaError", &TileSystem::SecondUVsAreaError)
        .Field("PregenerateProcedural", &TileSystem::PregenerateProcedural)
        .Field("ColliderSettings", &TileSystem::m_ColliderSettings)
        .Field("FullRefreshRequested", &TileSystem::FullRefreshRequested)
        .Field("EditorObjectA", &TileSystem::EditorObjectA)
        .Field("EditorObjectB", &TileSystem::EditorObjectB)
        .Field("ListOrder", &TileSystem::ListOrder)
        .Field("ChunkColumns", &TileSystem::ChunkColumns)
        .Field("ChunkRows", &TileSystem::ChunkRows)
        .Field("ChunkWidth", &TileSystem::ChunkWidth)
        .Field("ChunkHeight", &TileSystem::ChunkHeight)
        .Field("Chunks", &TileSystem::Chunks)
        .Field("DestroyEmptyChunks", &TileSystem::DestroyEmptyChunks)
        .Field("RotationScalesDirty", &TileSystem::RotationScalesDirty)
        .Field("RotationScales", &TileSystem::RotationScales)
        .Field("BulkEditDepth", &TileSystem::BulkEditDepth)
        .Field("SortingLayerId", &TileSystem::SortingLayerId)
        .Field("SortingOrder", &TileSystem::SortingOrder)
        .Field("ProceduralNormals", &TileSystem::ProceduralNormals)
        .Field("ProceduralDynamicMeshes", &TileSystem::ProceduralDynamicMeshes)
        .Field("ProceduralEditDepth", &TileSystem::ProceduralEditDepth)
        .Field("ActiveTileIndex", &TileSystem::ActiveTileIndex)
        .Field("IsEndingBulkEdit", &TileSystem::IsEndingBulkEdit)
        .Constructor<&TileSystem::ctor>()
        .Method<&TileSystem::Awake>("Awake", {.flags = kMethodPrivate})
        .Method<&TileSystem::OnValidate>("OnValidate", {.flags = kMethodPrivate})
        .Method<&TileSystem::Start>("Start", {.flags = kMethodPrivate})
        .Build();
}

void RegisterBrushes(Image* image, Class* scriptableObject, Class* durnexBehaviour)
{
    ClassBuilder<CoalesceMode>(image, "", "CoalesceMode")
        .Value("None", CoalesceMode::None)
        .Value("Own", CoalesceMode::Own)
        .Value("Other", CoalesceMode::Other)
        .Value("Any", CoalesceMode::Any)
        .Value("Groups", CoalesceMode::Groups)
        .Value("OwnAndGroups", CoalesceMode::OwnAndGroups)
        .Build();
    ClassBuilder<TilesetMetricValues>(image, "", "TilesetMetricValues")
        .Serializable()
        .Field("i0", &TilesetMetricValues::i0)
        .Field("i1", &TilesetMetricValues::i1)
        .Field("i2", &TilesetMetricValues::i2)
        .Field("TileColumns", &TilesetMetricValues::TileColumns)
        .Field("i4", &TilesetMetricValues::i4)
        .Field("i5", &TilesetMetricValues::i5)
        .Field("StepX", &TilesetMetricValues::StepX)
        .Field("StepY", &TilesetMetricValues::StepY)
        .Field("Ninth", &TilesetMetricValues::Ninth)
        .Field("i9", &TilesetMetricValues::i9)
        .Field("SizeX", &TilesetMetricValues::SizeX)
        .Field("SizeY", &TilesetMetricValues::SizeY)
        .Field("i12", &TilesetMetricValues::i12)
        .Field("OffsetX", &TilesetMetricValues::OffsetX)
        .Field("OffsetY", &TilesetMetricValues::OffsetY)
        .Field("Unused15", &TilesetMetricValues::Unused15)
        .Field("InsetX", &TilesetMetricValues::InsetX)
        .Field("InsetY", &TilesetMetricValues::InsetY)
        .Build();
    ClassBuilder<TilesetMetrics>(image, "", "TilesetMetrics").Field("Values", &TilesetMetrics::Values).Build();
    ClassBuilder<Tileset>(image, "", "Tileset")
        .Parent(scriptableObject)
        .Field("Metrics", &Tileset::Metrics)
        .Field("ProceduralDefault", &Tileset::ProceduralDefault)
        .Field("AtlasMaterial", &Tileset::AtlasMaterial)
        .Field("AtlasTexture", &Tileset::AtlasTexture)
        .Field("Unused", &Tileset::Unused)
        .Field("TileMeshes", &Tileset::TileMeshes)
        .Constructor<&Tileset::ctor>()
        .Build();
    ClassBuilder<AutotileTileset>(image, "", "AutotileTileset")
        .Parent<Tileset>()
        .Field("AutotileLayout", &AutotileTileset::AutotileLayout)
        .Field("LayoutFlag", &AutotileTileset::LayoutFlag)
        .Field("ExtraFlag", &AutotileTileset::ExtraFlag)
        .Field("Extra", &AutotileTileset::Extra)
        .Constructor<&AutotileTileset::ctor>()
        .Build();
    ClassBuilder<BrushContext>(image, "", "BrushContext")
        .Field("TileSystem", &BrushContext::TileSystem)
        .Field("Row", &BrushContext::Row)
        .Field("Column", &BrushContext::Column)
        .Field("Brush", &BrushContext::Brush)
        .Build();
    ClassBuilder<Brush>(image, "", "Brush")
        .Parent(scriptableObject)
        .Abstract()
        .Field("Unused1", &Brush::Unused1)
        .Field("OptionFlags", &Brush::OptionFlags)
        .Field("Unused3", &Brush::Unused3)
        .Field("Unused4", &Brush::Unused4)
        .Field("SyncedObject", &Brush::SyncedObject)
        .Field("SyncedFlag", &Brush::SyncedFlag)
        .Field("Static", &Brush::Static)
        .Field("ExtraFlag", &Brush::ExtraFlag)
        .Field("CreationKind", &Brush::CreationKind)
        .Field("Group", &Brush::Group)
        .Field("OverrideLayer", &Brush::OverrideLayer)
        .Field("Layer", &Brush::Layer)
        .Field("OverrideTag", &Brush::OverrideTag)
        .Field("Tag", &Brush::Tag)
        .Field("Unused15", &Brush::Unused15)
        .Field("ApplyFacingCorrection", &Brush::ApplyFacingCorrection)
        .Field("OverrideTransforms", &Brush::OverrideTransforms)
        .Field("ScaleMode", &Brush::ScaleMode)
        .Field("ApplyPrefabTransform", &Brush::ApplyPrefabTransform)
        .Field("CustomScale", &Brush::CustomScale)
        .Field("Flags", &Brush::Flags)
        .Field("UserFlagLabels", &Brush::UserFlagLabels)
        .Method<&Brush::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&Brush::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();
    ClassBuilder<TilesetBrush>(image, "", "TilesetBrush")
        .Parent<Brush>()
        .Field("Tileset", &TilesetBrush::m_Tileset)
        .Field("TileNumber", &TilesetBrush::TileNumber)
        .Field("ProceduralMode", &TilesetBrush::ProceduralMode)
        .Field("AddCollider", &TilesetBrush::AddCollider)
        .Field("ColliderKind", &TilesetBrush::ColliderKind)
        .Field("AttachPrefab", &TilesetBrush::AttachPrefab)
        .Field("AlwaysAddContainer", &TilesetBrush::AlwaysAddContainer)
        .Constructor<&TilesetBrush::ctor>()
        .Build();
    ClassBuilder<AutotileBrush>(image, "", "AutotileBrush")
        .Parent<TilesetBrush>()
        .Field("AutotileTileset", &AutotileBrush::m_AutotileTileset)
        .Field("Coalesce", &AutotileBrush::Coalesce)
        .Field("IgnoreRotation", &AutotileBrush::IgnoreRotation)
        .Field("GroupSeed", &AutotileBrush::GroupSeed)
        .Field("GroupList", &AutotileBrush::GroupList)
        .Field("GroupSet", &AutotileBrush::GroupSet, {.flags = kFieldPublic | kFieldNotSerialized})
        .Field("InnerSolid", &AutotileBrush::InnerSolid)
        .Field("InnerAddCollider", &AutotileBrush::InnerAddCollider)
        .Constructor<&AutotileBrush::ctor>()
        .Build();
    ClassBuilder<AliasBrush>(image, "", "AliasBrush")
        .Parent<Brush>()
        .Field("Target", &AliasBrush::Target)
        .Field("OverrideFlags", &AliasBrush::OverrideFlags)
        .Field("MaterialMappingFrom", &AliasBrush::MaterialMappingFrom)
        .Field("MaterialMappingTo", &AliasBrush::MaterialMappingTo)
        .Field("Coalesce", &AliasBrush::Coalesce)
        .Field("IgnoreRotation", &AliasBrush::IgnoreRotation)
        .Field("GroupSeed", &AliasBrush::GroupSeed)
        .Field("GroupList", &AliasBrush::GroupList)
        .Field("GroupSet", &AliasBrush::GroupSet, {.flags = kFieldPublic | kFieldNotSerialized})
        .Constructor<&AliasBrush::ctor>()
        .Build();
    ClassBuilder<EmptyBrush>(image, "", "EmptyBrush")
        .Parent<Brush>()
        .Field("AddCollider", &EmptyBrush::AddCollider)
        .Field("ColliderKind", &EmptyBrush::ColliderKind)
        .Field("AlwaysAddContainer", &EmptyBrush::AlwaysAddContainer)
        .Constructor<&EmptyBrush::ctor>()
        .Build();
    ClassBuilder<PlopInstance>(image, "", "PlopInstance")
        .Parent(durnexBehaviour)
        .Field("Owner", &PlopInstance::Owner)
        .Field("PlopPoint", &PlopInstance::PlopPoint)
        .Field("Brush", &PlopInstance::m_Brush)
        .Field("PlopFlags", &PlopInstance::PlopFlags)
        .Build();
    ClassBuilder<PlopMarker>(image, "", "PlopMarker").Parent(durnexBehaviour).Build();
}

void RegisterEventsAndHelpers(Image* image)
{
    ClassBuilder<TilePaintedEventArgs>(image, "", "TilePaintedEventArgs")
        .Field("TileSystem", &TilePaintedEventArgs::TileSystem)
        .Field("Index", &TilePaintedEventArgs::Index)
        .Field("Tile", &TilePaintedEventArgs::Tile)
        .Constructor<&TilePaintedEventArgs::ctor>()
        .Build();
    ClassBuilder<WillEraseTileEventArgs>(image, "", "WillEraseTileEventArgs")
        .Field("TileSystem", &WillEraseTileEventArgs::TileSystem)
        .Field("Index", &WillEraseTileEventArgs::Index)
        .Field("Tile", &WillEraseTileEventArgs::Tile)
        .Constructor<&WillEraseTileEventArgs::ctor>()
        .Build();
    ClassBuilder<ChunkCreatedEventArgs>(image, "", "ChunkCreatedEventArgs")
        .Field("TileSystem", &ChunkCreatedEventArgs::TileSystem)
        .Field("Chunk", &ChunkCreatedEventArgs::Chunk)
        .Field("Index", &ChunkCreatedEventArgs::Index)
        .Constructor<&ChunkCreatedEventArgs::ctor>()
        .Build();
    ClassBuilder<StaticClass>(image, "", "PaintingUtility")
        .StaticField("TilePainted", &PaintingUtility::TilePainted)
        .StaticField("WillEraseTile", &PaintingUtility::WillEraseTile)
        .StaticField("ChunkCreated", &PaintingUtility::ChunkCreated)
        .Build();
    ClassBuilder<EditorHooks>(image, "", "EditorHooks")
        .Field("DestroyMode", &EditorHooks::DestroyMode)
        .Constructor<&EditorHooks::ctor>()
        .Build();
    ClassBuilder<TimingSection>(image, "", "TimingSection")
        .Field("Label", &TimingSection::Label)
        .Field("StartMilliseconds", &TimingSection::StartMilliseconds)
        .Field("Lines", &TimingSection::Lines)
        .Constructor<&TimingSection::ctor>()
        .Build();
    ClassBuilder<ChunkMeshBuilder>(image, "", "ChunkMeshBuilder")
        .Field("Vertices", &ChunkMeshBuilder::Vertices)
        .Field("Uvs", &ChunkMeshBuilder::Uvs)
        .Field("Normals", &ChunkMeshBuilder::Normals)
        .Field("VertexCount", &ChunkMeshBuilder::VertexCount)
        .Field("Materials", &ChunkMeshBuilder::Materials)
        .Field("TriangleLists", &ChunkMeshBuilder::TriangleLists)
        .Field("SubMeshCount", &ChunkMeshBuilder::SubMeshCount)
        .Field("MaterialArray", &ChunkMeshBuilder::MaterialArray)
        .Constructor<&ChunkMeshBuilder::ctor>()
        .Build();
}
} // namespace

void RegisterTileMapScriptImage(Image* image)
{
    OpenImage("OrvelEngine.dll");
    Image* engine = FindOpenImage("OrvelEngine.dll");
    Class* durnexBehaviour = FindClass(engine, "OrvelEngine", "DurnexBehaviour");
    Class* scriptableObject = FindClass(engine, "OrvelEngine", "ScriptableObject");
    RegisterTileRecords(image);
    RegisterBrushes(image, scriptableObject, durnexBehaviour);
    RegisterComponents(image, durnexBehaviour);
    RegisterEventsAndHelpers(image);
}

void ResetTileMapStatics()
{
    PaintingUtility::ResetStatics();
    EditorHooks::ResetStatics();
    TileSystemRegistry::Reset();
    TimingReport::ResetStatics();
    Brush::ResetStatics();
    ChunkMeshBuilder::ResetStatics();
    ProceduralMesh::ResetStatics();
    TileIndex::ResetStatics();
}

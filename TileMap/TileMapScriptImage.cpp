/*
 * Describes the tile runtime's C++ classes to the script runtime, so that their fields and methods
 * can be reached by registered name. RegisterTileMapScriptImage drives the work in one pass: it
 * looks up two engine base classes, begins the builders together in one Builders object, has the
 * Describe functions fill them by reference and then builds them. That object is the state the
 * steps share, and it lives only for the call. The Describe functions do not depend on one
 * another's order, but all of them must have run before building starts. The static painting class
 * is registered apart, and a separate function clears the runtime's statics for a restart.
 */
#include "TileMap/TileMapScriptImage.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/Brushes/BrushContext.h"
#include "TileMap/Brushes/ObjectFactory.h"
#include "TileMap/Brushes/OrientedBrush.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/Brushes/Tileset.h"
#include "TileMap/Chunk.h"
#include "TileMap/ChunkMeshBuilder.h"
#include "TileMap/ColliderCombiner.h"
#include "TileMap/ColliderSettings.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/PlopInstance.h"
#include "TileMap/PreviewUtility.h"
#include "TileMap/ProceduralMesh.h"
#include "TileMap/TileData.h"
#include "TileMap/TileSystem.h"
#include "TileMap/TileSystemRegistry.h"
#include "TileMap/TileSystemResizer.h"
#include "TileMap/TimingReport.h"

using namespace Durnex;

namespace
{
// The engine's script serialization stores no single unsigned 32-bit field,
// so the flag words are described to it as signed ones: the same four bytes,
// every bit kept through scene files.
template<class C>
int32_t C::*AsSignedWord(uint32_t C::*member)
{
    // Only the type of the member pointer changes, not the member it names, so the description
    // still leads to the same storage. A word with just its top bit set, 0x80000000, is seen
    // through this pointer as -2147483648 and read by the C++ code as 0x80000000 again. The
    // parameter accepts uint32_t members only, so a field of another width does not compile here.
    return reinterpret_cast<int32_t C::*>(member);
}

// The tile runtime's classes refer to one another (a tile system to its
// chunks and back, records to brushes and tilesets): every class is begun
// before any member is described, and each is built after its parent.
struct Builders
{
    // Every script class registered here has its builder in this struct, except the static
    // PaintingUtility. A new class needs an entry in four places: a member here, a line in the
    // constructor below, a description in one of the Describe functions and a Build call in
    // BuildAll.
    ClassBuilder<CoalesceMode> coalesceMode;
    ClassBuilder<TileIndex> tileIndex;
    ClassBuilder<TileIndexComparer> tileIndexComparer;
    ClassBuilder<TileData> tileData;
    ClassBuilder<TileInfo> tileInfo;
    ClassBuilder<ColliderSettings> colliderSettings;
    ClassBuilder<TilesetMetricValues> metricValues;
    ClassBuilder<TilesetMetrics> metrics;
    ClassBuilder<Tileset> tileset;
    ClassBuilder<AutotileTileset> autotileTileset;
    ClassBuilder<BrushContext> brushContext;
    // Base of all the brush classes that follow. AutotileBrush is two steps away from it, through
    // TilesetBrush, which is why these three stand in this order here and in BuildAll.
    ClassBuilder<Brush> brush;
    ClassBuilder<TilesetBrush> tilesetBrush;
    ClassBuilder<AutotileBrush> autotileBrush;
    ClassBuilder<AliasBrush> aliasBrush;
    ClassBuilder<EmptyBrush> emptyBrush;
    ClassBuilder<BrushOrientation> brushOrientation;
    ClassBuilder<OrientedBrush> orientedBrush;
    ClassBuilder<PaintArgs> paintArgs;
    ClassBuilder<TileColliderInfo> colliderInfo;
    ClassBuilder<ColliderCombiner> colliderCombiner;
    ClassBuilder<TilePreviewHandler> previewHandler;
    ClassBuilder<ProceduralMesh> proceduralMesh;
    ClassBuilder<Chunk> chunk;
    ClassBuilder<TileSystem> tileSystem;
    ClassBuilder<PlopInstance> plopInstance;
    ClassBuilder<PlopMarker> plopMarker;
    ClassBuilder<TilePaintedEventArgs> tilePainted;
    ClassBuilder<WillEraseTileEventArgs> willErase;
    ClassBuilder<ChunkCreatedEventArgs> chunkCreated;
    ClassBuilder<EditorHooks> editorHooks;
    ClassBuilder<TimingSection> timingSection;
    ClassBuilder<ChunkMeshBuilder> chunkMeshBuilder;
    ClassBuilder<ObjectFactoryContext> factoryContext;
    ClassBuilder<IObjectFactory> objectFactory;
    ClassBuilder<DefaultObjectFactory> defaultObjectFactory;
    ClassBuilder<TileSystemResizer> resizer;

    // Begins every class in the given image. C++ initialises members in the order of their
    // declaration, not in the order of this list, so the two are kept alike and the list shows the
    // real order. The quoted class name is plain text: renaming the C++ type leaves it as it is.
    explicit Builders(Image* image)
        : coalesceMode(image, "", "CoalesceMode"),
          tileIndex(image, "", "TileIndex"),
          tileIndexComparer(image, "", "TileIndexComparer"),
          tileData(image, "", "TileData"),
          tileInfo(image, "", "TileInfo"),
          colliderSettings(image, "", "ColliderSettings"),
          metricValues(image, "", "TilesetMetricValues"),
          metrics(image, "", "TilesetMetrics"),
          tileset(image, "", "Tileset"),
          autotileTileset(image, "", "AutotileTileset"),
          brushContext(image, "", "BrushContext"),
          brush(image, "", "Brush"),
          tilesetBrush(image, "", "TilesetBrush"),
          autotileBrush(image, "", "AutotileBrush"),
          aliasBrush(image, "", "AliasBrush"),
          emptyBrush(image, "", "EmptyBrush"),
          brushOrientation(image, "", "BrushOrientation"),
          orientedBrush(image, "", "OrientedBrush"),
          paintArgs(image, "", "PaintArgs"),
          colliderInfo(image, "", "TileColliderInfo"),
          colliderCombiner(image, "", "ColliderCombiner"),
          previewHandler(image, "", "TilePreviewHandler"),
          proceduralMesh(image, "", "ProceduralMesh"),
          chunk(image, "", "Chunk"),
          tileSystem(image, "", "TileSystem"),
          plopInstance(image, "", "PlopInstance"),
          plopMarker(image, "", "PlopMarker"),
          tilePainted(image, "", "TilePaintedEventArgs"),
          willErase(image, "", "WillEraseTileEventArgs"),
          chunkCreated(image, "", "ChunkCreatedEventArgs"),
          editorHooks(image, "", "EditorHooks"),
          timingSection(image, "", "TimingSection"),
          chunkMeshBuilder(image, "", "ChunkMeshBuilder"),
          factoryContext(image, "", "ObjectFactoryContext"),
          objectFactory(image, "", "IObjectFactory"),
          defaultObjectFactory(image, "", "DefaultObjectFactory"),
          resizer(image, "", "TileSystemResizer")
    {
    }
};

// Covers records and helpers that need no engine base class, hence no Class parameter. In each
// Field call the quoted name is what gets registered and the member pointer tells where the value
// lies. The two may differ, as with "Chunk" for m_Chunk further down, so a C++ member can be
// renamed without changing the registered name.
void DescribeTileRecords(Builders& b)
{
    b.tileIndex.Serializable().Field("row", &TileIndex::row).Field("column", &TileIndex::column).Constructor<&TileIndex::ctor>();
    // The parent is the library's generic comparer closed over TileIndex. It has no builder in
    // Builders, so unlike the brush parents it puts no constraint on the order in BuildAll.
    b.tileIndexComparer.Parent<System::Collections::Generic::EqualityComparer<TileIndex>>();
    // Chunk::Tiles is an array of references to these records. The flags member goes through
    // AsSignedWord because it is unsigned; describing it directly would give it a type that the
    // serialization has no single field for.
    b.tileData.Serializable()
        .Field("flags", AsSignedWord(&TileData::flags))
        .Field("gameObject", &TileData::gameObject)
        .Field("orientationMask", &TileData::orientationMask)
        .Field("variationIndex", &TileData::variationIndex)
        .Field("tilesetIndex", &TileData::tilesetIndex)
        .Field("tileset", &TileData::tileset)
        .Field("brush", &TileData::brush)
        .Constructor<&TileData::ctor>();
    b.tileInfo.Field("row", &TileInfo::row).Field("column", &TileInfo::column).Field("tile", &TileInfo::tile);
    // TileSystem::get_ColliderSettings makes one of these on first use when the system holds none,
    // so a tile system without settings is a normal state and not an error.
    b.colliderSettings.Serializable()
        .Field("KeepFlag", &ColliderSettings::KeepFlag)
        .Field("Tolerance", &ColliderSettings::Tolerance)
        .Field("Separation", &ColliderSettings::Separation)
        .Field("BoxesForSolidTiles", &ColliderSettings::BoxesForSolidTiles)
        .Field("ColliderType", &ColliderSettings::ColliderType)
        .Constructor<&ColliderSettings::ctor>();
    b.colliderInfo.Field("Tile", &TileColliderInfo::Tile)
        .Field("Row", &TileColliderInfo::Row)
        .Field("Column", &TileColliderInfo::Column)
        .Field("Type", &TileColliderInfo::Type)
        .Field("IsTrigger", &TileColliderInfo::IsTrigger)
        .Field("Material", &TileColliderInfo::Material)
        .Field("Source", &TileColliderInfo::Source);
    b.colliderCombiner.Field("TileSystem", &ColliderCombiner::TileSystem)
        .Field("SeparateByTag", &ColliderCombiner::SeparateByTag)
        .Field("SeparateByLayer", &ColliderCombiner::SeparateByLayer)
        .Field("Visited", &ColliderCombiner::Visited)
        .Field("RowSources", &ColliderCombiner::RowSources)
        .Field("GroupSources", &ColliderCombiner::GroupSources)
        .Field("GroupCount", &ColliderCombiner::GroupCount)
        .Constructor<&ColliderCombiner::ctor>();
}

// The base class arrives as a Class pointer because DurnexBehaviour belongs to the engine image
// and has no builder here, so Parent<T>() with a type from Builders is not the form used for it.
void DescribeComponents(Builders& b, Class* durnexBehaviour)
{
    // A chunk refers to its procedural mesh and the mesh to its chunk, a circle that can be
    // described only because both classes were begun beforehand. TileSystem::Start asks each mesh
    // whether it is built and calls Build just for those that are not, so a mesh whose built state
    // is set is left as it was loaded.
    b.proceduralMesh.Parent(durnexBehaviour)
        .Field("Chunk", &ProceduralMesh::m_Chunk)
        .Field("Mesh", &ProceduralMesh::Mesh)
        .Field("Renderer", &ProceduralMesh::Renderer)
        .Field("Filter", &ProceduralMesh::Filter)
        .Field("IsBuilt", &ProceduralMesh::IsBuilt)
        .Field("CompactUpload", &ProceduralMesh::CompactUpload)
        .Field("SaveMesh", &ProceduralMesh::SaveMesh)
        .Field("HasNormals", &ProceduralMesh::HasNormals)
        .Method<&ProceduralMesh::Start>("Start", {.flags = kMethodPrivate})
        .Method<&ProceduralMesh::OnDestroy>("OnDestroy", {.flags = kMethodPrivate});
    // FirstRow and FirstColumn give the grid cell of the chunk's first tile, and Tiles is a flat
    // array of ChunkWidth * ChunkHeight slots, row by row. With chunks of 30 x 30, tile row 45,
    // column 70 lies in the chunk with FirstRow 30 and FirstColumn 60, at local index 70 % 30 + 30
    // * (45 % 30) = 460 of 900.
    b.chunk.Parent(durnexBehaviour)
        .Field("IsInitialised", &Chunk::IsInitialised)
        .Field("TileSystem", &Chunk::m_TileSystem)
        .Field("ProceduralMesh", &Chunk::m_ProceduralMesh)
        .Field("FirstRow", &Chunk::FirstRow)
        .Field("FirstColumn", &Chunk::FirstColumn)
        .Field("Flags", AsSignedWord(&Chunk::Flags))
        .Field("Tiles", &Chunk::Tiles);
    // The grid size, the chunk size, ChunkColumns and the Chunks array describe one layout and
    // must agree. With 100 columns and chunks 30 wide there are (100 + 29) / 30 = 4 chunk columns,
    // so tile row 45, column 70 is found in slot 2 + 1 * 4 = 6. Awake checks a loaded layout and,
    // if it does not fit, drops the array and clears IsEditable. Awake also marks RotationScales
    // dirty, so loaded scales are computed again before use. The constructor supplies the
    // defaults, among them a grid of 100 x 100 cells of size 1.
    b.tileSystem.Parent(durnexBehaviour)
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
        .Method<&TileSystem::Start>("Start", {.flags = kMethodPrivate});
    b.plopInstance.Parent(durnexBehaviour)
        .Field("Owner", &PlopInstance::Owner)
        .Field("PlopPoint", &PlopInstance::PlopPoint)
        .Field("Brush", &PlopInstance::m_Brush)
        .Field("PlopFlags", &PlopInstance::PlopFlags);
    // PlopMarker and TilePreviewHandler are described by their base alone: no field or method of
    // their own is registered, so they count on the script side as bare components.
    b.plopMarker.Parent(durnexBehaviour);
    b.previewHandler.Parent(durnexBehaviour);
}

// The counterpart of DescribeComponents for classes kept as assets. Both functions take a plain
// Class pointer, so swapping the two base classes at the calls would still compile and would give
// every asset and component class the wrong parent.
void DescribeBrushes(Builders& b, Class* scriptableObject)
{
    // The numbers come from the C++ enumerators themselves, so renumbering the enum needs no edit
    // here. A new enumerator does: without its own Value line it has no registered name.
    b.coalesceMode.Value("None", CoalesceMode::None)
        .Value("Own", CoalesceMode::Own)
        .Value("Other", CoalesceMode::Other)
        .Value("Any", CoalesceMode::Any)
        .Value("Groups", CoalesceMode::Groups)
        .Value("OwnAndGroups", CoalesceMode::OwnAndGroups);
    b.metricValues.Serializable()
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
        .Field("InsetY", &TilesetMetricValues::InsetY);
    b.metrics.Field("Values", &TilesetMetrics::Values);
    b.tileset.Parent(scriptableObject)
        .Field("Metrics", &Tileset::Metrics)
        .Field("ProceduralDefault", &Tileset::ProceduralDefault)
        .Field("AtlasMaterial", &Tileset::AtlasMaterial)
        .Field("AtlasTexture", &Tileset::AtlasTexture)
        .Field("Unused", &Tileset::Unused)
        .Field("TileMeshes", &Tileset::TileMeshes)
        .Constructor<&Tileset::ctor>();
    // Lists only what this class adds. The atlas material, the metrics and the other tileset
    // fields come with the parent and must not be described a second time.
    b.autotileTileset.Parent<Tileset>()
        .Field("AutotileLayout", &AutotileTileset::AutotileLayout)
        .Field("LayoutFlag", &AutotileTileset::LayoutFlag)
        .Field("ExtraFlag", &AutotileTileset::ExtraFlag)
        .Field("Extra", &AutotileTileset::Extra)
        .Constructor<&AutotileTileset::ctor>();
    b.brushContext.Field("TileSystem", &BrushContext::TileSystem)
        .Field("Row", &BrushContext::Row)
        .Field("Column", &BrushContext::Column)
        .Field("Brush", &BrushContext::Brush);
    // Abstract, and so without a Constructor entry: objects are made from the derived brushes,
    // each of which registers its own. The two serialization callbacks are registered on this base
    // once and keep the default method flags, unlike Start, Awake or OnEnable, which are marked
    // private.
    b.brush.Parent(scriptableObject)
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
        .Method<&Brush::OnAfterDeserialize>("OnAfterDeserialize");
    b.tilesetBrush.Parent<Brush>()
        .Field("Tileset", &TilesetBrush::m_Tileset)
        .Field("TileNumber", &TilesetBrush::TileNumber)
        .Field("ProceduralMode", &TilesetBrush::ProceduralMode)
        .Field("AddCollider", &TilesetBrush::AddCollider)
        .Field("ColliderKind", &TilesetBrush::ColliderKind)
        .Field("AttachPrefab", &TilesetBrush::AttachPrefab)
        .Field("AlwaysAddContainer", &TilesetBrush::AlwaysAddContainer)
        .Constructor<&TilesetBrush::ctor>();
    // GroupList is described as an ordinary field, while GroupSet carries kFieldNotSerialized:
    // scripts can reach the set, but its contents are not saved with the brush. Code that reads
    // GroupSet after loading cannot count on finding there what was in it when the asset was
    // stored. AliasBrush and OrientedBrush split the two in the same way.
    b.autotileBrush.Parent<TilesetBrush>()
        .Field("AutotileTileset", &AutotileBrush::m_AutotileTileset)
        .Field("Coalesce", &AutotileBrush::Coalesce)
        .Field("IgnoreRotation", &AutotileBrush::IgnoreRotation)
        .Field("GroupSeed", &AutotileBrush::GroupSeed)
        .Field("GroupList", &AutotileBrush::GroupList)
        .Field("GroupSet", &AutotileBrush::GroupSet, {.flags = kFieldPublic | kFieldNotSerialized})
        .Field("InnerSolid", &AutotileBrush::InnerSolid)
        .Field("InnerAddCollider", &AutotileBrush::InnerAddCollider)
        .Method<&AutotileBrush::OnEnable>("OnEnable", {.flags = kMethodPrivate})
        .Constructor<&AutotileBrush::ctor>();
    b.aliasBrush.Parent<Brush>()
        .Field("Target", &AliasBrush::Target)
        .Field("OverrideFlags", &AliasBrush::OverrideFlags)
        .Field("MaterialMappingFrom", &AliasBrush::MaterialMappingFrom)
        .Field("MaterialMappingTo", &AliasBrush::MaterialMappingTo)
        .Field("Coalesce", &AliasBrush::Coalesce)
        .Field("IgnoreRotation", &AliasBrush::IgnoreRotation)
        .Field("GroupSeed", &AliasBrush::GroupSeed)
        .Field("GroupList", &AliasBrush::GroupList)
        .Field("GroupSet", &AliasBrush::GroupSet, {.flags = kFieldPublic | kFieldNotSerialized})
        .Constructor<&AliasBrush::ctor>();
    b.emptyBrush.Parent<Brush>()
        .Field("AddCollider", &EmptyBrush::AddCollider)
        .Field("ColliderKind", &EmptyBrush::ColliderKind)
        .Field("AlwaysAddContainer", &EmptyBrush::AlwaysAddContainer)
        .Constructor<&EmptyBrush::ctor>();
    // BrushOrientation::ctor is overloaded, so its bare address would be ambiguous as a template
    // argument. The cast picks the overload without parameters.
    b.brushOrientation.Serializable()
        .Field("Mask", &BrushOrientation::Mask)
        .Field("IsRotational", &BrushOrientation::IsRotational)
        .Field("Rotation", &BrushOrientation::Rotation)
        .Field("Variations", &BrushOrientation::Variations)
        .Field("VariationWeights", &BrushOrientation::VariationWeights)
        .Constructor<static_cast<void (BrushOrientation::*)()>(&BrushOrientation::ctor)>();
    // The registered name "CoalesceGroups" leads to the member GroupList, which the autotile and
    // alias brushes register under its own name; code that looks the field up by name must allow
    // for the difference. OrientationLookup, like GroupSet, is left out of serialization, whereas
    // Orientations is not.
    b.orientedBrush.Parent<Brush>()
        .Field("DefaultOrientationMask", &OrientedBrush::m_DefaultOrientationMask)
        .Field("DefaultOrientation", &OrientedBrush::m_DefaultOrientation)
        .Field("FallbackMode", &OrientedBrush::FallbackMode)
        .Field("KeepOwnFlags", &OrientedBrush::KeepOwnFlags)
        .Field("Orientations", &OrientedBrush::m_Orientations)
        .Field("OrientationLookup", &OrientedBrush::OrientationLookup, {.flags = kFieldPublic | kFieldNotSerialized})
        .Field("MaterialMappingFrom", &OrientedBrush::MaterialMappingFrom)
        .Field("MaterialMappingTo", &OrientedBrush::MaterialMappingTo)
        .Field("Coalesce", &OrientedBrush::Coalesce)
        .Field("IgnoreRotation", &OrientedBrush::IgnoreRotation)
        .Field("GroupSeed", &OrientedBrush::GroupSeed)
        .Field("CoalesceGroups", &OrientedBrush::GroupList)
        .Field("GroupSet", &OrientedBrush::GroupSet, {.flags = kFieldPublic | kFieldNotSerialized})
        .Constructor<&OrientedBrush::ctor>();
    b.paintArgs.Field("Brush", &PaintArgs::Brush)
        .Field("Variation", &PaintArgs::Variation)
        .Field("VariationShift", &PaintArgs::VariationShift)
        .Field("Rotation", &PaintArgs::Rotation)
        .Field("FillRatePercent", &PaintArgs::FillRatePercent)
        .Field("RandomizeRotation", &PaintArgs::RandomizeRotation)
        .Field("PaintEmptyCellsOnly", &PaintArgs::PaintEmptyCellsOnly);
}

void DescribeEventsAndHelpers(Builders& b)
{
    b.tilePainted
        .Field("TileSystem", &TilePaintedEventArgs::TileSystem)
        .Field("Index", &TilePaintedEventArgs::Index)
        .Field("Tile", &TilePaintedEventArgs::Tile)
        .Constructor<&TilePaintedEventArgs::ctor>();
    b.willErase
        .Field("TileSystem", &WillEraseTileEventArgs::TileSystem)
        .Field("Index", &WillEraseTileEventArgs::Index)
        .Field("Tile", &WillEraseTileEventArgs::Tile)
        .Constructor<&WillEraseTileEventArgs::ctor>();
    // GetOrCreateChunk raises this event with the index of the tile it was asked for, not with the
    // chunk's own position: a request for row 45, column 70 passes 45 and 70 even though the chunk
    // starts at 30 and 60. By then the chunk is in the Chunks array and its Tiles, FirstRow and
    // FirstColumn are set, so a handler may use them.
    b.chunkCreated
        .Field("TileSystem", &ChunkCreatedEventArgs::TileSystem)
        .Field("Chunk", &ChunkCreatedEventArgs::Chunk)
        .Field("Index", &ChunkCreatedEventArgs::Index)
        .Constructor<&ChunkCreatedEventArgs::ctor>();
    // Only the instance field is described. RegisterTileSystems, the static switch that
    // TileSystem's constructor and Awake test before they enqueue the system, is not registered
    // and stays on the C++ side.
    b.editorHooks
        .Field("DestroyMode", &EditorHooks::DestroyMode)
        .Constructor<&EditorHooks::ctor>();
    b.timingSection
        .Field("Label", &TimingSection::Label)
        .Field("StartMilliseconds", &TimingSection::StartMilliseconds)
        .Field("Lines", &TimingSection::Lines)
        .Constructor<&TimingSection::ctor>();
    // The three Compact buffers are marked private and not serialized, so they are neither offered
    // to scripts nor stored; the other buffers keep the default field flags.
    b.chunkMeshBuilder
        .Field("Vertices", &ChunkMeshBuilder::Vertices)
        .Field("Uvs", &ChunkMeshBuilder::Uvs)
        .Field("Normals", &ChunkMeshBuilder::Normals)
        .Field("VertexCount", &ChunkMeshBuilder::VertexCount)
        .Field("Materials", &ChunkMeshBuilder::Materials)
        .Field("TriangleLists", &ChunkMeshBuilder::TriangleLists)
        .Field("SubMeshCount", &ChunkMeshBuilder::SubMeshCount)
        .Field("MaterialArray", &ChunkMeshBuilder::MaterialArray)
        .Field("CompactVertices", &ChunkMeshBuilder::CompactVertices, {.flags = kFieldPrivate | kFieldNotSerialized})
        .Field("CompactUvs", &ChunkMeshBuilder::CompactUvs, {.flags = kFieldPrivate | kFieldNotSerialized})
        .Field("CompactTriangles", &ChunkMeshBuilder::CompactTriangles, {.flags = kFieldPrivate | kFieldNotSerialized})
        .Constructor<&ChunkMeshBuilder::ctor>();
    b.factoryContext.Field("TileSystem", &ObjectFactoryContext::TileSystem).Field("Tile", &ObjectFactoryContext::Tile);
    // The interface is described as an abstract class and then serves as the parent of
    // DefaultObjectFactory, so the rule of building a parent first holds for this pair as well.
    b.objectFactory.Abstract();
    b.defaultObjectFactory.Parent<IObjectFactory>();
    b.resizer.Field("TotalSteps", &TileSystemResizer::TotalSteps)
        .Field("Progress", &TileSystemResizer::Progress)
        .Field("StepSize", &TileSystemResizer::StepSize);
}

// Each class after its parent.
void BuildAll(Builders& b)
{
    // The calls follow the member order of Builders, which makes a forgotten one easy to spot.
    // Only classes whose parent has a builder here depend on their place; the rest could stand
    // anywhere.
    b.coalesceMode.Build();
    b.tileIndex.Build();
    b.tileIndexComparer.Build();
    b.tileData.Build();
    b.tileInfo.Build();
    b.colliderSettings.Build();
    b.metricValues.Build();
    b.metrics.Build();
    // Has to come before AutotileTileset, which extends it.
    b.tileset.Build();
    b.autotileTileset.Build();
    b.brushContext.Build();
    // Starts the longest chain: Brush, then TilesetBrush, then AutotileBrush. Moving a derived
    // brush above its base would build it on a parent that is not finished.
    b.brush.Build();
    b.tilesetBrush.Build();
    b.autotileBrush.Build();
    b.aliasBrush.Build();
    b.emptyBrush.Build();
    b.brushOrientation.Build();
    b.orientedBrush.Build();
    b.paintArgs.Build();
    b.colliderInfo.Build();
    b.colliderCombiner.Build();
    b.previewHandler.Build();
    // The components have engine classes as parents, which were looked up before anything was
    // described, so their order among themselves is free.
    b.proceduralMesh.Build();
    b.chunk.Build();
    b.tileSystem.Build();
    b.plopInstance.Build();
    b.plopMarker.Build();
    b.tilePainted.Build();
    b.willErase.Build();
    b.chunkCreated.Build();
    b.editorHooks.Build();
    b.timingSection.Build();
    b.chunkMeshBuilder.Build();
    b.factoryContext.Build();
    // Before DefaultObjectFactory, its derived class.
    b.objectFactory.Build();
    b.defaultObjectFactory.Build();
    b.resizer.Build();
}

void RegisterPaintingUtility(Image* image)
{
    // Begun, described and built in one chain, as no class in Builders has it for a parent. The
    // static fields are registered by the address of the C++ statics, so scripts and C++ code work
    // on the same events. The flood fill limit is offered only through its getter and setter, not
    // as a field.
    ClassBuilder<StaticClass>(image, "", "PaintingUtility")
        .StaticField("TilePainted", &PaintingUtility::TilePainted)
        .StaticField("WillEraseTile", &PaintingUtility::WillEraseTile)
        .StaticField("ChunkCreated", &PaintingUtility::ChunkCreated)
        .Method<&PaintingUtility::get_FloodFillLimit>("get_FloodFillLimit")
        .Method<&PaintingUtility::set_FloodFillLimit>("set_FloodFillLimit")
        .Build();
}
} // namespace

void RegisterTileMapScriptImage(Image* image)
{
    // FindOpenImage looks among images that are already open, so the engine image is opened first;
    // without this line the lookup would depend on some earlier code having done it.
    OpenImage("OrvelEngine.dll");
    Image* engine = FindOpenImage("OrvelEngine.dll");
    // Both base classes are fetched before any builder exists and are handed on as they come, with
    // no test here for a missing one.
    Class* durnexBehaviour = FindClass(engine, "OrvelEngine", "DurnexBehaviour");
    Class* scriptableObject = FindClass(engine, "OrvelEngine", "ScriptableObject");
    // Creating this object begins all the classes at once. It is a local, so everything that uses
    // the builders has to happen before the function returns.
    Builders builders(image);
    DescribeTileRecords(builders);
    DescribeBrushes(builders, scriptableObject);
    DescribeComponents(builders, durnexBehaviour);
    DescribeEventsAndHelpers(builders);
    // Has to follow all four Describe calls: a member added to a builder after its Build call
    // would come too late for the finished class.
    BuildAll(builders);
    RegisterPaintingUtility(image);
}

void ResetTileMapStatics()
{
    // Covers the painting events registered above. A handler left subscribed would keep its target
    // object alive and be called for tiles of the next run.
    PaintingUtility::ResetStatics();
    EditorHooks::ResetStatics();
    // Tile systems enter this registry from their constructor and again from Awake, so it can hold
    // references to systems of the run that is ending.
    TileSystemRegistry::Reset();
    TimingReport::ResetStatics();
    Brush::ResetStatics();
    DefaultObjectFactory::ResetStatics();
    ChunkMeshBuilder::ResetStatics();
    ProceduralMesh::ResetStatics();
    TileIndex::ResetStatics();
    PreviewUtility::ResetStatics();
    TileColliderInfo::ResetStatics();
}

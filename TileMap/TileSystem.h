#pragma once
// The script component that owns one rectangular grid of tiles: the grid
// settings, the array of chunks the grid is cut into, the build and
// stripping settings the editing tools stored with it, and the caches the
// painting code needs. Row 0 is the top row; rows grow towards local -Y.
//
// A script component: zero-filled on creation, `ctor` sets the defaults.
// Every field below is serialized, in this order.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TileMap/TileIndex.h"

namespace OrvelEngine
{
class Transform;
}
class Brush;
class Chunk;
class ColliderSettings;
class TileData;

// What a refresh of tiles keeps or forces (a bit set).
namespace RefreshOptions
{
constexpr int32_t kNone = 0;
// Repaint a tile even when nothing about it changed.
constexpr int32_t kForce = 1;
// Read by the refresh of all tiles only: mark the procedural chunks dirty.
constexpr int32_t kUpdateProcedural = 2;
// Keep the old tile's user flags and Solid bit.
constexpr int32_t kPreserveFlags = 4;
// Keep the offset a user gave the old tile object.
constexpr int32_t kPreserveManualOffset = 8;
} // namespace RefreshOptions

// A test of one cell in the tile searches: its tile, or null when empty.
using TileTest = bool (*)(void* state, const Durnex::Ref<TileData>& tile);

class TileSystem : public OrvelEngine::DurnexBehaviour
{
public:
    using Vector3 = OrvelEngine::Vector3;
    template<class T>
    using Ref = Durnex::Ref<T>;

    Ref<System::String> DataVersion;
    bool IsEditable;
    bool IsBuilt;
    bool EditorToggle;
    Vector3 CellSize;
    int32_t TilesFacing; // 0 sideways (X-Y plane), 1 upwards (X-Z plane)
    int32_t RowCount;
    int32_t ColumnCount;
    Ref<OrvelEngine::Transform> CachedTransform;
    int32_t StrippingPreset;
    int32_t StrippingOptions;
    bool ApplyRuntimeStripping;
    bool UpdateProceduralAtStart;
    int32_t CombineMethod;
    int32_t CombineChunkWidth;
    int32_t CombineChunkHeight;
    bool BuildFlagA;
    bool BuildFlagB;
    float BuildThreshold;
    bool GenerateSecondUVs;
    float SecondUVsHardAngle;
    float SecondUVsPackMargin;
    float SecondUVsAngleError;
    float SecondUVsAreaError;
    bool PregenerateProcedural;
    Ref<ColliderSettings> m_ColliderSettings;
    bool FullRefreshRequested;
    Ref<OrvelEngine::Object> EditorObjectA;
    Ref<OrvelEngine::Object> EditorObjectB;
    int32_t ListOrder;
    int32_t ChunkColumns;
    int32_t ChunkRows;
    int32_t ChunkWidth;
    int32_t ChunkHeight;
    Ref<Durnex::Array<Ref<Chunk>>> Chunks;
    bool DestroyEmptyChunks;
    bool RotationScalesDirty;
    Ref<Durnex::Array<Vector3>> RotationScales;
    int32_t BulkEditDepth;
    int32_t SortingLayerId;
    int32_t SortingOrder;
    bool ProceduralNormals;
    bool ProceduralDynamicMeshes;
    int32_t ProceduralEditDepth;
    TileIndex ActiveTileIndex;
    bool IsEndingBulkEdit;

    static constexpr int kFieldCount = 46;
    static const char* const kDataVersionText;

    void ctor();

    // Engine messages. Awake refuses a chunk layout loaded from data that
    // does not fit the grid (kChunkLayoutRefusedText, with the system's name
    // and sizes, logged once): the system is then left with no chunk array,
    // as stripping its chunk map leaves it.
    void Awake();
    static const char* const kChunkLayoutRefusedText;
    void OnValidate() { RotationScalesDirty = true; }
    void Start();

    // Accessors.
    Vector3 get_CellSize() const { return CellSize; }
    void set_CellSize(Vector3 value)
    {
        CellSize = value;
        RotationScalesDirty = true;
    }
    Ref<ColliderSettings> get_ColliderSettings();
    Ref<OrvelEngine::Transform> get_Transform();
    void set_SortingLayerId(int32_t value);
    void set_SortingOrder(int32_t value);
    OrvelEngine::PlaneEquation get_Plane();
    static Ref<TileSystem> FindTileSystem(Ref<OrvelEngine::Transform> transform);

    // Grid set-up. Negative counts or sizes, a chunk size of 0 and more chunks
    // than an array holds raise before anything changes. The chunk objects of
    // the grid replaced go with their mesh objects; the other objects they
    // carry (tile objects) stay under the system. Dropping tiles so warns
    // once (kSetUpDroppedTilesText), unless the system is being resized.
    void Initialise(int32_t rows, int32_t columns, int32_t chunkWidth, int32_t chunkHeight, Vector3 cellSize);
    static const char* const kSetUpDroppedTilesText;
    // Destroys a chunk's object and its mesh object; the other objects it
    // carries are moved under the system.
    void DestroyChunkObjects(Ref<Chunk> chunk);
    // Erases every tile, then sets the grid up anew; sizes the set-up refuses
    // raise before any tile is erased.
    void Reset(int32_t rows, int32_t columns, int32_t chunkWidth, int32_t chunkHeight, Vector3 cellSize);
    // The most references one script array holds.
    static constexpr int64_t kMaxArrayReferences = (INT32_MAX - System::Array::kElementsOffset) / sizeof(void*);
    // Raises the argument exception naming the first of the grid's sizes
    // that is negative, as a set-up and a resize do before they change anything.
    static void RaiseForNegativeGridSize(int32_t rows, int32_t columns, int32_t chunkWidth, int32_t chunkHeight);

    // Geometry.
    int32_t ChunkIndexOf(int32_t row, int32_t column) const;
    int32_t ChunkIndexOf(TileIndex index) const { return ChunkIndexOf(index.row, index.column); }
    int32_t LocalIndexOf(int32_t row, int32_t column) const;
    int32_t LocalIndexOf(TileIndex index) const { return LocalIndexOf(index.row, index.column); }
    Vector3 LocalPositionOf(int32_t row, int32_t column, bool centre) const;
    Vector3 LocalPositionOf(TileIndex index, bool centre) const { return LocalPositionOf(index.row, index.column, centre); }
    Vector3 WorldPositionOf(int32_t row, int32_t column, bool centre);
    Vector3 WorldPositionOf(TileIndex index, bool centre) { return WorldPositionOf(index.row, index.column, centre); }
    bool InBounds(int32_t row, int32_t column) const;
    bool InBounds(TileIndex index) const { return InBounds(index.row, index.column); }
    TileIndex ClosestTileIndexFromRay(OrvelEngine::Ray ray);
    TileIndex ClosestTileIndexFromWorld(Vector3 point);

    // Rotations of tiles: quarter turns about the facing's axis.
    static OrvelEngine::Quaternion GetRotation(int32_t facing, int32_t rotation);
    static OrvelEngine::Matrix4x4 GetRotationMatrix(int32_t facing, int32_t rotation);
    OrvelEngine::Quaternion GetRotation(int32_t rotation) const { return GetRotation(TilesFacing, rotation); }
    OrvelEngine::Matrix4x4 GetRotationMatrix(int32_t rotation) const { return GetRotationMatrix(TilesFacing, rotation); }
    Vector3 GetRotationScale(int32_t rotation);
    OrvelEngine::Matrix4x4 GetTileMatrix(int32_t row, int32_t column, int32_t facing, int32_t rotation, bool centre) const;
    OrvelEngine::Matrix4x4 GetTileMatrix(int32_t row, int32_t column, int32_t rotation, bool centre) const
    {
        return GetTileMatrix(row, column, TilesFacing, rotation, centre);
    }
    OrvelEngine::Matrix4x4 GetTileMatrix(int32_t facing, int32_t rotation) const { return GetTileMatrix(0, 0, facing, rotation, false); }
    OrvelEngine::Matrix4x4 GetTileMatrix(int32_t rotation) const { return GetTileMatrix(0, 0, TilesFacing, rotation, false); }

    // Chunks.
    Ref<Chunk> GetChunk(int32_t row, int32_t column);
    Ref<Chunk> GetChunk(TileIndex index) { return GetChunk(index.row, index.column); }
    Ref<Chunk> GetChunkAt(int32_t chunkRow, int32_t chunkColumn);
    Ref<Chunk> GetOrCreateChunk(int32_t row, int32_t column);
    Ref<Chunk> GetOrCreateChunk(TileIndex index) { return GetOrCreateChunk(index.row, index.column); }
    // Empty, and nothing on its object but the chunk and its mesh child.
    static bool IsRemovableChunk(Ref<Chunk> chunk);

    // ---- Stripping ----------------------------------------------------------------------
    // Presets 0-5, or 6 for the custom StrippingOptions. Switching to custom
    // starts from the bits of the preset in force.
    int32_t get_StrippingPreset() const { return StrippingPreset; }
    void set_StrippingPreset(int32_t value);
    int32_t get_EffectiveStrippingOptions() const;
    // Stores the normalised value; only while the preset is custom.
    void SetStrippingOptions(int32_t value);
    // An option with the options it needs: bit 0 or 6 brings bit 1, bit 1
    // bit 2, bit 2 bit 3, bit 6 bit 5, bit 4 bit 7.
    static int32_t NormaliseStrippingOptions(int32_t value);
    // One option bit: setting it brings the bits it needs, clearing it
    // clears it alone; only while the preset is custom.
    bool GetStrippingOption(int32_t bit) const { return (get_EffectiveStrippingOptions() & (1 << bit)) != 0; }
    void SetStrippingOption(int32_t bit, bool on);
    bool get_StripSystemComponent() const { return GetStrippingOption(0); }
    void set_StripSystemComponent(bool on) { SetStrippingOption(0, on); }
    bool get_StripChunkMap() const { return GetStrippingOption(1); }
    void set_StripChunkMap(bool on) { SetStrippingOption(1, on); }
    bool get_StripTileData() const { return GetStrippingOption(2); }
    void set_StripTileData(bool on) { SetStrippingOption(2, on); }
    bool get_StripBrushReferences() const { return GetStrippingOption(3); }
    void set_StripBrushReferences(bool on) { SetStrippingOption(3, on); }
    bool get_StripEmptyObjects() const { return GetStrippingOption(4); }
    void set_StripEmptyObjects(bool on) { SetStrippingOption(4, on); }
    bool get_StripEmptyChunks() const { return GetStrippingOption(5); }
    void set_StripEmptyChunks(bool on) { SetStrippingOption(5, on); }
    bool get_StripChunks() const { return GetStrippingOption(6); }
    void set_StripChunks(bool on) { SetStrippingOption(6, on); }
    bool get_StripReserved() const { return GetStrippingOption(7); }
    void set_StripReserved(bool on) { SetStrippingOption(7, on); }
    bool get_StripPlopComponents() const { return GetStrippingOption(8); }
    void set_StripPlopComponents(bool on) { SetStrippingOption(8, on); }
    static constexpr int32_t kCustomStrippingPreset = 6;
    static const char* const kStrippingPresetText;

    // ---- Reading tiles ----------------------------------------------------------------
    // The column is tested first, then the row; null for an empty slot.
    Ref<TileData> GetTile(int32_t row, int32_t column);
    Ref<TileData> GetTile(TileIndex index) { return GetTile(index.row, index.column); }
    // Null for cells outside the grid or beyond the chunk array.
    Ref<TileData> TryGetTile(int32_t row, int32_t column);
    Ref<TileData> TryGetTile(TileIndex index) { return TryGetTile(index.row, index.column); }
    Ref<TileData> get_ActiveTile() { return TryGetTile(ActiveTileIndex); }
    bool IsTileSolid(int32_t row, int32_t column);
    bool IsTileSolid(TileIndex index) { return IsTileSolid(index.row, index.column); }
    int32_t CountTiles();
    // Calls visit(row, column) for each grid cell held by a live chunk, row
    // by row and left to right within a row, until it returns false: the
    // cells of missing chunks, which hold no tile, are passed over. True when
    // the walk was made; false, nothing visited, when chunk sizes or counts
    // do not place the chunks in rows of the grid (then only a walk of every
    // cell finds what TryGetTile finds). Awake refuses such a layout a file
    // gives, so only fields changed after it come here.
    template<class Visit>
    bool VisitCellsOfLiveChunks(Visit& visit)
    {
        auto call = [](void* state, int32_t row, int32_t column) { return static_cast<bool>((*static_cast<Visit*>(state))(row, column)); };
        return VisitCellsOfLiveChunks(call, &visit);
    }
    bool VisitCellsOfLiveChunks(bool (*visit)(void* state, int32_t row, int32_t column), void* state);

    // ---- Storing and erasing ------------------------------------------------------------
    // The source's values in the cell's record (reused when one is there).
    Ref<TileData> SetTile(int32_t row, int32_t column, Ref<TileData> source);
    Ref<TileData> SetTile(TileIndex index, Ref<TileData> source) { return SetTile(index.row, index.column, source); }
    // The record object itself (which may be null) in the cell.
    void SetTileRecord(int32_t row, int32_t column, Ref<TileData> record);
    void SetTileRecord(TileIndex index, Ref<TileData> record) { SetTileRecord(index.row, index.column, record); }
    bool EraseTileInChunk(Ref<Chunk> chunk, int32_t slot, bool removeChunk);
    bool EraseTile(int32_t row, int32_t column);
    bool EraseTile(TileIndex index) { return EraseTile(index.row, index.column); }
    void EraseAllTiles();

    // ---- Bulk editing and chunk meshes ----------------------------------------------------
    void BeginBulkEdit();
    // The number of tiles the outermost end processed; 0 otherwise.
    int32_t EndBulkEdit();
    bool get_IsBulkEditing() const { return BulkEditDepth > 0; }
    // Modes: 0 count, 1 erase broken or dirty tiles, 2 repair them, 3 finish a bulk edit.
    int32_t ProcessMarkedTiles(int32_t mode, bool onlyMarkedChunks);
    void BeginProceduralEditing() { ++ProceduralEditDepth; }
    void EndProceduralEditing();
    void UpdateProceduralMeshes(bool force);

    // ---- Refreshing ---------------------------------------------------------------------
    void RefreshTile(int32_t row, int32_t column, int32_t options);
    void RefreshTile(TileIndex index, int32_t options) { RefreshTile(index.row, index.column, options); }
    void RefreshSurroundingTiles(int32_t row, int32_t column, int32_t options = RefreshOptions::kNone);
    void RefreshSurroundingTiles(TileIndex index, int32_t options = RefreshOptions::kNone)
    {
        RefreshSurroundingTiles(index.row, index.column, options);
    }
    void RefreshAllTiles(int32_t options);
    int32_t ReplaceBrush(Ref<Brush> brush, Ref<Brush> replacement);

    // ---- Searching ----------------------------------------------------------------------
    // Directions: 0 up, 2 down, 3 left, 1 and any other value right.
    bool FindTileInDirection(int32_t direction, TileIndex from, TileTest test, void* state, TileInfo& found);
    // A present solid tile.
    bool FindTileInDirection(int32_t direction, TileIndex from, TileInfo& found);
    // A present tile whose flags hold every bit of the mask.
    bool FindTileWithFlagsInDirection(int32_t direction, TileIndex from, uint32_t flagMask, TileInfo& found);
    // A present tile of the brush; with a null brush the first empty cell.
    bool FindTileOfBrushInDirection(int32_t direction, TileIndex from, Ref<Brush> brush, TileInfo& found);
    // The cells of the straight line from `from` to `to`, the first excepted,
    // tested in that order; cells outside the grid are passed over.
    bool FindTileAlongLine(TileIndex from, TileIndex to, TileTest test, void* state, TileInfo& found);
    bool FindTileAlongLine(TileIndex from, TileIndex to, TileInfo& found);
    bool FindTileWithFlagsAlongLine(TileIndex from, TileIndex to, uint32_t flagMask, TileInfo& found);
    bool FindTileOfBrushAlongLine(TileIndex from, TileIndex to, Ref<Brush> brush, TileInfo& found);

    static const char* const kUnbalancedBulkEditText;
    static const char* const kProcessDuringBulkEditText;
    static const char* const kRefreshProgressTitle;
    static const char* const kRefreshProgressMessage;
    static const char* const kRefreshProgressDone;

    // The text chunk objects are named with: prefix, chunk row, separator, chunk column.
    static const char* const kChunkNamePrefix;
    static const char* const kChunkNameSeparator;

private:
    // Whether a cell's chunk index (column / ChunkWidth + row / ChunkHeight x
    // ChunkColumns) gives each chunk of a non-empty grid a slot of its own,
    // no index past the int range; the grid's chunk columns and rows then
    // come back.
    bool ChunksInRows(int32_t& chunkColumns, int32_t& chunkRows) const;
    void RefuseChunkLayoutThatDoesNotFit();
    // The search with a test that answers every empty cell alike (the
    // searches of this class): the cells of a missing chunk along the way
    // are then tested as one.
    bool SearchInDirection(int32_t direction, TileIndex from, TileTest test, void* state, bool emptyCellsAlike, TileInfo& found);
    // How many cells from the grid's first, down that column or along that
    // row, lie in the chunk array's slots; the rest hold no record.
    int32_t StoredRowsInColumn(int32_t column) const;
    int32_t StoredColumnsInRow(int32_t row) const;
    void ApplySortingToChunkRenderers();
    void RecomputeRotationScales();
};

// The static geometry of tiles: the upward base rotation, the half turn
// about up, and the matrix helpers the painting code shares.
namespace TileGeometry
{
OrvelEngine::Quaternion UpwardBaseRotation();
OrvelEngine::Quaternion HalfTurnAboutUp();
OrvelEngine::Matrix4x4 HalfTurnAboutUpMatrix();
int32_t PositiveModulo(int32_t a, int32_t b);
OrvelEngine::Matrix4x4 TranslationMatrix(float x, float y, float z);
OrvelEngine::Vector3 ScaleOfMatrix(const OrvelEngine::Matrix4x4& m);
// x with its bit pattern increased by n (for n = 1 the neighbouring float
// farther from zero); a NaN comes back unchanged.
float FloatStep(float x, int32_t n);
// The smallest and largest row and column of a and b. With square, b is
// first moved away from a until both extents equal the larger one (a
// distance of 0 extends towards larger indices).
void IndexRectangle(TileIndex a, TileIndex b, bool square, TileIndex& min, TileIndex& max);
// The same kept inside the system's grid.
void ClampedIndexRectangle(const TileSystem& system, TileIndex a, TileIndex b, bool square, TileIndex& min, TileIndex& max);
}

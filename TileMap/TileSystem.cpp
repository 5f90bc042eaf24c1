#include "TileMap/TileSystem.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TileMap/Chunk.h"
#include "TileMap/ColliderSettings.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/ProceduralMesh.h"
#include "TileMap/StrippingUtility.h"
#include "TileMap/TileMapEngine.h"
#include "TileMap/TileSystemRegistry.h"
#include "TileMap/TileSystemResizer.h"

using namespace OrvelEngine;

const char* const TileSystem::kDataVersionText = "tile-grid 1";
const char* const TileSystem::kChunkNamePrefix = "chunk_";
const char* const TileSystem::kChunkNameSeparator = "_";
const char* const TileSystem::kChunkLayoutRefusedText = "The chunk layout loaded for the tile system ";
const char* const TileSystem::kSetUpDroppedTilesText =
    "The tile system was set up anew while it held tiles: the tiles were dropped with their chunks, and the other objects "
    "those carried are kept under the tile system.";

namespace
{
// The eight tile rotations and their matrices, made on first use: four
// quarter turns about z for sideways tiles, then four about y after the
// upward base rotation for upward tiles.
struct RotationTables
{
    Quaternion rotations[8];
    Matrix4x4 matrices[8];

    RotationTables()
    {
        for (int i = 0; i < 4; ++i)
            rotations[i] = Quaternion::FromEulerDegrees(0.0F, 0.0F, -90.0F * static_cast<float>(i));
        for (int i = 4; i < 8; ++i)
            rotations[i] = Quaternion::op_Multiply(TileGeometry::UpwardBaseRotation(),
                                                   Quaternion::FromEulerDegrees(0.0F, 90.0F * static_cast<float>(i - 4), 0.0F));
        for (int i = 0; i < 8; ++i)
            matrices[i] = Matrix4x4::PositionRotationScale(Vector3::get_zeroVector(), rotations[i], Vector3::get_allOnes());
    }
};
const RotationTables& Rotations()
{
    static const RotationTables s_Tables;
    return s_Tables;
}
int32_t RotationSlot(int32_t facing, int32_t rotation)
{
    const int32_t slot = rotation + (facing == 1 ? 4 : 0);
    if (static_cast<uint32_t>(slot) >= 8u)
        Durnex::ThrowIndexOutOfRangeException();
    return slot;
}
float ColumnLength(const Matrix4x4& m, int32_t column)
{
    const Vector4 c = m.ColumnAt(column);
    return std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z + c.w * c.w);
}
} // namespace

namespace TileGeometry
{
Quaternion UpwardBaseRotation()
{
    return Quaternion::FromAngleAxis(90.0F, Vector3::get_negativeX());
}
Quaternion HalfTurnAboutUp()
{
    return Quaternion::FromAngleAxis(180.0F, Vector3::get_up());
}
Matrix4x4 HalfTurnAboutUpMatrix()
{
    return Matrix4x4::PositionRotationScale(Vector3::get_zeroVector(), HalfTurnAboutUp(), Vector3::get_allOnes());
}
int32_t PositiveModulo(int32_t a, int32_t b)
{
    return Durnex::Remainder(Durnex::Remainder(a, b) + b, b);
}
Matrix4x4 TranslationMatrix(float x, float y, float z)
{
    Matrix4x4 m = Matrix4x4::get_identityMatrix();
    m.set_Item(0, 3, x);
    m.set_Item(1, 3, y);
    m.set_Item(2, 3, z);
    return m;
}
Vector3 ScaleOfMatrix(const Matrix4x4& m)
{
    return Vector3{ColumnLength(m, 0), ColumnLength(m, 1), ColumnLength(m, 2)};
}
float FloatStep(float x, int32_t n)
{
    if (std::isnan(x))
        return x;
    int32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    bits = static_cast<int32_t>(static_cast<uint32_t>(bits) + static_cast<uint32_t>(n));
    std::memcpy(&x, &bits, sizeof bits);
    return x;
}
void IndexRectangle(TileIndex a, TileIndex b, bool square, TileIndex& min, TileIndex& max)
{
    if (square)
    {
        // Wide, so that indices far apart do not wrap; the corner saturates.
        const int64_t rows = int64_t{b.row} - a.row;
        const int64_t columns = int64_t{b.column} - a.column;
        const int64_t extent = std::max(std::abs(rows), std::abs(columns));
        auto moved = [extent](int32_t from, int64_t towards) {
            const int64_t to = from + (towards < 0 ? -extent : extent);
            return static_cast<int32_t>(std::clamp<int64_t>(to, INT32_MIN, INT32_MAX));
        };
        b = TileIndex{moved(a.row, rows), moved(a.column, columns)};
    }
    min = TileIndex{std::min(a.row, b.row), std::min(a.column, b.column)};
    max = TileIndex{std::max(a.row, b.row), std::max(a.column, b.column)};
}
void ClampedIndexRectangle(const TileSystem& system, TileIndex a, TileIndex b, bool square, TileIndex& min, TileIndex& max)
{
    IndexRectangle(a, b, square, min, max);
    min = TileIndex{std::max(min.row, 0), std::max(min.column, 0)};
    max = TileIndex{std::min(max.row, system.RowCount - 1), std::min(max.column, system.ColumnCount - 1)};
}
} // namespace TileGeometry

void TileSystem::ctor()
{
    CellSize = Vector3::get_allOnes();
    RowCount = 100;
    ColumnCount = 100;
    UpdateProceduralAtStart = true;
    CombineMethod = 1;
    CombineChunkWidth = 30;
    CombineChunkHeight = 30;
    BuildFlagA = true;
    BuildThreshold = 0.001F;
    SecondUVsHardAngle = 88.0F;
    SecondUVsPackMargin = 1.0F / 256.0F;
    SecondUVsAngleError = 0.08F;
    SecondUVsAreaError = 0.15F;
    DestroyEmptyChunks = true;
    RotationScalesDirty = true;
    RotationScales = Durnex::Array<Vector3>::New(4);
    ProceduralDynamicMeshes = true;
    DurnexBehaviour::ctor();
    if (EditorHooks::RegisterTileSystems)
        TileSystemRegistry::Enqueue(Ref<TileSystem>(this));
}

void TileSystem::Awake()
{
    if (EditorHooks::RegisterTileSystems)
        TileSystemRegistry::Enqueue(Ref<TileSystem>(this));
    RotationScalesDirty = true;
    RefuseChunkLayoutThatDoesNotFit();
}

void TileSystem::RefuseChunkLayoutThatDoesNotFit()
{
    // Every set-up makes a layout that fits; only a damaged or hostile file
    // gives one that does not. No lookup can tell which cells such a chunk
    // map stores (cells of different chunk rows share a chunk, or none is
    // addressable at all), and the walks over its cells would take every
    // cell of a grid of any size, hours for a row count near the int limit.
    // The map is left as a stripped chunk map leaves it: no chunk array, so
    // it holds no tile and every walk ends at once. The chunk objects stay in
    // the scene as the file made them, drawn and colliding as they were built.
    // An empty chunk array stores nothing whatever its layout, and the walks
    // pass it over: it is kept as the file gave it.
    int32_t across = 0;
    int32_t down = 0;
    if (Chunks.Get() == nullptr || Chunks->Length() == 0 || RowCount <= 0 || ColumnCount <= 0 || ChunksInRows(across, down))
        return;
    const std::string text = std::string(kChunkLayoutRefusedText) + "\"" + Durnex::StringToUtf8(get_name()) + "\" (" +
                             std::to_string(RowCount) + " rows x " + std::to_string(ColumnCount) + " columns, chunks of " +
                             std::to_string(ChunkWidth) + " x " + std::to_string(ChunkHeight) + ", " +
                             std::to_string(ChunkColumns) + " chunk columns, " + std::to_string(Chunks->Length()) +
                             " chunk slots): its chunk map is dropped, its chunk objects are kept.";
    Debug::WriteErrorWithContext(Ref<System::Object>(Durnex::NewString(text.c_str()).Get()), Ref<TileSystem>(this));
    Chunks = nullptr;
    IsEditable = false;
}

void TileSystem::Start()
{
    if (Chunks.Get() == nullptr)
        return;
    if (UpdateProceduralAtStart && !(IsBuilt && PregenerateProcedural))
    {
        for (const Ref<Chunk>& chunk : *Chunks)
        {
            if (!chunk)
                continue;
            Ref<ProceduralMesh> mesh = chunk->get_ProceduralMesh();
            if (mesh && !mesh->get_IsBuilt())
                mesh->Build(false);
        }
    }
    if (ApplyRuntimeStripping)
        StrippingUtility::ApplyFinalStripping(Ref<TileSystem>(this));
}

Durnex::Ref<ColliderSettings> TileSystem::get_ColliderSettings()
{
    if (m_ColliderSettings.Get() == nullptr)
        m_ColliderSettings = Durnex::New<ColliderSettings>();
    return m_ColliderSettings;
}

Durnex::Ref<Transform> TileSystem::get_Transform()
{
    if (!CachedTransform)
        CachedTransform = get_transform();
    return CachedTransform;
}

void TileSystem::set_SortingLayerId(int32_t value)
{
    if (value == SortingLayerId)
        return;
    SortingLayerId = value;
    ApplySortingToChunkRenderers();
}

void TileSystem::set_SortingOrder(int32_t value)
{
    if (value == SortingOrder)
        return;
    SortingOrder = value;
    ApplySortingToChunkRenderers();
}

void TileSystem::ApplySortingToChunkRenderers()
{
    if (Chunks.Get() == nullptr)
        return;
    TileMapEngine& engine = TileMapEngine::Get();
    for (const Ref<Chunk>& chunk : *Chunks)
    {
        if (!chunk)
            continue;
        Ref<ProceduralMesh> mesh = chunk->get_ProceduralMesh();
        if (!mesh)
            continue;
        Ref<Object> renderer = engine.GetMeshRenderer(mesh->get_ownerGameObject());
        engine.SetSortingLayerID(renderer, SortingLayerId);
        engine.SetSortingOrder(renderer, SortingOrder);
    }
}

PlaneEquation TileSystem::get_Plane()
{
    Ref<Transform> transform = get_Transform();
    return PlaneEquation::Make(transform->get_forwardAxis(), transform->get_position());
}

Durnex::Ref<TileSystem> TileSystem::FindTileSystem(Ref<Transform> transform)
{
    for (Ref<Transform> current = transform; current; current = current->get_parentTransform())
    {
        Ref<TileSystem> system = current->GetComponent<TileSystem>();
        if (system)
            return system;
    }
    return nullptr;
}

void TileSystem::RaiseForNegativeGridSize(int32_t rows, int32_t columns, int32_t chunkWidth, int32_t chunkHeight)
{
    if (rows < 0)
        Durnex::ThrowArgumentOutOfRangeException("rows");
    if (columns < 0)
        Durnex::ThrowArgumentOutOfRangeException("columns");
    if (chunkWidth < 0)
        Durnex::ThrowArgumentOutOfRangeException("chunkWidth");
    if (chunkHeight < 0)
        Durnex::ThrowArgumentOutOfRangeException("chunkHeight");
}

namespace
{
// The chunks across and down of a grid; raises for sizes no set-up takes.
void CountChunks(int32_t rows, int32_t columns, int32_t chunkWidth, int32_t chunkHeight, int64_t& chunkColumns, int64_t& chunkRows)
{
    TileSystem::RaiseForNegativeGridSize(rows, columns, chunkWidth, chunkHeight);
    // Rounded up: a partial chunk at the right or bottom edge counts. Summed
    // wide, so that a chunk size near the int limit still counts one chunk;
    // a chunk size of 0 raises the divide-by-zero exception.
    chunkColumns = Durnex::Divide<int64_t>(int64_t{columns} + chunkWidth - 1, chunkWidth);
    chunkRows = Durnex::Divide<int64_t>(int64_t{rows} + chunkHeight - 1, chunkHeight);
    // Both counts fit an int; their product need not.
    if (chunkColumns * chunkRows > TileSystem::kMaxArrayReferences)
        Durnex::ThrowOutOfMemoryException();
}
} // namespace

void TileSystem::Reset(int32_t rows, int32_t columns, int32_t chunkWidth, int32_t chunkHeight, Vector3 cellSize)
{
    int64_t chunkColumns = 0;
    int64_t chunkRows = 0;
    CountChunks(rows, columns, chunkWidth, chunkHeight, chunkColumns, chunkRows);
    EraseAllTiles();
    Initialise(rows, columns, chunkWidth, chunkHeight, cellSize);
}

void TileSystem::Initialise(int32_t rows, int32_t columns, int32_t chunkWidth, int32_t chunkHeight, Vector3 cellSize)
{
    int64_t chunkColumns = 0;
    int64_t chunkRows = 0;
    CountChunks(rows, columns, chunkWidth, chunkHeight, chunkColumns, chunkRows);

    DataVersion = Durnex::NewString(kDataVersionText);
    CellSize = cellSize;
    RotationScalesDirty = true;
    RowCount = rows;
    ColumnCount = columns;
    IsEditable = true;
    ChunkWidth = chunkWidth;
    ChunkHeight = chunkHeight;
    ChunkColumns = static_cast<int32_t>(chunkColumns);
    ChunkRows = static_cast<int32_t>(chunkRows);
    const Ref<Durnex::Array<Ref<Chunk>>> replaced = Chunks;
    Chunks = Durnex::Array<Ref<Chunk>>::New(ChunkColumns * ChunkRows);

    // No array names the replaced chunks any more: left alone they would stay
    // in the scene, drawn and colliding. Walked on the array kept here, as a
    // destroy handler may set the system up again.
    if (replaced.Get() == nullptr)
        return;
    bool droppedTiles = false;
    for (const Ref<Chunk>& chunk : *replaced)
    {
        if (!chunk)
            continue;
        droppedTiles = droppedTiles || (chunk->Tiles.Get() != nullptr && !chunk->get_IsEmpty());
        DestroyChunkObjects(chunk);
    }
    // A resize sets the system up after taking its tiles out, and reports a
    // set-up made by a handler meanwhile itself.
    if (droppedTiles && !TileSystemResizer::IsResizing(*this))
        Debug::WriteWarningWithContext(Ref<System::Object>(Durnex::NewString(kSetUpDroppedTilesText).Get()),
                                       Ref<TileSystem>(this));
}

void TileSystem::DestroyChunkObjects(Ref<Chunk> chunk)
{
    if (Ref<ProceduralMesh> mesh = chunk->get_ProceduralMesh())
        OrvelEngine::Object::DestroyImmediate(mesh->get_ownerGameObject());
    Ref<Transform> systemTransform = get_Transform();
    Ref<Transform> chunkTransform = chunk->get_transform();
    while (chunkTransform->get_childCount() > 0)
        chunkTransform->GetChild(0)->set_parentTransform(systemTransform);
    OrvelEngine::Object::DestroyImmediate(chunk->get_ownerGameObject());
}

int32_t TileSystem::ChunkIndexOf(int32_t row, int32_t column) const
{
    if (static_cast<uint32_t>(row) >= static_cast<uint32_t>(RowCount))
        Durnex::ThrowArgumentOutOfRangeException("row");
    if (static_cast<uint32_t>(column) >= static_cast<uint32_t>(ColumnCount))
        Durnex::ThrowArgumentOutOfRangeException("column");
    // A chunk size of 0 read from data raises the divide-by-zero exception.
    return Durnex::Divide(column, ChunkWidth) + Durnex::Divide(row, ChunkHeight) * ChunkColumns;
}

int32_t TileSystem::LocalIndexOf(int32_t row, int32_t column) const
{
    return Durnex::Remainder(column, ChunkWidth) + ChunkWidth * Durnex::Remainder(row, ChunkHeight);
}

Vector3 TileSystem::LocalPositionOf(int32_t row, int32_t column, bool centre) const
{
    Vector3 position{static_cast<float>(column) * CellSize.x, -(static_cast<float>(row) * CellSize.y), 0.0F};
    if (centre)
    {
        position.x += CellSize.x / 2.0F;
        position.y -= CellSize.y / 2.0F;
    }
    return position;
}

Vector3 TileSystem::WorldPositionOf(int32_t row, int32_t column, bool centre)
{
    return get_Transform()->get_localToWorldMatrix().TransformPointAffine(LocalPositionOf(row, column, centre));
}

bool TileSystem::InBounds(int32_t row, int32_t column) const
{
    return static_cast<uint32_t>(row) < static_cast<uint32_t>(RowCount) && static_cast<uint32_t>(column) < static_cast<uint32_t>(ColumnCount);
}

TileIndex TileSystem::ClosestTileIndexFromRay(Ray ray)
{
    float distance = 0.0F;
    if (!get_Plane().IntersectRay(ray, distance))
        return TileIndex{0, 0};
    const Vector3 local = get_Transform()->get_worldToLocalMatrix().TransformPointAffine(ray.PointAtDistance(distance));
    // A hit far out on a grazing ray, or a zero cell size, gives values no
    // int holds: they saturate (NaN gives 0) before the clamp.
    const int32_t row = std::clamp(SaturatingToInt(-local.y / CellSize.y), 0, RowCount - 1);
    const int32_t column = std::clamp(SaturatingToInt(local.x / CellSize.x), 0, ColumnCount - 1);
    return TileIndex{row, column};
}

TileIndex TileSystem::ClosestTileIndexFromWorld(Vector3 point)
{
    const Vector3 direction = Vector3::MultiplyComponents(get_Plane().get_unitNormal(), Vector3{-1.0F, -1.0F, -1.0F});
    Ray ray = Ray::Make(point, direction);
    ray.set_rayOrigin(ray.PointAtDistance(-100.0F));
    return ClosestTileIndexFromRay(ray);
}

Quaternion TileSystem::GetRotation(int32_t facing, int32_t rotation)
{
    return Rotations().rotations[RotationSlot(facing, rotation)];
}

Matrix4x4 TileSystem::GetRotationMatrix(int32_t facing, int32_t rotation)
{
    return Rotations().matrices[RotationSlot(facing, rotation)];
}

Vector3 TileSystem::GetRotationScale(int32_t rotation)
{
    if (RotationScalesDirty)
        RecomputeRotationScales();
    return (*RotationScales)[rotation];
}

void TileSystem::RecomputeRotationScales()
{
    if (RotationScales.Get() == nullptr || RotationScales->Length() < 4)
        RotationScales = Durnex::Array<Vector3>::New(4);
    const Matrix4x4 scale = Matrix4x4::ScalingMatrix(CellSize);
    for (int32_t r = 0; r < 4; ++r)
    {
        const Matrix4x4 scaled = Matrix4x4::op_Multiply(scale, GetRotationMatrix(TilesFacing, r));
        (*RotationScales)[r] = TileGeometry::ScaleOfMatrix(scaled);
    }
    RotationScalesDirty = false;
}

Matrix4x4 TileSystem::GetTileMatrix(int32_t row, int32_t column, int32_t facing, int32_t rotation, bool centre) const
{
    Matrix4x4 m = GetRotationMatrix(facing, rotation);
    const Vector3 position = LocalPositionOf(row, column, centre);
    m.set_Item(0, 3, position.x);
    m.set_Item(1, 3, position.y);
    m.set_Item(2, 3, position.z);
    return m;
}

Durnex::Ref<Chunk> TileSystem::GetChunk(int32_t row, int32_t column)
{
    const int32_t index = ChunkIndexOf(row, column);
    return (*Chunks)[index];
}

Durnex::Ref<Chunk> TileSystem::GetChunkAt(int32_t chunkRow, int32_t chunkColumn)
{
    // One index over the whole array: no test per axis.
    const int32_t index = chunkRow * ChunkColumns + chunkColumn;
    if (index < 0 || index >= Chunks->Length())
        return nullptr;
    return (*Chunks)[index];
}

Durnex::Ref<Chunk> TileSystem::GetOrCreateChunk(int32_t row, int32_t column)
{
    const int32_t index = ChunkIndexOf(row, column);
    Ref<Chunk> existing = (*Chunks)[index];
    if (existing)
        return existing;
    // A chunk size from data whose cells no array holds: refused before the
    // chunk object is made, so no chunk without tiles is left behind.
    if (int64_t{ChunkWidth} * ChunkHeight > kMaxArrayReferences)
        Durnex::ThrowOutOfMemoryException();
    const std::string name = std::string(kChunkNamePrefix) + std::to_string(Durnex::Divide(index, ChunkColumns)) + kChunkNameSeparator +
                             std::to_string(Durnex::Remainder(index, ChunkColumns));
    Ref<GameObject> holder = Durnex::New<GameObject>(Durnex::NewString(name.c_str()));
    Ref<Transform> transform = holder->get_transform();
    transform->set_parentTransform(get_Transform());
    transform->set_localPosition(Vector3::get_zeroVector());
    transform->set_localRotation(Quaternion::get_identityRotation());
    transform->set_localScale(Vector3::get_allOnes());
    Ref<Chunk> chunk = holder->AddComponent<Chunk>();
    (*Chunks)[index] = chunk;
    chunk->Tiles = Durnex::Array<Ref<TileData>>::New(ChunkWidth * ChunkHeight);
    chunk->FirstRow = Durnex::Divide(row, ChunkHeight) * ChunkHeight;
    chunk->FirstColumn = Durnex::Divide(column, ChunkWidth) * ChunkWidth;
    PaintingUtility::RaiseChunkCreated(Ref<TileSystem>(this), chunk, TileIndex{row, column});
    return chunk;
}

bool TileSystem::IsRemovableChunk(Ref<Chunk> chunk)
{
    if (!chunk->get_IsEmpty())
        return false;
    Ref<Transform> transform = chunk->get_transform();
    const int32_t children = transform->get_childCount();
    if (!(children == 0 || (children == 1 && chunk->get_ProceduralMesh())))
        return false;
    return chunk->GetComponents<Component>()->Length() == 2;
}

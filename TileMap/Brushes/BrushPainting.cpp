// The brush side of painting a cell: a paint, refresh or cycle request
// becomes a stored tile record, the tile's object is made, placed under its
// chunk and finished, and the painted events are raised. Every request
// reuses the brushes' static context and scratch record.
#include <cmath>
#include <cstring>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "TileMap/TileMapEngine.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/Brushes/BrushContext.h"
#include "TileMap/Brushes/ObjectFactory.h"
#include "TileMap/Brushes/OrientationUtility.h"
#include "TileMap/Chunk.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/TileData.h"
#include "TileMap/TileSystem.h"

using namespace OrvelEngine;

const char* const Brush::kTileObjectName = "tile";

namespace
{
// The scratch record as every request starts it.
Durnex::Ref<TileData> ClearedScratch(Brush* brush)
{
    Durnex::Ref<TileData> scratch = Brush::get_ScratchTile();
    // The record still carries the previous request's values, so it is cleared before this brush
    // is written in.
    scratch->Clear();
    scratch->brush = Durnex::Ref<Brush>(brush);
    return scratch;
}

// No component of b may be zero, since the quotient would be infinite or not a number.
Vector3 DivideComponents(Vector3 a, Vector3 b)
{
    return Vector3{a.x / b.x, a.y / b.y, a.z / b.z};
}

// Drops the w component. Columns 0 to 2 give the axes with their scale, column 3 the translation.
Vector3 ColumnXYZ(const Matrix4x4& m, int32_t column)
{
    const Vector4 c = m.ColumnAt(column);
    return Vector3{c.x, c.y, c.z};
}
} // namespace

// ---- Requests -----------------------------------------------------------------------

Durnex::Ref<BrushContext> Brush::FillContext(Ref<TileSystem> system, int32_t row, int32_t column)
{
    // Overwrites the one shared context, so a reference kept from an earlier request now describes
    // this cell.
    Ref<BrushContext> context = get_SharedContext();
    context->Brush = Ref<Brush>(this);
    context->TileSystem = system;
    context->Row = row;
    context->Column = column;
    return context;
}

Durnex::Ref<TileData> Brush::Paint(Ref<TileSystem> system, int32_t row, int32_t column, int32_t variation)
{
    return PaintTile(system, row, column, ClearedScratch(this), variation);
}

// The argument count picks the overload: a fourth argument alone is a variation, but with a fifth
// it becomes the rotation.
Durnex::Ref<TileData> Brush::Paint(Ref<TileSystem> system, int32_t row, int32_t column, int32_t rotation, int32_t variation)
{
    Ref<TileData> scratch = ClearedScratch(this);
    scratch->set_Rotation(rotation);
    // Keeps the rotation the caller asked for apart from the tile's current one; the shorter
    // CycleTile overload reads it back later.
    scratch->set_PaintedRotation(rotation);
    return PaintTile(system, row, column, scratch, variation);
}

// The record passed in is scratch; what the caller gets is the record SetTile returns. The order
// is prepare, compare, store, finish, so a request that changes nothing leaves the cell untouched.
Durnex::Ref<TileData> Brush::PaintTile(Ref<TileSystem> system, int32_t row, int32_t column, Ref<TileData> record, int32_t variation)
{
    Ref<BrushContext> context = FillContext(system, row, column);
    // Merged in before PrepareTileData, so that step sees the brush's flags and can still change
    // them.
    record->flags |= static_cast<uint32_t>(get_Flags());
    // Raises for a cell outside the grid before anything is stored.
    Ref<TileData> existing = system->GetTile(row, column);
    PrepareTileData(context, record, variation);
    if (record->flags == 0)
        return nullptr;
    // An identical tile is skipped only while its object is still there; if the object is missing,
    // the cell is painted again to make a new one.
    if (existing.Get() != nullptr && existing->Equals(record) && !existing->get_IsGameObjectMissing())
        return nullptr;
    Ref<TileData> stored = system->SetTile(row, column, record);
    if (stored.Get() == nullptr)
        return nullptr; // the store was refused and logged
    FinishPaintedTile(context, stored);
    // Runs after FinishPaintedTile, which marks the chunk's procedural mesh dirty and makes sure
    // it exists.
    if (stored->get_Procedural())
        system->UpdateProceduralMeshes(false);
    return stored;
}

// Expects the tile to be stored already and the context to name its cell, because the chunk is
// looked up from the context and used without a null check. Outside a bulk edit the object is made
// and the events are raised at once; inside one, the tile and its chunk are only marked.
void Brush::FinishPaintedTile(Ref<BrushContext> context, Ref<TileData> tile)
{
    Ref<TileSystem> system = context->TileSystem;
    Ref<Chunk> chunk = system->GetChunk(context->Row, context->Column);
    if (system->BulkEditDepth < 1)
    {
        // CreateTile must come before ApplyTransforms, which reads the new object's local
        // placement, and PostProcessTile runs after both so that it works on a placed object.
        CreateTile(context, tile);
        if (tile->gameObject)
        {
            ApplyTransforms(context, tile, Ref<Brush>(this));
            tile->set_HasGameObject(true);
            if (Static)
                tile->gameObject->set_isStatic(true);
        }
        else
            tile->set_HasGameObject(false);
        // Cleared even when the brush made no object, as such a tile is finished too.
        tile->set_Dirty(false);
        PostProcessTile(context, tile);
        // The static event shared by all brushes is raised first, then the one in PaintingUtility.
        // Both see a tile that is placed and post-processed.
        if (Durnex::Ref<BrushTilePaintedHandler> handlers = BrushTilePainted.Handlers(); handlers.Get() != nullptr)
            handlers->Invoke(system, tile);
        PaintingUtility::RaiseTilePainted(context, tile);
    }
    else
    {
        // The object is made when the bulk edit ends.
        tile->set_Dirty(true);
        chunk->set_HasDirtyTiles(true);
    }
    // Applies in both branches, so a bulk edit also marks the procedural mesh.
    if (tile->get_Procedural())
    {
        chunk->set_ProceduralDirty(true);
        chunk->GetOrCreateProceduralMesh();
    }
}

// Prepares a fresh record with the existing tile's rotations and variation and compares the two. A
// difference, a missing object or kForce leads to a repaint; otherwise the result is null.
Durnex::Ref<TileData> Brush::Refresh(Ref<TileSystem> system, int32_t row, int32_t column, int32_t options)
{
    Ref<TileData> existing = system->GetTile(row, column);
    if (existing.Get() == nullptr)
        return nullptr;
    Ref<BrushContext> context = FillContext(system, row, column);
    Ref<TileData> scratch = ClearedScratch(this);
    scratch->flags = static_cast<uint32_t>(get_Flags());
    scratch->set_PaintedRotation(existing->get_PaintedRotation());
    scratch->set_Rotation(existing->get_Rotation());
    // Passing the stored variation keeps the tile's look, where 255 would ask for a random one.
    PrepareTileData(context, scratch, existing->variationIndex);
    if (scratch->flags == 0)
        return nullptr;
    if ((options & RefreshOptions::kForce) == 0 && scratch->Equals(existing) && !existing->get_IsGameObjectMissing())
        return nullptr;
    ApplyRefresh(context, existing, scratch, options);
    return existing;
}

void Brush::ApplyRefresh(Ref<BrushContext> context, Ref<TileData> existing, Ref<TileData> fresh, int32_t options)
{
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    bool offsetFound = false;
    // Must be measured before SetTile below, which removes the object the offset is read from.
    if ((options & RefreshOptions::kPreserveManualOffset) != 0 && existing->gameObject)
        offsetFound = CalculateManualOffset(context, existing, existing->gameObject->get_transform(), position, rotation, scale, Ref<Brush>(this));
    else
        DefaultOffset(position, rotation, scale);
    // Saved now because the store overwrites this same record with the fresh flags.
    const uint32_t oldFlags = existing->flags;
    // The existing record takes the new values; the store removes its old object.
    context->TileSystem->SetTile(context->Row, context->Column, fresh);
    FinishPaintedTile(context, existing);
    // The offset needs a new object to go on; when the repaint leaves none, it is dropped.
    if (offsetFound && existing->gameObject)
    {
        Ref<Transform> transform = existing->gameObject->get_transform();
        // Reverses CalculateManualOffset step by step: add what was subtracted, multiply on the
        // right by the relative rotation, multiply by the scale ratio. An object placed at scale 2
        // and set to 3 by hand has ratio 1.5, so a new placement at 2 comes back to about 3.
        transform->set_localPosition(Vector3::op_Addition(transform->get_localPosition(), position));
        transform->set_localRotation(Quaternion::op_Multiply(transform->get_localRotation(), rotation));
        transform->set_localScale(Vector3::MultiplyComponents(transform->get_localScale(), scale));
    }
    if ((options & RefreshOptions::kPreserveFlags) != 0)
    {
        constexpr uint32_t kKept = TileFlags::kUserFlagsMask | TileFlags::kSolid;
        // User flags and the solid bit come from the old tile, the remaining bits from the
        // repaint.
        existing->flags = (existing->flags & ~kKept) | (oldFlags & kKept);
    }
}

Durnex::Ref<TileData> Brush::CycleTile(Ref<TileSystem> system, int32_t row, int32_t column, int32_t rotation, int32_t variation)
{
    Ref<TileData> existing = system->GetTile(row, column);
    if (existing.Get() == nullptr)
        return nullptr;
    // ApplyRefresh changes the existing record in place, so the old flags have to be read before
    // it runs.
    const uint32_t oldFlags = existing->flags;
    Ref<BrushContext> context = FillContext(system, row, column);
    Ref<TileData> scratch = ClearedScratch(this);
    // Wraps a single step either way rather than taking a modulo: -1 gives 3 and 4 gives 0, but 6
    // also gives 0.
    if (rotation < 0)
        rotation = 3;
    else if (rotation >= 4)
        rotation = 0;
    scratch->flags = static_cast<uint32_t>(get_Flags());
    scratch->set_Rotation(rotation);
    scratch->set_PaintedRotation(rotation);
    // Needs the rotation set above, because the neighbour mask that decides the variation count is
    // taken at the record's rotation.
    const int32_t wrapped = WrapVariation(context, scratch, variation);
    PrepareTileData(context, scratch, wrapped);
    if (scratch->flags == 0 || scratch->Equals(existing))
        return nullptr;
    ApplyRefresh(context, existing, scratch, RefreshOptions::kPreserveFlags | RefreshOptions::kPreserveManualOffset);
    // Testing both the old and the new state also updates the meshes when a tile stops being
    // procedural.
    if ((oldFlags & TileFlags::kProcedural) != 0 || existing->get_Procedural())
        system->UpdateProceduralMeshes(false);
    return existing;
}

Durnex::Ref<TileData> Brush::CycleTile(Ref<TileSystem> system, int32_t row, int32_t column, int32_t variation)
{
    Ref<TileData> existing = system->GetTile(row, column);
    if (existing.Get() == nullptr)
        return nullptr;
    // The longer overload writes this value into both rotation fields of the new record.
    return CycleTile(system, row, column, existing->get_PaintedRotation(), variation);
}

// The count can depend on the neighbours, so the mask is worked out for this cell first. A brush
// that keeps the base CountVariations has one variation and gets 0 for every input.
int32_t Brush::WrapVariation(Ref<BrushContext> context, Ref<TileData> tile, int32_t variation)
{
    const int32_t mask = OrientationUtility::GetNeighbourMask(context->TileSystem, context->Row, context->Column, Ref<Brush>(this),
                                                              tile->get_Rotation());
    return WrapVariationIndex(variation, CountVariations(mask));
}

// With a count of 4, -1 gives 3, -5 gives 0, 2 stays 2, 5 gives 1 and 9 gives 0. A count of 0
// gives 0. The random value 255 has no special meaning here and also gives 0 for a count of 4.
int32_t Brush::WrapVariationIndex(int32_t variation, int32_t count)
{
    // Not a modulo: one wrap past the end, then back to the first.
    if (variation < 0)
        return count + variation > 0 ? count + variation : 0;
    if (variation < count)
        return variation;
    if (variation - count < count)
        return variation - count;
    return 0;
}

// ---- Tile objects -------------------------------------------------------------------

namespace
{
Durnex::Ref<IObjectFactory> ActiveFactory()
{
    return TileMapEngine::Get().IsPlaying() ? DefaultObjectFactory::get_Current() : DefaultObjectFactory::get_EditorFactory();
}

// Fills one shared context, so its contents hold only until the next tile object is made or
// destroyed.
Durnex::Ref<ObjectFactoryContext> FactoryContext(Durnex::Ref<TileData> tile, Durnex::Ref<TileSystem> system)
{
    Durnex::Ref<ObjectFactoryContext> context = DefaultObjectFactory::get_SharedContext();
    context->TileSystem = system;
    context->Tile = tile;
    return context;
}
} // namespace

Durnex::Ref<GameObject> Brush::InstantiateTileObject(Ref<GameObject> prefab, Ref<TileData> tile, Ref<TileSystem> system)
{
    Ref<IObjectFactory> factory = ActiveFactory();
    Ref<ObjectFactoryContext> context = FactoryContext(tile, system);
    if (factory.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    return factory->Instantiate(prefab, context);
}

void Brush::DestroyTileObject(Ref<TileData> tile, Ref<TileSystem> system)
{
    // A missing tile or object is no error: there is nothing to destroy, and the factory is not
    // even looked up.
    if (tile.Get() == nullptr || !tile->gameObject)
        return;
    Ref<IObjectFactory> factory = ActiveFactory();
    Ref<ObjectFactoryContext> context = FactoryContext(tile, system);
    if (factory.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    factory->Destroy(tile->gameObject, context);
}

// ---- Placement ----------------------------------------------------------------------

Matrix4x4 Brush::GetTileMatrix(Ref<Brush> transformBrush, Ref<TileSystem> system, int32_t row, int32_t column, int32_t rotation,
                               Ref<Transform> prefabTransform)
{
    // Each further factor is multiplied on the right, so a point of the object meets them in
    // reverse: half turn, scale, prefab placement, then the cell. CalculateOffsetFromMatrix undoes
    // factors of this product and must follow any change of order.
    Matrix4x4 m = system->GetTileMatrix(row, column, rotation, true);
    // A null prefab transform, as CalculateManualOffset passes, simply leaves this factor out.
    if (transformBrush->ApplyPrefabTransform && prefabTransform)
    {
        m = Matrix4x4::op_Multiply(m, Matrix4x4::PositionRotationScale(prefabTransform->get_localPosition(), prefabTransform->get_localRotation(),
                                                                      prefabTransform->get_localScale()));
    }
    if (transformBrush->ScaleMode == 1)
        m = Matrix4x4::op_Multiply(m, Matrix4x4::ScalingMatrix(system->GetRotationScale(rotation)));
    else if (transformBrush->ScaleMode == 2)
        m = Matrix4x4::op_Multiply(m, Matrix4x4::ScalingMatrix(transformBrush->CustomScale));
    if (transformBrush->ApplyFacingCorrection && system->TilesFacing == 0)
        m = Matrix4x4::op_Multiply(m, TileGeometry::HalfTurnAboutUpMatrix());
    return m;
}

void Brush::DecomposeMatrix(const Matrix4x4& matrix, Vector3& position, Quaternion& rotation, Vector3& scale)
{
    position = ColumnXYZ(matrix, 3);
    rotation = Quaternion::LookAlong(ColumnXYZ(matrix, 2), ColumnXYZ(matrix, 1));
    scale = TileGeometry::ScaleOfMatrix(matrix);
}

// The tile must already have its object, which FinishPaintedTile checks before calling.
void Brush::ApplyTransforms(Ref<BrushContext> context, Ref<TileData> tile, Ref<Brush> transformBrush)
{
    Ref<TileSystem> system = context->TileSystem;
    Ref<Transform> transform = tile->gameObject->get_transform();
    // The object still holds the prefab's own local placement here.
    const Matrix4x4 m = GetTileMatrix(transformBrush, system, context->Row, context->Column, tile->get_Rotation(), transform);
    // Parenting comes after the matrix is computed and before the local values are set, so those
    // values are relative to the chunk.
    transform->set_parentTransform(system->GetChunk(context->Row, context->Column)->get_transform());
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    DecomposeMatrix(m, position, rotation, scale);
    transform->set_localPosition(position);
    transform->set_localRotation(rotation);
    transform->set_localScale(scale);
    // One float step larger on each axis, so that no axis is exactly 1.
    Vector3 stepped = transform->get_localScale();
    // A scale of exactly 1 becomes about 1.0000001, too small a change to see.
    stepped.x = TileGeometry::FloatStep(stepped.x, 1);
    stepped.y = TileGeometry::FloatStep(stepped.y, 1);
    stepped.z = TileGeometry::FloatStep(stepped.z, 1);
    transform->set_localScale(stepped);
}

// Compares the object's local placement with the one GetTileMatrix gives for the cell. Without a
// transform the outputs are that placement itself, not a difference, and the result is still true.
bool Brush::CalculateManualOffset(Ref<BrushContext> context, Ref<TileData> tile, Ref<Transform> transform, Vector3& position,
                                  Quaternion& rotation, Vector3& scale, Ref<Brush> transformBrush)
{
    const Matrix4x4 m = GetTileMatrix(transformBrush, context->TileSystem, context->Row, context->Column, tile->get_Rotation(), nullptr);
    Vector3 placedPosition;
    Quaternion placedRotation;
    Vector3 placedScale;
    DecomposeMatrix(m, placedPosition, placedRotation, placedScale);
    position = placedPosition;
    rotation = placedRotation;
    scale = placedScale;
    if (transform)
    {
        position = Vector3::op_Subtraction(transform->get_localPosition(), placedPosition);
        // Chosen so that the placed rotation times this offset gives the object's rotation again,
        // the order ApplyRefresh multiplies in.
        rotation = Quaternion::op_Multiply(Quaternion::InverseOf(placedRotation), transform->get_localRotation());
        scale = DivideComponents(transform->get_localScale(), placedScale);
    }
    return true;
}

// The neutral offset: adding zero, turning by the identity and scaling by one leave a placement as
// it is.
void Brush::DefaultOffset(Vector3& position, Quaternion& rotation, Vector3& scale)
{
    position = Vector3::get_zeroVector();
    rotation = Quaternion::get_identityRotation();
    scale = Vector3::get_allOnes();
}

void Brush::CalculateOffsetFromMatrix(Ref<Brush> brush, Ref<TileSystem> system, int32_t row, int32_t column, int32_t rotation,
                                      Matrix4x4 matrix, Vector3& position, Quaternion& rotationOut, Vector3& scale)
{
    // A half turn applied twice is a full turn, so multiplying by it again removes the one in a
    // tile matrix. The matrix is a by-value copy, so the caller's stays unchanged.
    if (brush->ApplyFacingCorrection && system->TilesFacing == 0)
        matrix = Matrix4x4::op_Multiply(matrix, TileGeometry::HalfTurnAboutUpMatrix());
    Vector3 divisor = Vector3::get_allOnes();
    if (brush->ScaleMode == 1)
        divisor = system->GetRotationScale(rotation);
    else if (brush->ScaleMode == 2)
        divisor = brush->CustomScale;
    if (brush->ScaleMode == 1 || brush->ScaleMode == 2)
    {
        const float d[3] = {divisor.x, divisor.y, divisor.z};
        // Dividing each axis column by its scale undoes a scaling multiplied on the right: a
        // CustomScale of (2, 1, 4) halves column 0, quarters column 2 and leaves the translation
        // alone. The divisors must not be zero. This loop variable hides the grid column
        // parameter, which the tile matrix below uses again.
        for (int32_t column = 0; column < 3; ++column)
        {
            Vector4 c = matrix.ColumnAt(column);
            c = Vector4{c.x / d[column], c.y / d[column], c.z / d[column], c.w / d[column]};
            matrix.SetColumnAt(column, c);
        }
    }
    // If the matrix is the cell's placement times X, multiplying by the inverse on the left leaves
    // X, the offset inside the cell.
    const Matrix4x4 local = Matrix4x4::op_Multiply(Matrix4x4::InverseOf(system->GetTileMatrix(row, column, rotation, true)), matrix);
    DecomposeMatrix(local, position, rotationOut, scale);
}

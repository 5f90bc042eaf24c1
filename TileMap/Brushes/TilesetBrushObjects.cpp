// The tile objects of the tileset, autotile, alias and empty brushes: what
// each makes for a painted cell and where it puts it.
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TileMap/Brushes/BrushContext.h"
#include "TileMap/Brushes/Tileset.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/Chunk.h"
#include "TileMap/PreviewUtility.h"
#include "TileMap/TileData.h"
#include "TileMap/TileMapEngine.h"
#include "TileMap/TileSystem.h"

using namespace OrvelEngine;
using Durnex::Ref;

Ref<GameObject> NewTileObject()
{
    // The object takes the shared Brush::kTileObjectName, so tile objects made here cannot be told
    // apart by name.
    return Durnex::New<GameObject>(Durnex::NewString(Brush::kTileObjectName));
}

namespace
{
// A component of an engine script class, added by its type.
void AddEngineComponent(const Ref<GameObject>& object, const char* className)
{
    Durnex::Class* klass = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", className);
    // A class that is not found reaches AddComponent as a null type; the call is not skipped.
    object->AddComponent(Ref<System::Type>(klass != nullptr ? Durnex::ClassTypeObject(klass) : nullptr));
}
} // namespace

// Kind 0 gives the flat box collider and kind 1 the solid one. Any other kind adds nothing and
// raises nothing, so a new kind needs its own branch here.
void AddTileCollider(Ref<GameObject> object, int32_t colliderKind)
{
    if (colliderKind == 0)
        AddEngineComponent(object, "BoxCollider2D");
    else if (colliderKind == 1)
        AddEngineComponent(object, "BoxCollider");
}

namespace
{
// The placement the tileset brushes give a tile object: the cell's centre,
// the sideways rotation of the tile turned half about up, the rotation's scale.
void TilesetPlacement(const Ref<TileSystem>& system, int32_t row, int32_t column, int32_t rotation, Vector3& position,
                      Quaternion& placedRotation, Vector3& scale)
{
    position = system->LocalPositionOf(row, column, true);
    // The half turn is the right-hand factor, so it acts in the tile's own frame before the
    // sideways rotation. CalculateManualOffset undoes this same product, which is why both go
    // through this helper.
    placedRotation = Quaternion::op_Multiply(TileSystem::GetRotation(0, rotation), TileGeometry::HalfTurnAboutUp());
    scale = system->GetRotationScale(rotation);
}

// Splits the matrix into position, rotation and scale and writes them as local values, so m must
// already be relative to the transform's parent.
void ApplyMatrixToTransform(const Matrix4x4& m, const Ref<Transform>& transform)
{
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    Brush::DecomposeMatrix(m, position, rotation, scale);
    transform->set_localPosition(position);
    transform->set_localRotation(rotation);
    transform->set_localScale(scale);
}
} // namespace

// ---- Tileset brush ------------------------------------------------------------------

void TilesetBrush::AddColliderAndPrefab(Ref<BrushContext> context, Ref<TileData> tile, bool addCollider)
{
    // The collider goes on the tile's own object, so callers must have set tile->gameObject before
    // they come here.
    if (addCollider)
        AddTileCollider(tile->gameObject, ColliderKind);
    if (!AttachPrefab)
        return;
    // The prefab instance may come back null; then the tile simply has no child. A real one is
    // hung under the tile object, where ApplyTransforms later finds it as child 0.
    Ref<GameObject> attached = InstantiateTileObject(AttachPrefab, tile, context->TileSystem);
    if (attached)
        attached->get_transform()->set_parentTransform(tile->gameObject->get_transform());
}

// Makes an object only when there is something for it to carry, and never gives it a mesh filter
// or renderer. The collider choice is a parameter because AutotileBrush picks between two settings
// before calling.
void TilesetBrush::CreateProceduralTile(Ref<BrushContext> context, Ref<TileData> tile, bool addCollider)
{
    if (!addCollider && !AttachPrefab)
    {
        // With no collider and no prefab, a bare object is made only on request; otherwise
        // tile->gameObject is left as it was.
        if (AlwaysAddContainer)
            tile->gameObject = NewTileObject();
        return;
    }
    tile->gameObject = NewTileObject();
    AddColliderAndPrefab(context, tile, addCollider);
}

void TilesetBrush::CreateTile(Ref<BrushContext> context, Ref<TileData> tile)
{
    // Procedural tiles leave here, before any mesh or renderer is added to an object of their own.
    if (tile->get_Procedural())
    {
        CreateProceduralTile(context, tile, AddCollider);
        return;
    }
    tile->gameObject = NewTileObject();
    if (AddCollider || AttachPrefab)
        AddColliderAndPrefab(context, tile, AddCollider);
    // The cache as it stands: nothing is built here. Without a tileset this
    // raises the null-reference exception, after the object was made.
    Ref<::Tileset> tileset = tile->tileset;
    if (tileset.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    // The unsigned comparison rejects negative indexes as well: -1 becomes 4294967295, which is
    // past any length. The tile then keeps its object, with any collider and prefab, but gets no
    // mesh filter or renderer.
    if (tileset->TileMeshes.Get() == nullptr || static_cast<uint32_t>(tile->tilesetIndex) >= static_cast<uint32_t>(tileset->TileMeshes->Length()))
        return;
    Ref<Object> mesh = tileset->GetCachedTileMesh(tile->tilesetIndex);
    TileMapEngine& engine = TileMapEngine::Get();
    engine.SetFilterMesh(engine.AddMeshFilter(tile->gameObject), mesh);
    // The tile mesh is drawn with one material, the tileset's atlas material, so the array has a
    // single slot.
    Ref<TileMapEngine::MaterialArray> materials = TileMapEngine::MaterialArray::New(1);
    (*materials)[0] = tileset->AtlasMaterial;
    engine.SetSharedMaterials(engine.AddMeshRenderer(tile->gameObject), materials);
}

void TilesetBrush::ApplyTransforms(Ref<BrushContext> context, Ref<TileData> tile, Ref<Brush> transformBrush)
{
    Ref<TileSystem> system = context->TileSystem;
    Ref<Transform> transform = tile->gameObject->get_transform();
    // The parent is set first because the local values written below are relative to the chunk.
    transform->set_parentTransform(system->GetChunk(context->Row, context->Column)->get_transform());
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    // The placement here comes from the tileset's own rule; transformBrush matters only for the
    // attached prefab further down.
    TilesetPlacement(system, context->Row, context->Column, tile->get_Rotation(), position, rotation, scale);
    transform->set_localPosition(position);
    transform->set_localRotation(rotation);
    transform->set_localScale(scale);
    // The attached prefab, the object's only child, is placed as the
    // transform brush places a prefab of its own.
    if (transform->get_childCount() != 1 || !AttachPrefab)
        return;
    const Matrix4x4 placement = GetTileMatrix(transformBrush, system, context->Row, context->Column, 0, AttachPrefab->get_transform());
    // The placement is relative to the tile system. The system's matrix takes it to world space
    // and the tile object's inverse brings it into that object's space, as its child needs. The
    // tile object must therefore be placed before its worldToLocal matrix is read.
    const Matrix4x4 m = Matrix4x4::op_Multiply(Matrix4x4::op_Multiply(transform->get_worldToLocalMatrix(), system->get_Transform()->get_localToWorldMatrix()),
                                               placement);
    ApplyMatrixToTransform(m, transform->GetChild(0));
}

// Measures how far a transform has strayed from TilesetPlacement by undoing it part by part:
// position by subtraction, rotation by the inverse on the left, scale by division. A local scale
// of 3 on a placed scale of 1.5 gives an offset of 2. The transform brush is not used, and true
// tells the caller that the offset was measured.
bool TilesetBrush::CalculateManualOffset(Ref<BrushContext> context, Ref<TileData> tile, Ref<Transform> transform, Vector3& position,
                                         Quaternion& rotation, Vector3& scale, Ref<Brush>)
{
    Vector3 placedPosition;
    Quaternion placedRotation;
    Vector3 placedScale;
    TilesetPlacement(context->TileSystem, context->Row, context->Column, tile->get_Rotation(), placedPosition, placedRotation, placedScale);
    position = Vector3::op_Subtraction(transform->get_localPosition(), placedPosition);
    rotation = Quaternion::op_Multiply(Quaternion::InverseOf(placedRotation), transform->get_localRotation());
    const Vector3 local = transform->get_localScale();
    scale = Vector3{local.x / placedScale.x, local.y / placedScale.y, local.z / placedScale.z};
    return true;
}

void TilesetBrush::DrawPreview(Ref<BrushContext> context, Ref<TileData> tile, Ref<Material> previewMaterial, Ref<Brush> transformBrush)
{
    // Without an atlas texture nothing is drawn, not even the attached prefab. The material is
    // tested only after this, so a null one raises only when there is something to draw.
    if (!m_Tileset || !m_Tileset->AtlasTexture)
        return;
    if (!previewMaterial)
        Durnex::ThrowNullReferenceException();
    Ref<TileSystem> system = context->TileSystem;
    const int32_t rotation = tile->get_Rotation();
    // The rotation's scale is the right-hand factor, so it stretches the quad before the cell
    // matrix turns and moves it.
    const Matrix4x4 cell = Matrix4x4::op_Multiply(system->GetTileMatrix(context->Row, context->Column, 0, rotation, true),
                                                  Matrix4x4::ScalingMatrix(system->GetRotationScale(rotation)));
    const Matrix4x4 matrix = Matrix4x4::op_Multiply(PreviewUtility::get_PreviewMatrix(), cell);
    // The atlas texture has to be on the material before the quad is drawn, since the quad's UV
    // rectangle is cut from that atlas.
    previewMaterial->set_primaryTexture(m_Tileset->AtlasTexture);
    PreviewUtility::DrawMesh(previewMaterial, PreviewUtility::GetQuadMesh(m_Tileset->GetTileUvRect(tile->tilesetIndex)), matrix);
    if (!AttachPrefab)
        return;
    Ref<Transform> prefab = AttachPrefab->get_transform();
    // The prefab is placed through the tile system's world matrix, while the quad above goes
    // through the preview matrix.
    const Matrix4x4 placement = Matrix4x4::op_Multiply(system->get_Transform()->get_localToWorldMatrix(),
                                                       GetTileMatrix(transformBrush, system, context->Row, context->Column, 0, prefab));
    Ref<TileMapEngine::MaterialArray> from;
    Ref<TileMapEngine::MaterialArray> to;
    // The mappings come from the brush in the context, which need not be this one: an alias hands
    // its context on unchanged. With no brush there, both arrays stay null.
    if (context->Brush.Get() != nullptr)
        context->Brush->GetMaterialMappings(from, to);
    PreviewUtility::DrawPrefab(previewMaterial, prefab, placement, from, to);
}

// ---- Autotile brush -----------------------------------------------------------------

void AutotileBrush::CreateTile(Ref<BrushContext> context, Ref<TileData> tile)
{
    // All four bits of 0x5A must be set, whatever the others are: 0xFF and 0x5A pass, while 0x58
    // fails because bit 1 is clear.
    const bool inner = (tile->orientationMask & 0x5A) == 0x5A;
    // Autotiles take the procedural path without asking tile->get_Procedural(), so this method
    // adds no mesh to the object.
    CreateProceduralTile(context, tile, inner ? InnerAddCollider : AddCollider);
}

// ---- Alias brush --------------------------------------------------------------------

namespace
{
// The transform brush an alias hands on: its target unless it overrides.
Ref<Brush> AliasTransformBrush(AliasBrush& alias, const Ref<Brush>& transformBrush)
{
    // Only the alias itself is swapped for its target; another brush passes through untouched.
    // Chains resolve step by step: if alias A targets alias B, which targets C, and neither
    // overrides, A hands on B and B hands on C.
    if (transformBrush.Get() == static_cast<Brush*>(&alias) && !alias.OverrideTransforms)
        return alias.Target;
    return transformBrush;
}
} // namespace

void AliasBrush::CreateTile(Ref<BrushContext> context, Ref<TileData> tile)
{
    // The target runs with its own settings, so its collider and prefab are used, not the alias's.
    Target->CreateTile(context, tile);
}

void AliasBrush::ApplyTransforms(Ref<BrushContext> context, Ref<TileData> tile, Ref<Brush> transformBrush)
{
    Target->ApplyTransforms(context, tile, AliasTransformBrush(*this, transformBrush));
}

bool AliasBrush::CalculateManualOffset(Ref<BrushContext> context, Ref<TileData> tile, Ref<Transform> transform, Vector3& position,
                                       Quaternion& rotation, Vector3& scale, Ref<Brush> transformBrush)
{
    return Target->CalculateManualOffset(context, tile, transform, position, rotation, scale, AliasTransformBrush(*this, transformBrush));
}

void AliasBrush::DrawPreview(Ref<BrushContext> context, Ref<TileData> tile, Ref<Material> previewMaterial, Ref<Brush> transformBrush)
{
    // An alias without a target previews nothing.
    if (!Target)
        return;
    Target->DrawPreview(context, tile, previewMaterial, AliasTransformBrush(*this, transformBrush));
}

// ---- Empty brush --------------------------------------------------------------------

void EmptyBrush::CreateTile(Ref<BrushContext>, Ref<TileData> tile)
{
    // With neither setting on, the tile gets no object. With only AlwaysAddContainer on, it gets
    // one without a collider.
    if (!AddCollider && !AlwaysAddContainer)
        return;
    tile->gameObject = NewTileObject();
    if (AddCollider)
        AddTileCollider(tile->gameObject, ColliderKind);
}

// Ignores the transform and reports the default offset; false tells the caller that nothing was
// measured, unlike the tileset brush's true.
bool EmptyBrush::CalculateManualOffset(Ref<BrushContext>, Ref<TileData>, Ref<Transform>, Vector3& position, Quaternion& rotation,
                                       Vector3& scale, Ref<Brush>)
{
    DefaultOffset(position, rotation, scale);
    return false;
}

/*
 * Turns a tile number into its piece of the atlas, either as a UV rectangle or as a quad mesh.
 * Both routes split the number into column and row by the tile-column metric, so Initialize or
 * SetMetrics has to supply the metrics first. Meshes are built on first request and kept in an
 * array indexed by tile number. A later change of metrics does not reach a mesh already built
 * until BuildTileMesh runs again for its number.
 */
#include "TileMap/Brushes/Tileset.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TileMap/TileMapEngine.h"

using namespace OrvelEngine;

const Vector3 Tileset::kQuadVertices[4] = {{0.5F, 0.5F, 0.0F}, {0.5F, -0.5F, 0.0F}, {-0.5F, -0.5F, 0.0F}, {-0.5F, 0.5F, 0.0F}};
// Clockwise as seen from the viewer (looking down +z), as the chunk meshes wind.
const int32_t Tileset::kQuadTriangles[6] = {3, 0, 1, 1, 2, 3};

void Tileset::ctor()
{
    TileMeshes = Durnex::Array<Ref<Object>>::New(0);
    ScriptableObject::ctor();
}

Durnex::Ref<System::String> Tileset::get_KindText()
{
    return Durnex::NewString("Tileset");
}

void Tileset::SetMetrics(Ref<System::Object> metrics)
{
    if (metrics.Get() == static_cast<System::Object*>(this))
        Durnex::ThrowInvalidOperationException("A tileset cannot take its metrics from itself.");
    if (Ref<Tileset> other = Durnex::As<Tileset>(metrics); other.Get() != nullptr)
        Metrics = other->Metrics;
    else
        Metrics = Durnex::Cast<TilesetMetrics>(metrics)->Values;
}

void Tileset::Initialize(Ref<Material> material, Ref<Texture> texture, Ref<System::Object> metrics)
{
    // SetMetrics copies the ninth value too, so metrics carrying a non-zero one make a later
    // Initialize refuse, unless SetMetrics has replaced them in between.
    if (Metrics.Ninth != 0)
        Durnex::ThrowNotSupportedException("This tileset's layout cannot be initialised again.");
    if (material.Get() == nullptr)
        Durnex::ThrowArgumentNullException("material");
    AtlasMaterial = material;
    AtlasTexture = texture;
    SetMetrics(metrics);
}

Rect Tileset::GetTileUvRect(int32_t tileNumber) const
{
    const int32_t column = Durnex::Remainder(tileNumber, Metrics.TileColumns);
    const int32_t row = Durnex::Divide(tileNumber, Metrics.TileColumns);
    // Rows count down from the top of the atlas while v rises from the bottom, hence the
    // subtraction from 1. With 8 columns, steps and sizes of 0.125 and no offset, tile 10 is
    // column 2, row 1, and its rectangle starts at (0.25, 0.75). The insets are left out here,
    // unlike in BuildTileMesh.
    return Rect{Metrics.OffsetX + static_cast<float>(column) * Metrics.StepX,
                1.0F - Metrics.OffsetY - Metrics.SizeY - static_cast<float>(row) * Metrics.StepY, Metrics.SizeX, Metrics.SizeY};
}

Durnex::Ref<Object> Tileset::GetCachedTileMesh(int32_t tileNumber) const
{
    // The unsigned comparison also rejects negative numbers, as -1 becomes 4294967295. A number in
    // range still gives null while its slot has no mesh.
    if (TileMeshes.Get() == nullptr || static_cast<uint32_t>(tileNumber) >= static_cast<uint32_t>(TileMeshes->Length()))
        return nullptr;
    return (*TileMeshes)[tileNumber];
}

Durnex::Ref<Object> Tileset::GetTileMesh(int32_t tileNumber)
{
    Ref<Object> cached = GetCachedTileMesh(tileNumber);
    if (cached)
        return cached;
    BuildTileMesh(tileNumber);
    return (*TileMeshes)[tileNumber];
}

void Tileset::BuildTileMesh(int32_t tileNumber)
{
    const int32_t length = Durnex::ArrayLength(TileMeshes.Get());
    if (length < tileNumber + 1)
    {
        Ref<Durnex::Array<Ref<Object>>> grown = Durnex::Array<Ref<Object>>::New(tileNumber + 1);
        for (int32_t i = 0; i < length; ++i)
            (*grown)[i] = (*TileMeshes)[i];
        TileMeshes = grown;
    }
    TileMapEngine& engine = TileMapEngine::Get();
    Ref<Object> mesh = (*TileMeshes)[tileNumber];
    // A rebuild refills the mesh already in the slot, so whoever holds that mesh needs no new
    // reference.
    if (!mesh)
        mesh = engine.NewMesh(Durnex::NewString(std::to_string(tileNumber).c_str()));
    engine.MeshClear(mesh, true);

    Ref<Durnex::Array<Vector3>> vertices = Durnex::Array<Vector3>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        (*vertices)[i] = kQuadVertices[i];
    const int32_t column = Durnex::Remainder(tileNumber, Metrics.TileColumns);
    const int32_t row = Durnex::Divide(tileNumber, Metrics.TileColumns);
    const float x0 = Metrics.OffsetX + static_cast<float>(column) * Metrics.StepX;
    const float y0 = Metrics.OffsetY + static_cast<float>(row) * Metrics.StepY;
    Ref<Durnex::Array<Vector2>> uvs = Durnex::Array<Vector2>::New(4);
    (*uvs)[0] = Vector2{x0 + Metrics.InsetX, 1.0F - (y0 + Metrics.InsetY)};
    (*uvs)[1] = Vector2{x0 + Metrics.InsetX, 1.0F - (y0 + Metrics.SizeY - Metrics.InsetY)};
    (*uvs)[2] = Vector2{x0 + Metrics.SizeX - Metrics.InsetX, 1.0F - (y0 + Metrics.SizeY - Metrics.InsetY)};
    (*uvs)[3] = Vector2{x0 + Metrics.SizeX - Metrics.InsetX, 1.0F - (y0 + Metrics.InsetY)};
    Ref<Durnex::Array<int32_t>> triangles = Durnex::Array<int32_t>::New(6);
    for (int32_t i = 0; i < 6; ++i)
        (*triangles)[i] = kQuadTriangles[i];

    // Triangles index the vertices, and normals and bounds are calculated from the geometry, so
    // the data goes in before the two recalculations.
    engine.MeshSetVertices(mesh, vertices);
    engine.MeshSetUVs(mesh, uvs);
    engine.MeshSetTriangles(mesh, triangles);
    engine.MeshRecalculateNormals(mesh);
    engine.MeshRecalculateBounds(mesh);
    engine.MeshOptimize(mesh);
    (*TileMeshes)[tileNumber] = mesh;
}

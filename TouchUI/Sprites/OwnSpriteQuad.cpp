#include "TouchUI/Sprites/OwnSpriteQuad.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Sprites/SpriteEngine.h"
#include "TouchUI/Sprites/SpriteRoot.h"

using namespace OrvelEngine;

void OwnSpriteQuad::set_sprite(SpriteRoot* s)
{
    sprite = s;
    if (s == nullptr)
        return;
    SpriteEngine& engine = GetSpriteEngine();
    if (s->spriteQuad != this)
        s->set_quad(this);
    meshFilter = engine.GetMeshFilter(*s);
    if (!engine.IsLive(meshFilter))
        meshFilter = engine.AddMeshFilter(*s);
    meshRenderer = engine.GetMeshRenderer(*s);
    if (!engine.IsLive(meshRenderer))
        meshRenderer = engine.AddMeshRenderer(*s);
    s->meshRenderer = meshRenderer;
    mesh = engine.FilterSharedMesh(meshFilter);
    Material* material = engine.RendererSharedMaterial(meshRenderer);
    if (engine.IsLive(material))
        texture = engine.MaterialTexture(material, KitLiterals::kSpriteTextureProperty);
}

Material* OwnSpriteQuad::get_material()
{
    return GetSpriteEngine().RendererSharedMaterial(meshRenderer);
}

void OwnSpriteQuad::set_material(Material* material)
{
    SpriteEngine& engine = GetSpriteEngine();
    engine.SetRendererSharedMaterial(meshRenderer, material);
    // No material (a copy of a sprite without one): no texture either.
    texture = engine.IsLive(material) ? engine.MaterialMainTexture(material) : nullptr;
    if (sprite != nullptr && engine.IsLive(texture))
        sprite->RefreshTexelScale(texture);
}

Mesh* OwnSpriteQuad::get_mesh()
{
    if (mesh == nullptr)
        CreateMesh();
    return mesh;
}

void OwnSpriteQuad::CreateMesh()
{
    SpriteEngine& engine = GetSpriteEngine();
    engine.SetFilterSharedMesh(meshFilter, engine.NewMesh());
    mesh = engine.FilterSharedMesh(meshFilter);
    engine.MeshMarkDynamic(mesh);
    if (sprite != nullptr && sprite->persistent)
        engine.DontDestroyOnLoad(mesh);
}

void OwnSpriteQuad::Init()
{
    SpriteEngine& engine = GetSpriteEngine();
    if (mesh == nullptr)
        CreateMesh();
    engine.MeshClear(mesh);
    engine.MeshSetVertices(mesh, vertices, 4);
    engine.MeshSetUV(mesh, uvs, 4);
    engine.MeshSetColors(mesh, colors, 4);
    engine.MeshSetTriangles(mesh, triangles, 6);
    SetWindingOrder(sprite->winding);
    if (!sprite->uvsReady)
    {
        sprite->ResetUVs();
        sprite->uvsReady = true;
    }
    sprite->SetEdgeInset();
    if (sprite->pixelPerfect)
    {
        if (texture == nullptr)
            texture = engine.MaterialMainTexture(engine.RendererSharedMaterial(meshRenderer));
        if (engine.IsLive(texture))
            sprite->RefreshTexelScale(texture);
        Camera* camera = sprite->viewCamera != nullptr ? sprite->viewCamera : engine.MainCamera();
        sprite->AttachCamera(camera);
    }
    else if (!sprite->hiddenAtStart)
        sprite->SetSize(sprite->width, sprite->height);
    engine.MeshRecalculateNormals(mesh);
    sprite->SetColor(sprite->color);
}

void OwnSpriteQuad::PushVertices()
{
    SpriteEngine& engine = GetSpriteEngine();
    if (mesh == nullptr)
        CreateMesh();
    engine.MeshSetVertices(mesh, vertices, 4);
    engine.MeshRecalculateBounds(mesh);
}

void OwnSpriteQuad::PushUVs()
{
    SpriteEngine& engine = GetSpriteEngine();
    if (!engine.IsLive(mesh))
        return;
    engine.MeshSetUV(mesh, uvs, 4);
    if (useUV2)
        engine.MeshSetUV2(mesh, uvs2, 4);
}

void OwnSpriteQuad::PushColors(Color c)
{
    for (Color& entry : colors)
        entry = c;
    SpriteEngine& engine = GetSpriteEngine();
    if (engine.IsLive(mesh))
        engine.MeshSetColors(mesh, colors, 4);
}

void OwnSpriteQuad::Hide(bool h)
{
    SpriteEngine& engine = GetSpriteEngine();
    if (engine.IsLive(meshRenderer))
        engine.SetRendererEnabled(meshRenderer, !h);
}

bool OwnSpriteQuad::IsHidden()
{
    SpriteEngine& engine = GetSpriteEngine();
    if (!engine.IsLive(meshRenderer))
        return true;
    return !engine.RendererEnabled(meshRenderer);
}

// The winding never changes the triangles: the sprite mirrors its x instead.
void OwnSpriteQuad::SetWindingOrder(WindingOrder)
{
    static constexpr int32_t kTriangles[6] = {0, 3, 1, 3, 2, 1};
    for (int i = 0; i < 6; ++i)
        triangles[i] = kTriangles[i];
    SpriteEngine& engine = GetSpriteEngine();
    if (engine.IsLive(mesh))
        engine.MeshSetTriangles(mesh, triangles, 6);
}

void OwnSpriteQuad::KeepMeshAcrossLoads()
{
    SpriteEngine& engine = GetSpriteEngine();
    if (engine.IsLive(mesh))
        engine.DontDestroyOnLoad(mesh);
}

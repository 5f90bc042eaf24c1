/*
 * Keeps a sprite's four vertices, UVs and colours in arrays and copies them whole into an engine
 * mesh. set_sprite comes first, since it finds or adds the filter and renderer that the other
 * methods work through. Init then fills the mesh and has the sprite set its UVs, size and colour;
 * later changes go through the Push methods.
 */
#include "TouchUI/Sprites/OwnSpriteQuad.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"
#include "TouchUI/Sprites/SpriteRoot.h"

using namespace OrvelEngine;

void OwnSpriteQuad::set_sprite(SpriteRoot* s)
{
    sprite = s;
    if (s == nullptr)
        return;
    // Sprite and quad point at each other. The test skips the call when the sprite already holds
    // this quad, so the two setters need not keep calling one another.
    if (s->spriteQuad != this)
        s->set_quad(this);
    meshFilter = SpriteScriptCalls::GetMeshFilter(*s);
    if (!SpriteScriptCalls::IsLive(meshFilter))
        meshFilter = SpriteScriptCalls::AddMeshFilter(*s);
    meshRenderer = SpriteScriptCalls::GetMeshRenderer(*s);
    if (!SpriteScriptCalls::IsLive(meshRenderer))
        meshRenderer = SpriteScriptCalls::AddMeshRenderer(*s);
    s->meshRenderer = meshRenderer;
    // The mesh may still be null after this; get_mesh, Init and PushVertices create it when
    // needed.
    mesh = SpriteScriptCalls::FilterSharedMesh(meshFilter);
    Material* material = SpriteScriptCalls::RendererSharedMaterial(meshRenderer);
    if (SpriteScriptCalls::IsLive(material))
        texture = SpriteScriptCalls::MaterialTexture(material, KitLiterals::kSpriteTextureProperty);
}

Material* OwnSpriteQuad::get_material()
{
    return SpriteScriptCalls::RendererSharedMaterial(meshRenderer);
}

void OwnSpriteQuad::set_material(Material* material)
{
    SpriteScriptCalls::SetRendererSharedMaterial(meshRenderer, material);
    // No material (a copy of a sprite without one): no texture either.
    texture = SpriteScriptCalls::IsLive(material) ? SpriteScriptCalls::MaterialMainTexture(material) : nullptr;
    if (sprite != nullptr && SpriteScriptCalls::IsLive(texture))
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
    SpriteScriptCalls::SetFilterSharedMesh(meshFilter, SpriteScriptCalls::NewMesh());
    // The mesh is read back from the filter, so the pointer kept here is the one the filter shows.
    mesh = SpriteScriptCalls::FilterSharedMesh(meshFilter);
    SpriteScriptCalls::MeshMarkDynamic(mesh);
    if (sprite != nullptr && sprite->persistent)
        SpriteScriptCalls::DontDestroyOnLoad(mesh);
}

void OwnSpriteQuad::Init()
{
    if (mesh == nullptr)
        CreateMesh();
    SpriteScriptCalls::MeshClear(mesh);
    SpriteScriptCalls::MeshSetVertices(mesh, vertices, 4);
    SpriteScriptCalls::MeshSetUV(mesh, uvs, 4);
    SpriteScriptCalls::MeshSetColors(mesh, colors, 4);
    SpriteScriptCalls::MeshSetTriangles(mesh, triangles, 6);
    // Fills the index array and sends it; the four vertices it refers to are already in the mesh.
    SetWindingOrder(sprite->winding);
    // UVs are computed once and kept until something clears uvsReady, as PixelSprite::Configure
    // does. The inset follows, because it works on finished UVs.
    if (!sprite->uvsReady)
    {
        sprite->ResetUVs();
        sprite->uvsReady = true;
    }
    sprite->SetEdgeInset();
    if (sprite->pixelPerfect)
    {
        // set_sprite leaves the texture null when it finds no live material, so it is looked up
        // again here.
        if (texture == nullptr)
            texture = SpriteScriptCalls::MaterialMainTexture(SpriteScriptCalls::RendererSharedMaterial(meshRenderer));
        if (SpriteScriptCalls::IsLive(texture))
            sprite->RefreshTexelScale(texture);
        Camera* camera = sprite->viewCamera != nullptr ? sprite->viewCamera.Get() : SpriteScriptCalls::MainCamera();
        sprite->AttachCamera(camera);
    }
    else if (!sprite->hiddenAtStart)
        sprite->SetSize(sprite->width, sprite->height);
    // Normals follow from the vertex positions, so this comes after the sizing.
    SpriteScriptCalls::MeshRecalculateNormals(mesh);
    sprite->SetColor(sprite->color);
}

void OwnSpriteQuad::PushVertices()
{
    if (mesh == nullptr)
        CreateMesh();
    SpriteScriptCalls::MeshSetVertices(mesh, vertices, 4);
    // The engine culls by the mesh bounds, so they have to follow the moved vertices.
    SpriteScriptCalls::MeshRecalculateBounds(mesh);
}

void OwnSpriteQuad::PushUVs()
{
    // Without a live mesh the values simply wait in the arrays; Init sends uvs when it fills the
    // mesh.
    if (!SpriteScriptCalls::IsLive(mesh))
        return;
    SpriteScriptCalls::MeshSetUV(mesh, uvs, 4);
    if (useUV2)
        SpriteScriptCalls::MeshSetUV2(mesh, uvs2, 4);
}

void OwnSpriteQuad::PushColors(Color c)
{
    for (Color& entry : colors)
        entry = c;
    if (SpriteScriptCalls::IsLive(mesh))
        SpriteScriptCalls::MeshSetColors(mesh, colors, 4);
}

void OwnSpriteQuad::Hide(bool h)
{
    if (SpriteScriptCalls::IsLive(meshRenderer))
        SpriteScriptCalls::SetRendererEnabled(meshRenderer, !h);
}

bool OwnSpriteQuad::IsHidden()
{
    // The hidden state is the renderer's enabled flag, so a quad without a live renderer counts as
    // hidden.
    if (!SpriteScriptCalls::IsLive(meshRenderer))
        return true;
    return !SpriteScriptCalls::RendererEnabled(meshRenderer);
}

// The winding never changes the triangles: the sprite mirrors its x instead.
void OwnSpriteQuad::SetWindingOrder(WindingOrder)
{
    // The two triangles share the diagonal from top right (3) to bottom left (1).
    static constexpr int32_t kTriangles[6] = {0, 3, 1, 3, 2, 1};
    for (int i = 0; i < 6; ++i)
        triangles[i] = kTriangles[i];
    if (SpriteScriptCalls::IsLive(mesh))
        SpriteScriptCalls::MeshSetTriangles(mesh, triangles, 6);
}

void OwnSpriteQuad::KeepMeshAcrossLoads()
{
    // CreateMesh does this for a sprite that is already persistent; this call serves a mesh that
    // exists before that.
    if (SpriteScriptCalls::IsLive(mesh))
        SpriteScriptCalls::DontDestroyOnLoad(mesh);
}

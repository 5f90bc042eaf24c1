/*
 * Draws a prefab's meshes and sprites immediately, pass by pass, with their own materials or with
 * one preview material that borrows each original texture. DrawPrefab works out a matrix per
 * renderer and hands sprites to DrawSprite and other meshes to DrawRenderer; both end in
 * DrawEveryPass. The scratch tile, the preview materials and the quad mesh are shared statics made
 * on first use and changed by later calls, so a caller must finish with one result before asking
 * for the next. The stored preview matrix is only kept here: the drawing methods take theirs as an
 * argument.
 */
#include "TileMap/PreviewUtility.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/Brushes/BrushContext.h"
#include "TileMap/TileData.h"

using namespace OrvelEngine;
using Durnex::Ref;

// Shader::Find looks shaders up by name, so these two names must stay equal to the ones on the
// Shader lines of the texts below.
const char* const PreviewUtility::kPreviewShaderName = "Hidden/Tile Preview";
const char* const PreviewUtility::kSeeThroughShaderName = "Hidden/Tile Preview See-Through";
const char* const PreviewUtility::kFallbackShaderName = "Unlit/Transparent";
const char* const PreviewUtility::kMissingPreviewShaderText = "The tile preview shader was not found; previews use a plain shader.";
const char* const PreviewUtility::kMissingSeeThroughShaderText =
    "The see-through tile preview shader was not found; previews use a plain shader.";
const char* const PreviewUtility::kQuadMeshName = "Tile Preview Quad";

// Half-transparent over the scene, the texture tinted; the see-through one
// also shows where other geometry covers the cell.
const char* const PreviewUtility::kPreviewShaderText =
    "Shader \"Hidden/Tile Preview\" {\n"
    "Properties { _MainTex (\"Texture\", 2D) = \"white\" {} _Color (\"Tint\", Color) = (1,1,1,0.6) }\n"
    "SubShader {\n"
    "Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n"
    "Lighting Off Cull Off ZWrite Off Fog { Mode Off }\n"
    "Blend SrcAlpha OneMinusSrcAlpha\n"
    "Pass { Color [_Color] SetTexture [_MainTex] { combine texture * primary } }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";
// ZTest Always is what lets this one show through: the depth comparison that would reject covered
// pixels is off.
const char* const PreviewUtility::kSeeThroughShaderText =
    "Shader \"Hidden/Tile Preview See-Through\" {\n"
    "Properties { _MainTex (\"Texture\", 2D) = \"white\" {} _Color (\"Tint\", Color) = (1,1,1,0.6) }\n"
    "SubShader {\n"
    "Tags { \"Queue\"=\"Transparent+100\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n"
    "Lighting Off Cull Off ZWrite Off ZTest Always Fog { Mode Off }\n"
    "Blend SrcAlpha OneMinusSrcAlpha\n"
    "Pass { Color [_Color] SetTexture [_MainTex] { combine texture * primary } }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

namespace
{
Ref<TileData> s_ScratchTile;
Ref<Material> s_NormalMaterial;
Ref<Material> s_SeeThroughMaterial;
Matrix4x4 s_PreviewMatrix;
bool s_PreviewMatrixSet = false; // identity until a caller sets one
Ref<Durnex::Array<Vector3>> s_QuadVertices;
Ref<Durnex::Array<int32_t>> s_QuadTriangles;
Ref<Durnex::Array<Vector2>> s_QuadUVs;
Ref<Mesh> s_QuadMesh;
bool s_UseSeeThroughMaterial = false;

// Tries the named shader, then the fallback with a warning. The result may be null, and the
// drawing methods accept a null preview material.
Ref<Material> MakePreviewMaterial(const char* shaderName, const char* missingText)
{
    Ref<Shader> shader = Shader::Find(Durnex::NewString(shaderName));
    if (!shader)
    {
        Debug::WriteWarning(Ref<System::Object>(Durnex::NewString(missingText).Get()));
        shader = Shader::Find(Durnex::NewString(PreviewUtility::kFallbackShaderName));
        // Without either shader there is no preview material: previews then
        // draw with the prefab's own materials.
        if (!shader)
            return nullptr;
    }
    Ref<Material> material = Durnex::New<Material>(shader);
    // Keeps the material out of saved scenes and out of the editor's object lists.
    material->set_hideFlags(HideFlags::HideAndDontSave);
    return material;
}

void EnsureQuad()
{
    // The vertex array stands for all three: they are made together here and dropped together in
    // ResetStatics.
    if (s_QuadVertices.Get() != nullptr)
        return;
    s_QuadVertices = Durnex::Array<Vector3>::New(4);
    (*s_QuadVertices)[0] = Vector3{-0.5F, -0.5F, 0.0F};
    (*s_QuadVertices)[1] = Vector3{-0.5F, 0.5F, 0.0F};
    (*s_QuadVertices)[2] = Vector3{0.5F, 0.5F, 0.0F};
    (*s_QuadVertices)[3] = Vector3{0.5F, -0.5F, 0.0F};
    // Clockwise seen from -z, where the preview camera looks from.
    static constexpr int32_t kTriangles[6] = {0, 1, 2, 0, 2, 3};
    s_QuadTriangles = Durnex::Array<int32_t>::New(6);
    for (int32_t i = 0; i < 6; ++i)
        (*s_QuadTriangles)[i] = kTriangles[i];
    // Only allocated here; GetQuadMesh fills in the coordinates on every call.
    s_QuadUVs = Durnex::Array<Vector2>::New(4);
}

// DrawMeshNow uses whichever pass was set last, so SetPass has to come directly before each draw,
// and after any change to the material's texture.
void DrawEveryPass(const Ref<Material>& material, const Ref<Mesh>& mesh, const Matrix4x4& matrix, int32_t subMesh)
{
    const int32_t passes = material->get_passCount();
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        // A false result means the pass is not to be rendered, so its draw is skipped.
        if (material->SetPass(pass))
            Graphics::DrawMeshNow(mesh, matrix, subMesh);
    }
}
} // namespace

// The base handler draws nothing and reports that; a derived component overrides it.
bool TilePreviewHandler::DrawTilePreview(Ref<BrushContext>, Ref<TileData>, Ref<Material>, Matrix4x4)
{
    return false;
}

// Returns the one shared scratch record, so the next call overwrites what an earlier caller still
// holds. The brush must not be null.
Ref<TileData> PreviewUtility::PreparePreviewTile(Ref<BrushContext> context, Ref<Brush> brush, int32_t rotation)
{
    if (s_ScratchTile.Get() == nullptr)
        s_ScratchTile = Durnex::New<TileData>();
    // Wipes what the previous brush left behind before the new values go in.
    s_ScratchTile->Clear();
    s_ScratchTile->brush = brush;
    s_ScratchTile->flags = static_cast<uint32_t>(brush->get_Flags());
    s_ScratchTile->set_Rotation(rotation);
    s_ScratchTile->set_PaintedRotation(rotation);
    // Runs last, so the brush finds its flags and both rotations already set and may change them.
    brush->PrepareTileData(context, s_ScratchTile, 0);
    return s_ScratchTile;
}

Matrix4x4 PreviewUtility::get_PreviewMatrix()
{
    // The flag is needed because a matrix never assigned is not the identity.
    return s_PreviewMatrixSet ? s_PreviewMatrix : Matrix4x4::get_identityMatrix();
}

void PreviewUtility::set_PreviewMatrix(Matrix4x4 matrix)
{
    s_PreviewMatrix = matrix;
    s_PreviewMatrixSet = true;
}

bool PreviewUtility::get_UseSeeThroughMaterial()
{
    return s_UseSeeThroughMaterial;
}

void PreviewUtility::set_UseSeeThroughMaterial(bool value)
{
    s_UseSeeThroughMaterial = value;
}

Ref<Material> PreviewUtility::GetPreviewMaterial()
{
    // Both materials are made together, so later changes of the see-through setting only select
    // between them. This test also catches a material the engine has destroyed while the reference
    // remained.
    if (!s_NormalMaterial)
    {
        s_NormalMaterial = MakePreviewMaterial(kPreviewShaderName, kMissingPreviewShaderText);
        s_SeeThroughMaterial = MakePreviewMaterial(kSeeThroughShaderName, kMissingSeeThroughShaderText);
    }
    return s_UseSeeThroughMaterial ? s_SeeThroughMaterial : s_NormalMaterial;
}

// Rewrites and returns the same mesh each time, so it must be drawn before the next call changes
// its coordinates.
Ref<Mesh> PreviewUtility::GetQuadMesh(Rect uvRect)
{
    EnsureQuad();
    if (!s_QuadMesh)
    {
        s_QuadMesh = Durnex::New<Mesh>();
        s_QuadMesh->set_name(Durnex::NewString(kQuadMeshName));
        s_QuadMesh->set_hideFlags(HideFlags::HideAndDontSave);
    }
    (*s_QuadUVs)[0] = Vector2{uvRect.x, uvRect.y};
    (*s_QuadUVs)[1] = Vector2{uvRect.x, uvRect.y + uvRect.height};
    (*s_QuadUVs)[2] = Vector2{uvRect.x + uvRect.width, uvRect.y + uvRect.height};
    (*s_QuadUVs)[3] = Vector2{uvRect.x + uvRect.width, uvRect.y};
    // The vertices go in first because the coordinates must match their count and the triangles
    // index them; normals and bounds are then derived from the finished geometry.
    s_QuadMesh->Clear();
    s_QuadMesh->set_vertices(s_QuadVertices);
    s_QuadMesh->set_uv(s_QuadUVs);
    s_QuadMesh->set_triangles(s_QuadTriangles);
    s_QuadMesh->RecalculateNormals();
    s_QuadMesh->RecalculateBounds();
    return s_QuadMesh;
}

void PreviewUtility::DrawMesh(Ref<Material> material, Ref<Mesh> mesh, Matrix4x4 matrix)
{
    DrawEveryPass(material, mesh, matrix, -1);
}

void PreviewUtility::DrawRenderer(Ref<Material> previewMaterial, Ref<Mesh> mesh, Ref<Renderer> renderer, Ref<MaterialArray> mappingFrom,
                                  Ref<MaterialArray> mappingTo, Matrix4x4 matrix)
{
    if (!renderer || !renderer->get_enabled())
        return;
    Ref<MaterialArray> materials = renderer->get_sharedMaterials();
    // The material's index doubles as the sub-mesh index, so material 1 draws sub-mesh 1.
    for (int32_t i = 0; i < materials->Length(); ++i)
    {
        Ref<Material> material = Brush::RemapMaterial((*materials)[i], mappingFrom, mappingTo);
        if (previewMaterial)
        {
            // The preview material is shared by all sub-meshes, so it takes over the texture of
            // the remapped material just before each draw. A missing material clears the texture,
            // so that the previous one is not shown again.
            previewMaterial->set_primaryTexture(material ? material->get_primaryTexture() : nullptr);
            material = previewMaterial;
        }
        // Reached with null only when there is no preview material and the slot is empty.
        if (!material)
            continue;
        DrawEveryPass(material, mesh, matrix, i);
    }
}

void PreviewUtility::DrawSprite(Ref<Material> previewMaterial, Ref<SpriteRenderer> renderer, Matrix4x4 matrix)
{
    if (!renderer)
        return;
    Ref<Sprite> sprite = renderer->get_displayedSprite();
    if (!sprite)
        return;
    Ref<Texture2D> texture = sprite->get_texture();
    Ref<Material> material;
    if (previewMaterial)
    {
        previewMaterial->set_primaryTexture(texture);
        material = previewMaterial;
    }
    else
        material = renderer->get_sharedMaterial();
    if (!material)
        return;
    // The quad is one unit wide, so it is stretched to the sprite's size before the placement
    // applies. For a 2 by 1 sprite the corner (0.5, 0.5) becomes (1, 0.5).
    matrix = Matrix4x4::op_Multiply(matrix, Matrix4x4::ScalingMatrix(sprite->get_bounds().get_fullSize()));
    const Rect pixels = sprite->get_textureRect();
    const float width = static_cast<float>(texture->get_width());
    const float height = static_cast<float>(texture->get_height());
    // Turns pixels into texture fractions: in a 128 by 64 texture, the rectangle at (32, 16) sized
    // 64 by 32 gives (0.25, 0.25, 0.5, 0.5).
    const Rect uv{pixels.x / width, pixels.y / height, pixels.width / width, pixels.height / height};
    DrawEveryPass(material, GetQuadMesh(uv), matrix, -1);
}

void PreviewUtility::DrawPrefab(Ref<Material> previewMaterial, Ref<Transform> prefab, Matrix4x4 matrix, Ref<MaterialArray> mappingFrom,
                                Ref<MaterialArray> mappingTo)
{
    // Undoes the prefab's own placement, so that children keep their offset from it. With the
    // prefab at x 5, a child at x 7 and a target at x 20, the child is drawn at x 22.
    const Matrix4x4 base = Matrix4x4::op_Multiply(matrix, Matrix4x4::InverseOf(prefab->get_localToWorldMatrix()));
    Ref<GameObject> root = prefab->get_ownerGameObject();
    for (const Ref<Renderer>& renderer : *root->GetComponentsInSelfAndChildren<Renderer>(true))
    {
        if (!renderer->get_enabled())
            continue;
        Ref<Transform> transform = renderer->get_transform();
        // The root would come out as the given matrix anyway; using it directly avoids the
        // rounding of the inverse.
        const Matrix4x4 rendererMatrix =
            transform.Get() == prefab.Get() ? matrix : Matrix4x4::op_Multiply(base, transform->get_localToWorldMatrix());
        // Sprites are taken out first because they have no mesh filter to supply a mesh.
        if (Ref<SpriteRenderer> sprite = Durnex::As<SpriteRenderer>(renderer); sprite.Get() != nullptr)
        {
            DrawSprite(previewMaterial, sprite, rendererMatrix);
            continue;
        }
        if (Ref<Mesh> mesh = GetRendererMesh(renderer); mesh)
            DrawRenderer(previewMaterial, mesh, renderer, mappingFrom, mappingTo, rendererMatrix);
    }
}

Ref<Mesh> PreviewUtility::GetRendererMesh(Ref<Renderer> renderer)
{
    // A skinned renderer refers to its mesh itself. This is the shared mesh, so the preview shows
    // it without the current bone pose.
    if (Ref<SkinnedMeshRenderer> skinned = Durnex::As<SkinnedMeshRenderer>(renderer); skinned.Get() != nullptr)
        return skinned->get_sharedMesh();
    Ref<MeshFilter> filter = renderer->get_ownerGameObject()->GetComponent<MeshFilter>();
    return filter ? filter->get_sharedMesh() : nullptr;
}

void PreviewUtility::ResetStatics()
{
    s_ScratchTile = nullptr;
    s_NormalMaterial = nullptr;
    s_SeeThroughMaterial = nullptr;
    // Clearing the flag is enough, since the getter ignores the stored matrix while it is false.
    s_PreviewMatrixSet = false;
    s_QuadVertices = nullptr;
    s_QuadTriangles = nullptr;
    s_QuadUVs = nullptr;
    s_QuadMesh = nullptr;
    s_UseSeeThroughMaterial = false;
}

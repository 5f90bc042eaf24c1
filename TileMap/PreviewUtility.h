#pragma once
// Draws what a brush would paint into a cell at once, without creating any
// object: a scratch tile record is prepared with the brush, then the meshes
// and sprites of the prefab it names are drawn with the engine's immediate
// mesh drawing, optionally through one of the two preview materials. The
// editing tools set the placement and call the brushes' preview drawing.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

namespace OrvelEngine
{
class Material;
class Mesh;
class Renderer;
class SpriteRenderer;
class Transform;
} // namespace OrvelEngine
class Brush;
class BrushContext;
class TileData;

// A component a prefab may carry to draw its own preview; true when it drew.
class TilePreviewHandler : public OrvelEngine::DurnexBehaviour
{
public:
    virtual bool DrawTilePreview(Durnex::Ref<BrushContext> context, Durnex::Ref<TileData> tile,
                                 Durnex::Ref<OrvelEngine::Material> previewMaterial, OrvelEngine::Matrix4x4 matrix);
};

class PreviewUtility
{
public:
    template<class T>
    using Ref = Durnex::Ref<T>;
    using MaterialArray = Durnex::Array<Ref<OrvelEngine::Material>>;

    // The two preview shaders this runtime brings, their names, and the
    // shader used when the project's data lacks them.
    static const char* const kPreviewShaderName;
    static const char* const kSeeThroughShaderName;
    static const char* const kFallbackShaderName;
    static const char* const kPreviewShaderText;
    static const char* const kSeeThroughShaderText;
    static const char* const kMissingPreviewShaderText;
    static const char* const kMissingSeeThroughShaderText;
    static const char* const kQuadMeshName;

    // The scratch record prepared by the brush for (context, rotation).
    static Ref<TileData> PreparePreviewTile(Ref<BrushContext> context, Ref<Brush> brush, int32_t rotation);

    static OrvelEngine::Matrix4x4 get_PreviewMatrix();
    static void set_PreviewMatrix(OrvelEngine::Matrix4x4 matrix);
    static bool get_UseSeeThroughMaterial();
    static void set_UseSeeThroughMaterial(bool value);
    // Made on first use; null when neither the shader nor the fallback exists.
    static Ref<OrvelEngine::Material> GetPreviewMaterial();

    // The unit quad with these texture coordinates.
    static Ref<OrvelEngine::Mesh> GetQuadMesh(OrvelEngine::Rect uvRect);
    // Every pass of the material.
    static void DrawMesh(Ref<OrvelEngine::Material> material, Ref<OrvelEngine::Mesh> mesh, OrvelEngine::Matrix4x4 matrix);
    static void DrawRenderer(Ref<OrvelEngine::Material> previewMaterial, Ref<OrvelEngine::Mesh> mesh, Ref<OrvelEngine::Renderer> renderer,
                             Ref<MaterialArray> mappingFrom, Ref<MaterialArray> mappingTo, OrvelEngine::Matrix4x4 matrix);
    static void DrawSprite(Ref<OrvelEngine::Material> previewMaterial, Ref<OrvelEngine::SpriteRenderer> renderer,
                           OrvelEngine::Matrix4x4 matrix);
    // Every enabled renderer of the prefab and its children, inactive ones included.
    static void DrawPrefab(Ref<OrvelEngine::Material> previewMaterial, Ref<OrvelEngine::Transform> prefab, OrvelEngine::Matrix4x4 matrix,
                           Ref<MaterialArray> mappingFrom, Ref<MaterialArray> mappingTo);
    // A skinned renderer's mesh, else the object's mesh filter's; null otherwise.
    static Ref<OrvelEngine::Mesh> GetRendererMesh(Ref<OrvelEngine::Renderer> renderer);

    // Back to the state before first use (tests).
    static void ResetStatics();
};

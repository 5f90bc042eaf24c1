#pragma once
// What a kit component's real mesh holds, read back from the engine's mesh
// (the script Mesh answers only its vertices): positions, the first uv set,
// colours and triangles. Colours are stored as bytes, so a colour read back
// is within 1/255 of the one given (kEngineColorTolerance). And a material
// of a real shader and a real texture of the given size, for kit
// components that size their quads from their texture, destroyed with the
// meshes before the engine stops.
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

namespace kit_test
{
inline constexpr float kEngineColorTolerance = 1.0F / 255.0F;

struct EngineMeshContents
{
    std::vector<OrvelEngine::Vector3> vertices;
    std::vector<OrvelEngine::Vector2> uv;
    std::vector<OrvelEngine::Color> colors;
    std::vector<uint32_t> triangles;
};

// The engine mesh a script mesh stands for; null for none.
inline ::Mesh* NativeMeshOf(OrvelEngine::Mesh* mesh)
{
    return ScriptObjectToNative<::Mesh>(reinterpret_cast<ScriptingObjectPtr>(mesh));
}

inline EngineMeshContents ReadEngineMesh(const ::Mesh& mesh)
{
    EngineMeshContents contents;
    const uint32_t count = mesh.GetVertexCount();
    contents.vertices.resize(count);
    std::vector<Vector3f> positions(count);
    if (count > 0)
        mesh.GetVertices(positions.data());
    for (uint32_t i = 0; i < count; ++i)
        contents.vertices[i] = OrvelEngine::Vector3{positions[i].x, positions[i].y, positions[i].z};
    if (mesh.GetVertexData().HasChannel(kShaderChannelTexCoord0))
    {
        std::vector<Vector2f> uv(count);
        mesh.CopyUvChannel(0, uv.data());
        for (const Vector2f& u : uv)
            contents.uv.push_back(OrvelEngine::Vector2{u.x, u.y});
    }
    auto colors = mesh.GetVertexData().ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
    if (colors)
        for (uint32_t i = 0; i < count; ++i)
        {
            const PackedColorRGBA c = colors[i];
            contents.colors.push_back(OrvelEngine::Color{c.r / 255.0F, c.g / 255.0F, c.b / 255.0F, c.a / 255.0F});
        }
    mesh.GetTriangles(contents.triangles);
    return contents;
}

// The contents of the shared mesh of the component's mesh filter; empty
// when its object has no filter or the filter no mesh.
inline EngineMeshContents MeshContentsOf(OrvelEngine::Component& component)
{
    Durnex::Ref<OrvelEngine::MeshFilter> filter = component.GetComponent<OrvelEngine::MeshFilter>();
    if (filter.Get() == nullptr)
        return {};
    ::Mesh* mesh = NativeMeshOf(filter->get_sharedMesh().Get());
    return mesh != nullptr ? ReadEngineMesh(*mesh) : EngineMeshContents{};
}

// Whether the component's object has a mesh filter with a mesh.
inline bool HasEngineMesh(OrvelEngine::Component& component)
{
    Durnex::Ref<OrvelEngine::MeshFilter> filter = component.GetComponent<OrvelEngine::MeshFilter>();
    return filter.Get() != nullptr && NativeMeshOf(filter->get_sharedMesh().Get()) != nullptr;
}

// The engine objects of a material of a real shader whose main texture is
// a real texture of width x height texels.
struct EngineMaterialParts
{
    ::Texture2D* texture = nullptr;
    ::Shader* shader = nullptr;
    ::Material* material = nullptr;
};
inline ::Texture2D* NewEngineTextureObject(int width, int height)
{
    auto* texture = static_cast<::Texture2D*>(CreateObjectOfClass(::Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetToDefaults();
    texture->InitTexture(width, height, RGBA32, 0, 1);
    return texture;
}
// A real texture of width x height texels as the script sees it.
inline OrvelEngine::Texture* NewEngineTexture(int width, int height)
{
    return reinterpret_cast<OrvelEngine::Texture*>(GetOrCreateScriptObject(NewEngineTextureObject(width, height)));
}
inline EngineMaterialParts NewEngineMaterialParts(int width, int height)
{
    EngineMaterialParts parts;
    parts.texture = NewEngineTextureObject(width, height);
    parts.shader = static_cast<::Shader*>(CreateObjectOfClass(::Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    parts.shader->SetScriptText(
        "Shader \"Kit Test\" { Properties { _MainTex (\"Texture\", 2D) = \"white\" {} } SubShader { Pass { } } }");
    parts.material = ::Material::CreateWithShader(parts.shader, 0);
    parts.material->SetTexture(FastPropertyName("_MainTex"), parts.texture);
    return parts;
}
// The same material as the script sees it.
inline OrvelEngine::Material* NewEngineMaterial(int width, int height)
{
    return reinterpret_cast<OrvelEngine::Material*>(GetOrCreateScriptObject(NewEngineMaterialParts(width, height).material));
}

// Every material, shader, texture and mesh left, destroyed while the engine
// that made them still runs.
inline void DestroyEngineMaterialsAndMeshes()
{
    for (ClassID classId : {::Material::kClassID, ::Shader::kClassID, ::Mesh::kClassID, ::Texture2D::kClassID})
    {
        std::vector<Object*> objects;
        FindAllObjectsOfClass(classId, &objects, false);
        for (Object* object : objects)
            DestroyObjectImmediate(object);
    }
}
} // namespace kit_test

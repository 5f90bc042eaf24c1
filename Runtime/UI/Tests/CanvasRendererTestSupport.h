#pragma once
// Canvas scenes with renderers: the canvas test engine plus meshes, shaders,
// materials and textures, the canvas's default shader known to the script
// mapper, and helpers that make canvases, renderers and quads.
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasShaders.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace canvastest
{
class CanvasRendererSceneTest : public CanvasSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NamedObject::RegisterClassCallbacks();
        GameManager::RegisterClassCallbacks();
        GlobalGameManager::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        Texture::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        ScriptMapper::RegisterClassCallbacks();
        CanvasRenderer::RegisterClassCallbacks();
        RegisterMoreClassCallbacks();
    }
    virtual void RegisterMoreClassCallbacks() {}

    void SetUp() override
    {
        CanvasSceneTest::SetUp();
        Teolin::PropertySheet::InitGlobals();
        MapDefaultShader();
    }
    void TearDown() override
    {
        DestroySceneObjects();
        Teolin::PropertySheet::ReleaseGlobals();
        CanvasSceneTest::TearDown();
    }

    // A script mapper that knows "UI/Default".
    void MapDefaultShader()
    {
        m_Mapper = &Make<ScriptMapper>();
        SetManagerInContext(kScriptMapperSlot, m_Mapper);
        m_DefaultShader = &MakeShader(kCanvasDefaultShaderText);
        m_Mapper->AddShader(m_DefaultShader, "UI/Default");
    }
    // Everything made so far: the game objects (renderers and canvases first,
    // they own stencil materials and meshes), then the assets and the mapper.
    void DestroySceneObjects()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteGameObjectWithComponents(**it);
        m_Made.clear();
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID, Mesh::kClassID, Texture2D::kClassID});
        SetManagerInContext(kScriptMapperSlot, nullptr);
        if (m_Mapper != nullptr)
            DestroyObjectImmediate(m_Mapper);
        m_Mapper = nullptr;
        m_DefaultShader = nullptr;
        Shader::ForgetErrorShader();
    }

    Shader& MakeShader(const char* text)
    {
        Shader& shader = Make<Shader>();
        EXPECT_TRUE(shader.SetScriptText(text));
        return shader;
    }
    // A material of the canvas's default shader.
    Material& MakeUIMaterial(const char* name)
    {
        Material* material = Material::CreateWithShader(m_DefaultShader, 0);
        EXPECT_NE(material, nullptr);
        material->SetName(name);
        return *material;
    }

    Canvas& MakeCanvas(const char* name, Transform* parent = nullptr, int mode = Canvas::kRenderModeScreenSpaceOverlay,
                       int sortingOrder = 0)
    {
        RectTransform& rect = MakeRect(name, parent);
        Canvas& canvas = Make<Canvas>();
        canvas.SetRenderMode(mode);
        canvas.SetSortingOrder(sortingOrder);
        rect.GetGameObject().AddComponentInternal(&canvas);
        return canvas;
    }
    // A renderer on a new object under `parent`, given `vertices` and
    // `material` when they are there.
    CanvasRenderer& MakeRenderer(const char* name, Transform& parent, const std::vector<UIVertex>& vertices = {},
                                 Material* material = nullptr)
    {
        RectTransform& rect = MakeRect(name, &parent, false);
        CanvasRenderer& renderer = Make<CanvasRenderer>();
        rect.GetGameObject().AddComponentInternal(&renderer);
        if (!vertices.empty())
            renderer.SetVertices(vertices.data(), static_cast<int>(vertices.size()));
        if (material != nullptr)
            renderer.SetMaterial(material, nullptr);
        return renderer;
    }
    static Transform& TransformOf(Component& component) { return *component.GetGameObject().GetTransform(); }

    // One quad in the renderer's space, corners in the canvas's quad order.
    static std::vector<UIVertex> Quad(float x, float y, float width, float height,
                                      PackedColorRGBA color = PackedColorRGBA(255, 255, 255, 255))
    {
        const Vector2f corners[4] = {{x, y}, {x, y + height}, {x + width, y + height}, {x + width, y}};
        const Vector2f uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        std::vector<UIVertex> quad(4);
        for (int i = 0; i < 4; ++i)
        {
            quad[i].position = Vector3f(corners[i].x, corners[i].y, 0.0F);
            quad[i].color = color;
            quad[i].uv0 = uvs[i];
        }
        return quad;
    }

    // The mesh of mesh index 0, or null.
    static Mesh* FirstBatchedMesh(const Canvas& canvas)
    {
        const auto found = canvas.GetBatchedMeshes().find(0);
        return found != canvas.GetBatchedMeshes().end() ? found->second.mesh : nullptr;
    }

    ScriptMapper* m_Mapper = nullptr;
    Shader* m_DefaultShader = nullptr;
};
} // namespace canvastest

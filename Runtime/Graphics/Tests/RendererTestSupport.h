/*
 * Gives renderer tests their common ground: a fixture that registers the classes, keeps a culling
 * scene and a binding registry, and tears everything down in a fixed order. Its helpers build on
 * one another, so a mesh object brings its filter and renderer, and a material brings a shader
 * when none is given. Body lays out file bytes for loading, and FileMapper does the reverse job
 * for references when an object is written. Managers made here go into the global context slots,
 * which TearDown empties before the base fixture shuts down.
 */
#pragma once
// Renderers on game objects with meshes, materials built from real shader
// text, a recording device, a recording culling scene and binding registry,
// and a sorting-layer list read into a real TagManager.
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Graphics/Mesh/Pipeline.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/BaseObject/TestSupport/ScopedAnimationBindingRegistry.h"
#include "Runtime/Graphics/TestSupport/FakeCullingScene.h"
#include "Runtime/Graphics/Tests/MeshTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace renderertest
{
// Little-endian bytes of a renderer body, field by field.
struct Body
{
    std::vector<uint8_t> bytes;
    // Copies the value's bytes as they lie in memory, so the result is little-endian on a
    // little-endian machine.
    Body& Int(int32_t v) { return Raw(&v, 4); }
    Body& Float(float v) { return Raw(&v, 4); }
    Body& Byte(uint8_t v) { return Raw(&v, 1); }
    Body& Short(int16_t v) { return Raw(&v, 2); }
    // Pads with zeros to a multiple of four, counted from the start of the body: 81 bytes become
    // 84, and 84 stay 84.
    Body& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    Body& Raw(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
};

// One property each of colour, float and vector kind, with a pass that reads _Color.
inline const char kColorShaderText[] = "Shader \"Flat\" { Properties { _Color (\"Color\", Color) = (1, 0.5, 0.25, 1)\n"
                                       " _Glow (\"Glow\", Float) = 0.5 _Offs (\"Offs\", Vector) = (1, 2, 3, 4) }\n"
                                       " SubShader { Pass { Color [_Color] } } }";

// The two ids serve different callers. SetSortingLayerID takes the userID, while a renderer's file
// holds the uniqueID.
struct SortingLayerSpec
{
    std::string name;
    uint32_t userID;
    uint32_t uniqueID;
};

class RendererTest : public meshtest::MeshTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        // The base's classes are registered before the ones added here, and below that Renderer
        // comes before MeshRenderer.
        meshtest::MeshTest::RegisterExtraClassCallbacks();
        GameManager::RegisterClassCallbacks();
        GlobalGameManager::RegisterClassCallbacks();
        TagManager::RegisterClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        ScriptMapper::RegisterClassCallbacks();
        Renderer::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
        Pipeline::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        meshtest::MeshTest::SetUp();
        Teolin::PropertySheet::InitGlobals();
    }
    void TearDown() override
    {
        // Renderers first (they hold material copies and mesh links), then
        // materials and shaders while the device is there.
        TestSupport::DestroyAllObjectsOfClasses({MeshRenderer::kClassID, MeshFilter::kClassID, Material::kClassID, Shader::kClassID});
        // The slots are emptied before the base teardown, so the context keeps no pointer to a
        // manager that goes away with it.
        SetManagerInContext(kScriptMapperSlot, nullptr);
        SetManagerInContext(kTagManagerSlot, nullptr);
        meshtest::MeshTest::TearDown();
        Shader::ForgetErrorShader();
        // Comes last, so the property globals outlast whatever the base teardown still destroys.
        Teolin::PropertySheet::ReleaseGlobals();
    }

    // A text that does not parse marks the test as failed, but the shader is still returned and
    // the test goes on.
    Shader& MakeShader(const char* text = kColorShaderText)
    {
        Shader& shader = Make<Shader>();
        EXPECT_TRUE(shader.SetScriptText(text));
        return shader;
    }
    Material& MakeMaterial(const char* name, Shader* shader = nullptr)
    {
        // Without a shader each call makes a new one from kColorShaderText, so two such materials
        // share nothing.
        Material* material = Material::CreateWithShader(shader != nullptr ? shader : &MakeShader(), 0);
        EXPECT_NE(material, nullptr);
        material->SetName(name);
        return *material;
    }
    // "Diffuse" known to the shader finder, so that the default material exists.
    void InstallDiffuse()
    {
        Shader& diffuse = MakeShader("Shader \"Diffuse\" { Properties { _Color (\"C\", Color) = (1,1,1,1) } SubShader { Pass { } } }");
        ScriptMapper& mapper = Make<ScriptMapper>();
        mapper.AddShader(&diffuse, "Diffuse");
        // The default material is found through this slot, so tests that need it call
        // InstallDiffuse before they ask for it.
        SetManagerInContext(kScriptMapperSlot, &mapper);
    }

    // A TagManager with these sorting layers, read from its file form.
    TagManager& InstallSortingLayers(const std::vector<SortingLayerSpec>& layers)
    {
        // The layout is one zero word, 32 strings, the layer count, and then a name and two ids
        // for each layer. The strings and the count must be there even when a test cares only for
        // the layers, because the reader takes the fields in order.
        std::vector<uint8_t> bytes = Int32Words({0});
        // Writes the length, the characters and zeros up to the next multiple of four. "Back"
        // takes 8 bytes and "Front" takes 12; an empty string is just its zero length.
        auto appendString = [&bytes](const std::string& text) {
            const std::vector<uint8_t> size = Int32Words({static_cast<int32_t>(text.size())});
            bytes.insert(bytes.end(), size.begin(), size.end());
            bytes.insert(bytes.end(), text.begin(), text.end());
            while (bytes.size() % 4 != 0)
                bytes.push_back(0);
        };
        for (int layer = 0; layer < 32; ++layer)
            appendString("");
        const std::vector<uint8_t> count = Int32Words({static_cast<int32_t>(layers.size())});
        bytes.insert(bytes.end(), count.begin(), count.end());
        for (const SortingLayerSpec& layer : layers)
        {
            appendString(layer.name);
            const std::vector<uint8_t> ids = Int32Words({static_cast<int32_t>(layer.userID), static_cast<int32_t>(layer.uniqueID)});
            bytes.insert(bytes.end(), ids.begin(), ids.end());
        }
        auto* manager = static_cast<TagManager*>(CreateObjectOfClass(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Installed before it is read, so the manager is already the current one while its data
        // comes in.
        SetManagerInContext(kTagManagerSlot, manager);
        EXPECT_TRUE(ReadBytes(bytes, kSerializeForFile, [&](BinaryReadTransfer& transfer) { manager->ReadObjectData(transfer); }));
        return *manager;
    }

    // A game object with a MeshFilter and MeshRenderer drawing `mesh`.
    MeshRenderer& MeshObject(const char* name, Mesh* mesh, bool active = true)
    {
        // The filter gets its mesh before the renderer is added, so the renderer joins an object
        // that already has a mesh to draw. A null mesh becomes id 0, and an inactive object keeps
        // its renderer out of the update queue.
        GameObject& gameObject = MakeGameObject(name, active);
        MeshFilter& filter = AddComponent<MeshFilter>(gameObject);
        filter.SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
        return AddComponent<MeshRenderer>(gameObject);
    }

    // Both members are built before SetUp and destroyed after TearDown, so they are there while
    // renderers enter and leave the scene.
    FakeCullingScene m_Scene;
    ScopedAnimationBindingRegistry m_Bindings;
};
// Writes references to the objects it was told about as path ids of the
// file being written (file 0); reads nothing back.
class FileMapper : public PersistentReferenceMapper
{
public:
    // Instance id to path id. The test fills it before writing.
    std::map<int32_t, int32_t> pathIds;
    PersistentReference InstanceIdToReference(int32_t instanceId) override
    {
        // An id that was not entered becomes a default reference and raises no error, so a
        // forgotten entry shows only in the bytes written.
        const auto found = pathIds.find(instanceId);
        return found == pathIds.end() ? PersistentReference() : PersistentReference{0, found->second};
    }
    int32_t ReferenceToInstanceId(const PersistentReference&) override { return 0; }
};
} // namespace renderertest

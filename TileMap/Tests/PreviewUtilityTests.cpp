// Brush previews on the player's start-up: the preview materials from the
// runtime's own shaders (found by name through the script mapper), the quad
// of a sprite, and what an oriented brush's preview draws on a recording
// device through the engine's immediate mesh drawing.
#include <optional>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderScriptCalls.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/Brushes/BrushContext.h"
#include "TileMap/Brushes/OrientedBrush.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/PreviewUtility.h"
#include "TileMap/TestSupport/TileSceneFixture.h"

namespace PreviewUtilityTests
{
namespace
{
using namespace TileMapTest;
using E::Vector3;

// Counts the draws of the buffers it makes.
class DrawCountingDevice : public RecordingGfxDevice
{
public:
    // Each buffer adds to one counter owned by the device, so a test reads a single total however
    // many buffers the immediate drawing uses. The buffer holds that counter by reference and must
    // not be used after the device is gone.
    class CountingVBO : public RecordingVBO
    {
    public:
        explicit CountingVBO(int& draws) : m_Draws(draws) {}
        void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology, uint32_t firstVertex,
                     uint32_t vertexCount) override
        {
            ++m_Draws;
            RecordingVBO::DrawVBO(channels, firstIndexByte, indexCount, topology, firstVertex, vertexCount);
        }

    private:
        int& m_Draws;
    };
    // Overriding the factory is what makes drawing countable: a buffer made through this device is
    // a counting one. Since the base's own creation is bypassed, the linking and the entry in the
    // live list have to be done here.
    VBO* CreateVBO() override
    {
        auto* vbo = new CountingVBO(draws);
        LinkVBO(*vbo);
        m_LiveVBOs.push_back(vbo);
        return vbo;
    }
    // The total since the device was made. Tests set it back to zero just before the call they
    // measure, so that earlier draws don't leak into the expectation.
    int draws = 0;
};

// Two empty passes make a mesh with this shader cost two draws, while the preview material costs
// one. The draw count alone therefore tells which material was used.
constexpr const char* kTwoPassShader = "Shader \"Tests/Two Passes\" { SubShader { Pass { } Pass { } } }";

// Puts a counting device and, if need be, a script mapper in place of the global ones for each
// test. SetUp and TearDown are mirror images, and the order inside TearDown matters because
// meshes, device and mapper depend on each other.
class PreviewUtilityTest : public TileSceneFixture
{
protected:
    void SetUp() override
    {
        TileSceneFixture::SetUp();
        // A mapper that is already there is kept. m_Mapper then stays null, which tells TearDown
        // that there is nothing of its own to remove.
        if (ScriptMapper::Get() == nullptr)
        {
            m_Mapper = static_cast<ScriptMapper*>(CreateObjectOfClass(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
            ASSERT_NE(m_Mapper, nullptr);
            SetManagerInContext(kScriptMapperSlot, m_Mapper);
        }
        m_Previous = GetActiveGfxDevice();
        m_Device.emplace();
        SetActiveGfxDevice(&*m_Device);
        // This state is global and outlives a test, so it is cleared on both sides: a pass left
        // set by one test must not affect the next.
        GetImmediatePassState() = ImmediatePassState();
    }
    void TearDown() override
    {
        GetImmediatePassState() = ImmediatePassState();
        // The scene goes while the recording device is still the active one, before the meshes and
        // materials its objects refer to.
        EngineScriptStartup::DestroyScene();
        {
            // Meshes hold buffers of the recording device: they go before it does.
            std::vector<::Object*> made;
            for (ClassID classId : {::Mesh::kClassID, ::Material::kClassID, ::Shader::kClassID, ::Texture2D::kClassID})
                FindAllObjectsOfClass(classId, &made, false);
            for (::Object* object : made)
                DestroyObjectImmediate(object);
        }
        // The former device becomes active again before the recording one is destroyed, so the
        // global pointer never refers to a dead device.
        SetActiveGfxDevice(m_Previous);
        // Its memory goes back to the engine's allocators before they go.
        m_Device.reset();
        if (m_Mapper != nullptr)
        {
            // The slot is emptied first, so that ScriptMapper::Get() can't hand out the mapper
            // once it is destroyed.
            SetManagerInContext(kScriptMapperSlot, nullptr);
            DestroyObjectImmediate(m_Mapper);
            m_Mapper = nullptr;
        }
        TileSceneFixture::TearDown();
    }

    ::Shader* AddShader(const char* text, const char* name)
    {
        auto* shader = static_cast<::Shader*>(CreateObjectOfClass(::Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetScriptText(text);
        // The lookup goes by the name given here, so a test that skips this registration is how a
        // missing shader is simulated.
        ScriptMapper::Get()->AddShader(shader, name);
        return shader;
    }
    void AddPreviewShaders()
    {
        AddShader(PreviewUtility::kPreviewShaderText, PreviewUtility::kPreviewShaderName);
        AddShader(PreviewUtility::kSeeThroughShaderText, PreviewUtility::kSeeThroughShaderName);
    }
    static Ref<E::Material> MaterialOf(::Shader* shader)
    {
        ::Material* material = ::Material::CreateWithShader(shader, 0);
        return Ref<E::Material>(static_cast<E::Material*>(GetOrCreateScriptObject(material)));
    }
    // A quad mesh of one submesh.
    static Ref<E::Mesh> MakeQuad()
    {
        // Vertex 0 isn't written below and relies on new array elements being zero, which puts it
        // at the origin.
        Ref<E::Mesh> mesh = Durnex::New<E::Mesh>();
        Ref<Durnex::Array<Vector3>> vertices = Durnex::Array<Vector3>::New(4);
        (*vertices)[1] = Vector3{1, 0, 0};
        (*vertices)[2] = Vector3{0, 1, 0};
        (*vertices)[3] = Vector3{1, 1, 0};
        // The vertices go in before the triangles, since the indices refer to them.
        mesh->set_vertices(vertices);
        Ref<Durnex::Array<int32_t>> triangles = Durnex::Array<int32_t>::New(6);
        // The two triangles share the edge between vertices 1 and 2 and wind the same way, so both
        // face the same side.
        const int32_t indices[6] = {0, 1, 2, 1, 3, 2};
        for (int32_t i = 0; i < 6; ++i)
            (*triangles)[i] = indices[i];
        mesh->set_triangles(triangles);
        return mesh;
    }
    // An object drawing the quad with the material.
    static Ref<E::GameObject> MakeDrawn(const char* name, const Ref<E::Mesh>& mesh, const Ref<E::Material>& material)
    {
        Ref<E::GameObject> object = Durnex::New<E::GameObject>(S(name));
        object->AddComponent<E::MeshFilter>()->set_sharedMesh(mesh);
        object->AddComponent<E::MeshRenderer>()->set_sharedMaterial(material);
        return object;
    }

    // Optional, so that the device can be built after the base fixture is up and destroyed at a
    // chosen point in TearDown, not with the fixture object.
    std::optional<DrawCountingDevice> m_Device;
    GfxDevice* m_Previous = nullptr;
    ScriptMapper* m_Mapper = nullptr;
};

TEST_F(PreviewUtilityTest, TheQuadOfAWholeTextureSpansItsUnitSquare)
{
    Script([&] {
        Ref<E::Mesh> quad = PreviewUtility::GetQuadMesh(E::Rect{0, 0, 1, 1});
        EXPECT_EQ(quad.Get(), PreviewUtility::GetQuadMesh(E::Rect{0.5F, 0, 0.5F, 1}).Get()) << "one quad, reused";
        // The call above asked for the right half of the texture and got the same mesh. Asking for
        // the whole again puts the full coordinates back before they are read.
        PreviewUtility::GetQuadMesh(E::Rect{0, 0, 1, 1});
        ::Mesh* native = static_cast<::Mesh*>(static_cast<::Object*>(GetScriptObjectNativePtr(quad.Get())));
        ASSERT_EQ(native->GetVertexCount(), 4);
        Vector2f uvs[4];
        native->CopyUvChannel(0, uvs);
        // The corners run round the square from the origin: up, across, then down.
        const float expected[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(uvs[i].x, expected[i][0]) << i;
            EXPECT_EQ(uvs[i].y, expected[i][1]) << i;
        }
        EXPECT_EQ(Durnex::StringToUtf8(quad->get_name()), PreviewUtility::kQuadMeshName);
        EXPECT_EQ(quad->get_hideFlags(), E::HideFlags::HideAndDontSave);
    });
}

TEST_F(PreviewUtilityTest, ThePreviewMaterialIsMadeOnceFromItsShaderAndSwitchesWithSeeThrough)
{
    AddPreviewShaders();
    Script([&] {
        Ref<E::Material> normal = PreviewUtility::GetPreviewMaterial();
        ASSERT_TRUE(normal);
        EXPECT_EQ(PreviewUtility::GetPreviewMaterial().Get(), normal.Get());
        PreviewUtility::set_UseSeeThroughMaterial(true);
        Ref<E::Material> seeThrough = PreviewUtility::GetPreviewMaterial();
        ASSERT_TRUE(seeThrough);
        EXPECT_NE(seeThrough.Get(), normal.Get());
        EXPECT_EQ(PreviewUtility::GetPreviewMaterial().Get(), seeThrough.Get());
        // Besides testing the way back, this resets a static switch that later tests would
        // otherwise inherit. The first material must return, not a new copy.
        PreviewUtility::set_UseSeeThroughMaterial(false);
        EXPECT_EQ(PreviewUtility::GetPreviewMaterial().Get(), normal.Get());
        EXPECT_EQ(normal->get_hideFlags(), E::HideFlags::HideAndDontSave);
    });
    EXPECT_EQ(m_Log->CountContaining("not found"), 0u);
}

TEST_F(PreviewUtilityTest, MissingPreviewShadersAreReportedAndNoMaterialIsMade)
{
    // One request logs both messages, so both shaders are looked up together and not just the one
    // about to be used.
    Script([&] { EXPECT_FALSE(PreviewUtility::GetPreviewMaterial()); });
    EXPECT_EQ(m_Log->CountMessage(PreviewUtility::kMissingPreviewShaderText), 1u);
    EXPECT_EQ(m_Log->CountMessage(PreviewUtility::kMissingSeeThroughShaderText), 1u);
}

TEST_F(PreviewUtilityTest, EveryPassDrawsOnceAndDisabledRenderersOfThePrefabAreSkipped)
{
    ::Shader* twoPasses = AddShader(kTwoPassShader, "Tests/Two Passes");
    Ref<E::Material> material = MaterialOf(twoPasses);
    Ref<E::GameObject> prefab;
    Script([&] {
        Ref<E::Mesh> quad = MakeQuad();
        // The quad has one submesh, so the count is that of the material's passes. The counter is
        // still zero from SetUp.
        PreviewUtility::DrawMesh(material, quad, E::Matrix4x4::get_identityMatrix());
        EXPECT_EQ(m_Device->draws, 2) << "one draw per pass";

        prefab = MakeDrawn("Prefab", quad, material);
        Ref<E::GameObject> hidden = MakeDrawn("Inactive child", quad, material);
        // The parent link is what lets the walk from the prefab's transform reach this object.
        hidden->get_transform()->set_parentTransform(prefab->get_transform());
        // An inactive object is still drawn, unlike a disabled renderer: 2 draws for the root, 2
        // for this child and 0 for the disabled one give 4.
        hidden->SetActive(false);
        Ref<E::GameObject> disabled = MakeDrawn("Disabled child", quad, material);
        disabled->get_transform()->set_parentTransform(prefab->get_transform());
        disabled->GetComponent<E::MeshRenderer>()->set_enabled(false);
        m_Device->draws = 0;
        PreviewUtility::DrawPrefab(nullptr, prefab->get_transform(), E::Matrix4x4::get_identityMatrix(), nullptr, nullptr);
        EXPECT_EQ(m_Device->draws, 4) << "the root and the inactive child, two passes each; the disabled one is skipped";
    });
}

TEST_F(PreviewUtilityTest, AnOrientedBrushPreviewDrawsItsPrefabWithThePreviewMaterial)
{
    AddPreviewShaders();
    ::Shader* twoPasses = AddShader(kTwoPassShader, "Tests/Two Passes");
    Ref<E::Material> material = MaterialOf(twoPasses);
    Ref<TileSystem> system = MakeGrid(2, 2, 2, 2);
    Script([&] {
        Ref<E::GameObject> prefab = MakeDrawn("Prefab", MakeQuad(), material);
        Ref<OrientedBrush> brush = E::ScriptableObject::CreateInstance<OrientedBrush>();
        // A single orientation with a single variation, so the preview has just one prefab to
        // pick.
        brush->AddOrientation(0x00)->AddVariation(prefab);
        Ref<BrushContext> context = Brush::get_SharedContext();
        context->TileSystem = system;
        context->Row = 1;
        context->Column = 1;
        context->Brush = brush;
        // Works out the tile's data for the cell and rotation without touching the grid, as the
        // zero tile count below confirms.
        Ref<TileData> tile = PreviewUtility::PreparePreviewTile(context, brush, 2);
        EXPECT_EQ(tile->orientationMask, 0x00);
        EXPECT_EQ(tile->get_PaintedRotation(), 2);
        EXPECT_EQ(system->CountTiles(), 0) << "nothing is painted";
        Ref<E::Material> preview = PreviewUtility::GetPreviewMaterial();
        ASSERT_TRUE(preview);
        m_Device->draws = 0;
        brush->DrawPreview(context, tile, preview, brush);
        EXPECT_EQ(m_Device->draws, 1) << "the preview material has one pass";
        m_Device->draws = 0;
        brush->DrawPreview(context, tile, nullptr, brush);
        EXPECT_EQ(m_Device->draws, 2) << "without it, the prefab's own two-pass material";
        EXPECT_EQ(brush->GetPreviewMaterialAt(0).Get(), material.Get()) << "of the default orientation's prefabs";
        // There is only one prefab, so index 1 is past the end and gives null instead of raising.
        EXPECT_EQ(brush->GetPreviewMaterialAt(1).Get(), nullptr);
    });
    EXPECT_TRUE(Errors().empty());
}
// A tileset brush previews its tile's quad with the atlas texture, and the
// attached prefab beside it; an alias previews what its target would.
TEST_F(PreviewUtilityTest, ATilesetBrushPreviewDrawsItsQuadAndPrefabAndAnAliasDrawsItsTargets)
{
    AddPreviewShaders();
    ::Shader* twoPasses = AddShader(kTwoPassShader, "Tests/Two Passes");
    Ref<E::Material> material = MaterialOf(twoPasses);
    Ref<TileSystem> system = MakeGrid(2, 2, 2, 2);
    Ref<Tileset> tileset = MakeTileset(4);
    Script([&] {
        Ref<TilesetBrush> brush = E::ScriptableObject::CreateInstance<TilesetBrush>();
        brush->set_Tileset(tileset);
        brush->TileNumber = 5;
        brush->ProceduralMode = 1;
        Ref<AliasBrush> alias = E::ScriptableObject::CreateInstance<AliasBrush>();
        Ref<BrushContext> context = Brush::get_SharedContext();
        context->TileSystem = system;
        context->Row = 1;
        context->Column = 0;
        context->Brush = brush;
        Ref<TileData> tile = PreviewUtility::PreparePreviewTile(context, brush, 0);
        Ref<E::Material> preview = PreviewUtility::GetPreviewMaterial();
        ASSERT_TRUE(preview);

        brush->DrawPreview(context, tile, preview, brush);
        // Without an atlas the brush returns quietly, even though a material was passed.
        EXPECT_EQ(m_Device->draws, 0) << "no atlas texture: nothing";
        Ref<E::Texture2D> atlas = Durnex::New<E::Texture2D>(4, 4);
        tileset->AtlasTexture = atlas;
        // The quad has no material of its own to fall back on, so null raises here, whereas the
        // oriented brush accepts it.
        EXPECT_EQ(RaisedName([&] { brush->DrawPreview(context, tile, nullptr, brush); }), "NullReferenceException");

        m_Device->draws = 0;
        brush->DrawPreview(context, tile, preview, brush);
        EXPECT_EQ(m_Device->draws, 1) << "the quad, with the preview material's one pass";
        // Drawing leaves the atlas set on the shared preview material, so that material carries
        // state from one preview to the next.
        EXPECT_EQ(preview->get_primaryTexture().Get(), static_cast<E::Texture*>(atlas.Get()));
        brush->AttachPrefab = MakeDrawn("Prefab", MakeQuad(), material);
        m_Device->draws = 0;
        brush->DrawPreview(context, tile, preview, brush);
        // The given material also replaces the prefab's own: 1 for the quad and 1 for the prefab.
        // With its two-pass material the total would be 3.
        EXPECT_EQ(m_Device->draws, 2) << "the quad and the attached prefab";

        m_Device->draws = 0;
        alias->DrawPreview(context, tile, preview, alias);
        EXPECT_EQ(m_Device->draws, 0) << "an alias without a target draws nothing";
        alias->Target = brush;
        // The counter needs no reset, as the alias without a target left it at zero. The total
        // matches drawing the target directly.
        alias->DrawPreview(context, tile, preview, alias);
        EXPECT_EQ(m_Device->draws, 2) << "the target's preview";
    });
    EXPECT_TRUE(Errors().empty());
}
} // namespace
} // namespace PreviewUtilityTests

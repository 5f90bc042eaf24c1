// Tile systems drawn end to end: a scene written by our scene writer holds a
// camera, a 4 x 4 tile system in four 2 x 2 chunks of procedural tiles, the
// tileset asset and its atlas (an 8 x 8 texture of four solid-colour cells,
// a material and an unlit texture shader), a tileset brush asset and a test
// script that paints with it. Loaded through the PersistentManager by the
// player's replacing level load, the tile system builds its chunk meshes at
// start, and the camera's render loop draws them on the real OpenGL ES 2.0
// device: the read-back shows each cell's colour, and after the script has
// painted a row and erased a cell, the change.
#include <array>
#include <cstring>
#include <optional>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include <map>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/ProceduralMesh.h"
#include "TileMap/TileMapEngine.h"
#include "TileMap/Tests/TileSceneFileFixture.h"

namespace TileScenePixelTests
{
namespace
{
using namespace TileSceneFile;

const char kUnlitTextureShader[] = "Shader \"Unlit/AtlasTexture\" { Properties { _MainTex (\"Atlas\", 2D) = \"white\" {} }\n"
                                   " SubShader { Pass { Cull Off\n"
                                   " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
                                   "#ifdef VERTEX\n"
                                   "attribute vec4 _glesVertex;\n"
                                   "attribute vec4 _glesMultiTexCoord0;\n"
                                   "uniform highp mat4 glstate_matrix_mvp;\n"
                                   "varying highp vec2 uv;\n"
                                   "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
                                   "#endif\n"
                                   "#ifdef FRAGMENT\n"
                                   "uniform sampler2D _MainTex;\n"
                                   "varying highp vec2 uv;\n"
                                   "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
                                   "#endif\n"
                                   "\" } }\n"
                                   "} } }";

constexpr int kSize = 80;
// The orthographic camera shows 5 x 5 world units around the grid's centre
// (2, -2): 16 pixels per unit, half a unit of background on each side.
constexpr int kPixelsPerUnit = kSize / 5;

using Pixel = std::array<uint8_t, 4>;
// The atlas cells in tile-number order: tile n is atlas column n mod 2 and
// row n div 2, rows counted down from the top of the image.
const Pixel kCellColours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
const Pixel kBackground = {0, 0, 0, 255};

// The tile number painted at a cell: neighbours always differ.
int32_t TileNumberAt(int32_t row, int32_t column)
{
    return (row * 3 + column) % 4;
}

// A script of the scene: at start it paints its row with its brush and
// erases one cell, all in one bulk edit.
class RowPainter : public OrvelEngine::DurnexBehaviour
{
public:
    Ref<TileSystem> Target;
    Ref<Brush> PaintBrush;
    int32_t Row;
    int32_t ErasedRow;
    int32_t ErasedColumn;

    void Start()
    {
        Target->BeginBulkEdit();
        for (int32_t column = 0; column < Target->ColumnCount; ++column)
            PaintBrush->Paint(Target, Row, column);
        Target->EraseTile(ErasedRow, ErasedColumn);
        Target->EndBulkEdit();
    }
};

void RegisterImageWithPainter(Durnex::Image* image)
{
    RegisterTileMapScriptImage(image);
    Durnex::Class* behaviour = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    Durnex::ClassBuilder<RowPainter>(image, "", "RowPainter")
        .Parent(behaviour)
        .Field("Target", &RowPainter::Target)
        .Field("PaintBrush", &RowPainter::PaintBrush)
        .Field("Row", &RowPainter::Row)
        .Field("ErasedRow", &RowPainter::ErasedRow)
        .Field("ErasedColumn", &RowPainter::ErasedColumn)
        .Method<&RowPainter::Start>("Start", {.flags = Durnex::kMethodPrivate})
        .Build();
}

// The script API's mesh services, counting the uploads of each mesh (every
// upload clears the mesh first).
class CountingTileMapEngine final : public TileMapEngine
{
public:
    explicit CountingTileMapEngine(TileMapEngine& inner) : m_Inner(inner) { TileMapEngine::Install(this); }
    ~CountingTileMapEngine() override { TileMapEngine::Install(nullptr); }

    std::map<const void*, int> uploads;

    bool IsPlaying() override { return m_Inner.IsPlaying(); }
    bool IsEditor() override { return m_Inner.IsEditor(); }
    ObjectRef NewMesh(Ref<System::String> name) override { return m_Inner.NewMesh(name); }
    void MeshClear(ObjectRef mesh, bool keep) override
    {
        ++uploads[mesh.Get()];
        m_Inner.MeshClear(mesh, keep);
    }
    void MeshMarkDynamic(ObjectRef mesh) override { m_Inner.MeshMarkDynamic(mesh); }
    void MeshSetVertices(ObjectRef mesh, Ref<Durnex::Array<E::Vector3>> v) override { m_Inner.MeshSetVertices(mesh, v); }
    void MeshSetNormals(ObjectRef mesh, Ref<Durnex::Array<E::Vector3>> n) override { m_Inner.MeshSetNormals(mesh, n); }
    void MeshSetUVs(ObjectRef mesh, Ref<Durnex::Array<E::Vector2>> uv) override { m_Inner.MeshSetUVs(mesh, uv); }
    void MeshSetTriangles(ObjectRef mesh, Ref<Durnex::Array<int32_t>> t) override { m_Inner.MeshSetTriangles(mesh, t); }
    void MeshSetSubMeshCount(ObjectRef mesh, int32_t count) override { m_Inner.MeshSetSubMeshCount(mesh, count); }
    void MeshSetSubMeshTriangles(ObjectRef mesh, Ref<Durnex::Array<int32_t>> t, int32_t sub) override
    {
        m_Inner.MeshSetSubMeshTriangles(mesh, t, sub);
    }
    void MeshRecalculateNormals(ObjectRef mesh) override { m_Inner.MeshRecalculateNormals(mesh); }
    void MeshRecalculateBounds(ObjectRef mesh) override { m_Inner.MeshRecalculateBounds(mesh); }
    void MeshOptimize(ObjectRef mesh) override { m_Inner.MeshOptimize(mesh); }
    ObjectRef GetMeshFilter(Ref<E::GameObject> owner) override { return m_Inner.GetMeshFilter(owner); }
    ObjectRef AddMeshFilter(Ref<E::GameObject> owner) override { return m_Inner.AddMeshFilter(owner); }
    void SetFilterMesh(ObjectRef filter, ObjectRef mesh) override { m_Inner.SetFilterMesh(filter, mesh); }
    ObjectRef GetMeshRenderer(Ref<E::GameObject> owner) override { return m_Inner.GetMeshRenderer(owner); }
    ObjectRef AddMeshRenderer(Ref<E::GameObject> owner) override { return m_Inner.AddMeshRenderer(owner); }
    int32_t SortingLayerID(ObjectRef renderer) override { return m_Inner.SortingLayerID(renderer); }
    void SetSortingLayerID(ObjectRef renderer, int32_t id) override { m_Inner.SetSortingLayerID(renderer, id); }
    int32_t SortingOrder(ObjectRef renderer) override { return m_Inner.SortingOrder(renderer); }
    void SetSortingOrder(ObjectRef renderer, int32_t order) override { m_Inner.SetSortingOrder(renderer, order); }
    Ref<MaterialArray> SharedMaterials(ObjectRef renderer) override { return m_Inner.SharedMaterials(renderer); }
    void SetSharedMaterials(ObjectRef renderer, Ref<MaterialArray> materials) override { m_Inner.SetSharedMaterials(renderer, materials); }

private:
    TileMapEngine& m_Inner;
};

class TileScenePixelTest : public Fixture
{
protected:
    Durnex::ImageRegistration ImageRegistration() override { return &RegisterImageWithPainter; }

    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Previous = GetActiveGfxDevice();
        m_ES2.emplace();
        ASSERT_NO_FATAL_FAILURE(m_ES2->Start(kSize));
        m_Started = true;
        Teolin::PropertySheet::InitGlobals();
        RenderEnvironment environment;
        environment.screenHeight = [] { return kSize; };
        SetRenderEnvironment(environment);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kSize, kSize));
        InstallCameraRenderLoop();
        m_Counting.emplace(TileMapEngine::Get());
    }
    void BeforeStoppingScripts() override
    {
        m_Counting.reset();
        if (!m_Started)
            return;
        // Device objects go while the device is there.
        TestSupport::DestroyAllObjectsOfClasses({::Material::kClassID, ::Shader::kClassID, ::Mesh::kClassID, Texture2D::kClassID});
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        ::Shader::ForgetErrorShader();
        SetCameraRenderLoop(nullptr);
        SetRenderEnvironment(RenderEnvironment());
        m_ES2->Stop(m_Previous);
        // The context goes while the engine's allocators, which the driver's
        // own allocations went through, are still there.
        m_ES2.reset();
    }

    // The 8 x 8 atlas: each 4 x 4 quarter one solid colour. Texture rows
    // run up from v = 0, so atlas row 0 is the upper half of the texels.
    static Texture2D& MakeAtlas(SceneFileBuilder& scene)
    {
        auto* texture = SceneFileBuilder::Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(8, 8, RGBA32, 0, 1));
        texture->SetName("Atlas Texture");
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        uint8_t* texels = texture->GetRawImageData();
        for (int y = 0; y < 8; ++y)
        {
            for (int x = 0; x < 8; ++x)
            {
                const int atlasRow = y >= 4 ? 0 : 1;
                const Pixel& colour = kCellColours[atlasRow * 2 + x / 4];
                std::memcpy(texels + (y * 8 + x) * 4, colour.data(), 4);
            }
        }
        scene.Keep(*texture);
        scene.Add(*texture);
        return *texture;
    }
    static ::Material& MakeAtlasMaterial(SceneFileBuilder& scene, Texture2D& atlas)
    {
        auto* shader = SceneFileBuilder::Make<::Shader>();
        EXPECT_TRUE(shader->SetScriptText(kUnlitTextureShader));
        scene.Keep(*shader);
        scene.Add(*shader);
        ::Material* material = ::Material::CreateWithShader(shader, 0);
        material->SetName("Atlas Material");
        material->SetTexture(FastPropertyName("_MainTex"), &atlas);
        scene.Keep(*material);
        scene.Add(*material);
        return *material;
    }
    // An orthographic camera over the grid (x 0..4, y -4..0) on black.
    static void AddCamera(SceneFileBuilder& scene)
    {
        GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(2, -2, -10));
        auto& camera = scene.AddComponent<Camera>(cameraObject);
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(2.5F);
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    }

    // One frame of the player's drawing: the renderer update, then the cameras.
    std::vector<uint8_t> Frame()
    {
        UpdateAllRenderers();
        GfxDeviceGLES20& device = *m_ES2->Device();
        device.BeginFrame();
        GetCullingScene().NotifyInvisible();
        GetCameraRegistry().RenderTargetTextureCameras();
        GetCameraRegistry().RenderScreenCameras();
        GetCullingScene().ClearGlobalIntermediateRenderers();
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        device.EndFrame();
        return pixels;
    }
    // Read-back rows run up from the bottom of the window.
    static Pixel PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    // The pixel at the centre of a cell (rows grow downwards).
    static Pixel CellPixel(const std::vector<uint8_t>& pixels, int32_t row, int32_t column)
    {
        return PixelAt(pixels, kSize / 2 + (column - 2) * kPixelsPerUnit + kPixelsPerUnit / 2,
                       kSize / 2 + (2 - row) * kPixelsPerUnit - kPixelsPerUnit / 2);
    }

    std::optional<ES2DeviceScope> m_ES2;
    std::optional<CountingTileMapEngine> m_Counting;
    GfxDevice* m_Previous = nullptr;
    bool m_Started = false;
};

TEST_F(TileScenePixelTest, ALoadedTileSystemShowsEachCellsColourAndThenWhatItsScriptPaintedWithOneRebuildPerChunk)
{
    {
        SceneFileBuilder scene;
        AddCamera(scene);
        Texture2D& atlas = MakeAtlas(scene);
        ::Material& material = MakeAtlasMaterial(scene, atlas);
        GameObject* holder = nullptr;
        TileSystem* system = AddTileSystem(scene, holder, 4, 4, 2, 2);
        Tileset* tileset = AddTileset(scene, 2);
        ASSERT_NE(system, nullptr);
        ASSERT_NE(tileset, nullptr);
        tileset->AtlasMaterial = Ref<E::Material>(reinterpret_cast<E::Material*>(GetOrCreateScriptObject(&material)));
        for (int32_t chunkRow = 0; chunkRow < 2; ++chunkRow)
        {
            for (int32_t chunkColumn = 0; chunkColumn < 2; ++chunkColumn)
            {
                Chunk* chunk = AddChunk(scene, *holder, *system, chunkRow, chunkColumn);
                ASSERT_NE(chunk, nullptr);
                for (int32_t slot = 0; slot < 4; ++slot)
                {
                    Ref<TileData> tile = Durnex::New<TileData>();
                    tile->flags = TileFlags::kProcedural;
                    tile->tileset = Ref<Tileset>(tileset);
                    tile->tilesetIndex = TileNumberAt(chunk->FirstRow + slot / 2, chunk->FirstColumn + slot % 2);
                    (*chunk->Tiles)[slot] = tile;
                }
            }
        }
        // The painter: row 0 in tile 3, cell (1, 1) erased.
        auto* brush = AddScriptAsset<TilesetBrush>(scene, "TilesetBrush", "Yellow Brush");
        ASSERT_NE(brush, nullptr);
        brush->m_Tileset = Ref<Tileset>(tileset);
        brush->TileNumber = 3;
        brush->ProceduralMode = 1;
        GameObject& painterObject = scene.MakeGameObject("Painter", Vector3f(0, 0, 0), false);
        auto* painter = InstanceOf<RowPainter>(AddScriptComponent(scene, painterObject, "RowPainter"));
        ASSERT_NE(painter, nullptr);
        painter->Target = Ref<TileSystem>(system);
        painter->PaintBrush = Ref<Brush>(brush);
        painter->Row = 0;
        painter->ErasedRow = 1;
        painter->ErasedColumn = 1;
        painterObject.SetActiveFlagInternal(true);
        ActivateForWriting(*holder);
        ASSERT_TRUE(scene.Write(m_Folder.File("tiles.scene")));
    }
    LoadScene("tiles.scene");
    TileSystem* system = Loaded<TileSystem>("TileSystem");
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->CountTiles(), 16);

    // The scene's chunks have no meshes yet: each makes its own (built at
    // once), and the system's start (through its behaviour, as the player
    // starts it) leaves nothing unbuilt.
    System::Exception* raised = DurnexTest::RaisedBy([&] {
        for (const Ref<Chunk>& chunk : *system->Chunks)
            chunk->GetOrCreateProceduralMesh();
    });
    ASSERT_EQ(raised, nullptr) << Durnex::StringToUtf8(raised->get_Message());
    DurnexBehaviour* systemBehaviour = LoadedBehaviour("TileSystem");
    ASSERT_NE(systemBehaviour, nullptr);
    systemBehaviour->CallStartOnce();

    const std::vector<uint8_t> pixels = Frame();
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column)
            EXPECT_EQ(CellPixel(pixels, row, column), kCellColours[TileNumberAt(row, column)]) << row << ", " << column;
    // Around the grid only the background shows.
    EXPECT_EQ(PixelAt(pixels, 2, kSize / 2), kBackground);
    EXPECT_EQ(PixelAt(pixels, kSize - 3, kSize / 2), kBackground);
    EXPECT_EQ(PixelAt(pixels, kSize / 2, kSize - 3), kBackground);

    // The painter starts: one bulk edit paints row 0 yellow and erases (1, 1).
    m_Counting->uploads.clear();
    DurnexBehaviour* painter = LoadedBehaviour("RowPainter");
    ASSERT_NE(painter, nullptr);
    painter->CallStartOnce();
    EXPECT_EQ(system->BulkEditDepth, 0);
    const std::vector<uint8_t> painted = Frame();
    for (int32_t row = 0; row < 4; ++row)
    {
        for (int32_t column = 0; column < 4; ++column)
        {
            const Pixel expected = row == 0 ? kCellColours[3] : row == 1 && column == 1 ? kBackground : kCellColours[TileNumberAt(row, column)];
            EXPECT_EQ(CellPixel(painted, row, column), expected) << row << ", " << column;
        }
    }
    // The two chunks of rows 0-1 were rebuilt once each; the others not at all.
    std::vector<int> uploads;
    for (const Ref<Chunk>& chunk : *system->Chunks)
        uploads.push_back(m_Counting->uploads[chunk->get_ProceduralMesh()->Mesh.Get()]);
    EXPECT_EQ(uploads, (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(LoggedExceptionMessages(), std::vector<std::string>());
}
} // namespace
} // namespace TileScenePixelTests

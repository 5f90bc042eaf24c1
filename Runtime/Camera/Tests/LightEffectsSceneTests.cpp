// A scene written by the scene file writer with a light drawing a halo, a
// halo component, a lens flare, a projector over a receiver box and a
// camera with a flare layer, loaded back through the PersistentManager and
// drawn on the real OpenGL ES 2.0 device: the read-back shows each effect.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/EffectShaders.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Tests/LitPixelFixture.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
float s_EffectsSceneDeltaTime = 0.1F;

// The projected material adds blue; the receiver is a dark grey box.
const char kEffectsProjectedShader[] =
    "Shader \"Test/Projected\" { SubShader { Tags { \"Queue\" = \"Transparent\" }\n"
    " Pass { ZWrite Off Cull Off Blend One One Color (0, 0, 1, 1) } } }";
const char kEffectsReceiverShader[] =
    "Shader \"Test/Receiver\" { SubShader { Pass { Cull Off Color (0.2, 0.2, 0.2, 1) } } }";

class LightEffectsScenePixelTest : public LitPixelTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        LitPixelTest::RegisterExtraClassCallbacks();
        Halo::RegisterClassCallbacks();
        HaloManager::RegisterClassCallbacks();
        Flare::RegisterClassCallbacks();
        LensFlare::RegisterClassCallbacks();
        FlareLayer::RegisterClassCallbacks();
        Projector::RegisterClassCallbacks();
    }
    void ConfigureEnvironment(RenderEnvironment& environment) override
    {
        environment.frameDeltaTime = [] { return s_EffectsSceneDeltaTime; };
    }
    void SetUp() override
    {
        LitPixelTest::SetUp();
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
        m_Builtins = std::make_unique<FakeBuiltinResources>();
        Shader& halo = Make<Shader>();
        ASSERT_TRUE(halo.SetScriptText(kInternalHaloShaderText));
        m_Builtins->Add("Internal-Halo.shader", halo);
        Shader& flare = Make<Shader>();
        ASSERT_TRUE(flare.SetScriptText(kInternalFlareShaderText));
        m_Builtins->Add("Internal-Flare.shader", flare);
        InstallLightEffectManagers();
        FlareManager::Get().Reset();
    }
    void TearDown() override
    {
        SetLightEffectManagers(LightEffectManagers());
        for (GameObject* gameObject : m_Loaded)
            DeleteGameObjectForTest(*gameObject);
        m_Loaded.clear();
        SetManagerInContext(kHaloManagerSlot, nullptr);
        TestSupport::DestroyAllObjectsOfClasses({HaloManager::kClassID, Flare::kClassID, Texture2D::kClassID});
        FlareManager::Get().Reset();
        m_Builtins.reset();
        DestroyPersistentManager();
        ClearBaseDirectory();
        LitPixelTest::TearDown();
    }

    // A grey receiver box below the centre and a projector of blue at
    // `projectorPosition`, facing along +z; the caller sets its lens.
    Projector& AddReceiverAndProjector(SceneFileBuilder& scene, const Vector3f& projectorPosition)
    {
        Shader& receiverShader = *SceneFileBuilder::Make<Shader>();
        receiverShader.SetScriptText(kEffectsReceiverShader);
        scene.Add(scene.Keep(receiverShader));
        Material& receiverMaterial = *SceneFileBuilder::Make<Material>();
        receiverMaterial.SetShader(&receiverShader);
        scene.Add(scene.Keep(receiverMaterial));
        Mesh& box = *SceneFileBuilder::Make<Mesh>();
        FillBox(box, Vector3f(1.5F, 1.0F, 0.5F));
        scene.Add(scene.Keep(box));
        GameObject& receiverObject = scene.MakeGameObject("Receiver", Vector3f(0, -2, 0));
        scene.AddComponent<MeshFilter>(receiverObject).SetSharedMesh(box.GetInstanceID());
        scene.AddComponent<MeshRenderer>(receiverObject).SetMaterial(PPtr<Material>(&receiverMaterial), 0);

        Shader& projectedShader = *SceneFileBuilder::Make<Shader>();
        projectedShader.SetScriptText(kEffectsProjectedShader);
        scene.Add(scene.Keep(projectedShader));
        Material& projectedMaterial = *SceneFileBuilder::Make<Material>();
        projectedMaterial.SetShader(&projectedShader);
        scene.Add(scene.Keep(projectedMaterial));
        GameObject& projectorObject = scene.MakeGameObject("Projector", projectorPosition);
        Projector& projector = scene.AddComponent<Projector>(projectorObject);
        projector.SetMaterial(&projectedMaterial);
        return projector;
    }

    // Writes the scene, reads it back, puts its halo manager into its slot
    // and wakes the objects, as loading a level does.
    void WriteAndLoad(SceneFileBuilder& scene, const char* fileName)
    {
        ASSERT_TRUE(scene.Write(m_Folder.File(fileName)));
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        ASSERT_FALSE(m_Files->LoadFileOnLoadingThread(fileName, pathIds, ids, -1, true, nullptr));
        for (InstanceID id : ids)
        {
            if (auto* manager = dynamic_cast<HaloManager*>(ObjectFromInstanceId(id)))
                SetManagerInContext(kHaloManagerSlot, manager);
        }
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        m_Files->UnloadFile(fileName);
        for (InstanceID id : ids)
        {
            if (auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceId(id)))
            {
                m_Loaded.push_back(gameObject);
                if (auto* renderer = static_cast<MeshRenderer*>(gameObject->FindComponent(MeshRenderer::kClassID)))
                    AddToScene(*renderer);
            }
        }
    }
    // The halos' falloff: white, so the discs take their vertex colours.
    void UseWhiteHaloFalloff()
    {
        Texture2D& falloff = Make<Texture2D>();
        ASSERT_TRUE(falloff.InitTexture(4, 4, RGBA32, 0, 1));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                falloff.SetPixel(0, x, y, ColorRGBA(1, 1, 1, 1));
        falloff.Apply(false, false);
        m_RenderSettings->SetHaloTexture(&falloff);
        m_RenderSettings->SetHaloStrength(0.5F);
        m_RenderSettings->ApplyHaloTexture();
    }
    static int Brightness(const std::array<int, 3>& pixel) { return pixel[0] + pixel[1] + pixel[2]; }

    TestSupport::TempDirectory m_Folder{"light-effects-scene"};
    PersistentManager* m_Files = nullptr;
    std::vector<GameObject*> m_Loaded;
    std::unique_ptr<FakeBuiltinResources> m_Builtins;
};

// Where the scene's pieces land in the 64 x 64 frame (camera at z -10,
// 60 degree field of view: one world unit at depth 10 is about 5.5 pixels).
constexpr int kLightHaloX = 20, kLightHaloY = 42;
constexpr int kHaloX = 44, kHaloY = 42;
constexpr int kReceiverX = 32, kReceiverY = 20;
constexpr int kOutsideReceiverX = 32, kOutsideReceiverY = 4;

TEST_F(LightEffectsScenePixelTest, HalosFlaresAndAProjectorOfALoadedSceneShowInTheFrame)
{
    UseWhiteHaloFalloff();
    {
        SceneFileBuilder scene;
        HaloManager& haloManager = *SceneFileBuilder::Make<HaloManager>();
        scene.Add(scene.Keep(haloManager));

        GameObject& cameraObject = scene.MakeGameObject("Main Camera", Vector3f(0, 0, -10));
        Camera& camera = scene.AddComponent<Camera>(cameraObject);
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        scene.AddComponent<FlareLayer>(cameraObject);

        // A point light drawing a halo of size 0.5 x range at the upper left.
        GameObject& lightObject = scene.MakeGameObject("Lamp", Vector3f(-2, 1.8F, 0));
        Light& lamp = scene.AddComponent<Light>(lightObject);
        lamp.SetType(kLightPoint);
        lamp.SetRange(2.0F);
        lamp.SetColor(ColorRGBA(1, 1, 1, 1));
        lamp.SetDrawHalo(true);

        // A halo component at the upper right.
        GameObject& haloObject = scene.MakeGameObject("Glow", Vector3f(2, 1.8F, 0));
        Halo& halo = scene.AddComponent<Halo>(haloObject);
        halo.SetColor(PackedColorRGBA(255, 255, 255, 255));
        halo.SetSize(1.0F);

        // A lens flare at the centre, drawn with a white texture.
        Texture2D& white = *SceneFileBuilder::Make<Texture2D>();
        white.InitTexture(8, 8, RGBA32, 0, 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                white.SetPixel(0, x, y, ColorRGBA(1, 1, 1, 1));
        scene.Add(scene.Keep(white));
        Flare& flare = *SceneFileBuilder::Make<Flare>();
        flare.ResetToDefaults();
        flare.SetTexture(&white);
        flare.SetTextureLayout(0);
        flare.SetUseFog(false);
        flare.GetElements()[0].m_Size = 10.0F;
        flare.GetElements()[0].m_Color = ColorRGBA(1, 1, 1, 1);
        flare.GetElements()[0].m_UseLightColor = false;
        flare.GetElements()[0].m_Zoom = false;
        scene.Add(scene.Keep(flare));
        GameObject& flareObject = scene.MakeGameObject("Flare", Vector3f(0, 0, 0));
        LensFlare& lensFlare = scene.AddComponent<LensFlare>(flareObject);
        lensFlare.SetFlare(&flare);

        // A receiver box below the centre with a projector above its face.
        Projector& projector = AddReceiverAndProjector(scene, Vector3f(0, -2, -5));
        projector.SetOrthographic(true);
        projector.SetOrthographicSize(4.0F);
        projector.SetNearClipPlane(0.1F);
        projector.SetFarClipPlane(20.0F);
        WriteAndLoad(scene, "effects-level");
    }
    HaloManager* manager = GetHaloManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->GetEntries().size(), 2u) << "the light's halo and the halo component";
    ASSERT_EQ(FlareManager::Get().GetSlots().size(), 1u);

    const std::vector<uint8_t> first = Frame();
    // The halos brighten their discs' centres over the black background.
    EXPECT_GT(Brightness(Pixel(first, kLightHaloX, kLightHaloY)), 60) << "the light's halo";
    EXPECT_GT(Brightness(Pixel(first, kHaloX, kHaloY)), 60) << "the halo component";
    EXPECT_EQ(Brightness(Pixel(first, 32, 56)), 0) << "nothing between them";
    // The projector adds its blue on the receiver only.
    const std::array<int, 3> receiver = Pixel(first, kReceiverX, kReceiverY);
    EXPECT_GT(receiver[2], receiver[0] + 100) << "the projected blue on the receiver";
    EXPECT_EQ(Brightness(Pixel(first, kOutsideReceiverX, kOutsideReceiverY)), 0) << "nothing projected beside it";
    // The flare faded in from 0 by 3 x 0.1 in the first frame; fully in after a few more.
    const int flareAtFirst = Brightness(Pixel(first, 32, 32));
    std::vector<uint8_t> later;
    for (int frame = 0; frame < 4; ++frame)
        later = Frame();
    const int flareLater = Brightness(Pixel(later, 32, 32));
    EXPECT_GT(flareLater, flareAtFirst + 200) << "the flare's quad shows once it faded in";
    EXPECT_GT(flareLater, 600);
}

TEST_F(LightEffectsScenePixelTest, AProjectorWithANaNFieldOfViewInTheFileProjectsOntoNothing)
{
    {
        SceneFileBuilder scene;
        GameObject& cameraObject = scene.MakeGameObject("Main Camera", Vector3f(0, 0, -10));
        Camera& camera = scene.AddComponent<Camera>(cameraObject);
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));

        // Facing the receiver's depth but far to its side: a sound angle would not reach it.
        AddReceiverAndProjector(scene, Vector3f(40, -2, -5)).SetFieldOfView(std::nanf(""));
        WriteAndLoad(scene, "damaged-projector-level");
    }
    const std::vector<uint8_t> frame = Frame();
    const std::array<int, 3> receiver = Pixel(frame, kReceiverX, kReceiverY);
    EXPECT_GT(receiver[0], 20) << "the receiver is drawn";
    EXPECT_LE(receiver[2], receiver[0] + 5) << "no projected blue on it: " << receiver[2];
}

// Lamps whose halo brightness is not a number (a damaged intensity or colour,
// or an infinite intensity of a black light) get a dark halo: no colour
// channel of the loaded halo carries light and the frame stays black.
TEST_F(LightEffectsScenePixelTest, ALoadedLampWhoseHaloBrightnessIsNotANumberDrawsADarkHalo)
{
    UseWhiteHaloFalloff();
    const float nan = std::nanf("");
    struct DamagedLamp
    {
        const char* name;
        float intensity;
        ColorRGBA color;
        Vector3f position;
    };
    const DamagedLamp lamps[] = {
        {"intensity not a number", nan, ColorRGBA(1, 1, 1, 1), Vector3f(-2, 1.8F, 0)},
        {"colour not a number", 1.0F, ColorRGBA(nan, nan, nan, nan), Vector3f(0, 0, 0)},
        {"infinite intensity, black", INFINITY, ColorRGBA(0, 0, 0, 1), Vector3f(2, 1.8F, 0)},
    };
    {
        SceneFileBuilder scene;
        HaloManager& haloManager = *SceneFileBuilder::Make<HaloManager>();
        scene.Add(scene.Keep(haloManager));
        GameObject& cameraObject = scene.MakeGameObject("Main Camera", Vector3f(0, 0, -10));
        Camera& camera = scene.AddComponent<Camera>(cameraObject);
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        for (const DamagedLamp& lamp : lamps)
        {
            Light& light = scene.AddComponent<Light>(scene.MakeGameObject(lamp.name, lamp.position));
            light.SetType(kLightPoint);
            light.SetRange(2.0F);
            light.SetColor(lamp.color);
            light.SetIntensity(lamp.intensity);
            light.SetDrawHalo(true);
        }
        WriteAndLoad(scene, "damaged-lamps-level");
    }
    HaloManager* manager = GetHaloManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->GetEntries().size(), std::size(lamps));
    for (const HaloEntry& entry : manager->GetEntries())
    {
        SCOPED_TRACE(entry.handle);
        EXPECT_EQ(entry.color.r, 0);
        EXPECT_EQ(entry.color.g, 0);
        EXPECT_EQ(entry.color.b, 0);
    }
    const std::vector<uint8_t> frame = Frame();
    int brightest = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            brightest = std::max(brightest, Brightness(Pixel(frame, x, y)));
    EXPECT_EQ(brightest, 0);
}
} // namespace

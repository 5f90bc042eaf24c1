// A flag in a scene written by our scene writer: a sheet mesh kept in the
// file, an InteractiveCloth hanging from a static box collider by its top
// edge, its ClothRenderer, and a camera facing it. The scene is loaded through
// the persistent manager and run by frames of the real player loop, one fixed
// step each, on the OpenGL ES 2.0 device: after 200 steps the flag hangs
// below the box, every vertex finite, and the camera's frame shows the cloth
// there and the background above the box and beside the flag.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/Cloth/ClothRenderer.h"
#include "Runtime/Dynamics/Cloth/InteractiveCloth.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/PixelProbes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerRenderEnvironment.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/Tests/PlayerManagerTestSupport.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// Side in pixels of the window, the device and the captured frame. All three are the same square,
// so one pixel scale serves both axes in PixelX and PixelY.
constexpr int kClothSceneSize = 64;

// The cloth's vertex colour times orange: a cloth without colours shows orange.
const char kClothPixelShader[] = "Shader \"Test/Cloth\" { SubShader { Pass { Cull Off ZWrite Off\n"
                                 " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
                                 "#ifdef VERTEX\n"
                                 "attribute vec4 _glesVertex;\n"
                                 "attribute vec4 _glesColor;\n"
                                 "uniform highp mat4 glstate_matrix_mvp;\n"
                                 "varying lowp vec4 tint;\n"
                                 "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor; }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "varying lowp vec4 tint;\n"
                                 "void main() { gl_FragColor = tint * vec4(1.0, 0.5, 0.0, 1.0); }\n"
                                 "#endif\n"
                                 "\" } }\n"
                                 "} } }";

class ClothScenePlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The classes are started before the post-init callbacks run and before the message
        // handler tables are built over them.
        player_test::StartPlayerClasses();
        CallAllClassPostInits();
        BuildMessageHandlerTables();
        InstallPlayerRenderEnvironment();
        // The temporary folder becomes the base directory, so LoadScene can open the scene by the
        // bare name "flag.scene" that WriteScene stored in the same folder.
        SetBaseDirectory(m_Folder.Path());
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kClothSceneSize, kClothSceneSize));
        m_Time = player_test::MakeManager<TimeManager>(kTimeManagerSlot);
        m_Physics = player_test::MakeManager<PhysicsManager>(kPhysicsManagerSlot);
        ASSERT_NE(m_Physics, nullptr);
        // This manager is created here and not read from a file, so its load-time awake is called
        // by hand, before LoadScene wakes any collider or cloth.
        m_Physics->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    void TearDown() override
    {
        // The scene's objects go first, while the physics and persistent managers still stand.
        // After a test that ran to its end the lists are already empty and this does nothing;
        // after a failed assertion it does the real work.
        DeleteLoaded();
        SetManagerInContext(kPhysicsManagerSlot, nullptr);
        // Null when SetUp stopped at its check of m_Files, since TearDown runs even then.
        if (m_Time != nullptr)
            DeleteObject(m_Time);
        DestroyPersistentManager();
        SetProgramBinaryCacheBaseFolder("");
        ClearBaseDirectory();
        SetCameraRenderLoop(nullptr);
        SetRenderEnvironment(RenderEnvironment());
        ShutdownEngine();
    }

    // The flag's top edge at y = 4, 2 wide, 8 x 8 quads facing the camera.
    void WriteScene()
    {
        SceneFileBuilder scene;
        Mesh& sheet = *SceneFileWriter::Make<Mesh>();
        std::vector<Vector3f> points, normals;
        std::vector<uint32_t> triangles;
        const int n = 8;
        // Nine rows of nine points: x runs from -1 to 1 and y from 0 down to -2. With the object
        // at y = 4 the sheet starts out between y = 4 and y = 2, and its normals point to the
        // camera at z = -10.
        for (int r = 0; r <= n; ++r)
            for (int c = 0; c <= n; ++c)
            {
                points.push_back(Vector3f(c * 0.25F - 1.0F, -r * 0.25F, 0));
                normals.push_back(Vector3f(0, 0, -1));
            }
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
            {
                // Corners of one quad: a and b on the upper row, d and e on the row below. The
                // first quad has 0, 1, 9 and 10; the last one, r = c = 7, has 70, 71, 79 and 80,
                // and 80 is the last of the 81 vertices. Winding does not affect the picture
                // because the shader's pass has Cull Off.
                const uint32_t a = r * (n + 1) + c, b = a + 1, d = a + n + 1, e = d + 1;
                triangles.insert(triangles.end(), {a, d, b, b, d, e});
            }
        sheet.SetVertices(points.data(), points.size());
        sheet.SetNormals(normals.data(), normals.size());
        sheet.SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0);
        sheet.SetName("Flag");
        // The mesh takes number 50 in the file and numbering then goes back to 1, so the objects
        // added below must stay few enough not to reach 50.
        scene.AddAt(50, scene.Keep(sheet));
        scene.ContinueAt(1);

        GameObject& pole = scene.MakeGameObject("Pole", Vector3f(0, 4, 0));
        BoxCollider& box = scene.AddComponent<BoxCollider>(pole);
        // Centred on y = 4 the box reaches from 3.9 to 4.1 and from x = -1.2 to 1.2. Row 0 of the
        // sheet lies inside it and row 1, at 3.75, does not, so only the top edge starts within
        // the box.
        box.SetSize(Vector3f(2.4F, 0.2F, 0.4F));
        GameObject& flag = scene.MakeGameObject("Flag", Vector3f(0, 4, 0));
        InteractiveCloth& cloth = scene.AddComponent<InteractiveCloth>(flag);
        cloth.SetMesh(sheet.GetInstanceID());
        ClothAttachment attachment;
        // The box is named by its instance id, so it has to be made before the attachment.
        attachment.m_Collider.SetInstanceID(box.GetInstanceID());
        cloth.GetAttachedColliders().push_back(attachment);
        // Added after the InteractiveCloth, which the component rules require for a ClothRenderer.
        // No material is written; the test sets one after loading.
        scene.AddComponent<ClothRenderer>(flag);

        // Sees x from -3 to 3 and y from 0 to 6: 64 / 6 pixels a unit.
        GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(0, 3, -10));
        Camera& camera = scene.AddComponent<Camera>(cameraObject);
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(3.0F);
        camera.SetClearFlags(Camera::kClearSolidColor);
        // 0.2 of 255 is 51, the grey that the background probes expect.
        camera.SetBackgroundColor(ColorRGBA(0.2F, 0.2F, 0.2F, 1));
        ASSERT_TRUE(scene.Write(m_Folder.File("flag.scene")));
    }

    void LoadScene()
    {
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        ASSERT_FALSE(m_Files->LoadFileOnLoadingThread("flag.scene", pathIds, ids, -1, true, nullptr));
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        // Loading only reads the objects; they wake when the queue is run. The kit's cloth is made
        // during that step, so the test may ask for it only after this.
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        m_Files->UnloadFile("flag.scene");
        for (InstanceID id : ids)
        {
            Object* object = ObjectFromInstanceId(id);
            // Components are left out of the lists because they are deleted with their game
            // object; listing them too would delete them twice.
            if (auto* gameObject = dynamic_cast<GameObject*>(object))
                m_Loaded.push_back(gameObject);
            else if (dynamic_cast<Mesh*>(object) != nullptr)
                m_Assets.push_back(object);
        }
    }
    void DeleteLoaded()
    {
        // Game objects go before the assets, so the mesh, shader and material outlive the cloth
        // and renderer that refer to them. Clearing both lists makes a second call harmless.
        for (auto it = m_Loaded.rbegin(); it != m_Loaded.rend(); ++it)
            DeleteGameObjectWithComponents(**it);
        m_Loaded.clear();
        for (Object* object : m_Assets)
            DestroyObjectImmediate(object);
        m_Assets.clear();
    }
    template<class T>
    T* Loaded(const char* name)
    {
        for (GameObject* gameObject : m_Loaded)
        {
            // The first object with this name decides the result, which is null if it lacks the
            // component. The static cast holds because the search is by T's own class id.
            if (std::string(gameObject->GetName()) == name)
                return static_cast<T*>(gameObject->FindComponent(T::kClassID));
        }
        return nullptr;
    }

    // Pixel coordinates of a world point seen by the camera, row 0 at the bottom.
    static int PixelX(float x) { return static_cast<int>((x + 3.0F) * kClothSceneSize / 6.0F); }
    // The view starts at y = 0, so no offset is needed. The cast drops the fraction: y = 3.5 gives
    // 37.33 and thus row 37.
    static int PixelY(float y) { return static_cast<int>(y * kClothSceneSize / 6.0F); }

    // Members are destroyed after TearDown, so both folders still exist while the engine shuts
    // down.
    TestSupport::TempDirectory m_Folder{"cloth-scene"};
    TestSupport::TempDirectory m_CacheFolder{"cloth-scene-programs"};
    PersistentManager* m_Files = nullptr;
    TimeManager* m_Time = nullptr;
    PhysicsManager* m_Physics = nullptr;
    player_test::VirtualClock m_Clock;
    std::vector<GameObject*> m_Loaded;
    // Objects that no game object takes with it: the loaded mesh, then the shader and material
    // made by the test.
    std::vector<Object*> m_Assets;
};

TEST_F(ClothScenePlayerLoopTest, AFlagLoadedFromASceneHangsBelowItsBoxInThePlayerLoopsFrames)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene());
    // Remembered so that scope.Stop can be given it at the end.
    GfxDevice* previous = GetActiveGfxDevice();
    GLESDeviceScope scope;
    ASSERT_NO_FATAL_FAILURE(scope.Start(kClothSceneSize, 2));
    ASSERT_NO_FATAL_FAILURE(LoadScene());
    auto* cloth = Loaded<InteractiveCloth>("Flag");
    auto* renderer = Loaded<ClothRenderer>("Flag");
    ASSERT_NE(cloth, nullptr);
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(cloth->GetKitCloth(), nullptr) << "made when it woke";
    EXPECT_GT(cloth->GetKitCloth()->GetAttachedParticleCount(), 0u);

    auto* shader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    shader->ResetToDefaults();
    m_Assets.push_back(shader);
    ASSERT_TRUE(shader->SetScriptText(kClothPixelShader));
    Material* material = Material::CreateWithShader(shader, 0);
    ASSERT_NE(material, nullptr);
    m_Assets.push_back(material);
    renderer->SetMaterial(material->GetInstanceID(), 0);

    // The first frame after the clocks were cleared moves no time; then one fixed step a frame.
    m_Time->ClearClock();
    ASSERT_TRUE(PlayerLoop());
    for (int frame = 0; frame < 200; ++frame)
    {
        // 200 advances of 0.02 make four simulated seconds, however long the test really takes.
        m_Clock.Advance(0.02);
        ASSERT_TRUE(PlayerLoop()) << frame;
    }
    // The tolerance accepts being one step of 0.02 off, but not two.
    EXPECT_NEAR(m_Time->GetFixedTime().curTime, 200 * 0.02, 0.03) << "200 fixed steps ran";

    // Starts far above the limits below, so a cloth without any vertices fails the check against
    // 3.
    float lowest = 1e9F;
    for (uint32_t i = 0; i < cloth->simVertexCount; ++i)
    {
        const Vector3f& p = cloth->positions[i];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
        lowest = std::min(lowest, p.y);
        EXPECT_LE(p.y, 4.0F + 1e-3F) << i;
    }
    // At rest the two-unit sheet ends near y = 2. A flag that had come loose would have fallen far
    // past 1 in four seconds.
    EXPECT_LT(lowest, 3.0F) << "the flag hangs below the box";
    EXPECT_GT(lowest, 1.0F) << "held by its top edge";

    std::vector<uint8_t> pixels(kClothSceneSize * kClothSceneSize * 4, 0);
    ASSERT_TRUE(scope.Device()->CaptureScreenshot(0, 0, kClothSceneSize, kClothSceneSize, pixels.data()));
    // White vertex colour times (1, 0.5, 0) gives 255, 128, 0. The box has no renderer, so just
    // the cloth can change the background.
    ExpectPixelProbes(pixels, kClothSceneSize,
                      {
                          {PixelX(0.0F), PixelY(3.5F), 255, 128, 0, "the cloth just below the box"},
                          {PixelX(-0.6F), PixelY(3.2F), 255, 128, 0, "the cloth left of its middle"},
                          {PixelX(0.0F), PixelY(5.5F), 51, 51, 51, "the background above the box"},
                          {PixelX(-2.7F), PixelY(3.0F), 51, 51, 51, "the background beside the flag"},
                          {PixelX(0.0F), PixelY(0.3F), 51, 51, 51, "the background below the flag"},
                      });
    // Done before the device stops, so the mesh, shader and material are deleted while the device
    // they were used on still runs. TearDown's own call then finds empty lists.
    DeleteLoaded();
    scope.Stop(previous);
}
} // namespace

// A terrain scene from end to end: written by our scene writer, with a
// TerrainData (one tree whose prefab carries a capsule collider), a terrain
// game object with the built-in "Terrain" script (its data and a tree
// distance of 300 in its fields) and a TerrainCollider, loaded additively by
// the preload manager through the PersistentManager. A game script's Start
// asks the terrain module and the 3D physics about it, and drops a ball that
// the player loop's physics steps bring to rest on the ground. Loaded into a
// scene with three lightmaps, the terrain's lightmap index moves on by three.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/TerrainCollider.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/VirtualClock.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Streaming/BuiltinResourceRows.h"
#include "Runtime/Streaming/BuiltinResources.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/TerrainRecords.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TestSupport/TerrainBodyBytes.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "ScriptAPI/ColliderKinds.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Terrain.h"
#include "ScriptAPI/Tests/PhysicsWorldScope.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace TerrainSceneScriptTests
{
using namespace SceneTest;

namespace
{
constexpr const char* kTerrainSceneImage = "TerrainSceneScripts.dll";
constexpr const char* kTerrainScene = "terrain.scene";

// 17 x 17 samples over 2000 x 600 x 1000 units at (100, 0, 100); sample
// (x, z) = 40 x^2 + 7 z^2 with x along the width, so no two cells are alike.
constexpr float kTerrainX = 100.0F, kTerrainZ = 100.0F;
constexpr float kWidth = 2000.0F, kHeight = 600.0F, kLength = 1000.0F;
// Inside cell (3, 9): 0.7 of the way along x, 0.2 along z.
constexpr float kProbeU = (3 + 0.7F) / 16.0F, kProbeV = (9 + 0.2F) / 16.0F;
// The tree stands on sample (4, 8): 40 * 16 + 7 * 64 = 1088.
constexpr float kTreeU = 0.25F, kTreeV = 0.5F, kTreeSample = 1088.0F;
// Its prefab's capsule: radius 1, 10 high, centred 5 above its foot.
constexpr float kTreeRadius = 1.0F;

TerrainHeightmapLayout Hills()
{
    TerrainHeightmapLayout layout;
    layout.scale = Vector3f(kWidth / 16.0F, kHeight, kLength / 16.0F);
    for (int x = 0; x < 17; ++x)
        for (int z = 0; z < 17; ++z)
            layout.heights.push_back(int16_t(40 * x * x + 7 * z * z));
    return layout;
}

Vector3f ToNative(const E::Vector3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// What the probe's Start saw.
struct ProbeNotes
{
    bool started = false;
    Ref<E::Terrain> active;
    float treeDistance = 0.0F;
    float sampled = -1.0F;
    bool downHit = false;
    Vector3f downPoint;
    ::Object* downCollider = nullptr;
    bool middleHit = false;
    Vector2f middleTexCoord;
    bool treeHit = false;
    Vector3f treePoint;
    ::Object* treeCollider = nullptr;
    Ref<E::GameObject> ball;
};
ProbeNotes& Notes()
{
    static ProbeNotes s_Notes;
    return s_Notes;
}

::Object* NativeOf(System::Object* scriptObject)
{
    return scriptObject != nullptr ? static_cast<::Object*>(GetScriptObjectNativePtr(scriptObject)) : nullptr;
}

bool CastDown(float x, float z, E::RaycastHit& hit)
{
    return E::Physics::Raycast(E::Vector3{x, 5000.0F, z}, E::Vector3{0.0F, -1.0F, 0.0F}, hit, 10000.0F,
                               E::Physics::DefaultRaycastLayers);
}

// Asks the active terrain and the physics about the ground, then drops a
// ball just above it.
class TerrainProbe : public E::DurnexBehaviour
{
public:
    void Start()
    {
        ProbeNotes& notes = Notes();
        notes.started = true;
        notes.active = E::Terrain::get_activeTerrain();
        if (notes.active.Get() == nullptr)
            return;
        notes.treeDistance = notes.active->get_treeDistance();
        const float x = kTerrainX + kWidth * kProbeU, z = kTerrainZ + kLength * kProbeV;
        notes.sampled = notes.active->SampleHeight(E::Vector3{x, -50.0F, z});
        E::RaycastHit hit{};
        notes.downHit = CastDown(x, z, hit);
        notes.downPoint = ToNative(hit.m_Point);
        notes.downCollider = NativeOf(hit.m_Collider.Get());
        E::RaycastHit middle{};
        notes.middleHit = CastDown(kTerrainX + kWidth * 0.5F, kTerrainZ + kLength * 0.5F, middle);
        const E::Vector2 uv = middle.get_hitTextureCoord();
        notes.middleTexCoord = Vector2f(uv.x, uv.y);
        // Across the tree at half its height, from 50 units before it.
        const float treeY = kTreeSample / 32766.0F * kHeight + 5.0F;
        E::RaycastHit across{};
        notes.treeHit = E::Physics::Raycast(E::Vector3{kTerrainX + kWidth * kTreeU - 50.0F, treeY, kTerrainZ + kLength * kTreeV},
                                            E::Vector3{1.0F, 0.0F, 0.0F}, across, 100.0F, E::Physics::DefaultRaycastLayers);
        notes.treePoint = ToNative(across.m_Point);
        notes.treeCollider = NativeOf(across.m_Collider.Get());

        notes.ball = Durnex::New<E::GameObject>(S("Ball"));
        notes.ball->get_transform()->set_position(E::Vector3{x, notes.sampled + 2.0F, z});
        Ref<E::SphereCollider> sphere = notes.ball->AddComponent<E::SphereCollider>();
        sphere->set_radius(0.5F);
        notes.ball->AddComponent<E::Rigidbody>();
    }
};

void RegisterTerrainSceneScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<TerrainProbe>(image, "", "TerrainProbe").Parent<E::DurnexBehaviour>().Method<&TerrainProbe::Start>("Start").Build();
}

class TerrainSceneScriptTest : public Fixture
{
protected:
    void SetUp() override
    {
        Notes() = ProbeNotes();
        ASSERT_NO_FATAL_FAILURE(StartWithGameImage(kTerrainSceneImage, &RegisterTerrainSceneScripts));
        RegisterDefaultTagsAndLayers();
        // The player's own time manager paces the frames and their fixed steps.
        m_Clock.reset();
        m_Time = static_cast<TimeManager*>(CreateObjectOfClass(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Time, nullptr);
        m_Time->ResetToDefaults();
        SetManagerInContext(kTimeManagerSlot, m_Time);
        m_Input = static_cast<InputManager*>(CreateObjectOfClass(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Input, nullptr);
        m_Input->ResetToDefaults();
        SetManagerInContext(kInputManagerSlot, m_Input);
        m_World.emplace();
        ASSERT_NE(GetPhysicsManager(), nullptr);
        ASSERT_NO_FATAL_FAILURE(m_Loading.Start(*m_Manager, m_Folder.Path(), false));
        // The bundle's built-in file, with the terrain's script.
        ASSERT_TRUE(CreateDirectoryRecursive(m_Folder.File("Data")));
        ASSERT_TRUE(WriteBuiltinResourcesFile(m_Folder.File("Data/orvel default resources")));
        RegisterDefaultResourcePaths(m_Folder.Path());
        ASSERT_NE(BuiltinResourcesInstance(), nullptr);
        BuiltinResourcesInstance()->RegisterAll();
        m_TerrainScript = FindBuiltinResource(DurnexScript::kClassID, "Terrain");
        ASSERT_NE(m_TerrainScript, nullptr);
    }
    void TearDown() override
    {
        Notes() = ProbeNotes();
        m_Loading.StopLoading();
        DestroyScene();
        SetManagerInContext(kLightmapSettingsSlot, nullptr);
        if (m_Lightmaps != nullptr)
            DeleteObject(m_Lightmaps);
        m_World.reset();
        SetManagerInContext(kInputManagerSlot, nullptr);
        if (m_Input != nullptr)
            DeleteObject(m_Input);
        m_Loading.ReleaseManagers(m_Manager);
        SetManagerInContext(kTimeManagerSlot, nullptr);
        if (m_Time != nullptr)
            DeleteObject(m_Time);
        Fixture::TearDown();
    }

    // The scene file: the tree prefab (inactive), the terrain data, the
    // terrain game object with its script and collider, and the probe. With
    // `lightmaps`, a LightmapSettings of that many lightmaps too.
    void WriteTerrainScene(int lightmaps = 0)
    {
        SceneFileBuilder scene;
        GameObject& tree = scene.MakeGameObject("Tree", Vector3f(0, 0, 0), false);
        CapsuleCollider& capsule = scene.AddComponent<CapsuleCollider>(tree);
        capsule.SetRadius(kTreeRadius);
        capsule.SetHeight(10.0F);
        capsule.SetCenter(Vector3f(0, 5, 0));

        auto* data = SceneFileBuilder::Make<TerrainData>();
        ASSERT_NE(data, nullptr);
        scene.Keep(*data);
        TreeInstance standing;
        standing.position = Vector3f(kTreeU, kTreeSample / 32766.0F, kTreeV);
        standing.widthScale = 1.0F;
        standing.heightScale = 1.0F;
        standing.index = 0;
        const std::vector<TreeInstance> trees = {standing};
        TerrainTreeLayout treeLayout;
        treeLayout.instances = &trees;
        treeLayout.prefabPathId = scene.PathIdOf(tree);
        scene.AddWithBody(*data, FullTerrainBody(Hills(), false, TerrainSplatLayout(), treeLayout));

        GameObject& terrain = scene.MakeGameObject("Terrain", Vector3f(kTerrainX, 0, kTerrainZ));
        auto& behaviour = scene.AddComponent<DurnexBehaviour>(terrain);
        behaviour.SetScript(m_TerrainScript->GetInstanceID());
        behaviour.SetEnabled(true);
        auto* written = static_cast<E::Terrain*>(static_cast<System::Object*>(behaviour.GetInstance()));
        ASSERT_NE(written, nullptr) << "the built-in script makes an OrvelEngine.Terrain";
        written->m_TerrainData = Ref<E::TerrainData>(static_cast<E::TerrainData*>(GetOrCreateScriptObject(data)));
        written->m_TreeDistance = 300.0F;
        scene.ReferToFile(kBuiltinResourcesPath, {{m_TerrainScript->GetInstanceID(), 12000}});
        TerrainCollider& collider = scene.AddComponent<TerrainCollider>(terrain);
        collider.SetTerrainData(data->GetInstanceID());

        GameObject& probe = scene.MakeGameObject("Probe");
        ASSERT_NE(SceneLoadSupport::AddWrittenScriptComponent(scene, probe, kTerrainSceneImage, "TerrainProbe"), nullptr);
        if (lightmaps > 0)
        {
            auto* settings = SceneFileBuilder::Make<LightmapSettings>();
            ASSERT_NE(settings, nullptr);
            settings->SetLightmaps(std::vector<LightmapData>(size_t(lightmaps)));
            scene.Keep(*settings);
            scene.Add(*settings);
        }
        ASSERT_TRUE(scene.Write(m_Folder.File(kTerrainScene)));
    }

    // Added to the running scene, as a level loaded additively is.
    static void LoadAdditively() { SceneLoadSupport::LoadSceneFile(kTerrainScene, LevelLoadMode::kAdditive); }

    // One fixed step a frame; the first frame after the clock is cleared moves no time.
    void Frame()
    {
        m_RealTime.Advance(0.02);
        ASSERT_TRUE(PlayerLoop());
    }

    // The loaded terrain component and what it is made of.
    static DurnexBehaviour* TerrainBehaviour() { return SceneLoadSupport::LoadedBehaviour("Terrain"); }
    static E::Terrain* TerrainScript()
    {
        DurnexBehaviour* behaviour = TerrainBehaviour();
        return behaviour != nullptr ? SceneLoadSupport::InstanceOf<E::Terrain>(*behaviour) : nullptr;
    }
    static TerrainInstance* InstanceOf(E::Terrain& terrain) { return static_cast<TerrainInstance*>(terrain.m_TerrainInstance); }

    TestSupport::TempDirectory m_Folder{"terrain-scene"};
    SceneLoadSupport::LevelLoadEnvironment m_Loading;
    std::optional<PhysicsWorldScope> m_World;
    VirtualClock m_RealTime;
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    ::Object* m_TerrainScript = nullptr;
    LightmapSettings* m_Lightmaps = nullptr;
};
} // namespace

TEST_F(TerrainSceneScriptTest, TheLoadedTerrainRegistersAndItsColliderAnswersTheScriptsRaysInThePlayerLoop)
{
    ASSERT_NO_FATAL_FAILURE(WriteTerrainScene());
    ASSERT_NO_FATAL_FAILURE(LoadAdditively());

    // The script's OnEnable made and registered the instance, over the file's data and fields.
    E::Terrain* terrain = TerrainScript();
    ASSERT_NE(terrain, nullptr);
    TerrainInstance* instance = InstanceOf(*terrain);
    ASSERT_NE(instance, nullptr);
    const auto& registered = ITerrainManager::Get()->QueryTerrainList();
    EXPECT_NE(std::find(registered.begin(), registered.end(), instance), registered.end());
    EXPECT_EQ(instance->GetTreeDistance(), 300.0F);
    TerrainData* data = instance->GetTerrainData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<::Object*>(data), NativeOf(terrain->m_TerrainData.Get()));
    EXPECT_TRUE(data->HasUser(&TerrainBehaviour()->GetGameObject()));
    const Heightmap& map = data->GetHeightmap();
    EXPECT_EQ(map.GetSize(), Vector3f(kWidth, kHeight, kLength));
    auto* collider = static_cast<TerrainCollider*>(TerrainBehaviour()->GetGameObject().FindComponent(TerrainCollider::kClassID));
    ASSERT_NE(collider, nullptr);
    ASSERT_NE(collider->GetShape(), nullptr);
    ASSERT_EQ(collider->GetTreeShapes().size(), 1u) << "the tree's prefab has a capsule";
    ASSERT_NEAR(map.GetInterpolatedHeight(kTreeU, kTreeV), kTreeSample / 32766.0F * kHeight, 1e-3F) << "x runs along the width";

    // The probe's Start, in the first frame.
    m_Time->ClearClock();
    ASSERT_TRUE(PlayerLoop());
    const ProbeNotes& notes = Notes();
    ASSERT_TRUE(notes.started);
    EXPECT_EQ(notes.active.Get(), terrain) << "the active terrain is the loaded component";
    EXPECT_EQ(notes.treeDistance, 300.0F);
    const float ground = map.GetInterpolatedHeight(kProbeU, kProbeV);
    EXPECT_FLOAT_EQ(notes.sampled, ground);
    ASSERT_TRUE(notes.downHit);
    EXPECT_EQ(notes.downCollider, collider);
    EXPECT_NEAR(notes.downPoint.y, ground, 2e-2F) << "the ray meets the interpolated surface inside the cell";
    EXPECT_NEAR(notes.downPoint.x, kTerrainX + kWidth * kProbeU, 1e-2F);
    ASSERT_TRUE(notes.middleHit);
    EXPECT_NEAR(notes.middleTexCoord.x, 0.5F, 1e-5F);
    EXPECT_NEAR(notes.middleTexCoord.y, 0.5F, 1e-5F);
    ASSERT_TRUE(notes.treeHit);
    EXPECT_EQ(notes.treeCollider, collider) << "a tree's capsule answers for its terrain collider";
    EXPECT_NEAR(notes.treePoint.x, kTerrainX + kWidth * kTreeU - kTreeRadius, 1e-3F);

    // The dropped ball comes to rest on the ground, stepped by the player loop.
    ASSERT_NE(notes.ball.Get(), nullptr);
    auto* ball = static_cast<GameObject*>(NativeOf(notes.ball.Get()));
    ASSERT_NE(ball, nullptr);
    const float dropped = ball->GetTransform()->GetPosition().y;
    const double fixedBefore = m_Time->GetFixedTime().curTime;
    for (int frame = 0; frame < 120; ++frame)
        ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_NEAR(m_Time->GetFixedTime().curTime - fixedBefore, 120 * 0.02, 0.03) << "120 fixed steps ran";
    const Vector3f at = ball->GetTransform()->GetPosition();
    const float below = map.GetInterpolatedHeight((at.x - kTerrainX) / kWidth, (at.z - kTerrainZ) / kLength);
    EXPECT_LT(at.y, dropped - 1.0F) << "it fell";
    EXPECT_GT(at.y, below);
    EXPECT_LT(at.y - below, 1.0F) << "resting on the surface, not falling through it";

    // Raised by 20: the ray meets the ground 20 higher, the sampled height
    // stays the data's own.
    const float x = kTerrainX + kWidth * kProbeU, z = kTerrainZ + kLength * kProbeV;
    float sampled = 0.0F;
    E::RaycastHit hit{};
    bool hitAfter = false;
    Script([&] {
        Ref<E::Terrain> active = E::Terrain::get_activeTerrain();
        active->get_transform()->set_position(E::Vector3{kTerrainX, 20.0F, kTerrainZ});
        sampled = active->SampleHeight(E::Vector3{x, 0.0F, z});
        hitAfter = CastDown(x, z, hit);
    });
    EXPECT_FLOAT_EQ(sampled, ground);
    ASSERT_TRUE(hitAfter);
    EXPECT_NEAR(hit.m_Point.y, ground + 20.0F, 2e-2F);
    for (const std::string& message : m_Log->Messages())
        EXPECT_EQ(message.find("Exception"), std::string::npos) << message;
}

TEST_F(TerrainSceneScriptTest, AnAdditiveLoadIntoASceneWithThreeLightmapsShiftsTheTerrainsIndexByThree)
{
    m_Lightmaps = SceneFileBuilder::Make<LightmapSettings>();
    ASSERT_NE(m_Lightmaps, nullptr);
    m_Lightmaps->SetLightmaps(std::vector<LightmapData>(3));
    SetManagerInContext(kLightmapSettingsSlot, m_Lightmaps);
    ASSERT_NO_FATAL_FAILURE(WriteTerrainScene(1));
    ASSERT_NO_FATAL_FAILURE(LoadAdditively());

    EXPECT_EQ(m_Lightmaps->GetLightmaps().size(), 4u) << "the scene's lightmap comes after the three";
    E::Terrain* terrain = TerrainScript();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->m_LightmapIndex, 2) << "-1 shifted by 3";
    TerrainInstance* instance = InstanceOf(*terrain);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetLightmapIndex(), 2);
    int read = 0;
    Script([&] { read = terrain->get_lightmapIndex(); });
    EXPECT_EQ(read, 2);

    // The renderers a camera gets for it draw with that index.
    GameObject& eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
    auto* camera = static_cast<Camera*>(eye.FindComponent(Camera::kClassID));
    ASSERT_NE(camera, nullptr);
    GetCameraRegistry().SetCurrentCamera(camera);
    TerrainRendererSet* renderers = instance->GetOrCreateRenderers();
    ASSERT_NE(renderers, nullptr);
    EXPECT_EQ(renderers->terrain->GetLightmapIndex(), 2);
    EXPECT_EQ(renderers->trees->GetLightmapIndex(), 2);
    EXPECT_EQ(renderers->details->GetLightmapIndex(), 2);
    GetCameraRegistry().SetCurrentCamera(nullptr);
}
} // namespace TerrainSceneScriptTests

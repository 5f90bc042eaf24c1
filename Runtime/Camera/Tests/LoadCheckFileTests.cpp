// Lighting objects, cameras and LOD groups read from a damaged scene file:
// the load's checks mend what would draw nothing, and what they tell reaches
// a script log handler that may destroy the object being checked.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LodGroupRegistry.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/TestSupport/SceneFileLoad.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
class CameraLoadCheckFileTest : public LightingSceneTest
{
public:
    // Writes what `build` puts in a scene and loads it as a level load does.
    void WriteAndLoad(const std::function<void(SceneFileBuilder&)>& build, const std::string& fileName)
    {
        {
            SceneFileBuilder scene;
            build(scene);
            ASSERT_TRUE(scene.Write(m_Folder.File(fileName)));
        }
        std::vector<InstanceID> ids;
        ASSERT_TRUE(LoadAndAwakeSceneFile(*m_Files, fileName, &ids));
        m_Files->UnloadFile(fileName);
        m_Loaded.insert(m_Loaded.end(), ids.begin(), ids.end());
    }
    using LightingSceneTest::MakeLight;
    template<class T>
    T* LoadedOne() const
    {
        for (InstanceID id : m_Loaded)
        {
            if (auto* object = dynamic_cast<T*>(ObjectFromInstanceId(id)))
                return object;
        }
        return nullptr;
    }

protected:
    void RegisterExtraClassCallbacks() override
    {
        LightingSceneTest::RegisterExtraClassCallbacks();
        Projector::RegisterClassCallbacks();
        LODGroup::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        LightingSceneTest::SetUp();
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
    }
    void TearDown() override
    {
        for (InstanceID id : m_Loaded)
        {
            if (auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceId(id)))
                DeleteGameObjectForTest(*gameObject);
        }
        m_Loaded.clear();
        DestroyPersistentManager();
        ClearBaseDirectory();
        LightingSceneTest::TearDown();
    }

    static std::vector<Object*> AllOf(ClassID classId)
    {
        std::vector<Object*> objects;
        FindAllObjectsOfClass(classId, &objects, false);
        return objects;
    }

    TestSupport::TempDirectory m_Folder{"camera-load-checks"};
    PersistentManager* m_Files = nullptr;
    std::vector<InstanceID> m_Loaded;
};

// Each check mends and tells what it mended, or warns; a handler of that
// message destroys the object at once, and the engine touches nothing of it
// after. Loaded objects are checked and woken by the load; the others are
// met by their own calls.
TEST_F(CameraLoadCheckFileTest, AnObjectALogHandlerDestroysAtAMessageOfItsOwnIsNotTouchedAgain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* destroyOn;
        LogKind kind;
        ClassID target;
        // Loads a scene file; `victim` names the object when it is no loaded one.
        std::function<void(CameraLoadCheckFileTest&, Object*& victim)> provoke;
    };
    const auto loading = [](std::function<void(SceneFileBuilder&)> build) {
        return [build](CameraLoadCheckFileTest& test, Object*&) {
            static int s_FileNumber = 0;
            test.WriteAndLoad(build, "destroyed" + std::to_string(s_FileNumber++));
        };
    };
    const Case cases[] = {
        {"Light: m_Range is", kLogKindError, Light::kClassID, loading([&](SceneFileBuilder& scene) {
             Light& light = scene.AddComponent<Light>(scene.MakeGameObject("Lamp"));
             light.SetRange(nan);
             light.SetIntensity(nan);
         })},
        {"Projector: m_FieldOfView is not a number", kLogKindError, Projector::kClassID,
         loading([&](SceneFileBuilder& scene) {
             Projector& projector = scene.AddComponent<Projector>(scene.MakeGameObject("Slide"));
             projector.SetFieldOfView(nan);
             projector.SetAspectRatio(nan);
         })},
        {"RenderSettings: m_FogDensity is not a finite number", kLogKindError, RenderSettings::kClassID,
         loading([&](SceneFileBuilder& scene) {
             RenderSettings& settings = *SceneFileBuilder::Make<RenderSettings>();
             settings.SetFogDensity(nan);
             settings.SetLinearFogEnd(nan);
             scene.Add(scene.Keep(settings));
         })},
        {"LightProbes: 1 of 1 probes", kLogKindError, LightProbes::kClassID, loading([&](SceneFileBuilder& scene) {
             LightProbes& probes = *SceneFileBuilder::Make<LightProbes>();
             const Vector3f position(nan, 0, 0);
             const LightProbeCoefficients coefficients;
             const Vector3f ray(0, 1, 0);
             probes.SetData(&position, &coefficients, 1, nullptr, 0, &ray);
             scene.Add(scene.Keep(probes));
         })},
        // Antialiasing and no HDR format: the second warning is not told.
        {"HDR and MultisampleAntiAliasing", kLogKindWarning, Camera::kClassID, loading([](SceneFileBuilder& scene) {
             Camera& camera = scene.AddComponent<Camera>(scene.MakeGameObject("Eye"));
             camera.SetRenderingPath(1);
             camera.SetHDR(true);
         })},
        // The vertex-lit setup meets a light of a type it has no record for.
        {"Unsupported light type", kLogKindError, Light::kClassID,
         [](CameraLoadCheckFileTest& test, Object*& victim) {
             Light& light = test.MakeLight("Odd", kLightPoint);
             light.SetType(7);
             victim = &light;
             light.ApplyFixedFunctionLight(0, 1.0F);
         }},
        // An added scene's lightmaps past the limit.
        {"Can't append 10 lightmaps", kLogKindError, LightmapSettings::kClassID,
         [](CameraLoadCheckFileTest&, Object*& victim) {
             LightmapSettings& settings = Make<LightmapSettings>();
             settings.SetLightmaps(std::vector<LightmapData>(250));
             victim = &settings;
             settings.AppendLightmaps(std::vector<LightmapData>(10));
         }},
    };
    const RenderEnvironment saved = GetRenderEnvironment();
    RenderEnvironment environment = saved;
    environment.qualityAntiAliasing = [] { return 4; };
    SetRenderEnvironment(environment);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.destroyOn);
        // The builder's objects are gone by the time the load tells: new
        // ones then are the loaded ones.
        const std::vector<Object*> before = AllOf(c.target);
        Object* victim = nullptr;
        bool destroyed = false;
        const auto destroy = [&] {
            if (victim != nullptr)
            {
                DestroyObjectImmediate(victim);
                destroyed = true;
                return;
            }
            for (Object* object : AllOf(c.target))
            {
                if (std::find(before.begin(), before.end(), object) == before.end())
                {
                    DestroyObjectImmediate(object);
                    destroyed = true;
                    return;
                }
            }
        };
        {
            TestSupport::LogCapture log;
            TestSupport::LogReaction handler(c.kind, c.destroyOn, destroy);
            c.provoke(*this, victim);
            EXPECT_TRUE(handler.Ran());
            // The message that ended it is the last one told.
            const auto entries = log.Entries();
            ASSERT_FALSE(entries.empty());
            EXPECT_NE(entries.back().message.find(c.destroyOn), std::string::npos) << entries.back().message;
        }
        EXPECT_TRUE(destroyed);
        for (Object* object : AllOf(c.target))
            EXPECT_NE(std::find(before.begin(), before.end(), object), before.end()) << "the object lives on";
    }
    SetRenderEnvironment(saved);
}

// What each eye of a stereo camera was drawn with.
struct LoadCheckStereoEyeRecord
{
    std::vector<bool> finite;
};
LoadCheckStereoEyeRecord& LoadCheckStereoEyes()
{
    static LoadCheckStereoEyeRecord s_Eyes;
    return s_Eyes;
}
bool LoadCheckMatrixIsFinite(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!std::isfinite(m[i]))
            return false;
    }
    return true;
}
void RecordLoadCheckStereoEye(Camera& camera, CameraCullOutput&, int)
{
    LoadCheckStereoEyes().finite.push_back(LoadCheckMatrixIsFinite(camera.GetProjectionMatrix()) &&
                                           LoadCheckMatrixIsFinite(camera.GetWorldToCameraMatrix()));
}

// Values read from a file that would draw nothing: a LOD group whose size or
// reference point is not a finite number is at no distance a level is chosen
// for; a stereo camera whose convergence is zero or not finite, or whose
// separation is not finite, gives each eye infinite or NaN matrices. Each is
// mended with one error naming the field, and what it draws is drawn.
TEST_F(CameraLoadCheckFileTest, ValuesInTheFileThatWouldDrawNothingAreMendedWithAnError)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto lodGroup = [](float size, Vector3f point) {
        return [size, point](SceneFileBuilder& scene) {
            LODGroup& group = scene.AddComponent<LODGroup>(scene.MakeGameObject("Tree"));
            LOD detailed;
            detailed.screenRelativeHeight = 0.5F;
            LOD coarse;
            coarse.screenRelativeHeight = 0.1F;
            group.SetLODs({detailed, coarse});
            group.SetSize(size);
            group.SetLocalReferencePoint(point);
        };
    };
    // Just under a unit in front with a 90 degree view: the unit-sized group
    // fills more than half the screen's height, so its first level is drawn.
    const auto drawsTheFirstLevel = [](CameraLoadCheckFileTest& test) {
        LODGroup* group = test.LoadedOne<LODGroup>();
        ASSERT_NE(group, nullptr);
        ASSERT_GT(group->GetRegistryIndex(), 0);
        CullingParameters camera;
        camera.isOrthographic = false;
        camera.fieldOfView = 90.0F;
        camera.lodPosition = Vector3f(0, 0, -0.9F);
        std::vector<uint8_t> masks(static_cast<size_t>(LodGroupRegistry::Get().GetEntryCount()), 0xEE);
        LodGroupRegistry::Get().SelectLODs(camera, masks.data());
        EXPECT_EQ(masks[static_cast<size_t>(group->GetRegistryIndex())], 1u);
    };
    const auto stereoCamera = [](float convergence, float separation) {
        return [convergence, separation](SceneFileBuilder& scene) {
            Camera& camera = scene.AddComponent<Camera>(scene.MakeGameObject("Eyes", Vector3f(0, 0, -10)));
            camera.SetStereoConvergence(convergence);
            camera.SetStereoSeparation(separation);
        };
    };
    const auto bothEyesSee = [](CameraLoadCheckFileTest&) {
        LoadCheckStereoEyes() = LoadCheckStereoEyeRecord();
        RenderFrame();
        EXPECT_EQ(LoadCheckStereoEyes().finite, (std::vector<bool>{true, true}));
    };
    struct Case
    {
        const char* field;
        std::function<void(SceneFileBuilder&)> build;
        std::function<void(CameraLoadCheckFileTest&)> drawn;
    };
    const Case cases[] = {
        {"LODGroup m_Size", lodGroup(nan, Vector3f(0, 0, 0)), drawsTheFirstLevel},
        {"LODGroup m_Size", lodGroup(inf, Vector3f(0, 0, 0)), drawsTheFirstLevel},
        {"LODGroup m_LocalReferencePoint.x", lodGroup(1.0F, Vector3f(nan, 0, 0)), drawsTheFirstLevel},
        {"LODGroup m_LocalReferencePoint.z", lodGroup(1.0F, Vector3f(0, 0, -inf)), drawsTheFirstLevel},
        {"Camera m_StereoConvergence", stereoCamera(0.0F, 0.022F), bothEyesSee},
        {"Camera m_StereoConvergence", stereoCamera(nan, 0.022F), bothEyesSee},
        {"Camera m_StereoSeparation", stereoCamera(10.0F, inf), bothEyesSee},
    };
    const RenderEnvironment saved = GetRenderEnvironment();
    RenderEnvironment environment = saved;
    environment.stereoEnabled = [] { return true; };
    SetRenderEnvironment(environment);
    SetCameraRenderLoop(&RecordLoadCheckStereoEye);
    int fileNumber = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        {
            TestSupport::LogCapture log;
            WriteAndLoad(c.build, "damaged" + std::to_string(fileNumber++));
            const auto errors = log.Errors();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.field), std::string::npos) << errors[0];
        }
        c.drawn(*this);
        for (InstanceID id : m_Loaded)
        {
            if (auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceId(id)))
                DeleteGameObjectForTest(*gameObject);
        }
        m_Loaded.clear();
    }
    SetRenderEnvironment(saved);
}
} // namespace

// Cameras with script components: the messages of one render reach the
// scripts, and a script that renders its camera from its own
// "OnPostRender" is refused while the outer render completes.
#include <functional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/GraphicsClasses.h"

namespace
{
// Used both to register the image in SetUp and to find it in AddScript, so the two lookups cannot
// drift apart.
constexpr const char* kImage = "CameraScripts.dll";

// Script methods have no access to the fixture, so they log to this function-local static. It
// outlives a single test, which is why SetUp clears it.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}
// Run by the script's "OnPostRender".
std::function<void()>& PostRenderAction()
{
    // Empty by default. An empty std::function converts to false, and OnPostRender then only logs.
    static std::function<void()> s_Action;
    return s_Action;
}

class CameraScript : public CommonClassesTest::EngineObjectLayout
{
public:
    void OnPreCull() { Heard().push_back("OnPreCull"); }
    void OnPreRender() { Heard().push_back("OnPreRender"); }
    void OnWillRenderObject() { Heard().push_back("OnWillRenderObject"); }
    void OnPostRender()
    {
        // Logged before the action runs, so anything a nested render might log would come after
        // this entry.
        Heard().push_back("OnPostRender");
        if (PostRenderAction())
            PostRenderAction()();
    }
    void OnRenderObject() { Heard().push_back("OnRenderObject"); }
};

void RegisterCameraScriptImage(Durnex::Image* image)
{
    using namespace Durnex;
    // FindOpenImage can only find an image that is open, so the engine image is opened before its
    // behaviour class is looked up as the parent.
    OpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<CameraScript>(image, "", "CameraListener")
        .Parent(behaviour)
        .Method<&CameraScript::OnPreCull>("OnPreCull")
        .Method<&CameraScript::OnPreRender>("OnPreRender")
        .Method<&CameraScript::OnWillRenderObject>("OnWillRenderObject")
        .Method<&CameraScript::OnPostRender>("OnPostRender")
        .Method<&CameraScript::OnRenderObject>("OnRenderObject")
        .Build();
}

// A plain function, because the fixture hook takes a function pointer. It adds graphics and camera
// classes to the script layer's usual set.
void RegisterClassesWithCameras()
{
    DurnexTest::RegisterScriptLayerClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
}

class CameraScriptTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        // Set before StartScripts, so that the camera classes are in the registration used at
        // start-up. TearDown puts the default back for later fixtures.
        DurnexTest::FixtureClassRegistration() = &RegisterClassesWithCameras;
        StartScripts(&CommonClassesTest::RegisterEngineImage, kImage, &RegisterCameraScriptImage);
        Heard().clear();
        PostRenderAction() = nullptr;
        ASSERT_NE(GetCameraRegistryPtr(), nullptr);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 320, 240));
    }
    void TearDown() override
    {
        // A test's lambda captures its locals by reference, and those are gone by now. Dropping it
        // first means no message sent during the deletions can reach them. Scene objects are then
        // deleted while scripts still run.
        PostRenderAction() = nullptr;
        DeleteSceneObjects();
        StopScripts();
        DurnexTest::FixtureClassRegistration() = &DurnexTest::RegisterScriptLayerClasses;
    }

    DurnexBehaviour* AddScript(GameObject& gameObject)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kImage), "", "CameraListener");
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_NE(script, nullptr);
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        // The behaviour is tied to its script by instance ID, and this happens before it joins the
        // game object. Both tests call Activate only after that.
        behaviour->SetScript(script->GetInstanceID());
        gameObject.AddComponentInternal(behaviour);
        return behaviour;
    }

    ScopedRecordingGfxDevice m_Device;
};

TEST_F(CameraScriptTest, ScriptsHearTheMessagesOfARenderInOrder)
{
    GameObject& cameraObject = MakeGameObject("Cam");
    auto* camera = Make<Camera>();
    cameraObject.AddComponentInternal(camera);
    AddScript(cameraObject);
    cameraObject.Activate();
    GetCameraRegistry().RenderScreenCameras();
    // OnWillRenderObject is bound but must not appear: the scene holds a camera and a script, with
    // no renderer to be drawn.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnPreCull", "OnPreRender", "OnPostRender", "OnRenderObject"}));
}

TEST_F(CameraScriptTest, RenderingTheCameraFromItsOwnPostRenderIsRefusedOncePerAttempt)
{
    GameObject& cameraObject = MakeGameObject("Cam");
    auto* camera = Make<Camera>();
    cameraObject.AddComponentInternal(camera);
    AddScript(cameraObject);
    cameraObject.Activate();
    int attempts = 0;
    // Captures by reference, so the count is visible to the test. If the nested render got as far
    // as OnPostRender, this action would run again and attempts would exceed 2.
    PostRenderAction() = [&] {
        ++attempts;
        CameraCullOutput output;
        // Marks the empty output as culled, so the attempt goes to Render without a Cull call of
        // its own.
        output.isCulled = true;
        camera->Render(output, Camera::kRenderFlagExplicit);
    };
    m_Log->Clear();
    GetCameraRegistry().RenderScreenCameras();
    // The second render shows that the refusal leaves no lasting state: one attempt and one
    // warning for each outer render, 2 of both in total.
    GetCameraRegistry().RenderScreenCameras();
    EXPECT_EQ(attempts, 2);
    int warnings = 0;
    for (const auto& entry : m_Log->Entries())
    {
        // Unrelated log entries are skipped by this fragment; a matching one must then agree in
        // its full text and name this camera.
        if (entry.message.find("Attempting to render") == std::string::npos)
            continue;
        EXPECT_EQ(entry.message, "Attempting to render from a camera that is currently rendering. Create a copy of the "
                                 "camera (Camear.CopyFrom) if you wish to do this.");
        EXPECT_EQ(entry.instanceId, camera->GetInstanceID());
        ++warnings;
    }
    EXPECT_EQ(warnings, 2);
    // Both outer renders completed: each reached "OnRenderObject".
    EXPECT_EQ(std::count(Heard().begin(), Heard().end(), "OnRenderObject"), 2);
    // The refused inner call must not leave the camera marked as rendering once the outer render
    // is over.
    EXPECT_FALSE(camera->IsRendering());
}
} // namespace

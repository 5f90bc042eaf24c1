// A scene written by our scene writer and loaded through the persistent
// manager holds a script component with OnGUI (the GUI test image); fingers
// go down on the touch table, and the real player loop turns them into GUI
// events, dispatches them, repaints and empties the queue. The touch-to-mouse
// emulation keeps its state for the whole process (a finger an earlier case
// left down would turn the first press into a drag), so each case runs in
// its own.
#include <gtest/gtest.h>
#include <cfloat>
#include <cstring>
#include <functional>
#include <string>
#include <optional>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/IMGUI/TestSupport/GUIScriptFixture.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/GUIFrameRenderer.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/BuiltinResources.h"
#include "Runtime/Graphics/TestSupport/RedColumnTestTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUILayer.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/GUITexture.h"
#include "Runtime/Text/TextLayoutCache.h"
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
using GUIScriptTest::Recorded;
using GUIScriptTest::Seen;

constexpr int kGUISceneWidth = 640;
constexpr int kGUISceneHeight = 1136;

class GUIScenePlayerLoopIsolatedTest : public GUIScriptTest::GUIScriptFixture
{
protected:
    void SetUp() override
    {
        StartGUIScripts();
        if (HasFatalFailure())
            return;
        InstallPlayerGUIHooks();
        m_Input = MakeManager<InputManager>(kInputManagerSlot);
        m_Build = MakeManager<BuildSettings>(kBuildSettingsSlot);
        m_Build->SetUsesOnMouseEvents(true);
        m_Touches.Start(kGUISceneWidth, kGUISceneHeight);
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Loaded)
            DeleteGameObjectWithComponents(*gameObject);
        for (Object* object : m_LoadedOthers)
            DeleteObject(object);
        std::vector<GameObject*>().swap(m_Loaded);
        std::vector<Object*>().swap(m_LoadedOthers);
        DestroyPersistentManager();
        ClearBaseDirectory();
        m_Touches.Stop();
        for (int slot : {kInputManagerSlot, kBuildSettingsSlot})
        {
            Object* manager = static_cast<Object*>(ManagerSlotAt(slot));
            SetManagerInContext(slot, nullptr);
            DeleteObject(manager);
        }
        StopGUIScripts();
    }

    template<class T>
    static T* MakeManager(int slot)
    {
        auto* manager = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(manager, nullptr);
        manager->ResetToDefaults();
        SetManagerInContext(slot, manager);
        return manager;
    }

    // A panel game object with the OnGUI script, and what `more` adds,
    // written into a scene file and loaded back as a level loads.
    void WriteAndLoadPanel(const std::function<void(SceneFileBuilder&)>& more = nullptr, size_t gameObjects = 1)
    {
        {
            SceneFileBuilder scene;
            if (more)
                more(scene);
            GameObject& panel = scene.MakeGameObject("Panel", Vector3f(0, 0, 0), false);
            DurnexScript* script = ScriptOf("GUIScript");
            ASSERT_NE(script, nullptr);
            scene.Keep(*script);
            scene.Add(*script);
            auto& behaviour = scene.AddComponent<DurnexBehaviour>(panel);
            behaviour.SetScript(script->GetInstanceID());
            behaviour.SetEnabled(true);
            panel.SetActiveFlagInternal(true);
            ASSERT_TRUE(scene.Write(m_Folder.File("gui.scene")));
        }
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        ASSERT_FALSE(m_Files->LoadFileOnLoadingThread("gui.scene", pathIds, ids, -1, true, nullptr));
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        m_Files->UnloadFile("gui.scene");
        for (InstanceID id : ids)
        {
            Object* object = ObjectFromInstanceId(id);
            if (auto* gameObject = dynamic_cast<GameObject*>(object))
                m_Loaded.push_back(gameObject);
            else if (object != nullptr && !IsClassDerivedFrom(object->GetClassID(), Component::kClassID))
                m_LoadedOthers.push_back(object);
        }
        ASSERT_EQ(m_Loaded.size(), gameObjects);
    }

    // One frame: the shell's input poll, then the player loop.
    void Frame()
    {
        Recorded().seen.clear();
        Recorded().calls.clear();
        m_Touches.EndFrame();
        ASSERT_TRUE(PlayerLoop());
    }

    TestSupport::TempDirectory m_Folder{"gui-scene"};
    PersistentManager* m_Files = nullptr;
    InputManager* m_Input = nullptr;
    BuildSettings* m_Build = nullptr;
    TouchInjector m_Touches;
    std::vector<GameObject*> m_Loaded;
    std::vector<Object*> m_LoadedOthers;
};

// The panel covers GUI rows 200 to 300 across the screen's left part; it
// uses presses and releases inside itself. At each repaint it notes what
// is still queued.
TEST_F(GUIScenePlayerLoopIsolatedTest, AFingerReachesTheLoadedScriptsOnGUIThroughThePlayerLoop)
{
    ASSERT_NO_FATAL_FAILURE(WriteAndLoadPanel());
    ASSERT_EQ(GetGUIEventDispatcher()->GetBehaviourCount(), 1u) << "the loaded component joined the GUI list";
    std::vector<std::vector<NativeEvent>> queuedAtRepaint;
    Recorded().roles["Panel"].more = [&queuedAtRepaint](NativeEvent& event) {
        const bool inside = Rectf(0, 200, 200, 100).Contains(event.mousePosition);
        if ((event.type == kEventMouseDown || event.type == kEventMouseUp) && inside)
            event.type = kEventUsed;
        if (event.type == kEventRepaint)
        {
            std::vector<NativeEvent> queued;
            for (int32_t i = 0; i < GetGUIEventQueue()->GetEventCount(); ++i)
                queued.push_back(GetGUIEventQueue()->GetEvent(i));
            queuedAtRepaint.push_back(queued);
        }
    };

    // Press at screen (50, 900) from the bottom left: GUI (50, 236).
    const int finger = m_Touches.Down(50, 900);
    ASSERT_NO_FATAL_FAILURE(Frame());
    std::vector<Seen> seen = Recorded().seen;
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].type, kEventLayout);
    EXPECT_EQ(seen[1].type, kEventMouseDown);
    EXPECT_EQ(seen[1].mouse, Vector2f(50, 236));
    EXPECT_EQ(seen[2].type, kEventLayout);
    EXPECT_EQ(seen[3].type, kEventRepaint);
    EXPECT_EQ(seen[3].mouse, Vector2f(50, 236)) << "the repaint carries the finger's position";
    ASSERT_EQ(queuedAtRepaint.size(), 1u);
    for (const NativeEvent& left : queuedAtRepaint[0])
        EXPECT_NE(left.type, kEventMouseDown) << "the used press left the queue";
    EXPECT_EQ(std::count(Recorded().calls.begin(), Recorded().calls.end(), "DoSendMouseEvents 1 1"), 1)
        << "the scripts' mouse events hear that the GUI used the mouse";
    EXPECT_EQ(GetGUIEventQueue()->GetEventCount(), 0) << "nothing survives the frame";

    // Lift: the release where the finger was, then the one far away.
    m_Touches.Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    seen = Recorded().seen;
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].type, kEventLayout);
    EXPECT_EQ(seen[1].type, kEventMouseUp);
    EXPECT_EQ(seen[1].mouse, Vector2f(50, 236));
    EXPECT_EQ(seen[2].type, kEventLayout);
    EXPECT_EQ(seen[3].type, kEventMouseUp);
    EXPECT_EQ(seen[3].mouse, Vector2f(FLT_MAX, FLT_MAX));
    EXPECT_EQ(seen[5].type, kEventRepaint);
    ASSERT_EQ(queuedAtRepaint.size(), 2u);
    ASSERT_EQ(queuedAtRepaint[1].size(), 1u) << "the used release left; the far one hit nothing and stays";
    EXPECT_EQ(queuedAtRepaint[1][0].type, kEventMouseUp);
    EXPECT_EQ(queuedAtRepaint[1][0].mousePosition.x, FLT_MAX);
    EXPECT_EQ(GetGUIEventQueue()->GetEventCount(), 0);

    // A frame without input repaints from the last event ever seen.
    ASSERT_NO_FATAL_FAILURE(Frame());
    ASSERT_EQ(Recorded().seen.size(), 2u);
    EXPECT_EQ(Recorded().seen[1].type, kEventRepaint);
    EXPECT_EQ(Recorded().seen[1].mouse.x, FLT_MAX);
    EXPECT_EQ(std::count(Recorded().calls.begin(), Recorded().calls.end(), "DoSendMouseEvents 0 1"), 1);
}

// The same loaded panel drawn by the player's frames on the real OpenGL ES
// 2.0 device, in a scene that also holds a camera with a GUI layer, a
// bordered GUI texture whose texture is in the file and a GUI text without
// font. The panel's OnGUI pushes a clip 40 pixels wide and draws a label of
// white text through the label's script call, with the built-in GUI
// shaders and font of the file our writer makes. The player's render step
// shows the camera's GUI elements where they compute their rectangles and
// the label's glyphs, none past the clip edge; the layer's hit test finds
// the texture under the finger that pressed it.
class GUISceneFramePixelIsolatedTest : public GUIScenePlayerLoopIsolatedTest
{
protected:
    static constexpr int kSize = 128;
    void SetUp() override
    {
        GUIScenePlayerLoopIsolatedTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterIMGUIInternalCalls();
        m_Touches.Stop();
        m_Touches.Start(kSize, kSize);
        GUILayer::InitializeClass();
        ASSERT_TRUE(CreateDirectoryRecursive(m_Bundle.File("Data")));
        {
            const TestSupport::LogCapture writing;
            ASSERT_TRUE(WriteBuiltinResourcesFile(m_Bundle.File("Data/orvel default resources")));
        }
        RegisterDefaultResourcePaths(m_Bundle.Path());
        ASSERT_NE(BuiltinResourcesInstance(), nullptr);
        BuiltinResourcesInstance()->RegisterAll();
        ASSERT_NO_FATAL_FAILURE(m_Renderer.Start(kSize));
        m_ContentClass = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "GUIContent");
        ASSERT_NE(m_ContentClass, nullptr);
        auto* content = static_cast<GUIScriptTest::ScriptGUIContent*>(NewScriptObject(m_ContentClass));
        m_ContentPin = NewPinnedObjectHandle(content);
        content->m_Text = Durnex::Ref<System::String>(NewScriptString("WWWWWWWWWW"));
        m_Content = content;
        m_Style.m_States[0].m_TextColor = ColorRGBA(1, 1, 1, 1);
    }
    void TearDown() override
    {
        if (m_ContentPin != 0)
            FreeObjectHandle(m_ContentPin);
        // The scene goes while the camera registry and the device are there.
        for (GameObject* gameObject : m_Loaded)
            DeleteGameObjectWithComponents(*gameObject);
        for (Object* object : m_LoadedOthers)
            DeleteObject(object);
        m_Loaded.clear();
        m_LoadedOthers.clear();
        m_Renderer.Stop();
        GUILayer::CleanupClass();
        GUIScenePlayerLoopIsolatedTest::TearDown();
    }

    TestSupport::TempDirectory m_Bundle{"gui-scene-bundle"};
    GUIFrameRenderer m_Renderer;
    ScriptClass m_ContentClass = nullptr;
    ScriptingObjectPtr m_Content = nullptr;
    ScriptObjectHandle m_ContentPin = 0;
    GUIStyle m_Style;
};

TEST_F(GUISceneFramePixelIsolatedTest, PlayerFramesDrawTheLoadedCamerasGUIElementsAndTheScriptsLabelInsideItsClip)
{
    ASSERT_NO_FATAL_FAILURE(WriteAndLoadPanel(
        [](SceneFileBuilder& scene) {
            auto& texture = static_cast<Texture2D&>(scene.Keep(*SceneFileBuilder::Make<Texture2D>()));
            EXPECT_TRUE(FillRedColumnTestTexture(texture));
            scene.Add(texture);
            GameObject& eye = scene.MakeGameObject("Eye");
            Camera& camera = scene.AddComponent<Camera>(eye);
            camera.SetClearFlags(Camera::kClearSolidColor);
            camera.SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
            scene.AddComponent<GUILayer>(eye);
            // Centred at viewport (0.75, 0.5), unscaled, 32 x 32 pixels.
            GameObject& plate = scene.MakeGameObject("Plate", Vector3f(0.75F, 0.5F, 0));
            plate.GetTransform()->SetLocalScale(Vector3f(0, 0, 1));
            GUITexture& element = scene.AddComponent<GUITexture>(plate);
            element.SetTexture(PPtr<Texture>(&texture));
            element.SetPixelInset(Rectf(-16, -16, 32, 32));
            element.SetBorders(1, 0, 0, 0);
            GameObject& caption = scene.MakeGameObject("Caption", Vector3f(0.5F, 0.1F, 1));
            GUIText& text = scene.AddComponent<GUIText>(caption);
            text.SetText("Hi");
            text.SetColor(PackedColorRGBA(255, 255, 0, 255));
        },
        4));
    GUITexture* plate = nullptr;
    GUIText* caption = nullptr;
    GUILayer* layer = nullptr;
    for (GameObject* gameObject : m_Loaded)
    {
        if (std::string(gameObject->GetName()) == "Plate")
            plate = static_cast<GUITexture*>(gameObject->FindComponent(GUITexture::kClassID));
        else if (std::string(gameObject->GetName()) == "Caption")
            caption = static_cast<GUIText*>(gameObject->FindComponent(GUIText::kClassID));
        else if (std::string(gameObject->GetName()) == "Eye")
            layer = static_cast<GUILayer*>(gameObject->FindComponent(GUILayer::kClassID));
    }
    ASSERT_TRUE(plate != nullptr && caption != nullptr && layer != nullptr);
    auto* push = ResolveTypedInternalCall<void(Rectf*, Vector2f*, Vector2f*, bool)>("OrvelEngine.GUIClip::INTERNAL_CALL_Push");
    auto* pop = ResolveTypedInternalCall<void()>("OrvelEngine.GUIClip::Pop");
    auto* doLabel = ResolveTypedInternalCall<void(Rectf*, ScriptingObjectPtr, void*)>("OrvelEngine.GUI::INTERNAL_CALL_DoLabel");
    ASSERT_TRUE(push != nullptr && pop != nullptr && doLabel != nullptr);
    int repaints = 0;
    Recorded().roles["Panel"].more = [&](NativeEvent& event) {
        repaints += event.type == kEventRepaint ? 1 : 0;
        Rectf clip(0, 0, 40, kSize);
        Vector2f none(0, 0);
        push(&clip, &none, &none, false);
        Rectf label(8, 20, 120, 24);
        doLabel(&label, m_Content, &m_Style);
        pop();
    };
    // A finger down and up over the label: input frames of the player loop.
    // The test image's font has no parameter for the texture-rebuilt event
    // the built-in font's first load raises: its exception is logged there.
    std::vector<uint8_t> pixels;
    {
        const TestSupport::LogCapture frames;
        const int finger = m_Touches.Down(96, 64);
        ASSERT_NO_FATAL_FAILURE(Frame());
        m_Touches.Lift(finger);
        ASSERT_NO_FATAL_FAILURE(Frame());
        EXPECT_EQ(repaints, 2) << "each player frame repaints";
        pixels = m_Renderer.RenderedFrame();
        EXPECT_EQ(repaints, 3);
        for (const TestSupport::LoggedEntry& entry : frames.Entries())
            EXPECT_EQ(entry.message.find("GUI"), std::string::npos) << entry.message;
    }
    // Where the finger went down the layer finds the texture.
    EXPECT_EQ(layer->HitTest(Vector2f(96, 64)), plate);
    EXPECT_EQ(layer->HitTest(Vector2f(20, 64)), nullptr);
    // The texture over (80, 48) to (112, 80) from the bottom left: its
    // left column red at its own size, the rest green.
    EXPECT_EQ(plate->ComputeScreenRect(Rectf(0, 0, kSize, kSize)), Rectf(80, 48, 32, 32));
    auto rgbAt = [&](int x, int row) {
        const uint8_t* rgb = &pixels[(static_cast<size_t>(row) * kSize + x) * 4];
        return std::vector<int>{rgb[0], rgb[1], rgb[2]};
    };
    EXPECT_EQ(rgbAt(80, 64), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgbAt(81, 64), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(rgbAt(111, 79), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(rgbAt(112, 64), (std::vector<int>{0, 0, 255}));
    // The caption's yellow glyphs inside its screen rect.
    const Rectf textRect = caption->ComputeScreenRect(Rectf(0, 0, kSize, kSize));
    int yellowInside = 0, yellowOutside = 0;
    for (int row = 0; row < kSize; ++row)
        for (int x = 0; x < kSize; ++x)
        {
            const std::vector<int> rgb = rgbAt(x, row);
            if (rgb[2] >= 128 || (x >= 80 && x < 112 && row >= 48 && row < 80))
                continue;
            const bool within = x >= textRect.x && x < textRect.x + textRect.width && row >= textRect.y && row < textRect.y + textRect.height;
            (within ? yellowInside : yellowOutside) += 1;
        }
    EXPECT_GT(yellowInside, 10);
    EXPECT_EQ(yellowOutside, 0);
    int inside = 0, outside = 0;
    for (int row = 0; row < kSize; ++row)
        for (int x = 0; x < kSize; ++x)
        {
            const uint8_t* rgb = &pixels[(static_cast<size_t>(row) * kSize + x) * 4];
            const bool inCaption = x >= textRect.x && x < textRect.x + textRect.width && row >= textRect.y && row < textRect.y + textRect.height;
            if ((rgb[0] < 16 && rgb[1] < 16 && rgb[2] > 240) || rgb[2] < 128 || inCaption || (x >= 80 && x < 112 && row >= 48 && row < 80))
                continue;
            // GUI rows run down from the top.
            const int y = kSize - 1 - row;
            const bool within = x < 40 && y >= 20 && y < 44;
            (within ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 30) << "the label's glyphs";
    EXPECT_EQ(outside, 0) << "nothing past the clip or outside the label";
    Recorded().roles["Panel"].more = nullptr;
}
} // namespace


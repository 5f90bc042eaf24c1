// A scene written by our scene writer and loaded through the persistent
// manager holds a script component with OnGUI (the GUI test image); fingers
// go down on the touch table, and the real player loop turns them into GUI
// events, dispatches them, repaints and empties the queue.
#include <gtest/gtest.h>
#include <cfloat>
#include <optional>
#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/IMGUI/TestSupport/GUIScriptFixture.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Serialize/Persistence/PersistentManager.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "tools/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
using GUIScriptTest::Recorded;
using GUIScriptTest::Seen;

constexpr int kGUISceneWidth = 640;
constexpr int kGUISceneHeight = 1136;

class GUIScenePlayerLoopTest : public GUIScriptTest::GUIScriptFixture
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

    // A panel game object with the OnGUI script, written into a scene file
    // and loaded back as a level loads.
    void WriteAndLoadPanel()
    {
        {
            SceneFileBuilder scene;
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
        ASSERT_EQ(m_Loaded.size(), 1u);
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
TEST_F(GUIScenePlayerLoopTest, AFingerReachesTheLoadedScriptsOnGUIThroughThePlayerLoop)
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
} // namespace

// The permission dialog from end to end in the player: a check scene written
// by our scene writer and loaded through the persistent manager holds a
// script that asks for the camera at its start, with an operation it waits
// on. The game's script list names neither the dialog's script nor the GUI
// skin's: after the engine's graphics start-up both are found by name in
// the bundle's built-in file. The player loop makes the dialog object, the
// real OpenGL ES 2.0 device shows the dialog centred, a finger's press and
// release on its allow button grant the mode and complete the operation
// once, and the dialog object is gone a frame later.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Classes/Tests/ScriptScenePlayerFixture.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Streaming/BuiltinResources.h"
#include "Runtime/Streaming/UserAuthorization.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/GUIClasses.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace UserAuthorizationPlayerTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr const char* kCheckImage = "PermissionCheckScripts.dll";
// Wide and high enough for the dialog's 385 x 155 window.
constexpr int kScreen = 400;

// What the asking script's operation went through.
struct OperationNotes
{
    int completions = 0;
    bool deleted = false;
};
OperationNotes& Notes()
{
    static OperationNotes s_Notes;
    return s_Notes;
}

// What a script waits on while the user answers.
class PermissionOperation : public AsyncOperation
{
public:
    bool HasFinished() const override { return false; }
    float ProgressFraction() const override { return 0.0F; }

protected:
    ~PermissionOperation() override { Notes().deleted = true; }
};

void CountCompletion(Object*, void*)
{
    ++Notes().completions;
}

// The check scene's script: at its start it asks for the camera (mode 1),
// its game object the target of the operation's completion.
class PermissionAsker : public E::DurnexBehaviour
{
public:
    void Start()
    {
        UserAuthorizationRecord& record = GetUserAuthorizationRecord();
        auto* operation = new PermissionOperation();
        auto* holder = static_cast<::Object*>(GetScriptObjectNativePtr(get_ownerGameObject().Get()));
        operation->SetCompletionCallback(&CountCompletion, holder, nullptr, nullptr);
        record.pendingOperation = operation;
        record.requestedModes = 1;
    }
};

void RegisterCheckScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<PermissionAsker>(image, "", "PermissionAsker")
        .Parent<E::DurnexBehaviour>()
        .Method<&PermissionAsker::Start>("Start")
        .Build();
}

namespace
{
class UserAuthorizationPlayerTest : public ScriptScenePlayerFixture
{
protected:
    UserAuthorizationPlayerTest() : ScriptScenePlayerFixture(kCheckImage, &RegisterCheckScripts, kScreen, "permission-check-scene") {}

    void SetUp() override
    {
        Notes() = OperationNotes();
        GetUserAuthorizationRecord() = UserAuthorizationRecord();
        ASSERT_NO_FATAL_FAILURE(StartScriptsAndInput());
        ASSERT_NO_FATAL_FAILURE(StartFilesAndDevice());
        ASSERT_NO_FATAL_FAILURE(Frame());
        GetGUIEventQueue()->Clear();
    }
    void TearDown() override
    {
        StopSceneAndFiles();
        StopScriptsAndInput();
        GetUserAuthorizationRecord() = UserAuthorizationRecord();
    }

    // The check scene, written and loaded back as a level loads.
    void WriteAndLoadCheckScene()
    {
        SceneFileBuilder scene;
        GameObject& asker = scene.MakeGameObject("Asker", Vector3f(0, 0, 0), false);
        ASSERT_NE(SceneLoadSupport::AddWrittenScriptComponent(scene, asker, kCheckImage, "PermissionAsker"), nullptr);
        asker.SetActiveFlagInternal(true);
        ASSERT_NO_FATAL_FAILURE(WriteAndLoadScene(scene, "permission.scene"));
    }

    void Frame()
    {
        m_Touches.EndFrame();
        m_Clock->SetTime(m_Clock->GetFrameTime() + 1.0 / 60.0);
        ASSERT_TRUE(PlayerLoop());
    }
    static GameObject* DialogObject()
    {
        const InstanceID id = GetUserAuthorizationRecord().dialog;
        return id != 0 ? dynamic_cast<GameObject*>(FindLiveObject(id)) : nullptr;
    }
};

TEST_F(UserAuthorizationPlayerTest, TheCheckScenesRequestShowsTheBuiltInDialogAndItsAllowButtonGrantsOnce)
{
    for (const char* name : {"UserAuthorizationDialog", "GUISkin"})
        EXPECT_EQ(m_Manager->FindScriptByClassName(name), nullptr) << name << " is not in the game's list";
    ASSERT_TRUE(InitializeEngineGraphics());
    GetUserAuthorizationRecord().grantedModes = 0;
    ASSERT_NO_FATAL_FAILURE(WriteAndLoadCheckScene());
    ASSERT_NO_FATAL_FAILURE(Frame());
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(GetUserAuthorizationRecord().requestedModes, 1) << "the check scene asked at its start";

    // The dialog object carries the built-in file's dialog script, found by name.
    GameObject* dialogObject = DialogObject();
    ASSERT_NE(dialogObject, nullptr);
    auto* behaviour = static_cast<DurnexBehaviour*>(dialogObject->FindComponentExactClass(DurnexBehaviour::kClassID));
    ASSERT_NE(behaviour, nullptr);
    DurnexScript* dialogScript = m_Manager->FindScriptByClassName("UserAuthorizationDialog");
    ASSERT_NE(dialogScript, nullptr);
    EXPECT_EQ(dialogScript, FindBuiltinResource(DurnexScript::kClassID, "UserAuthorizationDialog"));
    EXPECT_TRUE(dialogScript->IsPersistent()) << "read from the built-in file";
    EXPECT_EQ(behaviour->GetScript(), dialogScript);
    // Its skin was made by the skin script's name: the built-in file's too.
    DurnexScript* skinScript = m_Manager->FindScriptByClassName("GUISkin");
    ASSERT_NE(skinScript, nullptr);
    EXPECT_EQ(skinScript, FindBuiltinResource(DurnexScript::kClassID, "GUISkin"));
    EXPECT_EQ(m_Log->CountContaining("skin cannot be made"), 0u);
    EXPECT_EQ(m_Log->CountContaining("too small"), 0u);

    // Centred on the device: the window over the blue clear in the 385 x 155
    // rect at (400 / 2 - 192, 400 / 2 - 77), the rest blue.
    const E::Rect rect{8, 123, 385, 155};
    const std::vector<uint8_t> pixels = m_Renderer.RenderedFrame();
    const std::vector<int> blue = ColourAt(pixels, 2, 2);
    EXPECT_EQ(ColourAt(pixels, kScreen - 3, kScreen - 3), blue);
    int left = -1;
    int right = -1;
    for (int x = 0; x < kScreen; ++x)
    {
        if (ColourAt(pixels, x, 200) == blue)
            continue;
        left = left < 0 ? x : left;
        right = x;
    }
    EXPECT_EQ(left, 8) << "the window's left side";
    EXPECT_EQ(right, 8 + 385 - 1) << "and its right side";
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < kScreen; ++y)
    {
        if (ColourAt(pixels, 200, y) == blue)
            continue;
        top = top < 0 ? y : top;
        bottom = y;
    }
    EXPECT_EQ(top, 123) << "the window's top";
    EXPECT_EQ(bottom, 123 + 155 - 1) << "and its bottom";
    int covered = 0;
    for (int y = 130; y < 270; y += 4)
        for (int x = 16; x < 385; x += 4)
            covered += ColourAt(pixels, x, y) != blue ? 1 : 0;
    EXPECT_GT(covered, 90 * 35 / 2) << "the dialog's window covers its rect";

    // The allow button: the last cell of the window's bottom row, inside the window's rect.
    Ref<E::LayoutState> state;
    ASSERT_TRUE(E::GUILayoutUtility::windowLayoutsById->TryGetValue(0, state));
    Ref<E::LayoutCellGroup> buttons = Durnex::Cast<E::LayoutCellGroup>(state->topGroup->cells->get_Item(3));
    ASSERT_TRUE(buttons);
    ASSERT_EQ(buttons->cells->get_Count(), 5);
    const E::Rect allow = buttons->cells->get_Item(4)->placedRect;
    EXPECT_LE(allow.x + allow.width, rect.width);
    EXPECT_LE(allow.y + allow.height, rect.height);
    const float x = rect.x + allow.x + allow.width / 2;
    const float y = rect.y + allow.y + allow.height / 2;
    // The touch table counts y up from the bottom.
    const int finger = m_Touches.Down(x, static_cast<float>(kScreen) - y);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(Notes().completions, 0) << "a press alone answers nothing";
    m_Touches.Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    UserAuthorizationRecord& record = GetUserAuthorizationRecord();
    EXPECT_EQ(record.requestedModes, 0);
    EXPECT_EQ(record.grantedModes, 1) << "allow grants the camera";
    EXPECT_EQ(record.pendingOperation, nullptr);
    EXPECT_EQ(Notes().completions, 1);
    EXPECT_TRUE(Notes().deleted) << "the record let its operation go";
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(DialogObject(), nullptr) << "the dialog object is gone a frame later";
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(Notes().completions, 1);
    for (const std::string& message : m_Log->Messages())
        EXPECT_EQ(message.find("Exception"), std::string::npos) << message;
}
} // namespace
} // namespace UserAuthorizationPlayerTests

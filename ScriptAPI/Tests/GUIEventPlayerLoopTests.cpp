// The script GUI event and text generator in the player loop: a scene
// written by our scene writer and loaded through the persistent manager
// holds a script component whose OnGUI reads the current event, pops what
// is still queued and uses the press that fingers on the touch table made;
// its Start lays a text out in the built-in font.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/GUIFrameRenderer.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Streaming/BuiltinResources.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/GUISkin.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Streaming/UserAuthorization.h"
#include "ScriptAPI/GUILayoutUtility.h"
#include "ScriptAPI/LayoutCell.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/TextGenerator.h"
#include "ScriptAPI/UserAuthorizationDialog.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace GUIEventPlayerLoopTests
{
namespace E = OrvelEngine;
using Durnex::Ref;
using E::EventType;

constexpr const char* kPressImage = "PressScripts.dll";
constexpr int kPressSceneWidth = 640;
constexpr int kPressSceneHeight = 1136;

// What the panel's script saw: one line per OnGUI call and per popped event.
struct PressNotes
{
    std::vector<std::string> lines;
    bool currentWasMaster = true;
    bool currentWasStatesRecord = true;
    int32_t visibleCharacters = -1;
    int32_t vertexCount = -1;
    int32_t quadsWithArea = -1;
    bool laidOut = false;
};
PressNotes& Notes()
{
    static PressNotes s_Notes;
    return s_Notes;
}

std::string PressLine(const char* what, const Ref<E::Event>& event)
{
    const E::Vector2 position = event->get_mousePosition();
    return std::string(what) + " " + std::to_string(static_cast<int>(event->get_rawType())) + " " +
           std::to_string(static_cast<int>(position.x)) + "," + std::to_string(static_cast<int>(position.y)) + " x" +
           std::to_string(event->get_clickCount());
}

// Uses presses: at the first, takes every event still queued.
class PressPanel : public E::DurnexBehaviour
{
public:
    void Start()
    {
        Ref<E::Font> font = Durnex::Cast<E::Font>(E::Resources::GetBuiltinResource(Durnex::TypeOf<E::Font>(), Durnex::NewString("Arial.ttf")));
        if (font.Get() == nullptr)
            return;
        Ref<E::TextGenerator> generator = Durnex::New<E::TextGenerator>();
        E::TextSettingsRecord settings{};
        settings.font = font;
        settings.color = E::Color{1.0F, 1.0F, 1.0F, 1.0F};
        settings.fontSize = 32;
        settings.scaleFactor = 1.0F;
        settings.lineSpacing = 1.0F;
        settings.generationExtents = E::Vector2{400.0F, 100.0F};
        Notes().laidOut = generator->GenerateIfChanged(Durnex::NewString("Hello"), settings);
        Notes().vertexCount = generator->get_vertexCount();
        Notes().visibleCharacters = generator->get_visibleCharacterCount();
        Ref<E::TextGenerator::VertexList> vertices = generator->get_verts();
        int32_t withArea = 0;
        for (int32_t quad = 0; quad + 1 < vertices->get_Count() / 4; ++quad)
        {
            const E::Vector3 a = vertices->get_Item(quad * 4).position;
            const E::Vector3 c = vertices->get_Item(quad * 4 + 2).position;
            withArea += a.x != c.x && a.y != c.y ? 1 : 0;
        }
        Notes().quadsWithArea = withArea;
        generator->Dispose();
    }

    void OnGUI()
    {
        Ref<E::Event> current = E::Event::get_current();
        Notes().currentWasMaster = Notes().currentWasMaster && current.Get() == E::Event::masterEvent.Get();
        Notes().currentWasStatesRecord = Notes().currentWasStatesRecord && current->m_Ptr == &GetGUIState().GetCurrentEvent();
        Notes().lines.push_back(PressLine("gui", current));
        if (current->get_type() != EventType::MouseDown)
            return;
        Ref<E::Event> popped = Durnex::New<E::Event>();
        while (E::Event::PopEvent(popped))
            Notes().lines.push_back(PressLine("popped", popped));
        current->Use();
    }
};

// What the button panel's OnGUI and its window saw.
struct TapNotes
{
    int32_t clicks = 0;
    int32_t windowRuns = 0;
    int32_t windowPresses = 0;
};
TapNotes& Taps()
{
    static TapNotes s_Taps;
    return s_Taps;
}

constexpr E::Rect kTapButton{40.0F, 200.0F, 200.0F, 80.0F};
constexpr E::Rect kTapWindow{300.0F, 200.0F, 200.0F, 200.0F};

// Takes the presses on the window, as a window's handle does.
void TapWindowContents(int32_t)
{
    ++Taps().windowRuns;
    Ref<E::Event> current = E::Event::get_current();
    if (current->get_type() != EventType::MouseDown)
        return;
    ++Taps().windowPresses;
    current->Use();
}

// A button and a window, in styles of its own.
class ButtonPanel : public E::DurnexBehaviour
{
public:
    Ref<E::GUIStyle> look;
    void OnGUI()
    {
        if (look.Get() == nullptr)
            look = Durnex::New<E::GUIStyle>();
        if (E::GUI::ButtonWithContent(kTapButton, E::GUIContent::ScratchText(Durnex::NewString("Tap")), look))
            ++Taps().clicks;
        E::GUI::WindowWithContent(7, kTapWindow, E::GuiWindowCallback::Create<&TapWindowContents>(),
                                  E::GUIContent::ScratchText(Durnex::NewString("Window")), look);
    }
};

// A button with a text and a window with a title, both in the current
// (default) skin; the window covers the button's right part.
constexpr E::Rect kSkinnedButton{8.0F, 8.0F, 80.0F, 32.0F};
constexpr E::Rect kSkinnedWindow{56.0F, 24.0F, 64.0F, 64.0F};

class SkinnedPanel : public E::DurnexBehaviour
{
public:
    void OnGUI()
    {
        if (E::GUI::ButtonWithText(kSkinnedButton, Durnex::NewString("Go")))
            ++Taps().clicks;
        E::GUI::WindowWithText(7, kSkinnedWindow, E::GuiWindowCallback::Create<&TapWindowContents>(), Durnex::NewString("Win"));
    }
};

// An event that counts its finalizations.
class CountedPressEvent : public E::Event
{
public:
    static int& Finalized()
    {
        static int s_Finalized = 0;
        return s_Finalized;
    }
    void Finalize() override
    {
        ++Finalized();
        E::Event::Finalize();
    }
};

// Every script exception the capture saw fails the test: an entry of kind
// exception, or a message naming one.
void ExpectNoScriptException(const TestSupport::LogCapture& log)
{
    for (const TestSupport::LoggedEntry& entry : log.Entries())
        EXPECT_TRUE(entry.kind != kLogKindException && entry.message.find("Exception") == std::string::npos)
            << "script exception: " << entry.message;
}

// Its OnGUI raises at its first pass only.
class ThrowingPanel : public E::DurnexBehaviour
{
public:
    void OnGUI()
    {
        if (++Taps().clicks == 1)
            Durnex::ThrowInvalidOperationException("the panel failed");
    }
};

// Opens a scroll view in every pass and closes it again, except at its first
// pass, which raises between the two; notes how many records were open when
// each pass began.
std::vector<int32_t>& RecordsAtPassStart()
{
    static std::vector<int32_t> s_Counts;
    return s_Counts;
}

class ThrowingScrollPanel : public E::DurnexBehaviour
{
public:
    void OnGUI()
    {
        E::GUI::cctor();
        RecordsAtPassStart().push_back(E::GUI::scrollViewRecords->get_Count());
        const E::Rect frame{10.0F, 10.0F, 100.0F, 100.0F};
        E::GUI::OpenScrollView(frame, E::Vector2{0.0F, 0.0F}, E::Rect{0.0F, 0.0F, 50.0F, 50.0F}, false, false,
                               E::GUIStyle::get_none(), E::GUIStyle::get_none(), E::GUIStyle::get_none());
        if (++Taps().clicks == 1)
            Durnex::ThrowInvalidOperationException("the scroll panel failed");
        E::GUI::CloseScrollView(false);
    }
};

// A window laid out automatically: it starts at (30, 40) smaller than its
// contents, and the layout writes the size they need back into the window list.
constexpr E::Rect kLayoutWindowStart{30.0F, 40.0F, 10.0F, 10.0F};
constexpr int32_t kLayoutWindowId = 9;

void LayoutWindowContents(int32_t)
{
    ++Taps().windowRuns;
    E::GUILayoutControls::AutoTextButton(Durnex::NewString("A button laid out"), nullptr);
    E::GUILayoutUtility::AddSpace(30.0F);
    E::GUILayoutControls::AutoTextLabel(Durnex::NewString("And a label"), nullptr);
}

class LayoutWindowPanel : public E::DurnexBehaviour
{
public:
    E::Rect rect;
    void OnGUI()
    {
        ++Taps().clicks;
        if (rect.width == 0.0F)
            rect = kLayoutWindowStart;
        rect = E::GUILayoutControls::LayoutWindow(kLayoutWindowId, rect, E::GuiWindowCallback::Create<&LayoutWindowContents>(),
                                                  Durnex::NewString("Laid out"), nullptr);
    }
};

void RegisterPressScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<CountedPressEvent>(image, "", "CountedPressEvent").Parent<E::Event>().Build();
    ClassBuilder<SkinnedPanel>(image, "", "SkinnedPanel").Parent<E::DurnexBehaviour>().Method<&SkinnedPanel::OnGUI>("OnGUI").Build();
    ClassBuilder<ButtonPanel>(image, "", "ButtonPanel")
        .Parent<E::DurnexBehaviour>()
        .Field("look", &ButtonPanel::look, {.flags = kFieldPrivate | kFieldNotSerialized})
        .Method<&ButtonPanel::OnGUI>("OnGUI")
        .Build();
    ClassBuilder<LayoutWindowPanel>(image, "", "LayoutWindowPanel")
        .Parent<E::DurnexBehaviour>()
        .Field("rect", &LayoutWindowPanel::rect, {.flags = kFieldPrivate | kFieldNotSerialized})
        .Method<&LayoutWindowPanel::OnGUI>("OnGUI")
        .Build();
    ClassBuilder<ThrowingPanel>(image, "", "ThrowingPanel")
        .Parent<E::DurnexBehaviour>()
        .Method<&ThrowingPanel::OnGUI>("OnGUI")
        .Build();
    ClassBuilder<ThrowingScrollPanel>(image, "", "ThrowingScrollPanel")
        .Parent<E::DurnexBehaviour>()
        .Method<&ThrowingScrollPanel::OnGUI>("OnGUI")
        .Build();
    ClassBuilder<PressPanel>(image, "", "PressPanel")
        .Parent<E::DurnexBehaviour>()
        .Method<&PressPanel::Start>("Start")
        .Method<&PressPanel::OnGUI>("OnGUI")
        .Build();
}

namespace
{
class GUIEventPlayerLoopTest : public SceneTest::Fixture
{
protected:
    void SetUp() override
    {
        Notes() = PressNotes();
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kPressImage, &RegisterPressScripts, MessageTables()));
        m_Manager = EngineScriptStartup::InstallScriptManager(kPressImage);
        m_Log.reset();
        m_Log.emplace();
        m_Clock.emplace();
        m_Input = MakeManager<InputManager>(kInputManagerSlot);
        m_Touches.Start(kPressSceneWidth, kPressSceneHeight);
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
        // The built-in file of the bundle, with its default font.
        ASSERT_TRUE(CreateDirectoryRecursive(m_Folder.File("Data")));
        ASSERT_TRUE(WriteBuiltinResourcesFile(m_Folder.File("Data/orvel default resources")));
        RegisterDefaultResourcePaths(m_Folder.Path());
        ASSERT_NE(BuiltinResourcesInstance(), nullptr);
        BuiltinResourcesInstance()->RegisterAll();
        // The touch emulation keeps its buttons from frame to frame, over
        // earlier tests too: a frame without fingers lets them go.
        ASSERT_NO_FATAL_FAILURE(Frame());
        GetGUIEventQueue()->Clear();
    }
    void TearDown() override
    {
        GetGUIEventQueue()->Clear();
        GetGUIState().SetCurrentEventRecord(nullptr);
        DestroyScene();
        // By id: the scene's teardown may have taken some of them (the script) already.
        for (InstanceID id : m_LoadedOthers)
            if (::Object* live = FindLiveObject(id))
                DeleteObject(live);
        std::vector<InstanceID>().swap(m_LoadedOthers);
        DestroyPersistentManager();
        ClearBaseDirectory();
        m_Touches.Stop();
        SetManagerInContext(kInputManagerSlot, nullptr);
        DeleteObject(m_Input);
        m_Clock.reset();
        m_Log.reset();
        std::vector<std::string>().swap(Notes().lines);
        EngineScriptStartup::StopEngine(m_Manager);
    }

    // A test that starts the engine's graphics leaves the message handler
    // tables to that start, as the player does.
    virtual EngineScriptStartup::MessageTables MessageTables() const
    {
        return EngineScriptStartup::MessageTables::BuiltAtStart;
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

    // A panel game object with the press script, written into a scene file
    // and loaded back as a level loads.
    void WriteAndLoadPanel(const char* className = "PressPanel")
    {
        {
            SceneFileBuilder scene;
            GameObject& panel = scene.MakeGameObject("Panel", Vector3f(0, 0, 0), false);
            ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kPressImage), "", className);
            ASSERT_NE(klass, nullptr);
            DurnexScript* script = CreateDurnexScriptForClass(klass);
            ASSERT_NE(script, nullptr);
            scene.Keep(*script);
            scene.Add(*script);
            auto& behaviour = scene.AddComponent<DurnexBehaviour>(panel);
            behaviour.SetScript(script->GetInstanceID());
            behaviour.SetEnabled(true);
            panel.SetActiveFlagInternal(true);
            ASSERT_TRUE(scene.Write(m_Folder.File("press.scene")));
        }
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        ASSERT_FALSE(m_Files->LoadFileOnLoadingThread("press.scene", pathIds, ids, -1, true, nullptr));
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        m_Files->UnloadFile("press.scene");
        int gameObjects = 0;
        for (InstanceID id : ids)
        {
            ::Object* object = ObjectFromInstanceId(id);
            if (dynamic_cast<GameObject*>(object) != nullptr)
                ++gameObjects;
            else if (object != nullptr && !IsClassDerivedFrom(object->GetClassID(), Component::kClassID))
                m_LoadedOthers.push_back(object->GetInstanceID());
        }
        ASSERT_EQ(gameObjects, 1);
    }

    void Frame()
    {
        Notes().lines.clear();
        m_Touches.EndFrame();
        m_Clock->SetTime(m_Clock->GetFrameTime() + 1.0 / 60.0);
        ASSERT_TRUE(PlayerLoop());
    }

    TestSupport::TempDirectory m_Folder{"gui-event-scene"};
    PersistentManager* m_Files = nullptr;
    InputManager* m_Input = nullptr;
    TouchInjector m_Touches;
    std::vector<InstanceID> m_LoadedOthers;
};

TEST_F(GUIEventPlayerLoopTest, OnGUIReadsTheMasterEventPopsTheQueueAndUsesThePress)
{
    ASSERT_NO_FATAL_FAILURE(WriteAndLoadPanel());
    ASSERT_EQ(GetGUIEventDispatcher()->GetBehaviourCount(), 1u);

    // A key press waits in the queue; a finger goes down at screen (50, 900)
    // from the bottom left: GUI (50, 236).
    NativeEvent key;
    key.type = kEventKeyDown;
    key.keyCode = 97;
    key.character = 'a';
    GetGUIEventQueue()->QueueEvent(key);
    m_Touches.Down(50, 900);
    ASSERT_NO_FATAL_FAILURE(Frame());
    const std::vector<std::string> expected = {
        "gui 8 0,0 x0", "gui 4 0,0 x0", // the key, not used: it stays queued
        "gui 8 50,236 x1", "gui 0 50,236 x1", // the press, with its position and click count
        // Everything still queued, oldest first: the key, the pointer's move
        // to the press, the press itself.
        "popped 4 0,0 x0", "popped 2 50,236 x1", "popped 0 50,236 x1",
        // Nothing popped is dispatched again; the frame ends with the repaint.
        "gui 8 50,236 x1", "gui 7 50,236 x1"};
    EXPECT_EQ(Notes().lines, expected);
    EXPECT_TRUE(Notes().currentWasMaster) << "every pass reads the master event the dispatcher made current";
    EXPECT_TRUE(Notes().currentWasStatesRecord);
    EXPECT_EQ(GetGUIEventQueue()->GetEventCount(), 0);
    ExpectNoScriptException(*m_Log);

    // The script's start laid out "Hello" in the built-in FreeType font.
    EXPECT_TRUE(Notes().laidOut);
    EXPECT_EQ(Notes().vertexCount, 24) << "five quads and the closing one";
    EXPECT_EQ(Notes().visibleCharacters, 5);
    EXPECT_EQ(Notes().quadsWithArea, 5) << "one drawn quad per visible character";
}
// A script OnGUI with a button and a window, fed by fingers on the touch
// table through the player loop: the button fires once per tap, and a
// press on the window reaches the window, which has the focus after it.
TEST_F(GUIEventPlayerLoopTest, AScriptButtonFiresOncePerTapAndAPressOnTheWindowFocusesIt)
{
    Taps() = TapNotes();
    ASSERT_NO_FATAL_FAILURE(WriteAndLoadPanel("ButtonPanel"));
    ASSERT_EQ(GetGUIEventDispatcher()->GetBehaviourCount(), 1u);
    // GUI (100, 240) is screen (100, 1136 - 240) from the bottom left.
    for (int tap = 1; tap <= 2; ++tap)
    {
        const int finger = m_Touches.Down(100, kPressSceneHeight - 240);
        ASSERT_NO_FATAL_FAILURE(Frame());
        EXPECT_EQ(Taps().clicks, tap - 1) << "a press alone does not fire";
        m_Touches.Lift(finger);
        ASSERT_NO_FATAL_FAILURE(Frame());
        EXPECT_EQ(Taps().clicks, tap) << "the release over the button fires once";
        ASSERT_NO_FATAL_FAILURE(Frame());
        EXPECT_EQ(Taps().clicks, tap) << "a frame without fingers fires nothing";
    }
    EXPECT_GT(Taps().windowRuns, 0) << "the window's contents run every frame";
    EXPECT_EQ(Taps().windowPresses, 0);
    const GUIWindowManager* windows = GetGUIEventDispatcher()->GetKeyboardState().windows;
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->GetFocusedWindowId(), -1);

    // A press on the window goes to the window, not the button.
    const int finger = m_Touches.Down(350, kPressSceneHeight - 300);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(Taps().windowPresses, 1);
    EXPECT_EQ(GetGUIEventDispatcher()->GetKeyboardState().windows->GetFocusedWindowId(), 7);
    m_Touches.Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(Taps().clicks, 2);
    ExpectNoScriptException(*m_Log);
}

// An automatic-layout window in the player loop: its root is placed at the
// rect the window list holds, clamped to what its contents measure, and the
// list takes the laid-out rect back, which the script gets at the next frame.
TEST_F(GUIEventPlayerLoopTest, ALayoutWindowIsPlacedAtItsListRectSizedByItsContentsAndWrittenBack)
{
    Taps() = TapNotes();
    // The built-in skin the window is drawn in, found as the graphics start-up finds it.
    Shader::SetBuiltinResourceFinder(&FindBuiltinResource);
    ASSERT_NO_FATAL_FAILURE(WriteAndLoadPanel("LayoutWindowPanel"));
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_NO_FATAL_FAILURE(Frame());
    Shader::SetBuiltinResourceFinder(nullptr);
    EXPECT_GT(Taps().clicks, 0) << "the panel's OnGUI ran";
    EXPECT_GT(Taps().windowRuns, 0) << "and its window's contents";
    const GUIWindowManager* windows = GetGUIEventDispatcher()->GetKeyboardState().windows;
    ASSERT_NE(windows, nullptr);
    const GUIWindow* window = windows->FindWindow(kLayoutWindowId);
    ASSERT_NE(window, nullptr);
    Ref<E::LayoutState> state;
    ASSERT_TRUE(E::GUILayoutUtility::windowLayoutsById->TryGetValue(kLayoutWindowId, state));
    Ref<E::LayoutCellGroup> root = state->topGroup;
    EXPECT_TRUE(root->isWindowTop);
    EXPECT_TRUE(root->originAtZero);
    EXPECT_EQ(root->windowNumber, kLayoutWindowId);
    EXPECT_EQ(window->rect.x, kLayoutWindowStart.x) << "placed where the list holds it";
    EXPECT_EQ(window->rect.y, kLayoutWindowStart.y);
    EXPECT_GT(window->rect.width, kLayoutWindowStart.width) << "grown to its contents' minimum";
    EXPECT_GT(window->rect.height, 30.0F + kLayoutWindowStart.height);
    EXPECT_EQ(root->placedRect, (E::Rect{window->rect.x, window->rect.y, window->rect.width, window->rect.height}))
        << "the list took the laid-out rect";
    EXPECT_EQ(root->minimumWidth, window->rect.width);
    ASSERT_EQ(root->cells->get_Count(), 3);
    EXPECT_LT(root->cells->get_Item(0)->placedRect.x, kLayoutWindowStart.x) << "contents from the window's own corner";
    EXPECT_EQ(root->cells->get_Item(1)->placedRect.height, 30.0F) << "the space";
    ExpectNoScriptException(*m_Log);
}

// A script exception raised in OnGUI reaches the engine log the capture
// reads, as the player logs it: the checks for none fail on it.
TEST_F(GUIEventPlayerLoopTest, AnOnGUIExceptionIsLoggedWhereTheCaptureSeesIt)
{
    Taps() = TapNotes();
    ASSERT_NO_FATAL_FAILURE(WriteAndLoadPanel("ThrowingPanel"));
    ASSERT_NO_FATAL_FAILURE(Frame());
    ASSERT_GT(Taps().clicks, 0) << "the panel's OnGUI ran";
    size_t exceptions = 0;
    for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
        if (entry.kind == kLogKindException)
        {
            ++exceptions;
            EXPECT_EQ(entry.mode, kLogModeScriptException);
            EXPECT_NE(entry.message.find("the panel failed"), std::string::npos) << entry.message;
        }
    EXPECT_EQ(exceptions, 1u) << "one entry for the one raising pass";
    EXPECT_TRUE(m_Log->ConsoleContains("the panel failed")) << "and the console prints it as before";
    EXPECT_NONFATAL_FAILURE(ExpectNoScriptException(*m_Log), "the panel failed");
}

// A pass that raised inside a scroll view leaves no record open for the
// passes after it: each starts with none, and they do not pile up.
TEST_F(GUIEventPlayerLoopTest, APassRaisingInsideAScrollViewLeavesNoRecordToTheNextPasses)
{
    Taps() = TapNotes();
    RecordsAtPassStart().clear();
    ASSERT_NO_FATAL_FAILURE(WriteAndLoadPanel("ThrowingScrollPanel"));
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_NO_FATAL_FAILURE(Frame());
    ASSERT_GT(Taps().clicks, 2) << "the panel's OnGUI ran after the raising pass";
    EXPECT_TRUE(m_Log->ConsoleContains("the scroll panel failed")) << "the raising pass was logged";
    std::vector<int32_t> counts;
    counts.swap(RecordsAtPassStart());
    ASSERT_EQ(counts.size(), static_cast<size_t>(Taps().clicks));
    for (size_t pass = 0; pass < counts.size(); ++pass)
        EXPECT_EQ(counts[pass], 0) << "records open at the start of pass " << pass;
    E::GUI::cctor();
    EXPECT_EQ(E::GUI::scrollViewRecords->get_Count(), 0);
}

// The fixture for a test that starts the engine's graphics itself.
class GUIEventGraphicsStartTest : public GUIEventPlayerLoopTest
{
protected:
    EngineScriptStartup::MessageTables MessageTables() const override
    {
        return EngineScriptStartup::MessageTables::BuiltByGraphicsStart;
    }
};

// The game's script list names none of the built-in file's scripts: after
// the engine's graphics start-up they are found by name all the same, read
// from the built-in file, so the GUI's skin is made by its class name and a
// pending request's dialog by its script's.
TEST_F(GUIEventGraphicsStartTest, TheBuiltInFilesScriptsAreFoundByNameAfterTheGraphicsStartUp)
{
    EXPECT_EQ(m_Manager->FindScriptByClassName("UserAuthorizationDialog"), nullptr) << "not in the game's list";
    ASSERT_TRUE(InitializeEngineGraphics());
    EXPECT_FALSE(m_Log->HasError("The message handler tables are already built.")) << "built once, as the player builds them";
    for (const char* name : {"UserAuthorizationDialog", "GUISkin"})
    {
        DurnexScript* script = m_Manager->FindScriptByClassName(name);
        ASSERT_NE(script, nullptr) << name;
        EXPECT_TRUE(script->IsPersistent()) << name << " is the built-in file's";
        EXPECT_EQ(script, FindBuiltinResource(DurnexScript::kClassID, name));
        EXPECT_NE(script->GetScriptClass(), nullptr) << name;
        EXPECT_EQ(m_Manager->FindScriptForClass(script->GetScriptClass()), script) << name;
    }
    EXPECT_EQ(m_Manager->FindScriptByClassName("NoSuchScript"), nullptr);

    Ref<E::ScriptableObject> skin = E::ScriptableObject::CreateInstance(Durnex::NewString("GUISkin"));
    ASSERT_NE(Durnex::Cast<E::GUISkin>(skin).Get(), nullptr);
    UserAuthorizationRecord record;
    record.requestedModes = 1;
    Component* dialog = UpdateUserAuthorizationDialog(record);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(record.dialog, 0);
    EXPECT_EQ(dialog->GetGameObject().GetComponentCount(), 2) << "its transform and the dialog's script";
    DestroyObjectImmediate(PPtr<GameObject>(record.dialog).Get());
    ExpectNoScriptException(*m_Log);
    EXPECT_EQ(m_Log->CountContaining("couldn't be created"), 0u);
}

// The built-in terrain script names the engine image's terrain component
// class once read back from the built-in file.
TEST_F(GUIEventPlayerLoopTest, TheBuiltInTerrainScriptResolvesToTheEnginesTerrainClass)
{
    auto* script = dynamic_cast<DurnexScript*>(FindBuiltinResource(ClassNameToId("DurnexScript"), "Terrain"));
    ASSERT_NE(script, nullptr);
    ScriptClass terrainClass = FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "Terrain");
    ASSERT_NE(terrainClass, nullptr);
    EXPECT_EQ(script->GetScriptClass(), terrainClass);
}

// The built-in permission dialog's script names the engine image's dialog
// class, and the writer drew its warning sign: a yellow triangle with a dark
// mark on a clear ground.
TEST_F(GUIEventPlayerLoopTest, TheBuiltInDialogScriptNamesTheDialogClassAndItsSignIsDrawn)
{
    auto* script = dynamic_cast<DurnexScript*>(FindBuiltinResource(ClassNameToId("DurnexScript"), "UserAuthorizationDialog"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptClass(), FindScriptClassInImage(GetEngineScriptImage(), "", "UserAuthorizationDialog"));
    auto* sign = dynamic_cast<Texture2D*>(FindBuiltinResource(ClassNameToId("Texture2D"), "WarningSign.psd"));
    ASSERT_NE(sign, nullptr);
    ASSERT_EQ(sign->GetDataWidth(), 64);
    std::vector<uint8_t> pixels(64 * 64 * 4);
    ASSERT_TRUE(sign->GetPixels32(0, pixels.data()));
    auto at = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4]; };
    EXPECT_EQ(at(1, 60)[3], 0) << "a clear corner";
    const uint8_t* inside = at(20, 12);
    EXPECT_GT(inside[0], 200) << "yellow inside the triangle";
    EXPECT_GT(inside[1], 150);
    EXPECT_LT(inside[2], 80);
    const uint8_t* mark = at(32, 30);
    EXPECT_LT(mark[0], 80) << "the exclamation mark is dark";
    EXPECT_EQ(mark[3], 255);
}

// The built-in file our writer made while the engine's image ran: the skin
// behaviour carries its GUISkin script, its font and twenty named styles
// whose backgrounds are the skin textures the writer drew; every skin mode
// answers the same skin.
TEST_F(GUIEventPlayerLoopTest, TheBuiltInSkinLoadsWithItsScriptFontStylesAndTextures)
{
    // The engine's built-in finder, as the graphics start-up installs it.
    Shader::SetBuiltinResourceFinder(&FindBuiltinResource);
    Ref<E::GUISkin> skins[3];
    System::Exception* raised = SceneTest::RaisedBy([&] {
        for (int32_t mode = 0; mode < 3; ++mode)
        {
            E::GUIUtility::s_SkinMode = mode;
            skins[mode] = E::GUIUtility::GetDefaultSkin();
        }
        E::GUIUtility::s_SkinMode = 0;
    });
    ASSERT_EQ(raised, nullptr);
    ASSERT_NE(skins[0].Get(), nullptr);
    EXPECT_EQ(skins[1].Get(), skins[0].Get());
    EXPECT_EQ(skins[2].Get(), skins[0].Get());
    Ref<E::GUISkin> skin = skins[0];
    // Enabled at its load: the style table is built (it is never written)
    // and every style's state wrappers hold their backgrounds already.
    ASSERT_NE(skin->m_Styles.Get(), nullptr) << "no lookup has built it yet";
    EXPECT_EQ(skin->m_Styles->get_Count(), 20);
    for (int32_t slot = 1; slot <= E::GUISkin::kSlotCount; ++slot)
    {
        SCOPED_TRACE(E::GUISkin::kSlotNames[slot - 1]);
        Ref<E::GUIStyle> style = *skin->SlotAt(slot);
        ASSERT_NE(style.Get(), nullptr);
        ASSERT_NE(style->m_Normal.Get(), nullptr) << "the wrappers were made at the enable";
        EXPECT_NE(style->m_OnFocused.Get(), nullptr);
    }
    EXPECT_NE(skin->m_button->m_Normal->m_Background.Get(), nullptr) << "the backgrounds were read at the enable";
    EXPECT_EQ(skin->m_label->m_Normal->m_Background.Get(), nullptr) << "the label has none";
    ASSERT_NE(skin->get_font().Get(), nullptr);
    EXPECT_EQ(Durnex::StringToUtf8(skin->get_font()->get_name()), "Arial");
    raised = SceneTest::RaisedBy([&] {
        EXPECT_EQ(skin->GetStyles()->get_Count(), 20);
        Ref<E::GUIStyle> button = skin->FindStyle(Durnex::NewString("Button"));
        ASSERT_EQ(button.Get(), skin->get_button().Get());
        const ::GUIStyle& record = *static_cast<const ::GUIStyle*>(button->m_Ptr);
        EXPECT_EQ(record.m_Border.m_Left, 6);
        EXPECT_EQ(record.m_Alignment, 4);
        // The normal look: the writer's bordered square, dark edge and grey fill.
        Ref<E::Texture2D> background = button->get_normal()->get_background();
        ASSERT_NE(background.Get(), nullptr);
        auto* texture = dynamic_cast<Texture2D*>(ObjectFromInstanceId(background->m_InstanceID));
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetName(), "GameSkin/button.png");
        EXPECT_EQ(texture->GetDataWidth(), 16);
        std::vector<uint8_t> pixels(16 * 16 * 4);
        ASSERT_TRUE(texture->GetPixels32(0, pixels.data()));
        EXPECT_EQ(pixels[0], 26) << "edge";
        EXPECT_EQ(pixels[(8 * 16 + 8) * 4], 89) << "fill";
        // The window's focused look is its own texture.
        Ref<E::Texture2D> onWindow = skin->get_window()->get_onNormal()->get_background();
        ASSERT_NE(onWindow.Get(), nullptr);
        EXPECT_STREQ(ObjectFromInstanceId(onWindow->m_InstanceID)->GetName(), "GameSkin/window on.png");
        // Each slot's texture is one of the writer's 26 (their look by name).
        Ref<E::GUIStyle> thumb = skin->FindStyle(Durnex::NewString("horizontalscrollbarthumb"));
        ASSERT_NE(thumb.Get(), nullptr);
        EXPECT_NE(thumb->get_normal()->get_background().Get(), nullptr);
    });
    EXPECT_EQ(raised, nullptr);
    Shader::SetBuiltinResourceFinder(nullptr);
    EXPECT_EQ(m_Log->Messages(), std::vector<std::string>{});
}

// Made and dropped in a frame of its own, so no pointer to them stays on the stack.
[[gnu::noinline]] void DropCountedEvents(int count)
{
    for (int i = 0; i < count; ++i)
        Durnex::New<CountedPressEvent>()->set_keyCode(E::KeyCode::A);
}

TEST_F(GUIEventPlayerLoopTest, TheLoopRunsTheFinalizersTheCollectorQueued)
{
    CountedPressEvent::Finalized() = 0;
    System::Exception* raised = SceneTest::RaisedBy([] { DropCountedEvents(200); });
    ASSERT_EQ(raised, nullptr);
    CollectScriptGarbage();
    EXPECT_EQ(CountedPressEvent::Finalized(), 0) << "the collector only queues them";
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_GT(CountedPressEvent::Finalized(), 100) << "a frame frees the dropped events' records";
}

// The player loop drawing on the real OpenGL ES 2.0 device, on a square
// screen of the size given, fingers on the same screen.
template<int kFrameSize>
class DeviceFrameTest : public GUIEventPlayerLoopTest
{
protected:
    static constexpr int kSize = kFrameSize;
    void SetUp() override
    {
        GUIEventPlayerLoopTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Touches.Stop();
        m_Touches.Start(kSize, kSize);
        ASSERT_NO_FATAL_FAILURE(m_Renderer.Start(kSize));
    }
    void TearDown() override
    {
        DestroyScene();
        m_Renderer.Stop();
        GUIEventPlayerLoopTest::TearDown();
    }

    // The colour at GUI (x, y), y down from the top.
    static std::vector<int> GUIColourAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* rgb = &pixels[(static_cast<size_t>(kSize - 1 - y) * kSize + static_cast<size_t>(x)) * 4];
        return {rgb[0], rgb[1], rgb[2]};
    }

    GUIFrameRenderer m_Renderer;
};

// The same scene drawn by the player's render step on the real OpenGL ES 2.0
// device, in the default skin of the built-in file our writer made: the
// button shows the skin's button texture, the window its own texture over
// the button's right part; taps reach them as before.
class GUISkinFramePixelTest : public DeviceFrameTest<128>
{
};

TEST_F(GUISkinFramePixelTest, TheDefaultSkinDrawsTheButtonAndTheWindowOverItAndTapsReachThem)
{
    Taps() = TapNotes();
    ASSERT_NO_FATAL_FAILURE(WriteAndLoadPanel("SkinnedPanel"));
    ASSERT_EQ(GetGUIEventDispatcher()->GetBehaviourCount(), 1u);
    // A tap on the button's left part, which the window does not cover:
    // GUI (20, 20) is screen (20, 108) from the bottom left.
    const int finger = m_Touches.Down(20, kSize - 20);
    ASSERT_NO_FATAL_FAILURE(Frame());
    m_Touches.Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(Taps().clicks, 1) << "the button fires once for the tap";
    // A press where the window covers the button goes to the window.
    const int press = m_Touches.Down(70, kSize - 34);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(Taps().windowPresses, 1);
    EXPECT_EQ(GetGUIEventDispatcher()->GetKeyboardState().windows->GetFocusedWindowId(), 7);
    m_Touches.Lift(press);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(Taps().clicks, 1) << "the press on the window is not the button's";

    const std::vector<uint8_t> pixels = m_Renderer.RenderedFrame();
    // The button's own part: the skin's button texture, grey fill (89) inside
    // its dark edge (26).
    const std::vector<int> button = GUIColourAt(pixels, 16, 24);
    for (int channel : button)
        EXPECT_NEAR(channel, 89, 4) << "button fill";
    const std::vector<int> buttonEdge = GUIColourAt(pixels, 8, 24);
    for (int channel : buttonEdge)
        EXPECT_NEAR(channel, 26, 4) << "button edge";
    // Where the window covers the button: the window's texture (its focused
    // look, greener) over it, not the button's grey.
    const std::vector<int> window = GUIColourAt(pixels, 64, 36);
    EXPECT_LT(window[0], 70) << "window, not button";
    EXPECT_GT(window[1], window[0] + 40) << "the focused window's greener fill";
    // Outside both: the cleared blue.
    EXPECT_EQ(GUIColourAt(pixels, 120, 120), (std::vector<int>{0, 0, 255}));
    ExpectNoScriptException(*m_Log);
}

// What the request's operation saw.
int s_AuthorizationCompletions = 0;
void CountAuthorizationCompletion(Object*, void*)
{
    ++s_AuthorizationCompletions;
}

// The operation a requester waits on; it reports its deletion.
class WaitedAuthorization : public AsyncOperation
{
public:
    explicit WaitedAuthorization(bool* deleted) : m_Deleted(deleted) { *m_Deleted = false; }
    bool HasFinished() const override { return false; }
    float ProgressFraction() const override { return 0.0F; }

protected:
    ~WaitedAuthorization() override { *m_Deleted = true; }

private:
    bool* m_Deleted;
};

// A pending request in the player loop on the real OpenGL ES 2.0 device:
// the GUI makes the dialog, which shows centred on the screen in its own
// skin; a finger's tap on its allow button grants the modes and completes
// the operation once, and the dialog is gone a frame later.
class AuthorizationDialogFrameTest : public DeviceFrameTest<512>
{
protected:
    void SetUp() override
    {
        DeviceFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        // The dialog's script and the skin's, as the game's script list holds them.
        for (const auto& [space, name] : {std::pair{"", "UserAuthorizationDialog"}, std::pair{"OrvelEngine", "GUISkin"}})
        {
            ScriptClass klass = FindScriptClassInImage(GetEngineScriptImage(), space, name);
            ASSERT_NE(klass, nullptr) << name;
            ASSERT_NE(CreateDurnexScriptForClass(klass), nullptr) << name;
        }
    }
    void TearDown() override
    {
        // A request left pending releases its operation.
        UserAuthorizationRecord& record = GetUserAuthorizationRecord();
        if (record.requestedModes != 0)
            record.Reply(false, false);
        DeviceFrameTest::TearDown();
    }
};

TEST_F(AuthorizationDialogFrameTest, APendingRequestShowsTheDialogCentredAndATapOnAllowGrantsIt)
{
    UserAuthorizationRecord& record = GetUserAuthorizationRecord();
    record.grantedModes = 0;
    record.requestedModes = 3;
    bool deleted = false;
    auto* operation = new WaitedAuthorization(&deleted);
    operation->SetCompletionCallback(&CountAuthorizationCompletion, &CreateGameObjectWithComponents("Requester", {"Transform"}),
                                     nullptr, nullptr);
    record.pendingOperation = operation;
    s_AuthorizationCompletions = 0;

    for (int frame = 0; frame < 3; ++frame)
        ASSERT_NO_FATAL_FAILURE(Frame());
    ASSERT_NE(record.dialog, 0) << "the GUI made the dialog";
    auto* dialogObject = dynamic_cast<GameObject*>(FindLiveObject(record.dialog));
    ASSERT_NE(dialogObject, nullptr);
    auto* behaviour = dynamic_cast<DurnexBehaviour*>(dialogObject->FindComponentExactClass(DurnexBehaviour::kClassID));
    ASSERT_NE(behaviour, nullptr);
    auto* dialog = reinterpret_cast<E::UserAuthorizationDialog*>(behaviour->GetScriptingObject());
    ASSERT_NE(dialog, nullptr);
    // 512 x 512: (256 - 192, 256 - 77).
    EXPECT_EQ(dialog->dialogRect, (E::Rect{64, 179, 385, 155}));
    EXPECT_NE(dialog->signImage.Get(), nullptr) << "the writer's warning sign";

    const std::vector<uint8_t> pixels = m_Renderer.RenderedFrame();
    const std::vector<int> clear{0, 0, 255};
    EXPECT_NE(GUIColourAt(pixels, 64 + 20, 179 + 10), clear) << "the window's title bar";
    EXPECT_NE(GUIColourAt(pixels, 64 + 380, 179 + 150), clear) << "its far corner";
    EXPECT_EQ(GUIColourAt(pixels, 60, 250), clear) << "left of it";
    EXPECT_EQ(GUIColourAt(pixels, 453, 250), clear) << "right of it";
    EXPECT_EQ(GUIColourAt(pixels, 250, 175), clear) << "above it";
    EXPECT_EQ(GUIColourAt(pixels, 250, 338), clear) << "below it";

    // The allow button: the last cell of the bottom row, in the window's own space.
    Ref<E::LayoutState> state;
    ASSERT_TRUE(E::GUILayoutUtility::windowLayoutsById->TryGetValue(0, state));
    Ref<E::LayoutCellGroup> buttons = Durnex::Cast<E::LayoutCellGroup>(state->topGroup->cells->get_Item(3));
    ASSERT_EQ(buttons->cells->get_Count(), 5);
    const E::Rect allow = buttons->cells->get_Item(4)->placedRect;
    EXPECT_GT(allow.width, 0.0F);
    const int x = static_cast<int>(dialog->dialogRect.x + allow.x + allow.width / 2);
    const int y = static_cast<int>(dialog->dialogRect.y + allow.y + allow.height / 2);
    const InstanceID dialogId = record.dialog;
    const int finger = m_Touches.Down(x, kSize - y);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(record.requestedModes, 3) << "a press alone answers nothing";
    m_Touches.Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(record.grantedModes, 3) << "allowed";
    EXPECT_EQ(record.requestedModes, 0);
    EXPECT_EQ(s_AuthorizationCompletions, 1) << "the operation completed once";
    EXPECT_TRUE(deleted) << "and was released";
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(FindLiveObject(dialogId), nullptr) << "the dialog is gone a frame later";
    EXPECT_EQ(record.dialog, 0);
    EXPECT_EQ(s_AuthorizationCompletions, 1);
    ExpectNoScriptException(*m_Log);
}
} // namespace
} // namespace GUIEventPlayerLoopTests

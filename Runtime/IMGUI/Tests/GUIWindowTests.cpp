// The GUI windows: declared by a script component's OnGUI through the
// window script calls, ordered and focused by the dispatcher's events, run
// through the script side's window runner of the test image.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/TestSupport/GUIScriptFixture.h"
#include "Runtime/Text/TestSupport/BitmapTestFont.h"
#include "Runtime/Text/TextLayoutCache.h"

namespace
{
using GUIScriptTest::Recorded;
using GUIScriptTest::Seen;

typedef Rectf (*GUIWindowDoWindowCall)(int32_t, Rectf*, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr,
                                       ScriptingObjectPtr, bool);

// One window the script declares in every pass.
struct GUIWindowDeclaration
{
    int32_t id;
    Rectf rect;
    // What the declaration calls answered, in order.
    std::vector<Rectf> answers;
};

class GUIWindowTest : public GUIScriptTest::GUIScriptFixture
{
protected:
    void SetUp() override
    {
        StartGUIScripts();
        if (HasFatalFailure())
            return;
        RegisterIMGUIInternalCalls();
        m_DoWindow = reinterpret_cast<GUIWindowDoWindowCall>(
            ResolveTypedInternalCall<Rectf(int32_t, Rectf*, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr,
                                           ScriptingObjectPtr, bool)>("OrvelEngine.GUI::INTERNAL_CALL_DoWindow"));
        ASSERT_NE(m_DoWindow, nullptr);
        m_ContentClass = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "GUIContent");
        ASSERT_NE(m_ContentClass, nullptr);
        m_Function = Pinned(NewScriptObject(m_ContentClass));
        m_Skin = Pinned(NewScriptObject(m_ContentClass));
        m_Style = Pinned(NewScriptObject(m_ContentClass));
        m_Title = Pinned(NewContent("Title", "Tip"));
        // The script component "A" declares the windows in every pass.
        DurnexBehaviour& behaviour = AddGUIObject("A");
        m_Behaviour = behaviour.GetInstanceID();
        Recorded().roles["A"].more = [this](NativeEvent&) { DeclareWindows(); };
        m_Dispatcher = GetGUIEventDispatcher();
    }
    void TearDown() override
    {
        for (ScriptObjectHandle handle : m_Pins)
            FreeObjectHandle(handle);
        m_Pins.clear();
        StopGUIScripts();
    }

    ScriptingObjectPtr Pinned(ScriptingObjectPtr object)
    {
        m_Pins.push_back(NewPinnedObjectHandle(object));
        return object;
    }
    ScriptingObjectPtr NewContent(const char* text, const char* tooltip)
    {
        auto* content = static_cast<GUIScriptTest::ScriptGUIContent*>(NewScriptObject(m_ContentClass));
        content->m_Text = Durnex::Ref<System::String>(NewScriptString(text));
        content->m_Tooltip = Durnex::Ref<System::String>(NewScriptString(tooltip));
        return content;
    }
    void DeclareWindows()
    {
        for (GUIWindowDeclaration& window : m_Declared)
        {
            Rectf rect = window.rect;
            window.answers.push_back(m_DoWindow(window.id, &rect, m_Function, m_Title, m_Style, m_Skin, false));
        }
    }

    // One event through the dispatcher; the calls seen as "who type".
    std::vector<std::string> Dispatch(int64_t type, float x, float y)
    {
        Recorded().seen.clear();
        NativeEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        if (type == kEventRepaint)
        {
            // The repaint is made from the last input event.
            NativeEvent move(event);
            move.type = kEventMouseMove;
            GetGUIEventQueue()->QueueEvent(move);
            m_Dispatcher->DoGUIEvents();
            GetGUIEventQueue()->Clear();
            Recorded().seen.clear();
            m_Dispatcher->DoRepaint();
        }
        else
            m_Dispatcher->DoGUIEvent(event, true);
        m_LastType = event.type;
        std::vector<std::string> lines;
        for (const Seen& seen : Recorded().seen)
            lines.push_back(seen.who + " " + std::to_string(seen.type));
        return lines;
    }
    GUIWindowManager& Manager()
    {
        // During an event the GUI state holds the windows the dispatcher lent it.
        GUIWindowManager* manager = GetGUIState().windows;
        EXPECT_NE(manager, nullptr);
        EXPECT_TRUE(manager == m_Dispatcher->GetKeyboardState().windows || GetGUIState().onGUIDepth > 0);
        return *manager;
    }
    // The window ids front to back.
    std::vector<int32_t> Order()
    {
        std::vector<int32_t> ids;
        for (const GUIWindow* window : Manager().GetWindows())
            ids.push_back(window->id);
        return ids;
    }
    typedef std::vector<std::string> Lines;

    GUIEventDispatcher* m_Dispatcher = nullptr;
    GUIWindowDoWindowCall m_DoWindow = nullptr;
    ScriptClass m_ContentClass = nullptr;
    ScriptingObjectPtr m_Function = nullptr;
    ScriptingObjectPtr m_Skin = nullptr;
    ScriptingObjectPtr m_Style = nullptr;
    ScriptingObjectPtr m_Title = nullptr;
    std::vector<ScriptObjectHandle> m_Pins;
    std::vector<GUIWindowDeclaration> m_Declared;
    InstanceID m_Behaviour = 0;
    int64_t m_LastType = 0;
};

TEST_F(GUIWindowTest, NewWindowsKeepTheirDeclarationOrderAndAreDrawnOverTheLayersBackToFront)
{
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}, {2, Rectf(50, 50, 100, 100), {}}};
    // The layout runs the layer, then lays out every window front to back;
    // the repaint draws the layer, then the windows back to front.
    EXPECT_EQ(Dispatch(kEventRepaint, 500, 500), (Lines{"A 8", "W1 8", "W2 8", "A 7", "W2 7", "W1 7"}));
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Manager().GetWindows()[0]->depth, 0);
    EXPECT_EQ(Manager().GetWindows()[1]->depth, 1);
    EXPECT_EQ(m_Declared[1].answers, (std::vector<Rectf>{Rectf(50, 50, 100, 100), Rectf(50, 50, 100, 100)}))
        << "declared in the layout and in the repaint";
    EXPECT_EQ(Manager().GetFocusedWindowId(), -1);
    // The runner gets the function, skin and style the script gave, and the size.
    EXPECT_NE(std::find(Recorded().calls.begin(), Recorded().calls.end(), "CallWindowDelegate 2 function skin style 0 100x100"),
              Recorded().calls.end());
    // The title is the window's own copy.
    const GUIWindow& first = *Manager().GetWindows()[0];
    EXPECT_TRUE(first.title.text.Owns());
    EXPECT_EQ(first.title.text.Length(), 5);
    EXPECT_EQ(first.title.tooltip.Length(), 3);
}

TEST_F(GUIWindowTest, AMouseDownOnTheBackWindowFocusesAndFrontsItBeforeItGetsTheEvent)
{
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}, {2, Rectf(50, 50, 100, 100), {}}};
    Dispatch(kEventRepaint, 500, 500);
    std::vector<int32_t> orderSeen;
    Vector2f mouseSeen;
    int clipDepth = 0;
    Recorded().windowRoles[2].more = [&](NativeEvent& event) {
        if (event.type != kEventMouseDown)
            return;
        orderSeen = Order();
        mouseSeen = event.mousePosition;
        clipDepth = GetGUIState().clipState.GetCount();
    };
    // (120, 120) is inside window 2 only.
    EXPECT_EQ(Dispatch(kEventMouseDown, 120, 120), (Lines{"A 8", "W1 8", "W2 8", "W2 0", "A 0"}));
    EXPECT_EQ(orderSeen, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(Manager().GetFocusedWindowId(), 2);
    EXPECT_EQ(mouseSeen, Vector2f(70, 70)) << "inside its own clip";
    EXPECT_EQ(clipDepth, 2) << "the root and the window";

    // A click on no window clears the focus, and the layer gets it.
    EXPECT_EQ(Dispatch(kEventMouseDown, 400, 400), (Lines{"A 8", "W2 8", "W1 8", "A 0"}));
    EXPECT_EQ(Manager().GetFocusedWindowId(), -1);
    EXPECT_EQ(Order(), (std::vector<int32_t>{2, 1}));
}

TEST_F(GUIWindowTest, EventsReachTheWindowsBeforeTheLayerAndAUsedOneStopsThere)
{
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}};
    Dispatch(kEventRepaint, 500, 500);
    Recorded().windowRoles[1].uses = kEventMouseDown;
    // The layer's own pass still runs, with the event used.
    EXPECT_EQ(Dispatch(kEventMouseDown, 10, 10), (Lines{"A 8", "W1 8", "W1 0", "A 12"}));
    EXPECT_EQ(m_LastType, kEventUsed);
    EXPECT_TRUE(m_Dispatcher->GetMouseUsed());
    // A covered repaint reports the mouse used.
    Dispatch(kEventRepaint, 10, 10);
    EXPECT_TRUE(m_Dispatcher->GetMouseUsed());
    Dispatch(kEventRepaint, 300, 300);
    EXPECT_FALSE(m_Dispatcher->GetMouseUsed());
}

// Which window an event goes to, by type: the one under the mouse, the
// focused one, or none. Window 1 (0, 0, 100, 100) has focus; the mouse is
// over window 2 (200, 0, 100, 100).
TEST_F(GUIWindowTest, EachEventTypeGoesToItsWindow)
{
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}, {2, Rectf(200, 0, 100, 100), {}}};
    Dispatch(kEventRepaint, 500, 500);
    struct Case
    {
        int64_t type;
        int32_t hotControl;
        const char* window;
    };
    const Case cases[] = {
        {kEventMouseUp, 0, "W2"},   {kEventMouseDrag, 0, "W2"}, {kEventMouseDrag, 77, "W1"}, {kEventMouseUp, 77, "W1"},
        {kEventScrollWheel, 77, "W2"}, {9, 0, "W2"},           {10, 0, "W2"},              {15, 0, "W2"},
        {kEventKeyDown, 0, "W1"},   {kEventKeyUp, 0, "W1"},    {13, 0, "W1"},
    };
    for (const Case& c : cases)
    {
        Dispatch(kEventMouseDown, 10, 10);
        ASSERT_EQ(Manager().GetFocusedWindowId(), 1);
        GetGUIIDState().hotControl = c.hotControl;
        const Lines seen = Dispatch(c.type, 250, 50);
        GetGUIIDState().hotControl = 0;
        // The layout first: the layer, then both windows.
        ASSERT_EQ(seen.size(), 5u) << c.type;
        EXPECT_EQ(seen[3], std::string(c.window) + " " + std::to_string(c.type)) << c.type << " hot " << c.hotControl;
        EXPECT_EQ(seen[4], "A " + std::to_string(c.type));
    }
}

TEST_F(GUIWindowTest, ARepaintLetsOnlyTheWindowUnderTheMouseShowHover)
{
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}, {2, Rectf(50, 50, 100, 100), {}}};
    std::map<std::string, int> hover;
    Recorded().roles["A"].more = [&](NativeEvent& event) {
        DeclareWindows();
        if (event.type == kEventRepaint)
            hover["A"] = GetGUIIDState().hoverAllowed;
    };
    for (int32_t id : {1, 2})
        Recorded().windowRoles[id].more = [&, id](NativeEvent& event) {
            if (event.type == kEventRepaint)
                hover["W" + std::to_string(id)] = GetGUIIDState().hoverAllowed;
        };
    // (60, 60): both windows, window 1 in front.
    Dispatch(kEventRepaint, 60, 60);
    EXPECT_EQ(hover, (std::map<std::string, int>{{"A", 0}, {"W1", 1}, {"W2", 0}}));
    EXPECT_EQ(GetGUIIDState().hoverAllowed, 1);
    Dispatch(kEventRepaint, 400, 400);
    EXPECT_EQ(hover, (std::map<std::string, int>{{"A", 1}, {"W1", 0}, {"W2", 0}}));
}

TEST_F(GUIWindowTest, AWindowNoLongerDeclaredGoesAtTheNextLayoutWithItsFocus)
{
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}, {2, Rectf(200, 0, 100, 100), {}}};
    Dispatch(kEventRepaint, 500, 500);
    Dispatch(kEventMouseDown, 250, 50);
    ASSERT_EQ(Manager().GetFocusedWindowId(), 2);
    m_Declared.pop_back();
    EXPECT_EQ(Dispatch(kEventRepaint, 500, 500), (Lines{"A 8", "W1 8", "A 7", "W1 7"}));
    EXPECT_EQ(Order(), (std::vector<int32_t>{1}));
    EXPECT_EQ(Manager().GetFocusedWindowId(), -1);
    EXPECT_EQ(GUIWindowManager::GetWindowRect(GetGUIState(), 2), Rectf(0, 0, 0, 0));
}

TEST_F(GUIWindowTest, TheWindowRectCallsAndAMovedRectKeptByTheNextDeclaration)
{
    auto* getRect = ResolveTypedInternalCall<Rectf(int32_t)>("OrvelEngine.GUILayoutUtility::Internal_GetWindowRect");
    auto* move = ResolveTypedInternalCall<void(int32_t, Rectf*)>("OrvelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow");
    ASSERT_NE(getRect, nullptr);
    ASSERT_NE(move, nullptr);
    Rectf elsewhere(5, 6, 7, 8);
    move(1, &elsewhere);
    EXPECT_EQ(getRect(1), Rectf(0, 0, 0, 0)) << "before any window";
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}};
    Dispatch(kEventRepaint, 500, 500);
    EXPECT_EQ(getRect(1), Rectf(0, 0, 100, 100));
    EXPECT_EQ(getRect(9), Rectf(0, 0, 0, 0));

    Rectf same(0, 0, 100, 100);
    move(1, &same);
    EXPECT_FALSE(Manager().GetWindows()[0]->moved) << "the same rect moves nothing";
    move(1, &elsewhere);
    EXPECT_TRUE(Manager().GetWindows()[0]->moved);
    m_Declared[0].answers.clear();
    Dispatch(kEventMouseDown, 400, 400);
    // The layout pass's declaration answers the moved rect, the event's own
    // the script's again.
    EXPECT_EQ(m_Declared[0].answers, (std::vector<Rectf>{elsewhere, Rectf(0, 0, 100, 100)}));
    EXPECT_FALSE(Manager().GetWindows()[0]->moved);
}

// A script outside OnGUI (its Update) declares and moves a window before
// any event had one: the list it made is the one the events go on with.
TEST_F(GUIWindowTest, AWindowDeclaredOutsideAnEventIsKeptForTheNextEvent)
{
    auto* move =
        ResolveTypedInternalCall<void(int32_t, Rectf*)>("OrvelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow");
    ASSERT_NE(move, nullptr);
    Rectf declared(0, 0, 100, 100);
    m_DoWindow(1, &declared, m_Function, m_Title, m_Style, m_Skin, false);
    GUIWindowManager* outside = GetGUIState().windows;
    ASSERT_NE(outside, nullptr);
    Rectf elsewhere(5, 6, 7, 8);
    move(1, &elsewhere);
    m_Declared = {{1, declared, {}}};
    Dispatch(kEventMouseDown, 400, 400);
    EXPECT_EQ(m_Dispatcher->GetKeyboardState().windows, outside) << "the list is kept, not lost";
    ASSERT_FALSE(m_Declared[0].answers.empty());
    EXPECT_EQ(m_Declared[0].answers.front(), elsewhere) << "the layout pass's declaration answers the moved rect";
    ASSERT_EQ(Order(), (std::vector<int32_t>{1}));
    EXPECT_EQ(Manager().GetWindows()[0]->function, 0u) << "its handles go at the end of the event";
}

// The window function destroys the game object of the script that declares
// the windows: the other window still runs and the repaint still draws both.
TEST_F(GUIWindowTest, AWindowFunctionThatDestroysItsDeclarerLeavesTheWindowsRunning)
{
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}, {2, Rectf(200, 0, 100, 100), {}}};
    GameObject* owner = static_cast<DurnexBehaviour*>(FindLiveObject(m_Behaviour))->GetGameObjectPtr();
    ForgetGameObject(*owner);
    const InstanceID ownerId = owner->GetInstanceID();
    Recorded().windowRoles[1].more = [ownerId](NativeEvent& event) {
        if (event.type == kEventLayout)
            if (Object* object = FindLiveObject(ownerId))
                DestroyObjectImmediate(object, 0);
    };
    EXPECT_EQ(Dispatch(kEventRepaint, 500, 500), (Lines{"A 8", "W1 8", "W2 8", "W2 7", "W1 7"}));
    EXPECT_EQ(FindLiveObject(m_Behaviour), nullptr);
    EXPECT_EQ(GetGUIState().onGUIDepth, 0);
    EXPECT_EQ(m_Dispatcher->GetBehaviourCount(), 0u);
    EXPECT_EQ(Dispatch(kEventMouseDown, 10, 10), Lines{}) << "no receiver left";
}

TEST_F(GUIWindowTest, AWindowRunsInTheLookAndMatrixOfItsDeclarationAndGivesTheStateBack)
{
    m_Declared = {{1, Rectf(10, 10, 100, 100), {}}};
    const ColorRGBA tint(0.5F, 0.25F, 0.75F, 1.0F);
    Matrix4x4f doubled;
    doubled.MakeIdentity();
    doubled.Get(0, 0) = 2.0F;
    doubled.Get(1, 1) = 2.0F;
    Recorded().roles["A"].more = [&](NativeEvent& event) {
        GUIState& state = GetGUIState();
        state.color = tint;
        state.enabled = 0;
        state.clipState.SetMatrix(event, doubled);
        DeclareWindows();
    };
    ColorRGBA colorSeen;
    int32_t enabledSeen = -1;
    int32_t depthSeen = 0;
    int32_t focusSeen = -1;
    Vector2f mouseSeen;
    Recorded().windowRoles[1].more = [&](NativeEvent& event) {
        GUIState& state = GetGUIState();
        focusSeen = state.focusAllowed;
        if (event.type != kEventKeyDown)
            return;
        colorSeen = state.color;
        enabledSeen = state.enabled;
        depthSeen = state.onGUIDepth;
        mouseSeen = event.mousePosition;
    };
    Dispatch(kEventRepaint, 500, 500);
    EXPECT_EQ(focusSeen, 0) << "controls of a window without focus show none";
    // Focus the window: (30, 30) on screen is (15, 15) in its space.
    Dispatch(kEventMouseDown, 30, 30);
    ASSERT_EQ(Manager().GetFocusedWindowId(), 1);
    Dispatch(kEventKeyDown, 50, 70);
    EXPECT_EQ(colorSeen, ColorRGBA(1, 1, 1, 1)) << "each window pass starts white";
    EXPECT_EQ(enabledSeen, 1);
    EXPECT_EQ(depthSeen, 1);
    EXPECT_EQ(mouseSeen, Vector2f(15, 25)) << "(50, 70) halved, then less the window's corner";
    EXPECT_EQ(focusSeen, 1);
    EXPECT_EQ(GetGUIState().focusAllowed, 1) << "given back after the window";
    const GUIWindow& window = *Manager().GetWindows()[0];
    EXPECT_EQ(window.color, tint);
    EXPECT_FALSE(window.enabled);
    GUIState& state = GetGUIState();
    EXPECT_EQ(state.onGUIDepth, 0);
    EXPECT_EQ(state.objectState, nullptr);
    EXPECT_EQ(state.clipState.GetCount(), 0) << "every clip pass ended";
}

TEST_F(GUIWindowTest, HandlesLiveFromADeclarationToTheEndOfTheEvent)
{
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}};
    ScriptObjectHandle during = 0;
    Recorded().windowRoles[1].more = [&](NativeEvent&) { during = Manager().GetWindows()[0]->function; };
    Dispatch(kEventMouseDown, 10, 10);
    EXPECT_NE(during, 0u) << "made by the layout pass's declaration";
    const GUIWindow& window = *Manager().GetWindows()[0];
    EXPECT_EQ(window.function, 0u);
    EXPECT_EQ(window.skin, 0u);
    EXPECT_EQ(window.style, 0u);
}

TEST_F(GUIWindowTest, AWindowsExceptionIsOfferedToTheScriptSideAndTheOthersGoOn)
{
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}, {2, Rectf(200, 0, 100, 100), {}}};
    Recorded().windowRoles[1].raises = true;
    for (bool handled : {false, true})
    {
        SCOPED_TRACE(handled);
        Recorded().handlesExceptions = handled;
        Recorded().calls.clear();
        ScriptComponentTest::LoggedExceptions().clear();
        // The layout runs window 1 (raising), then window 2.
        EXPECT_EQ(Dispatch(kEventRepaint, 500, 500), (Lines{"A 8", "W1 8", "W2 8", "A 7", "W2 7", "W1 7"}));
        EXPECT_EQ(std::count(Recorded().calls.begin(), Recorded().calls.end(), "EndGUIFromException"), 2);
        EXPECT_EQ(ScriptComponentTest::LoggedExceptions().size(), handled ? 0u : 2u);
        EXPECT_EQ(GetGUIState().onGUIDepth, 0);
        EXPECT_EQ(GetGUIState().clipState.GetCount(), 0);
    }
}

// A window function that raises with clips of its own still pushed: the
// window pass unwinds them to its own depth, so the next window runs in
// its own clip only and the layers after the windows in none.
TEST_F(GUIWindowTest, AWindowThatRaisesWithClipsPushedLeavesNoneToTheOthers)
{
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}, {2, Rectf(200, 0, 100, 100), {}}};
    Recorded().windowRoles[1].raises = true;
    Recorded().windowRoles[1].more = [](NativeEvent& event) {
        GUIClipState& clips = GetGUIState().clipState;
        clips.Push(event, Rectf(10, 10, 5, 5), Vector2f(), Vector2f(), false);
        clips.Push(event, Rectf(1, 1, 2, 2), Vector2f(), Vector2f(), false);
    };
    std::vector<int> depthsSeenByWindow2;
    std::vector<Rectf> visibleSeenByWindow2;
    Recorded().windowRoles[2].more = [&](NativeEvent&) {
        depthsSeenByWindow2.push_back(GetGUIState().clipState.GetCount());
        visibleSeenByWindow2.push_back(GetGUIState().clipState.GetVisibleRect());
    };
    EXPECT_EQ(Dispatch(kEventRepaint, 500, 500), (Lines{"A 8", "W1 8", "W2 8", "A 7", "W2 7", "W1 7"}));
    ASSERT_EQ(depthsSeenByWindow2.size(), 2u);
    for (size_t i = 0; i < depthsSeenByWindow2.size(); ++i)
    {
        EXPECT_EQ(depthsSeenByWindow2[i], 2) << "the pass's screen clip and window 2's own, none of window 1's";
        EXPECT_EQ(visibleSeenByWindow2[i], Rectf(0, 0, 100, 100)) << "window 2's area, in its own space";
    }
    EXPECT_EQ(GetGUIState().clipState.GetCount(), 0);
    EXPECT_EQ(GetGUIState().onGUIDepth, 0);
}

// The layer "A" stands where the windows take their turn in the input walk:
// its pass ends with areas still pushed (which the pass's end reports and
// leaves behind), or it turns the press into a repaint. The window
// post-pass after it neither re-applies a leftover area to the event nor
// runs the windows on a stack the pass emptied: the layer "B" after it
// reads the screen mouse, and window 1 its own coordinates.
TEST_F(GUIWindowTest, AnUnbalancedLayerBeforeTheWindowsPostPassLeavesTheLaterReceiversTheirMouse)
{
    const char* kPushedMore =
        "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
    const char* kPushedOnEmpty = "GUIClip pushing empty stack not allowed.";
    struct Case
    {
        const char* what;
        int pushes;
        int64_t turnInto;
        bool pushedMoreLogged;
        Lines seen;
    };
    const Case cases[] = {
        {"two areas left pushed", 2, -1, true, {"A 8", "B 8", "W1 8", "A 0", "B 0"}},
        {"the press turned into a repaint", 0, kEventRepaint, false, {"A 8", "B 8", "W1 8", "A 0", "W1 7", "B 7"}},
    };
    m_Declared = {{1, Rectf(100, 100, 50, 50), {}}};
    Dispatch(kEventRepaint, 500, 500);
    AddGUIObject("B");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Recorded().roles["A"].more = [this, &c](NativeEvent& event) {
            DeclareWindows();
            if (event.type != kEventMouseDown)
                return;
            for (int i = 0; i < c.pushes; ++i)
                GetGUIState().clipState.Push(event, Rectf(10, 20, 300, 300), Vector2f(), Vector2f(), false);
            if (c.turnInto != -1)
                event.type = c.turnInto;
        };
        m_Log.emplace();
        // Away from the window: the press reaches it only when turned into a repaint.
        const Lines seen = Dispatch(kEventMouseDown, 120, 90);
        EXPECT_EQ(seen, c.seen);
        for (const Seen& one : Recorded().seen)
        {
            if (one.type == kEventLayout)
                continue;
            const Vector2f expected = one.who == "W1" ? Vector2f(20, -10) : Vector2f(120, 90);
            EXPECT_EQ(one.mouse, expected) << one.who << " " << one.type;
        }
        EXPECT_EQ(m_Log->HasError(kPushedMore), c.pushedMoreLogged);
        EXPECT_FALSE(m_Log->HasError(kPushedOnEmpty));
        EXPECT_EQ(GetGUIState().onGUIDepth, 0);
        // The next event starts afresh.
        Recorded().roles["A"].more = [this](NativeEvent&) { DeclareWindows(); };
        Dispatch(kEventMouseDown, 130, 120);
        ASSERT_EQ(Recorded().seen.size(), 6u);
        EXPECT_EQ(Recorded().seen[3].who, "W1");
        EXPECT_EQ(Recorded().seen[3].mouse, Vector2f(30, 20));
        EXPECT_EQ(Recorded().seen[5].who, "B");
        EXPECT_EQ(Recorded().seen[5].mouse, Vector2f(130, 120));
    }
}

// A window function that ends with more or fewer areas than its window's
// own (one end call too many pops the window's area itself) is reported
// like an unbalanced pass, except at a used event, whose controls skip their
// ends, and when it raised; the window drawn after it runs in its own area.
TEST_F(GUIWindowTest, AWindowFunctionLeavingItsAreasUnbalancedIsReported)
{
    const char* kPushedMore =
        "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
    const char* kPoppedMore =
        "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)";
    struct Case
    {
        const char* what;
        int pushes;
        int pops;
        bool uses;
        bool raises;
        const char* logged;
    };
    const Case cases[] = {
        {"balanced", 1, 1, false, false, nullptr},
        {"two left pushed", 2, 0, false, false, kPushedMore},
        {"one end too many", 0, 1, false, false, kPoppedMore},
        {"two ends too many", 1, 3, false, false, kPoppedMore},
        {"left pushed at a used event", 2, 0, true, false, nullptr},
        {"popped too far at a used event", 0, 1, true, false, nullptr},
        {"left pushed and raised", 2, 0, false, true, nullptr},
    };
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}, {2, Rectf(200, 0, 100, 100), {}}};
    Dispatch(kEventRepaint, 500, 500);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Recorded().windowRoles[2].raises = c.raises;
        Recorded().windowRoles[2].more = [&c](NativeEvent& event) {
            if (event.type != kEventRepaint)
                return;
            GUIClipState& clips = GetGUIState().clipState;
            for (int i = 0; i < c.pushes; ++i)
                clips.Push(event, Rectf(10, 10, 50, 50), Vector2f(), Vector2f(), false);
            for (int i = 0; i < c.pops; ++i)
                clips.Pop(event);
            if (c.uses)
                event.type = kEventUsed;
        };
        std::vector<int> depthsSeenByWindow1;
        Recorded().windowRoles[1].more = [&](NativeEvent& event) {
            if (event.type != kEventLayout)
                depthsSeenByWindow1.push_back(GetGUIState().clipState.GetCount());
        };
        m_Log.emplace();
        Dispatch(kEventRepaint, 500, 500);
        const char* messages[] = {kPushedMore, kPoppedMore};
        for (const char* message : messages)
        {
            EXPECT_EQ(m_Log->HasError(message), c.logged == message) << message;
        }
        EXPECT_EQ(depthsSeenByWindow1, std::vector<int>{2}) << "the pass's screen clip and window 1's own";
        EXPECT_EQ(GetGUIState().onGUIDepth, 0);
    }
}

TEST_F(GUIWindowTest, TabStaysInsideTheFocusedWindow)
{
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}};
    int32_t ids[3] = {};
    int32_t layerId = 0;
    Recorded().roles["A"].more = [&](NativeEvent&) {
        DeclareWindows();
        layerId = GetGUIState().GetControlID(1, 1);
    };
    Recorded().windowRoles[1].more = [&](NativeEvent&) {
        for (int32_t& id : ids)
            id = GetGUIState().GetControlID(2, 1);
    };
    Dispatch(kEventRepaint, 500, 500);
    Dispatch(kEventMouseDown, 10, 10);
    ASSERT_EQ(Manager().GetFocusedWindowId(), 1);
    m_Dispatcher->GetKeyboardState().keyboardControl = ids[2];
    NativeEvent tab;
    tab.type = kEventKeyDown;
    tab.character = 9;
    NativeEvent first(tab);
    m_Dispatcher->DoGUIEvent(first, true);
    EXPECT_EQ(m_Dispatcher->GetKeyboardState().keyboardControl, ids[0]) << "round to the window's first, never the layer's";
    EXPECT_NE(layerId, ids[0]);
    NativeEvent back(tab);
    back.modifiers = 1;
    m_Dispatcher->DoGUIEvent(back, true);
    EXPECT_EQ(m_Dispatcher->GetKeyboardState().keyboardControl, ids[2]);
}

TEST_F(GUIWindowTest, NullContentIsWarnedAboutAndShowsNothing)
{
    TestSupport::LogCapture capture;
    GUIContent& empty = GUIContent::TempFromScript(nullptr);
    EXPECT_EQ(empty.text.Length(), 0);
    EXPECT_EQ(empty.image, 0);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "GUIContent is null. Use GUIContent.none.");
    EXPECT_EQ(capture.Entries()[0].mode, kLogModeWarning);
    // A content borrows the script's characters; an image that is no
    // engine object counts as none.
    auto* content = static_cast<GUIScriptTest::ScriptGUIContent*>(NewContent("abc", ""));
    content->m_Image = Durnex::Ref<System::Object>(m_Skin);
    GUIContent& borrowed = GUIContent::TempFromScript(content);
    EXPECT_EQ(borrowed.text.Length(), 3);
    EXPECT_FALSE(borrowed.text.Owns());
    EXPECT_EQ(borrowed.tooltip.Length(), 0);
    EXPECT_EQ(borrowed.image, 0);
}

// The temporary content is drawn again and again from script contents: at
// every step it shows the content's text and tooltip as views of the script
// strings, whether the content is the one of the step before, had its
// strings replaced (by one of the same length, or by nothing) or the
// temporary was left holding a copy of its own.
TEST_F(GUIWindowTest, TheTemporaryContentShowsTheScriptTextsOfEachDraw)
{
    auto* content = static_cast<GUIScriptTest::ScriptGUIContent*>(NewContent("abc", ""));
    auto* other = static_cast<GUIScriptTest::ScriptGUIContent*>(NewContent("xyz", "tip"));
    struct Step
    {
        GUIScriptTest::ScriptGUIContent* content;
        const char* setText;    // null: the content's text stays
        const char* setTooltip; // null: the content's tooltip stays
        bool ownCopyBefore;
        const char* text;
        const char* tooltip;
    };
    const Step steps[] = {
        {content, nullptr, nullptr, false, "abc", ""},
        {content, nullptr, nullptr, false, "abc", ""},
        {content, "abd", "t", false, "abd", "t"},
        {other, nullptr, nullptr, false, "xyz", "tip"},
        {content, "", "", false, "", ""},
        {content, "", "", false, "", ""},
        {content, "abc", nullptr, true, "abc", ""},
        {other, nullptr, nullptr, true, "xyz", "tip"},
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        const Step& step = steps[i];
        if (step.setText != nullptr)
            step.content->m_Text = Durnex::Ref<System::String>(NewScriptString(step.setText));
        if (step.setTooltip != nullptr)
            step.content->m_Tooltip = Durnex::Ref<System::String>(NewScriptString(step.setTooltip));
        if (step.ownCopyBefore)
        {
            GUIContent& before = GUIContent::TempFromScript(step.content);
            before.text.FromUtf8("owned");
            before.tooltip.FromUtf8("owned");
            ASSERT_TRUE(before.text.Owns());
        }
        const GUIContent& shown = GUIContent::TempFromScript(step.content);
        UTF16String text, tooltip;
        text.FromUtf8(step.text);
        tooltip.FromUtf8(step.tooltip);
        EXPECT_TRUE(shown.text.SameText(text)) << "step " << i;
        EXPECT_TRUE(shown.tooltip.SameText(tooltip)) << "step " << i;
        EXPECT_FALSE(shown.text.Owns()) << "step " << i;
        EXPECT_FALSE(shown.tooltip.Owns()) << "step " << i;
        const auto* script = reinterpret_cast<const uint8_t*>(step.content->m_Text.Get());
        if (text.Length() != 0)
            EXPECT_EQ(shown.text.Characters(), reinterpret_cast<const uint16_t*>(script + kScriptStringCharsOffset)) << "step " << i;
        else
            EXPECT_EQ(shown.text.Characters(), nullptr) << "step " << i;
    }
}
// The classes of the GUI records and the text meshes the window's title is
// laid out into.
void RegisterGUIWindowStyleTestClasses()
{
    GUIScriptTest::RegisterGUIRecordTestClasses();
    Mesh::RegisterClassCallbacks();
}

// Windows declared with a script GUIStyle: the style draws the window's
// background and title at the repaint, in the look of the window's state.
// Each state's text colour tells which look was drawn: the title's layout
// is requested in that colour.
class GUIWindowStyleTest : public GUIWindowTest
{
protected:
    void SetUp() override
    {
        m_SavedStep = DurnexTest::FixtureClassRegistration();
        DurnexTest::FixtureClassRegistration() = &RegisterGUIWindowStyleTestClasses;
        GUIWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ScriptClass styleClass = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "GUIStyle");
        ASSERT_NE(styleClass, nullptr);
        m_StyleObject = static_cast<GUIScriptTest::ScriptNativeRecord*>(Pinned(NewScriptObject(styleClass)));
        DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr)>("OrvelEngine.GUIStyle::Init")(m_StyleObject);
        ASSERT_NE(m_StyleObject->m_Ptr, nullptr);
        m_Record = static_cast<GUIStyle*>(m_StyleObject->m_Ptr);
        m_Font = static_cast<Font*>(CreateObjectOfClass(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Font, nullptr);
        m_Font->ResetToDefaults();
        texttest::FillBitmapTestFont(*m_Font);
        m_Record->m_Font = m_Font->GetInstanceID();
        m_Record->m_States[0].m_TextColor = ColorRGBA(1, 0, 0, 1);
        // The on looks count only with a background.
        for (int state : {4, 5})
        {
            Object* texture = CreateObjectOfClass(::Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(texture, nullptr);
            texture->ResetToDefaults();
            m_Textures.push_back(texture);
            m_Record->m_States[state].m_Background = texture->GetInstanceID();
        }
        m_Record->m_States[4].m_TextColor = ColorRGBA(0, 1, 0, 1);
        m_Record->m_States[5].m_TextColor = ColorRGBA(0, 0, 1, 1);
        m_Style = m_StyleObject;
        TextLayoutCache::Clear();
    }
    void TearDown() override
    {
        TextLayoutCache::Clear();
        for (Object* texture : m_Textures)
            DestroyObjectImmediate(texture);
        m_Textures.clear();
        if (m_Font != nullptr)
            DestroyObjectImmediate(m_Font);
        if (m_StyleObject != nullptr)
            DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr)>("OrvelEngine.GUIStyle::Cleanup")(m_StyleObject);
        GUIWindowTest::TearDown();
        DurnexTest::FixtureClassRegistration() = m_SavedStep;
    }
    // Whether the title was laid out in this colour: asking for that layout
    // again finds it.
    bool TitleLaidOutIn(PackedColorRGBA color)
    {
        const std::vector<uint16_t> units = {'T', 'i', 't', 'l', 'e'};
        GUIContent title;
        title.text.Borrow(units.data(), 5);
        const size_t before = TextLayoutCache::GetEntryCount();
        GUIStyle::RequestTextLayout(Rectf(0, 0, 100, 100), title, m_Font, m_Record->m_Alignment, m_Record->m_WordWrap != 0,
                                    m_Record->m_RichText != 0, color, m_Record->m_FontSize, m_Record->m_FontStyle,
                                    m_Record->m_ImagePosition);
        return TextLayoutCache::GetEntryCount() == before;
    }

    DurnexTest::ClassRegistrationStep m_SavedStep = nullptr;
    GUIScriptTest::ScriptNativeRecord* m_StyleObject = nullptr;
    GUIStyle* m_Record = nullptr;
    Font* m_Font = nullptr;
    std::vector<Object*> m_Textures;
};

TEST_F(GUIWindowStyleTest, TheStyleDrawsTheWindowAtTheRepaintInTheLookOfItsFocusAndHover)
{
    const PackedColorRGBA red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    m_Declared = {{1, Rectf(0, 0, 100, 100), {}}};
    // Events other than the repaint draw nothing.
    Dispatch(kEventMouseMove, 400, 400);
    EXPECT_EQ(TextLayoutCache::GetEntryCount(), 0u);
    // Neither focused nor under the mouse: the normal look.
    Dispatch(kEventRepaint, 400, 400);
    EXPECT_EQ(TextLayoutCache::GetEntryCount(), 1u);
    EXPECT_TRUE(TitleLaidOutIn(red));
    // Focused by a press: the on look; under the mouse too: the on-hover look.
    Dispatch(kEventMouseDown, 50, 50);
    Dispatch(kEventMouseUp, 50, 50);
    ASSERT_EQ(Manager().GetFocusedWindowId(), 1);
    TextLayoutCache::Clear();
    Dispatch(kEventRepaint, 400, 400);
    EXPECT_EQ(TextLayoutCache::GetEntryCount(), 1u);
    EXPECT_TRUE(TitleLaidOutIn(green));
    TextLayoutCache::Clear();
    Dispatch(kEventRepaint, 50, 50);
    EXPECT_EQ(TextLayoutCache::GetEntryCount(), 1u);
    EXPECT_TRUE(TitleLaidOutIn(blue));
    // A style whose record is gone, or an object that is no style, draws nothing.
    void* record = m_StyleObject->m_Ptr;
    m_StyleObject->m_Ptr = nullptr;
    TextLayoutCache::Clear();
    Dispatch(kEventRepaint, 50, 50);
    m_StyleObject->m_Ptr = record;
    m_Style = m_Title;
    Dispatch(kEventRepaint, 50, 50);
    EXPECT_EQ(TextLayoutCache::GetEntryCount(), 0u);
}
} // namespace

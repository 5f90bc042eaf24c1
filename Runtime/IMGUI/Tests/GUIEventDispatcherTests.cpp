// The dispatch of queued events and the repaint to the script components'
// OnGUI, through the real script runtime with a test image of GUI scripts,
// and the script component's run step.
#include <gtest/gtest.h>
#include <algorithm>
#include "Runtime/Core/Memory.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/IMGUI/CopyBuffer.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/TestSupport/GUIScriptFixture.h"

namespace
{
using GUIScriptTest::Recorded;
using GUIScriptTest::Seen;

class GUIDispatchTest : public GUIScriptTest::GUIScriptFixture
{
protected:
    void SetUp() override
    {
        StartGUIScripts();
        // A fatal failure inside StartGUIScripts only returns from that function, so SetUp has to
        // stop by itself before it asks for the dispatcher and queue.
        if (HasFatalFailure())
            return;
        m_Dispatcher = GetGUIEventDispatcher();
        m_Queue = GetGUIEventQueue();
    }
    void TearDown() override { StopGUIScripts(); }

    static NativeEvent Mouse(int64_t type, float x, float y)
    {
        NativeEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        event.pressure = 1.0F;
        event.clickCount = 1;
        return event;
    }
    // Only the character and the modifiers are filled in, so the tab tests rest on the character
    // alone.
    static NativeEvent Key(uint16_t character, int32_t modifiers = 0)
    {
        NativeEvent event;
        event.type = kEventKeyDown;
        event.character = character;
        event.modifiers = modifiers;
        return event;
    }
    // "who type" for every OnGUI call since the last look.
    static std::vector<std::string> TakeSeen()
    {
        std::vector<std::string> lines;
        for (const Seen& seen : Recorded().seen)
            lines.push_back(seen.who + " " + std::to_string(seen.type));
        Recorded().seen.clear();
        return lines;
    }
    typedef std::vector<std::string> Lines;

    GUIEventDispatcher* m_Dispatcher = nullptr;
    GUIEventQueue* m_Queue = nullptr;
};

TEST_F(GUIDispatchTest, EachEventRunsALayoutPassThenItselfAndMovesNeverReachOnGUI)
{
    AddGUIObject("A");
    m_Queue->QueueEvent(Mouse(kEventMouseMove, 3, 4));
    m_Queue->QueueEvent(Mouse(kEventMouseDown, 5, 6));
    m_Queue->QueueEvent(Mouse(kEventMouseUp, 5, 6));
    m_Dispatcher->DoGUIEvents();
    // Three events give four calls: a layout and the event itself for each button event, and not
    // even a layout for the move.
    EXPECT_EQ(TakeSeen(), (Lines{"A 8", "A 0", "A 8", "A 1"}));
    EXPECT_EQ(m_Queue->GetEventCount(), 3) << "nothing used: the move and both buttons stay";
    EXPECT_EQ(m_Queue->GetEvent(0).type, kEventMouseMove);
}

TEST_F(GUIDispatchTest, UsedEventsLeaveTheQueueAndTheOthersStay)
{
    AddGUIObject("A");
    // Only presses are used: those at (1, 1) and (3, 3) go and the release queued between them
    // stays, so events are removed one by one and not as a run from the front.
    Recorded().roles["A"].uses = kEventMouseDown;
    m_Queue->QueueEvent(Mouse(kEventMouseDown, 1, 1));
    m_Queue->QueueEvent(Mouse(kEventMouseUp, 2, 2));
    m_Queue->QueueEvent(Mouse(kEventMouseDown, 3, 3));
    m_Dispatcher->DoGUIEvents();
    ASSERT_EQ(m_Queue->GetEventCount(), 1);
    EXPECT_EQ(m_Queue->GetEvent(0).type, kEventMouseUp);
    EXPECT_TRUE(m_Dispatcher->GetMouseUsed()) << "a used press covers the mouse";
}

TEST_F(GUIDispatchTest, TheFirstRegisteredTakesInputFirstAndIsDrawnLast)
{
    AddGUIObject("First");
    AddGUIObject("Second");
    NativeEvent press = Mouse(kEventMouseDown, 1, 1);
    m_Dispatcher->DoGUIEvent(press, true);
    // The layout pass visits every receiver before the input pass begins; the two are not paired
    // up per receiver.
    EXPECT_EQ(TakeSeen(), (Lines{"First 8", "Second 8", "First 0", "Second 0"}));
    // Only the drawing is reversed, the layout keeps the registration order. The receiver that
    // gets clicks first is thus painted last, on top of the others.
    m_Dispatcher->DoRepaint();
    EXPECT_EQ(TakeSeen(), (Lines{"First 8", "Second 8", "Second 7", "First 7"}));

    Recorded().roles["First"].uses = kEventMouseDown;
    // DoGUIEvent writes to the event it is given, as the check of press.type below shows, so each
    // dispatch starts from a newly made press.
    press = Mouse(kEventMouseDown, 1, 1);
    m_Dispatcher->DoGUIEvent(press, true);
    EXPECT_EQ(TakeSeen(), (Lines{"First 8", "Second 8", "First 0"})) << "the used event goes no further";
    EXPECT_EQ(press.type, kEventUsed);
}

TEST_F(GUIDispatchTest, AMouseDownNobodyUsedClearsTheKeyboardControl)
{
    AddGUIObject("A");
    for (const bool used : {true, false})
    {
        // -1 matches no event type, so the press of the second round stays unused and the focus
        // drops from 42 to 0; the used press of the first round leaves it at 42.
        Recorded().roles["A"].uses = used ? static_cast<int>(kEventMouseDown) : -1;
        m_Dispatcher->GetKeyboardState().keyboardControl = 42;
        NativeEvent press = Mouse(kEventMouseDown, 1, 1);
        m_Dispatcher->DoGUIEvent(press, true);
        EXPECT_EQ(m_Dispatcher->GetKeyboardState().keyboardControl, used ? 42 : 0) << used;
    }
}

TEST_F(GUIDispatchTest, TabAndShiftTabMoveTheFocusAndAUsedTabMovesNothing)
{
    AddGUIObject("Fields");
    std::vector<int32_t> ids;
    // The same three focusable hints are asked for in every pass, so the ids repeat. The vector is
    // refilled on each call and holds the latest pass.
    Recorded().roles["Fields"].more = [&ids](NativeEvent&) {
        ids.clear();
        for (int32_t hint : {1, 2, 3})
            ids.push_back(GetGUIState().GetControlID(hint, 1));
    };
    // Sent only to make OnGUI run, so that the fields have their ids before one of them gets the
    // focus.
    NativeEvent layout = Mouse(kEventMouseUp, 0, 0);
    m_Dispatcher->DoGUIEvent(layout, true);
    ASSERT_EQ(ids.size(), 3u);
    // A copy, because every later dispatch clears and refills `ids` through the captured
    // reference.
    const std::vector<int32_t> fields = ids;

    m_Dispatcher->GetKeyboardState().keyboardControl = fields[1];
    // Starting at fields[1], character 9 moves on to fields[2], 9 with shift (modifier 1) moves
    // back to fields[1], and character 25 with shift also counts as a back tab and reaches
    // fields[0].
    NativeEvent tab = Key(9);
    m_Dispatcher->DoGUIEvent(tab, true);
    EXPECT_EQ(m_Dispatcher->GetKeyboardState().keyboardControl, fields[2]);
    NativeEvent back = Key(9, 1);
    m_Dispatcher->DoGUIEvent(back, true);
    EXPECT_EQ(m_Dispatcher->GetKeyboardState().keyboardControl, fields[1]);
    NativeEvent backTab = Key(25, 1);
    m_Dispatcher->DoGUIEvent(backTab, true);
    EXPECT_EQ(m_Dispatcher->GetKeyboardState().keyboardControl, fields[0]);

    // The focus moves only for a tab that is still unused after OnGUI has had it, so a control can
    // keep the key for itself.
    Recorded().roles["Fields"].uses = kEventKeyDown;
    NativeEvent usedTab = Key(9);
    m_Dispatcher->DoGUIEvent(usedTab, true);
    EXPECT_EQ(m_Dispatcher->GetKeyboardState().keyboardControl, fields[0]) << "a tab a control used moves nothing";
}

TEST_F(GUIDispatchTest, APendingAuthorizationRequestLetsOnlyTheDialogRun)
{
    AddGUIObject("Game");
    // The hook lambda captures nothing, so the object it returns has to be in static storage. The
    // pointer is cleared at the end of the test, before the object goes.
    static DurnexBehaviour* s_Dialog = nullptr;
    s_Dialog = &AddGUIObject("Dialog");
    GUIPlayerHooks hooks;
    hooks.userAuthorizationDialog = [] { return s_Dialog; };
    SetGUIPlayerHooks(hooks);
    NativeEvent press = Mouse(kEventMouseDown, 1, 1);
    m_Dispatcher->DoGUIEvent(press, true);
    // Game is registered first and still gets nothing, not even the layout pass.
    EXPECT_EQ(TakeSeen(), (Lines{"Dialog 8", "Dialog 0"}));
    // Default hooks take the request away: Dialog becomes an ordinary receiver again, with the
    // usual reversed drawing order.
    SetGUIPlayerHooks(GUIPlayerHooks());
    m_Dispatcher->DoRepaint();
    EXPECT_EQ(TakeSeen(), (Lines{"Game 8", "Dialog 8", "Dialog 7", "Game 7"}));
    s_Dialog = nullptr;
}

TEST_F(GUIDispatchTest, WithoutBehavioursTheMouseIsNeverUsed)
{
    DurnexBehaviour& user = AddGUIObject("User");
    Recorded().roles["User"].uses = kEventMouseDown;
    NativeEvent press = Mouse(kEventMouseDown, 1, 1);
    // A used press sets the flag first, so the checks in the loop show that it is cleared and not
    // just that it was never set.
    m_Dispatcher->DoGUIEvent(press, true);
    ASSERT_TRUE(m_Dispatcher->GetMouseUsed());
    user.SetEnabled(false);
    ASSERT_EQ(m_Dispatcher->GetBehaviourCount(), 0u) << "a disabled behaviour leaves the list";
    for (const int64_t type : {int64_t(kEventMouseDown), int64_t(kEventMouseUp), int64_t(kEventMouseDrag)})
    {
        NativeEvent event = Mouse(type, 1, 1);
        m_Dispatcher->DoGUIEvent(event, true);
        EXPECT_FALSE(m_Dispatcher->GetMouseUsed());
        EXPECT_EQ(event.type, type) << "the event keeps its type";
    }
}

TEST_F(GUIDispatchTest, ARepaintCarriesTheLastInputEverSeen)
{
    AddGUIObject("A");
    m_Queue->QueueEvent(Mouse(kEventMouseDown, 30, 40));
    m_Dispatcher->DoGUIEvents();
    // With the queue emptied, the press at (30, 40) can reach the repaint only if the dispatcher
    // keeps the last input apart from the queue.
    m_Queue->Clear();
    Recorded().seen.clear();
    m_Dispatcher->DoGUIEvents();
    m_Dispatcher->DoRepaint();
    // Exactly the repaint's layout and the repaint itself, as DoGUIEvents with nothing queued
    // calls no OnGUI.
    ASSERT_EQ(Recorded().seen.size(), 2u);
    EXPECT_EQ(Recorded().seen[1].type, kEventRepaint);
    EXPECT_EQ(Recorded().seen[1].mouse, Vector2f(30, 40));
}

TEST_F(GUIDispatchTest, DepthEntriesComeFromTheirOwnPool)
{
    AddGUIObject("A");
    const PoolAllocator& pool = m_Dispatcher->GetDepthEntryPool();
    EXPECT_EQ(pool.GetBlockSize(), 48);
    // A chunk of 32768 bytes has room for at most 682 blocks of 48 bytes, so the passes of a
    // single behaviour fit in one chunk.
    EXPECT_EQ(pool.GetChunkSize(), 32 * 1024);
    EXPECT_EQ(pool.GetLabel(), kMemPoolAlloc);
    EXPECT_STREQ(pool.GetName(), "mempoolalloc");
    m_Dispatcher->DoRepaint();
    EXPECT_EQ(pool.GetChunkCount(), 1u);
    for (int i = 0; i < 10; ++i)
        m_Dispatcher->DoRepaint();
    EXPECT_EQ(pool.GetChunkCount(), 1u) << "entries go back to the pool at every pass";
}

// A script that pops events from inside its OnGUI: the dispatcher goes on
// with the next event still queued and removes the used ones by identity.
TEST_F(GUIDispatchTest, EventsPoppedInsideOnGUIDoNotMisleadTheDispatcher)
{
    AddGUIObject("Popper");
    Recorded().roles["Popper"].more = [](NativeEvent& event) {
        if (event.type != kEventMouseDown)
            return;
        NativeEvent taken;
        // At the first press: takes that press itself off the queue. At the
        // last: empties the queue.
        if (event.mousePosition.x == 0.0F)
            GetGUIEventQueue()->PopEvent(taken);
        if (event.mousePosition.x == 3.0F)
            while (GetGUIEventQueue()->PopEvent(taken))
            {
            }
        if (event.mousePosition.x == 1.0F)
            event.type = kEventUsed;
    };
    // The press at x = 0 takes itself off the queue, x = 1 is marked used, x = 2 is left alone and
    // x = 3 empties the rest. A dispatcher that stepped by a fixed index would skip a press as
    // soon as the first one shifted the queue.
    for (int i = 0; i < 4; ++i)
        m_Queue->QueueEvent(Mouse(kEventMouseDown, static_cast<float>(i), 0));
    m_Dispatcher->DoGUIEvents();
    std::vector<float> pressed;
    // Both types count as a press, since the script turns the one at x = 1 into a used event.
    for (const Seen& seen : Recorded().seen)
        if (seen.type == kEventMouseDown || seen.type == kEventUsed)
            pressed.push_back(seen.mouse.x);
    EXPECT_EQ(pressed, (std::vector<float>{0, 1, 2, 3})) << "every press once, none skipped";
    EXPECT_EQ(m_Queue->GetEventCount(), 0);

    Recorded().seen.clear();
    // Without the press at x = 3 nothing empties the queue. After the first press has popped
    // itself, the used one has moved from position 1 to 0; removing by the old position would take
    // the press at x = 2 instead.
    for (int i = 0; i < 3; ++i)
        m_Queue->QueueEvent(Mouse(kEventMouseDown, static_cast<float>(i), 0));
    m_Dispatcher->DoGUIEvents();
    ASSERT_EQ(m_Queue->GetEventCount(), 1) << "the used second press left; the third stays";
    EXPECT_EQ(m_Queue->GetEvent(0).mousePosition.x, 2.0F);
}

// ---- The run step ----
TEST_F(GUIDispatchTest, ABehaviourNotStartedStartsFirstAndGetsItsIdListAtItsFirstOnGUI)
{
    DurnexBehaviour& behaviour = AddGUIObject("A");
    EXPECT_EQ(behaviour.PeekObjectGUIState(), nullptr);
    EXPECT_FALSE(behaviour.IsStarted());
    // Drops whatever adding the object recorded, so that index 0 is the first call made for the
    // event.
    Recorded().calls.clear();
    NativeEvent press = Mouse(kEventMouseDown, 1, 1);
    m_Dispatcher->DoGUIEvent(press, true);
    ASSERT_GE(Recorded().calls.size(), 3u);
    // The master event is made current before any script code runs, and Start comes before
    // BeginGUI, so it runs ahead of the GUI pass.
    EXPECT_EQ(Recorded().calls[0], "MakeMasterEventCurrent");
    EXPECT_EQ(Recorded().calls[1], "Start A");
    EXPECT_EQ(Recorded().calls[2], "BeginGUI 0 A 1");
    // The press makes two OnGUI calls, layout and input, and Start belongs to the first of them
    // only.
    EXPECT_EQ(std::count(Recorded().calls.begin(), Recorded().calls.end(), "Start A"), 1);
    EXPECT_NE(behaviour.PeekObjectGUIState(), nullptr);
}

TEST_F(GUIDispatchTest, AnExceptionIsLoggedOnlyWhenTheScriptSideDoesNotHandleIt)
{
    DurnexBehaviour& behaviour = AddGUIObject("Raiser");
    Recorded().roles["Raiser"].raises = true;
    GUIState& state = GetGUIState();
    for (const bool handled : {true, false})
    {
        Recorded().handlesExceptions = handled;
        ScriptComponentTest::LoggedExceptions().clear();
        for (const int64_t type : {int64_t(kEventMouseDown), int64_t(kEventUsed)})
        {
            NativeEvent event = Mouse(type, 1, 1);
            // RunOnGUI is called without the dispatcher here, so the test has to make the event
            // current itself.
            state.SetEvent(event);
            const bool used = behaviour.RunOnGUI(1, 0);
            // True needs both an exception the script side handled and a used event. A handled one
            // during a press gives false, and an unhandled one gives false for both types.
            EXPECT_EQ(used, handled && type == kEventUsed) << handled << " " << type;
            // The exception cuts OnGUI short, yet the run step still has to close what it opened;
            // otherwise the next behaviour would start with leftover clips and another behaviour's
            // id list.
            EXPECT_EQ(state.clipState.GetCount(), 0) << "the clip stack is emptied";
            EXPECT_EQ(state.objectState, nullptr);
            EXPECT_EQ(state.onGUIDepth, 0);
        }
        if (handled)
            EXPECT_TRUE(ScriptComponentTest::LoggedExceptions().empty());
        else
        {
            // One exception for each event type of the inner loop, the log having been cleared at
            // the start of the round.
            ASSERT_EQ(ScriptComponentTest::LoggedExceptions().size(), 2u);
            EXPECT_EQ(ScriptComponentTest::LoggedExceptions()[0].instanceId, behaviour.GetInstanceID());
        }
    }
}

TEST_F(GUIDispatchTest, WithoutOnGUINothingRunsAndNothingIsUsed)
{
    DurnexBehaviour& plain = AddGUIObject("Plain", "NoGUIScript");
    EXPECT_EQ(m_Dispatcher->GetBehaviourCount(), 0u) << "only scripts with OnGUI join";
    // The event is marked used beforehand, so the false below can only come from the script having
    // no OnGUI.
    GetGUIState().GetCurrentEvent().type = kEventUsed;
    EXPECT_FALSE(plain.RunOnGUI(1, 0));
    EXPECT_EQ(plain.PeekObjectGUIState(), nullptr);
}

TEST_F(GUIDispatchTest, ARecordTheScriptSideLentIsNeverFreedByTheState)
{
    // The state works on this record without owning it. The test frees it itself, and only after
    // DestroyGUIState, so the state never holds a pointer to freed memory.
    auto* lent = new NativeEvent();
    lent->SetCommandName("lent");
    GetGUIState().SetCurrentEventRecord(lent);
    NativeEvent press = Mouse(kEventMouseDown, 7, 8);
    GetGUIState().SetEvent(press);
    EXPECT_EQ(lent->type, kEventMouseDown) << "events go into the lent record";
    EXPECT_FALSE(GetGUIState().OwnsCurrentEvent());
    DestroyGUIState();
    EXPECT_EQ(lent->mousePosition, Vector2f(7, 8)) << "still the script side's";
    delete lent;
    // The fixture's teardown expects a GUI state as after any other test, so a new one takes the
    // place of the one destroyed above.
    CreateGUIState();
}

// ---- The GUI state's script calls, as script code finds them ----
template<class Signature>
Signature* GUICall(const char* name)
{
    // Finds the call by the name scripts bind to and returns it as a typed function pointer, so
    // the test can call it in the same expression.
    Signature* call = ResolveTypedInternalCall<Signature>(name);
    EXPECT_NE(call, nullptr) << name;
    return call;
}

TEST_F(GUIDispatchTest, TheScriptCallsReachTheGUIState)
{
    RegisterIMGUIInternalCalls();
    GUIState& state = GetGUIState();
    EXPECT_TRUE(GUICall<bool()>("OrvelEngine.GUI::get_usePageScrollbars")());
    // This call and the next only have to be found and return; no state is checked after them.
    GUICall<void()>("OrvelEngine.GUI::InternalRepaintEditorWindow")();
    GUICall<void()>("OrvelEngine.GUIUtility::Internal_ExitGUI")();

    GUICall<void(bool)>("OrvelEngine.GUI::set_changed")(true);
    EXPECT_EQ(state.changed, 1);
    EXPECT_TRUE(GUICall<bool()>("OrvelEngine.GUI::get_changed")());
    // Colours, rectangles and vectors are passed to these calls by address, numbers and bools by
    // value.
    ColorRGBA tint(0.5F, 0.25F, 1.0F, 1.0F);
    GUICall<void(ColorRGBA*)>("OrvelEngine.GUI::INTERNAL_set_backgroundColor")(&tint);
    GUICall<void(ColorRGBA*)>("OrvelEngine.GUI::INTERNAL_set_contentColor")(&tint);
    EXPECT_EQ(state.backgroundColor, tint);
    EXPECT_EQ(state.contentColor, tint);

    GUICall<void(int32_t)>("OrvelEngine.GUIUtility::set_keyboardControl")(17);
    EXPECT_EQ(GUICall<int32_t()>("OrvelEngine.GUIUtility::get_keyboardControl")(), 17);
    GUICall<void(int32_t)>("OrvelEngine.GUIUtility::Internal_SetHotControl")(23);
    EXPECT_EQ(GUICall<int32_t()>("OrvelEngine.GUIUtility::Internal_GetHotControl")(), 23);
    // Takes back the 23 set above, so that no control counts as holding the mouse in the rest of
    // the test.
    GetGUIIDState().hotControl = 0;
    GUICall<void(bool)>("OrvelEngine.GUIUtility::set_mouseUsed")(true);
    EXPECT_EQ(state.mouseUsed, 1);
    // The depth is 0 because no OnGUI is running.
    EXPECT_EQ(GUICall<int32_t()>("OrvelEngine.GUIUtility::Internal_GetGUIDepth")(), 0);

    auto* getId = GUICall<int32_t(int32_t, int32_t)>("OrvelEngine.GUIUtility::GetControlID");
    auto* getIdWithRect = GUICall<int32_t(int32_t, int32_t, Rectf*)>("OrvelEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2");
    Rectf where(1, 2, 3, 4);
    // No id list is open, so hint 5 is not matched the second time. Both functions draw on the
    // same count, which makes the second id larger.
    const int32_t first = getId(5, 1);
    EXPECT_GT(getIdWithRect(5, 1, &where), first) << "outside a pass every request is new";

    auto* setBuffer = GUICall<void(ScriptingStringPtr)>("OrvelEngine.GUIUtility::set_systemCopyBuffer");
    auto* getBuffer = GUICall<ScriptingStringPtr()>("OrvelEngine.GUIUtility::get_systemCopyBuffer");
    // The accented letter goes in as the UTF-8 bytes C3 A9, sits in the copy buffer as the single
    // UTF-16 unit 00E9 and is read back as two bytes, which covers the conversion both ways.
    setBuffer(NewScriptString("copied \xC3\xA9"));
    EXPECT_EQ(GetCopyBuffer(), u"copied \u00E9");
    EXPECT_EQ(std::string(ScriptStringToUtf8(getBuffer()).c_str()), "copied \xC3\xA9");
    // The copy buffer is reached without the GUI state, so the text is removed here and not left
    // to the teardown.
    SetCopyBuffer(u"");

    // The clip calls work on the current event.
    NativeEvent& current = state.GetCurrentEvent();
    current.type = kEventMouseDown;
    current.mousePosition = Vector2f(15, 25);
    state.clipState.BeginOnGUI(current);
    Rectf area(10, 20, 100, 50);
    Vector2f none;
    // The push moves the mouse into the clip's own coordinates: (15, 25) less the corner (10, 20)
    // is (5, 5), and the two zero vectors add no further shift. Pop restores the earlier position.
    GUICall<void(Rectf*, Vector2f*, Vector2f*, bool)>("OrvelEngine.GUIClip::INTERNAL_CALL_Push")(&area, &none, &none, false);
    EXPECT_EQ(current.mousePosition, Vector2f(5, 5));
    GUICall<void()>("OrvelEngine.GUIClip::Pop")();
    EXPECT_EQ(current.mousePosition, Vector2f(15, 25));
}
} // namespace

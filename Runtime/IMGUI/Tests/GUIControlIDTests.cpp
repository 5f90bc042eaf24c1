// Control ids across passes, tab navigation over the id lists, and the
// event types scripts and single controls see.
#include <gtest/gtest.h>
#include <limits>
#include <vector>
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
// Each test works on a fresh runtime and GUI state and drives that state directly, with no scripts
// or dispatcher in between. Pass plays one OnGUI pass: it sets the event, opens the caller's id
// list, asks for ids hint by hint and closes the list. The lists live in the tests, so ids can be
// compared from pass to pass and focus moves can be made on what the latest pass left behind. The
// hot control and the next id sit apart, in the state behind GetGUIIDState.
class GUIControlIDTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        CreateGUIState();
        ASSERT_NE(GetGUIStatePtr(), nullptr);
        m_State = GetGUIStatePtr();
        GetGUIIDState().hotControl = 0;
    }
    void TearDown() override
    {
        // Cleared while the GUI state still exists; the two calls after it then undo SetUp in
        // reverse order.
        GetGUIIDState().hotControl = 0;
        DestroyGUIState();
        ShutdownRuntime();
    }

    void SetEventType(int64_t type)
    {
        NativeEvent event;
        event.type = type;
        m_State->SetEvent(event);
    }
    // One pass of `list` asking for ids with these hints (focus kind 1).
    std::vector<int32_t> Pass(ObjectGUIState& list, std::initializer_list<int32_t> hints, int64_t type = kEventLayout)
    {
        // Set before any id is asked for, because the answers depend on the event's type: during a
        // used event every request gives -1.
        SetEventType(type);
        m_State->BeginOnGUI(list);
        std::vector<int32_t> ids;
        for (int32_t hint : hints)
            ids.push_back(m_State->GetControlID(hint, 1));
        m_State->EndOnGUI();
        return ids;
    }

    GUIState* m_State = nullptr;
};

TEST_F(GUIControlIDTest, EqualHintSequencesGiveEqualIdsAndANewHintRenumbersTheRest)
{
    ObjectGUIState list;
    const std::vector<int32_t> first = Pass(list, {10, 20, 30});
    EXPECT_EQ(Pass(list, {10, 20, 30}, kEventMouseDown), first);
    EXPECT_EQ(Pass(list, {10, 20, 30}, kEventRepaint), first);

    // Hint 5 matches no entry, and the requests after it do not go back to the old entries: 10, 20
    // and 30 get new ids as well.
    const std::vector<int32_t> inserted = Pass(list, {5, 10, 20, 30});
    // Every new id is compared with every old one, so an old id that merely moved to another
    // control would fail too.
    for (size_t i = 0; i < inserted.size(); ++i)
        for (int32_t old : first)
            EXPECT_NE(inserted[i], old) << "control " << i << " after the new hint gets a fresh id";
    EXPECT_EQ(Pass(list, {5, 10, 20, 30}), inserted) << "the fresh ids repeat from then on";
}

TEST_F(GUIControlIDTest, LeftOutControlsAndEqualHintsMatchInOrder)
{
    ObjectGUIState list;
    // Two controls share hint 3, so only their order tells them apart: ids[2] went to the first
    // request and ids[3] to the second.
    const std::vector<int32_t> ids = Pass(list, {1, 2, 3, 3});
    // Hint 2 left out: the later controls keep theirs.
    EXPECT_EQ(Pass(list, {1, 3, 3}), (std::vector<int32_t>{ids[0], ids[2], ids[3]}));
    // The first of two equal hints left out: the second takes its id.
    EXPECT_EQ(Pass(list, {1, 2, 3}), (std::vector<int32_t>{ids[0], ids[1], ids[2]}));
}

TEST_F(GUIControlIDTest, AUsedEventAnswersMinusOneAndOutsideAPassEveryRequestIsNew)
{
    ObjectGUIState list;
    Pass(list, {1, 2});
    const size_t entries = list.GetEntryCount();
    // Hint 1 has an entry and still gets -1; 7 and 8 have none and would be added in a normal
    // pass.
    EXPECT_EQ(Pass(list, {1, 7, 8}, kEventUsed), (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(list.GetEntryCount(), entries) << "the list is untouched";

    // The list is closed by now, so there is nothing to match against and the repeated hint takes
    // a second, larger id.
    const int32_t a = m_State->GetControlID(1, 1);
    const int32_t b = m_State->GetControlID(1, 1);
    EXPECT_NE(a, b);
    EXPECT_GT(b, a);
}

TEST_F(GUIControlIDTest, TabMovesAlongTheFocusableFieldsOfTheLists)
{
    ObjectGUIState fields;
    const std::vector<int32_t> ids = Pass(fields, {1, 2, 3});
    ObjectGUIState* lists[] = {&fields};
    struct Case
    {
        int32_t focused;
        int direction;
        int32_t expected;
    };
    // Both directions from the middle field, then the wraps: forward from ids[2] gives ids[0],
    // back from ids[0] gives ids[2]. The last case starts with nothing focused (0) and lands on
    // the first field.
    const Case cases[] = {{ids[1], +1, ids[2]}, {ids[1], -1, ids[0]}, {ids[2], +1, ids[0]}, {ids[0], -1, ids[2]}, {0, +1, ids[0]}};
    for (const Case& c : cases)
    {
        m_State->keyboardControl = c.focused;
        // The key's own pass comes before the move, as in a real tab press. It repeats the same
        // hints, so the ids in the cases stay valid.
        Pass(fields, {1, 2, 3}, kEventKeyDown);
        m_State->CycleKeyboardFocus(lists, 1, c.direction);
        EXPECT_EQ(m_State->keyboardControl, c.expected) << "from " << c.focused << " by " << c.direction;
    }

    // The last field of one behaviour hands focus to the next behaviour.
    ObjectGUIState others;
    const std::vector<int32_t> otherIds = Pass(others, {4, 5});
    ObjectGUIState* two[] = {&fields, &others};
    m_State->keyboardControl = ids[2];
    Pass(fields, {1, 2, 3}, kEventKeyDown);
    Pass(others, {4, 5}, kEventKeyDown);
    // Array order is the tab order between behaviours: from ids[2] the step goes to otherIds[0],
    // where it wrapped to ids[0] while `fields` was the only list.
    m_State->CycleKeyboardFocus(two, 2, +1);
    EXPECT_EQ(m_State->keyboardControl, otherIds[0]);
}

TEST_F(GUIControlIDTest, WithoutFocusableControlsTabClearsTheKeyboardControl)
{
    ObjectGUIState labels;
    SetEventType(kEventKeyDown);
    m_State->keyboardControl = 99;
    m_State->BeginOnGUI(labels);
    // Focus kinds 0 and 2 are no tab stops here, unlike the kind 1 used by Pass. The list
    // therefore has entries but no target for the move.
    m_State->GetControlID(1, 0);
    m_State->GetControlID(2, 2);
    m_State->EndOnGUI();
    ObjectGUIState* lists[] = {&labels};
    m_State->CycleKeyboardFocus(lists, 1, +1);
    EXPECT_EQ(m_State->keyboardControl, 0);
}

TEST_F(GUIControlIDTest, ADisabledGUIReadsMostEventsAsIgnore)
{
    m_State->clipState.BeginOnGUI(m_State->GetCurrentEvent());
    m_State->enabled = 0;
    NativeEvent event;
    // Layout, repaint and used events read as themselves, so a disabled GUI is still laid out and
    // drawn, while presses and keys do not get through.
    for (const auto& [type, read] : {std::pair<int64_t, int64_t>{kEventMouseDown, kEventIgnore}, {kEventRepaint, kEventRepaint},
                                     {kEventLayout, kEventLayout}, {kEventUsed, kEventUsed}, {kEventKeyDown, kEventIgnore}, {13, kEventIgnore}})
    {
        event.type = type;
        EXPECT_EQ(m_State->GetEventType(event), read) << type;
    }
}

TEST_F(GUIControlIDTest, WithAHotControlADragOutsideTheClipReachesOnlyIt)
{
    NativeEvent& current = m_State->GetCurrentEvent();
    current.type = kEventMouseDrag;
    current.mousePosition = Vector2f(500, 500);
    m_State->clipState.BeginOnGUI(current);
    // The mouse at (500, 500) lies outside this 100 x 100 clip, which is what the reads below
    // depend on.
    m_State->clipState.Push(current, Rectf(0, 0, 100, 100), Vector2f(), Vector2f(), false);
    ASSERT_EQ(m_State->clipState.GetMouseInside(), 0);
    EXPECT_EQ(m_State->GetEventTypeForControl(current, 7), kEventMouseDrag) << "without a hot control: as scripts read it";
    // From here the drag is read by id: control 7 holds the mouse and follows it out of the clip,
    // while control 8 reads ignore.
    GetGUIIDState().hotControl = 7;
    EXPECT_EQ(m_State->GetEventTypeForControl(current, 7), kEventMouseDrag);
    EXPECT_EQ(m_State->GetEventTypeForControl(current, 8), kEventIgnore);
    current.type = kEventKeyDown;
    m_State->keyboardControl = 8;
    EXPECT_EQ(m_State->GetEventTypeForControl(current, 8), kEventKeyDown) << "the keyboard control gets keys";
    current.type = kEventMouseDown;
    EXPECT_EQ(m_State->GetEventType(current), kEventIgnore) << "a press outside the clip reads as ignore";
}

// The native button asks for its id with its own hint as a passive control:
// a script asking with that hint in the button's place gets the button's id
// (and the controls after it keep theirs), and tab passes over it.
TEST_F(GUIControlIDTest, TheButtonsIdCarriesItsHintAndTabPassesOverIt)
{
    // Must equal the hint DoButton uses. With another value the script's request would match
    // nothing and the field after it would get a new id.
    const int32_t kButtonHint = 2001146706;
    ObjectGUIState list;
    const GUIStyle style;
    const GUIContent content;
    const Rectf buttonRect(0, 0, 50, 20);
    // A field, the button (or a script's request in its place), a field.
    auto pass = [&](int64_t type, bool nativeButton) {
        NativeEvent event;
        event.type = type;
        // Inside the 50 x 20 button, so that the mouse down pass presses it.
        event.mousePosition = Vector2f(10, 10);
        m_State->SetEvent(event);
        m_State->clipState.BeginOnGUI(m_State->GetCurrentEvent());
        m_State->BeginOnGUI(list);
        // The native button's id is not collected: two ids come back with it, three with the
        // script's request.
        std::vector<int32_t> ids;
        ids.push_back(m_State->GetControlID(1, 1));
        if (nativeButton)
            GUIControls::DoButton(*m_State, buttonRect, content, style);
        else
            ids.push_back(m_State->GetControlID(kButtonHint, 0));
        ids.push_back(m_State->GetControlID(2, 1));
        m_State->EndOnGUI();
        return ids;
    };
    const std::vector<int32_t> fields = pass(kEventLayout, true);
    ASSERT_EQ(fields.size(), 2u);
    const std::vector<int32_t> asked = pass(kEventLayout, false);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], fields[0]);
    EXPECT_EQ(asked[2], fields[1]) << "the request matched the button's entry";

    // asked[1] was handed to the script's request, so finding it hot after a native press shows
    // that both use the same list entry.
    pass(kEventMouseDown, true);
    EXPECT_EQ(GetGUIIDState().hotControl, asked[1]) << "the press made the button's id hot";
    GetGUIIDState().hotControl = 0;

    m_State->keyboardControl = fields[0];
    pass(kEventKeyDown, true);
    ObjectGUIState* lists[] = {&list};
    m_State->CycleKeyboardFocus(lists, 1, +1);
    EXPECT_EQ(m_State->keyboardControl, fields[1]) << "tab goes from the first field to the second";
}

TEST_F(GUIControlIDTest, PastTheLargestIdTheCountStartsAgainAtOne)
{
    // nextId belongs to the id state and is overwritten twice below, so its value is kept and put
    // back at the end.
    const int32_t saved = GetGUIIDState().nextId;
    const int32_t largest = std::numeric_limits<int32_t>::max();

    // Outside a pass.
    GetGUIIDState().nextId = largest;
    // nextId is the id about to be handed out: 2147483647 itself is still given, and the request
    // after it gets 1, as counting on would overflow an int32_t.
    EXPECT_EQ(m_State->GetControlID(1, 1), largest);
    EXPECT_EQ(m_State->GetControlID(1, 1), 1) << "not 0 or -1, which mean no control";

    // A new entry of a behaviour's list.
    GetGUIIDState().nextId = largest;
    ObjectGUIState list;
    const std::vector<int32_t> ids = Pass(list, {10, 20});
    EXPECT_EQ(ids, (std::vector<int32_t>{largest, 1}));
    EXPECT_EQ(Pass(list, {10, 20}), ids) << "the ids repeat in later passes";

    GetGUIIDState().nextId = saved;
}
} // namespace

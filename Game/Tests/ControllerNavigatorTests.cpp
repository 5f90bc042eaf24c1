// Controller navigation on the menus' bench at 60 frames per second: the
// navigation axes and the submit button are the engine's input axes (a
// joystick's axes and keys), touches go on the engine's touch table, the
// controls are kit controls that note what they are sent, the real kit
// buttons, and a real scroll list.
#include <algorithm>
#include <map>
#include "Game/GameNames.h"
#include "Game/Menus/ControllerNavigator.h"
#include "Game/Menus/NavNode.h"
#include "Game/TestSupport/MenuTestControls.h"
#include "Game/Tests/MenuBench.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Controls/ToggleButton.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/Lists/ScrollList.h"

namespace GameTest::ControllerNavigatorTests
{
namespace
{
// One frame is 1/60 s, which is 100 of the 1/6000 s units in ExpectedRepeatFrames; changing it
// changes the frame numbers the repeat tests expect.
constexpr float kFrame = 1.0F / 60.0F;
constexpr int32_t kSubmitKey = 102;   // f
constexpr int32_t kShortcutKey = 112; // p
constexpr const char* kShortcutButton = "MenuShortcut";
// 4 hover (move), 5 normal again (move off), 1 press, 2 release, 3 tap.
constexpr int32_t kMove = 4, kMoveOff = 5, kPress = 1, kRelease = 2, kTap = 3;

class ControllerNavigatorTest : public MenuBench
{
protected:
    void SetUp() override
    {
        MenuBench::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the check here
        // stops the rest from running on a half-built bench.
        if (HasFatalFailure())
            return;
        m_Clock.emplace(*m_Time, kFrame);
        // Sensitivity 1 and an engine dead zone of 0 let the stick's value through as set, so the
        // 0.65 edge the tests find is the navigator's own.
        auto stick = [](const char* name, int32_t axis) {
            InputAxis entry;
            entry.m_Name = name;
            entry.type = InputAxis::kJoystickAxis;
            entry.joyNum = 1;
            entry.axis = axis;
            entry.sensitivity = 1.0F;
            entry.dead = 0.0F;
            return entry;
        };
        // Gravity and sensitivity of 1000 move the axis by up to 1000 / 60, about 16.7, in a
        // frame, so a key goes fully on or fully off within one frame instead of ramping.
        auto key = [](const char* name, int32_t code) {
            InputAxis entry;
            entry.m_Name = name;
            entry.positiveButton = code;
            entry.gravity = 1000.0F;
            entry.sensitivity = 1000.0F;
            return entry;
        };
        m_Input->GetAxes().push_back(stick(GameNames::kHorizontalInput, 0));
        m_Input->GetAxes().push_back(stick(GameNames::kVerticalInput, 1));
        m_Input->GetAxes().push_back(key(GameNames::kMenuSubmitInput, kSubmitKey));
        m_Input->GetAxes().push_back(key(kShortcutButton, kShortcutKey));
        // One connected controller is the default, so navigation starts switched on;
        // MakeNavigator(false) empties the list again.
        FakeControllers::Get().names = {"Pad"};
        // The flag is static and outlives a test. It is cleared here and again in TearDown, since
        // a test that ends while a press is waiting would leave it set.
        UIManager::blockInput = false;
    }
    void TearDown() override
    {
        UIManager::blockInput = false;
        MenuBench::TearDown();
    }

    // Must run before Focused() or Move(), which go through m_Navigator. The controller names are
    // cleared before the component is added, so it finds no controller from its first moment.
    Ref<ControllerNavigator> MakeNavigator(bool controllerConnected = true)
    {
        if (!controllerConnected)
            FakeControllers::Get().names.clear();
        m_Navigator = AddComponentOnNew<ControllerNavigator>("UI");
        return m_Navigator;
    }

    // A control with a node; `selectOnStart` hands it the focus at its start.
    Ref<E::GameObject> MakeControl(const std::string& name, bool selectOnStart = false)
    {
        // The focus does not arrive here: selectOnStart takes effect when the node starts, in the
        // next frame, so callers run Step() before they expect it.
        Ref<E::GameObject> made;
        Script([&] {
            made = Durnex::New<E::GameObject>(S(name));
            made->AddComponent<RecordingMenuControl>();
            made->AddComponent<NavNode>()->selectOnStart = selectOnStart;
        });
        return made;
    }
    static Ref<NavNode> NodeOf(const Ref<E::GameObject>& object)
    {
        return ScriptValue([&] { return object->GetComponent<NavNode>(); });
    }
    static Ref<RecordingMenuControl> Recorder(const Ref<E::GameObject>& object)
    {
        return ScriptValue([&] { return object->GetComponent<RecordingMenuControl>(); });
    }
    // from.down = to, to.up = from.
    static void LinkDown(const Ref<E::GameObject>& from, const Ref<E::GameObject>& to)
    {
        // Both ends are written, replacing whatever link was there before.
        NodeOf(from)->down = to;
        NodeOf(to)->up = from;
    }
    Ref<E::GameObject> Focused()
    {
        // Gives a null reference when nothing has the focus, which the tests compare or check
        // directly.
        return ScriptValue([&]() -> Ref<E::GameObject> {
            return m_Navigator->current ? Ref<E::GameObject>(m_Navigator->current->get_gameObject()) : nullptr;
        });
    }

    // The axes keep these values until the next call, so one call followed by many Step() calls is
    // a held stick. Negative vertical is down, positive is up.
    void SetAxes(float horizontal, float vertical)
    {
        m_Input->SetJoystickAxis(1, 0, horizontal);
        m_Input->SetJoystickAxis(1, 1, vertical);
        m_Input->ProcessInput(kFrame);
    }
    // One frame with the input as set, then the input frame ends.
    void Step()
    {
        // EndInputFrame comes last so that a key or touch set before the call still counts as new
        // while Frame runs.
        m_Screen.EndFrame();
        Frame();
        EndInputFrame();
    }
    void PressSubmit()
    {
        // The key stays down after the call; ReleaseSubmit has to follow before another
        // PressSubmit is a new press.
        SetKey(kSubmitKey, true);
        Step();
    }
    void ReleaseSubmit()
    {
        SetKey(kSubmitKey, false);
        Step();
    }

    Ref<ControllerNavigator> m_Navigator;
};

// A ring of controls linked downwards (and up again), the first focused.
class RingTest : public ControllerNavigatorTest
{
protected:
    void SetUp() override
    {
        ControllerNavigatorTest::SetUp();
        if (HasFatalFailure())
            return;
        MakeNavigator();
        for (int i = 0; i < 3; ++i)
            m_Ring.push_back(MakeControl("Ring" + std::to_string(i), i == 0));
        // A second loop, because every control must exist before it can be linked. The modulo
        // closes the ring: down goes 0, 1, 2, 0 and up goes 0, 2, 1, 0.
        for (int i = 0; i < 3; ++i)
            LinkDown(m_Ring[i], m_Ring[(i + 1) % 3]);
        // The first control's node starts in this frame and takes the focus; the tests count their
        // positions from index 0.
        Step();
        ASSERT_EQ(Focused(), m_Ring[0]);
    }
    void TearDown() override
    {
        // Swapping with an empty vector drops the references and frees the buffer while the bench
        // is still up; clear() would keep the buffer.
        std::vector<Ref<E::GameObject>>().swap(m_Ring);
        ControllerNavigatorTest::TearDown();
    }
    int Index(const Ref<E::GameObject>& object) const
    {
        // An object outside the ring, or a null focus, gives 3, which matches no expected index.
        return static_cast<int>(std::find(m_Ring.begin(), m_Ring.end(), object) - m_Ring.begin());
    }
    // Frames (from 0) in which the focus moved while the axes were held.
    std::vector<int> MoveFrames(float vertical, int frames)
    {
        std::vector<int> moves;
        // The axes are set once and not centred afterwards, so a following call carries on from a
        // held stick. The reversal and dead zone tests depend on that.
        SetAxes(0.0F, vertical);
        for (int frame = 0; frame < frames; ++frame)
        {
            const Ref<E::GameObject> before = Focused();
            Step();
            // Compares the focus before and after the frame, so several moves in one frame would
            // count once, and three would bring the ring back to where it was and count as none.
            if (Focused() != before)
                moves.push_back(frame);
        }
        return moves;
    }
    std::vector<Ref<E::GameObject>> m_Ring;
};

// The repeat in exact arithmetic, in units of 1/6000 s: a move at once,
// then whenever the time held exceeds the interval, each interval 0.01 s
// shorter than the one before, down to 0.03 s.
std::vector<int> ExpectedRepeatFrames(int frames)
{
    std::vector<int> moves{0};
    // In these units 0.5 s is 3000, a frame 100, the 0.01 s step 60 and the 0.03 s floor 180.
    // Whole numbers keep rounding out of the comparison at the interval's edge.
    int64_t held = 0, delay = 3000;
    for (int frame = 1; frame < frames; ++frame)
    {
        held += 100;
        // The comparison is strict: at frame 30 held is 3000 and nothing happens, at frame 31 it
        // is 3100, so a move comes and 100 is carried over. With the next delay of 2940, frame 59
        // holds 2900 and frame 60 holds 3000, which moves. The remainder is at most 100, below the
        // floor of 180, so a frame gives no more than one move.
        while (held > delay)
        {
            moves.push_back(frame);
            held -= delay;
            delay = std::max<int64_t>(delay - 60, 180);
        }
    }
    return moves;
}

TEST_F(RingTest, AHeldAxisMovesAtOnceThenAfterMoreThanHalfASecondThenEverFasterToThirtyMilliseconds)
{
    // 900 frames are 15 s, long enough to pass the 48 intervals from 0.5 s down to 0.03 s, which
    // add up to 12.72 s, and to stay at the floor for over two seconds.
    const std::vector<int> moves = MoveFrames(1.0F, 900);
    const std::vector<int> expected = ExpectedRepeatFrames(900);
    EXPECT_EQ(moves, expected);
    // Fatal, because the next lines index into the vector.
    ASSERT_GE(expected.size(), 3U);
    EXPECT_EQ(expected[1], 31) << "more than 0.5 s: the 31st frame";
    EXPECT_EQ(expected[2], 31 + 29) << "then after 0.49 s";
    // At the floor (after about 12.7 s) a move comes every 0.03 s: every
    // second frame, now and then in two frames running.
    ASSERT_GE(expected.size(), 60U);
    // The size check above also keeps the unsigned subtraction from wrapping round. At the floor
    // an interval is 1.8 frames, so neighbouring moves are one or two frames apart.
    for (size_t i = expected.size() - 10; i < expected.size(); ++i)
        EXPECT_LE(expected[i] - expected[i - 1], 2);
    // Up on a positive vertical value: the ring went backwards.
    EXPECT_EQ(Index(Focused()), static_cast<int>((3 - moves.size() % 3) % 3));
}

TEST_F(RingTest, TheDeadZoneEdgeCountsAsPushedJustInsideItIsCentredAndRestartsTheRepeat)
{
    struct Case
    {
        float value;
        bool moves;
    };
    for (const Case c : {Case{0.65F, true}, Case{-0.65F, true}, Case{0.6499F, false}, Case{-0.6499F, false}, Case{0.0F, false}})
    {
        // A centred frame before each value makes it a fresh push; otherwise a case would continue
        // the hold of the one before and not move in its first frame.
        SetAxes(0.0F, 0.0F);
        Step();
        EXPECT_EQ(MoveFrames(c.value, 1).size(), c.moves ? 1U : 0U) << c.value;
    }
    // Held for 20 frames, then just inside the zone for one: the next push
    // is fresh (moves at once) and the 0.5 s wait starts again.
    MoveFrames(0.9F, 20);
    EXPECT_TRUE(MoveFrames(0.64F, 1).empty());
    // If the earlier 20 frames still counted towards the wait, the repeat would come well before
    // frame 31.
    EXPECT_EQ(MoveFrames(0.9F, 40), (std::vector<int>{0, 31}));
}

TEST_F(RingTest, ReversingMovesAtOnceTheOtherWayAndRestartsTheTimingAndAPausedGameDoesNotRepeat)
{
    EXPECT_EQ(MoveFrames(-1.0F, 20), std::vector<int>{0});
    EXPECT_EQ(Index(Focused()), 1) << "down";
    // The axis jumps from -1 to 1 with no centred frame between. Two moves up from index 1 go to 0
    // and then 2.
    EXPECT_EQ(MoveFrames(1.0F, 40), (std::vector<int>{0, 31})) << "reversal without the centre";
    EXPECT_EQ(Index(Focused()), 2) << "up twice from 1";

    // Centring first makes the push under the stopped clock a new one rather than a continued
    // hold.
    SetAxes(0.0F, 0.0F);
    Step();
    m_Time->ChangeTimeScale(0.0F);
    // At normal speed 120 frames are 2 s and would repeat from frame 31 on; with a time scale of 0
    // the held time does not grow.
    EXPECT_EQ(MoveFrames(-1.0F, 120), std::vector<int>{0}) << "the push still moves, the hold does not repeat";
    m_Time->ChangeTimeScale(1.0F);
}

// ---- Lists and links --------------------------------------------------------------------------
class ListNavigationTest : public ControllerNavigatorTest
{
protected:
    // A list object with a node, three list buttons under it, a control
    // above and one below linked to the list's node.
    void Build(ScrollList::Orientation orientation)
    {
        // Above takes the focus at its start, so each test begins outside the list and has to move
        // in.
        MakeNavigator();
        m_Above = MakeControl("Above", true);
        m_Below = MakeControl("Below");
        Script([&] {
            m_ListObject = Durnex::New<E::GameObject>(S("List"));
            m_List = m_ListObject->AddComponent<ScrollList>();
            m_List->orientation = orientation;
            // Every entry in view: the list leaves none of them switched off.
            m_List->viewSize = E::Vector2{1000.0F, 1000.0F};
            m_ListObject->AddComponent<NavNode>();
            for (int i = 0; i < 3; ++i)
            {
                Ref<E::GameObject> entry = Durnex::New<E::GameObject>(S("Entry" + std::to_string(i)));
                entry->AddComponent<ListButton>();
                entry->AddComponent<NavNode>();
                entry->get_transform()->SetParent(m_ListObject->get_transform());
                m_List->AddItem(entry.Get());
                m_Entries.push_back(entry);
            }
        });
        Step();
        const int32_t into = orientation == ScrollList::Vertical ? kNavDown : kNavLeft;
        Script([&] {
            // The ways out belong to the list object's node; the entries get no links of their own
            // here. In a horizontal list the next entry is to the left, so Above sits on the right
            // and Below on the left.
            Ref<NavNode> list = m_ListObject->GetComponent<NavNode>();
            if (orientation == ScrollList::Vertical)
            {
                list->up = m_Above;
                list->down = m_Below;
            }
            else
            {
                list->right = m_Above;
                list->left = m_Below;
            }
            // The way in: the list object itself, which hands on to its entry 0.
            if (into == kNavDown)
                NodeOf(m_Above)->down = m_ListObject;
            else
                NodeOf(m_Above)->left = m_ListObject;
        });
        Step();
    }
    void TearDown() override
    {
        std::vector<Ref<E::GameObject>>().swap(m_Entries);
        ControllerNavigatorTest::TearDown();
    }
    std::string Move(int32_t direction)
    {
        // Calls the navigator directly, so neither the stick nor the repeat timing plays a part.
        // The sign differs from the stick's: 1 is down or left here, while a vertical axis value
        // of -1 is down.
        Script([&] {
            if (direction == kNavDown || direction == kNavUp)
                m_Navigator->MoveVertical(direction == kNavDown ? 1 : -1);
            else
                m_Navigator->MoveHorizontal(direction == kNavLeft ? 1 : -1);
        });
        Ref<E::GameObject> now = Focused();
        // The name identifies where the focus landed, so the controls in a test need distinct
        // names.
        return now ? ScriptValue([&] { return Durnex::StringToUtf8(now->get_name()); }) : std::string("none");
    }
    Ref<E::GameObject> m_Above, m_Below, m_ListObject;
    Ref<ScrollList> m_List;
    std::vector<Ref<E::GameObject>> m_Entries;
};

TEST_F(ListNavigationTest, AVerticalListStepsDownAndUpWithoutWrappingAndLeavesThroughItsNodesLinks)
{
    Build(ScrollList::Vertical);
    EXPECT_EQ(Move(kNavDown), "Entry0") << "into the list at entry 0";
    EXPECT_EQ(Move(kNavDown), "Entry1");
    EXPECT_EQ(Move(kNavDown), "Entry2");
    EXPECT_EQ(Move(kNavDown), "Below") << "no wrap: out through the list node's down link";
    // Build gives Below no up link; the move down into it wrote the way back, as linkBack is on by
    // default.
    EXPECT_EQ(Move(kNavUp), "Entry2") << "back to the list, which hands on to the entry focused last";
    EXPECT_EQ(Move(kNavUp), "Entry1");
    EXPECT_EQ(Move(kNavUp), "Entry0");
    EXPECT_EQ(Move(kNavUp), "Above") << "up from entry 0 leaves through the up link";
    EXPECT_EQ(Move(kNavLeft), "Above") << "a list ignores the other axis; no link there";
}

TEST_F(ListNavigationTest, AHorizontalListGoesToTheNextEntryOnLeft)
{
    Build(ScrollList::Horizontal);
    EXPECT_EQ(Move(kNavLeft), "Entry0");
    EXPECT_EQ(Move(kNavLeft), "Entry1");
    EXPECT_EQ(Move(kNavRight), "Entry0");
    EXPECT_EQ(Move(kNavRight), "Above");
    // Entry 0 was the last one focused before the list was left, so coming back lands there.
    EXPECT_EQ(Move(kNavLeft), "Entry0");
    EXPECT_EQ(Move(kNavLeft), "Entry1");
    EXPECT_EQ(Move(kNavLeft), "Entry2");
    EXPECT_EQ(Move(kNavLeft), "Below");
    EXPECT_EQ(Move(kNavUp), "Below");
}

// An entry the game destroyed while it stays in the list counts as none: a
// held axis in the player loop moves as past the list's end, raising nothing.
struct GoneEntryCase
{
    const char* name;
    int32_t gone;           // the entry destroyed
    int32_t downsBefore;    // moves down before it goes
    const char* endsOn;     // the focus after one more push down
    const char* loggedLine; // what the navigator logs of it, if anything
};

class ListGoneEntryTest : public ListNavigationTest, public ::testing::WithParamInterface<GoneEntryCase>
{
};

TEST_P(ListGoneEntryTest, AHeldAxisPassesOverAnEntryTheGameDestroyed)
{
    const GoneEntryCase& c = GetParam();
    Build(ScrollList::Vertical);
    for (int32_t i = 0; i < c.downsBefore; ++i)
        Move(kNavDown);
    // Destroyed at once rather than at the end of a frame, so the entry is already gone when the
    // push is handled.
    Script([&] { E::Object::DestroyImmediate(m_Entries[static_cast<size_t>(c.gone)]); });
    ASSERT_EQ(ScriptValue([&] { return m_List->Count(); }), 3) << "the destroyed entry stays in the list";
    // Both logs are emptied so that the checks below see what the push caused and nothing from the
    // setup.
    m_Log->Clear();
    ScriptExceptionLog::Lines().clear();

    // Uses the stick and a real frame instead of Move(), because the case is about a move raised
    // inside the player loop. A single frame of push is one move, and centring it prevents a
    // second.
    SetAxes(0.0F, -1.0F);
    Step();
    SetAxes(0.0F, 0.0F);
    Step();

    const Ref<E::GameObject> now = Focused();
    ASSERT_TRUE(now);
    EXPECT_EQ(ScriptValue([&] { return Durnex::StringToUtf8(now->get_name()); }), c.endsOn);
    EXPECT_EQ(ScriptExceptionLog::Lines(), std::vector<std::string>{}) << "the move raised in the player loop";
    // A null line means the case makes no claim about the log.
    if (c.loggedLine != nullptr)
    {
        EXPECT_EQ(m_Log->CountContaining(c.loggedLine), 1U);
    }
}

// In the first case the focus is on Above and entry 0 is gone, so the way in fails and the focus
// stays. In the second the focus is on Entry0 and Entry1 is gone; the move leaves to Below and
// does not skip on to Entry2.
INSTANTIATE_TEST_SUITE_P(
    Entries, ListGoneEntryTest,
    ::testing::Values(GoneEntryCase{"Entry0GoneTheWayInFindsNoEntry", 0, 0, "Above", "has no entry 0"},
                      GoneEntryCase{"NextEntryGoneLeavesThroughTheListsDownLink", 1, 1, "Below", nullptr}),
    [](const ::testing::TestParamInfo<GoneEntryCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerNavigatorTest, AMoveAlongALinkWritesTheWayBackUnlessTheTargetIsAListItemOrLinkBackIsOff)
{
    MakeNavigator();
    Ref<E::GameObject> a = MakeControl("A", true), b = MakeControl("B"), elsewhere = MakeControl("Elsewhere");
    Step();
    NodeOf(a)->right = b;
    // A link to a third object shows that the way back replaces an existing link and does not just
    // fill an empty one.
    NodeOf(b)->left = elsewhere;
    Script([&] { m_Navigator->MoveHorizontal(-1); });
    EXPECT_EQ(Focused(), b);
    EXPECT_EQ(NodeOf(b)->left, a) << "the scene's link was overwritten";
    Script([&] { m_Navigator->MoveHorizontal(1); });
    EXPECT_EQ(Focused(), a);

    // linkBack off: the scene's links stand.
    NodeOf(b)->left = elsewhere;
    m_Navigator->linkBack = false;
    Script([&] { m_Navigator->MoveHorizontal(-1); });
    EXPECT_EQ(NodeOf(b)->left, elsewhere);
    Script([&] { m_Navigator->MoveHorizontal(1); });
    EXPECT_EQ(Focused(), elsewhere);

    // A list item never takes a way back.
    m_Navigator->linkBack = true;
    Ref<NavNode> itemNode = NodeOf(b);
    itemNode->isListItem = true;
    // Arriving by a move down would put the way back in up, so that is the link checked.
    Script([&] { itemNode->LinkBack(a, kNavDown); });
    EXPECT_FALSE(itemNode->up);
}

// ---- Select -------------------------------------------------------------------------------------
TEST_F(ControllerNavigatorTest, SelectOfAnInactiveObjectOnlyActivatesItAndOfTheFocusedControlSendsMoveThenMoveOff)
{
    MakeNavigator();
    Ref<E::GameObject> a = MakeControl("A", true), b = MakeControl("B");
    Step();
    ASSERT_EQ(Focused(), a);
    EXPECT_EQ(Recorder(a)->Events(), std::vector<int32_t>{kMove});
    Script([&] { b->SetActive(false); });
    Script([&] { m_Navigator->Select(b); });
    EXPECT_TRUE(ScriptValue([&] { return b->get_activeSelf(); }));
    EXPECT_EQ(Focused(), a) << "activated only";
    EXPECT_TRUE(Recorder(b)->Events().empty());

    Recorder(a)->Forget();
    Script([&] { m_Navigator->Select(a); });
    EXPECT_EQ(Recorder(a)->Events(), (std::vector<int32_t>{kMove, kMoveOff}));
    // The focus moves from A to B: B gets a hover, and A gets a move off as its third event after
    // Forget().
    Script([&] { m_Navigator->Select(b); });
    EXPECT_EQ(Recorder(b)->Events(), std::vector<int32_t>{kMove});
    EXPECT_EQ(Recorder(a)->Events(), (std::vector<int32_t>{kMove, kMoveOff, kMoveOff}));
    EXPECT_EQ(m_Navigator->defaultObject, a) << "the first object ever selected";
}

TEST_F(ControllerNavigatorTest, ATouchSwitchesNavigationOffBeforeTheAxisIsReadAndTheNextPushSwitchesItOnAtTheFirstSelected)
{
    MakeNavigator();
    Ref<E::GameObject> a = MakeControl("A", true), b = MakeControl("B");
    LinkDown(a, b);
    Step();
    ASSERT_TRUE(m_Navigator->get_ControllerActive());
    // A touch and a push in the same frame: off, and no move.
    const int finger = m_Screen.Down(100, 100);
    SetAxes(0.0F, -1.0F);
    // Had the axis been read first, the focus would have moved to B before the touch switched
    // navigation off.
    Step();
    EXPECT_FALSE(m_Navigator->get_ControllerActive());
    EXPECT_EQ(Focused(), a);
    m_Screen.Lift(finger);
    SetAxes(0.0F, 0.0F);
    Step();
    Step();
    EXPECT_FALSE(m_Navigator->get_ControllerActive()) << "a centred axis leaves it off";
    // A mouse press does the same.
    SetAxes(0.0F, -1.0F);
    Step();
    EXPECT_TRUE(m_Navigator->get_ControllerActive()) << "the next push switches it on";
    EXPECT_EQ(Focused(), b) << "and moves on from the focus";
    // The stick is still held down in this frame, and the mouse press wins all the same.
    SetKey(kMouseButton0, true);
    Step();
    SetKey(kMouseButton0, false);
    EXPECT_FALSE(m_Navigator->get_ControllerActive());

    // Without a controller the navigation starts off; a push starts it at
    // the first selected object when nothing has the focus.
    DestroyScene();
    // The navigator's static state outlives the scene, so it is reset before the second navigator
    // is made.
    ControllerNavigator::ResetStatics();
    MakeNavigator(false);
    Ref<E::GameObject> c = MakeControl("C", true), d = MakeControl("D");
    LinkDown(c, d);
    // The stick was left at -1 by the first half; without centring it the first frame would
    // already be a push.
    SetAxes(0.0F, 0.0F);
    Step();
    EXPECT_FALSE(m_Navigator->get_ControllerActive());
    // With navigation off, selectOnStart gives C no focus, but C is still remembered as the
    // default to start from.
    EXPECT_FALSE(Focused());
    SetAxes(0.0F, -1.0F);
    Step();
    EXPECT_TRUE(m_Navigator->get_ControllerActive());
    // One push does both steps: it takes up the default object and moves down from it, so C is not
    // where it ends.
    EXPECT_EQ(Focused(), d) << "started at C (the default) and moved down";
}

// ---- Pressing ------------------------------------------------------------------------------------
// Notes the kinds a kit button is handed, before its own handling.
struct RecordingMenuControlSink
{
    std::vector<int32_t> kinds;
    // Reads the kind and leaves the event as it is, so the control goes on to handle it unchanged.
    void Note(POINTER_INFO& ptr) { kinds.push_back(static_cast<int32_t>(ptr.eventKind)); }
};

class PressTest : public ControllerNavigatorTest
{
protected:
    void TearDown() override
    {
        std::vector<int32_t>().swap(m_Sink.kinds);
        ControllerNavigatorTest::TearDown();
    }
    // The controls keep this member's address in their input delegate, so it belongs to the
    // fixture and not to a test's local scope, which would end before the scene does.
    RecordingMenuControlSink m_Sink;
    Ref<Button> MakeButton(const std::string& name, bool repeat)
    {
        Ref<Button> button;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(name));
            button = holder->AddComponent<Button>();
            // Chooses how submit behaves: false gives the shown press followed by a delayed tap,
            // true gives a press on the way down and a release on the way up.
            button->repeat = repeat;
            holder->AddComponent<NavNode>()->selectOnStart = true;
        });
        return button;
    }
    Ref<E::AudioSource> ClickSource(const Ref<Button>& button, const Ref<E::AudioClip>& clip)
    {
        Ref<E::AudioSource> source;
        Script([&] {
            source = button->get_ownerGameObject()->AddComponent<E::AudioSource>();
            source->set_clip(clip);
            button->clickSound = source.Get();
        });
        return source;
    }
};

TEST_F(PressTest, SubmitOnANonRepeatingButtonShowsItPressedBlocksInputClicksOnceAndTapsAfterThePressDelay)
{
    MakeNavigator();
    // 0.25 s is 15 frames. The three key steps and ten more make 13 frames after the press, about
    // 0.217 s, so no tap yet; four more make 17, about 0.283 s, so the tap has come.
    m_Navigator->pressDelay = 0.25F;
    Ref<Button> button = MakeButton("Play", false);
    Ref<E::AudioClip> click = MakeClip("Click", 0.1F);
    ClickSource(button, click);
    Step();
    // Attached after the frame that gives the button the focus, so that the hover from taking it
    // is not among the noted kinds.
    Script([&] { button->AddInputDelegate(KitCallbackTo<&RecordingMenuControlSink::Note, RecordingMenuControlSink, POINTER_INFO&>(&m_Sink)); });
    PressSubmit();
    EXPECT_TRUE(m_Navigator->busy);
    EXPECT_TRUE(UIManager::blockInput);
    EXPECT_EQ(button->get_shownState(), kButtonActive);
    // The click belongs to the start of the press, before the tap is sent, and the count has to be
    // the same after the tap.
    EXPECT_EQ(FakeAudioSources::Get().OneShotsOf(IdOf(click)), 1);
    EXPECT_TRUE(m_Sink.kinds.empty()) << "no tap yet";
    // A second submit while it waits does nothing.
    ReleaseSubmit();
    PressSubmit();
    ReleaseSubmit();
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_TRUE(m_Sink.kinds.empty());
    for (int i = 0; i < 4; ++i)
        Step();
    EXPECT_EQ(m_Sink.kinds, std::vector<int32_t>{kTap});
    EXPECT_FALSE(m_Navigator->busy);
    EXPECT_FALSE(UIManager::blockInput);
    EXPECT_EQ(FakeAudioSources::Get().OneShotsOf(IdOf(click)), 1) << "the tap itself did not click again";
    EXPECT_TRUE(button->clickSound != nullptr) << "its click source is back";
}

TEST_F(PressTest, SubmitTapsAFocusedControlThatIsNoButtonAndKeepsItsHoverLook)
{
    MakeNavigator();
    Ref<ToggleButton> toggle;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Toggle"));
        toggle = holder->AddComponent<ToggleButton>();
        holder->AddComponent<NavNode>()->selectOnStart = true;
    });
    Step();
    Script([&] { toggle->AddInputDelegate(KitCallbackTo<&RecordingMenuControlSink::Note, RecordingMenuControlSink, POINTER_INFO&>(&m_Sink)); });
    PressSubmit();
    // The hover is sent again after the tap, which is what brings the hover look back.
    EXPECT_EQ(m_Sink.kinds, (std::vector<int32_t>{kTap, kMove})) << "at once, no press sequence";
    EXPECT_FALSE(m_Navigator->busy);
}

TEST_F(PressTest, ARepeatingButtonIsPressedOnTheWayDownAndReleasedOnTheWayUp)
{
    MakeNavigator();
    Ref<Button> button = MakeButton("Hold", true);
    Step();
    Script([&] { button->AddInputDelegate(KitCallbackTo<&RecordingMenuControlSink::Note, RecordingMenuControlSink, POINTER_INFO&>(&m_Sink)); });
    PressSubmit();
    EXPECT_EQ(m_Sink.kinds, std::vector<int32_t>{kPress});
    EXPECT_FALSE(m_Navigator->busy);
    // A frame with the key held adds nothing: the list below has one press and one release.
    Step();
    ReleaseSubmit();
    EXPECT_EQ(m_Sink.kinds, (std::vector<int32_t>{kPress, kRelease}));
    EXPECT_EQ(button->get_shownState(), kButtonOver) << "the focused button keeps its hover look";
}

TEST_F(ControllerNavigatorTest, AShortcutButtonPressesItsControlWhereverTheFocusIs)
{
    MakeNavigator();
    Ref<E::GameObject> a = MakeControl("A", true);
    Ref<E::GameObject> fixed;
    Script([&] {
        fixed = Durnex::New<E::GameObject>(S("Fixed"));
        fixed->AddComponent<RecordingMenuControl>();
        // Set before the node starts, and after the next frame the navigator's shortcuts hold one
        // entry.
        fixed->AddComponent<NavNode>()->shortcutButton = S(kShortcutButton);
    });
    Step();
    ASSERT_EQ(m_Navigator->shortcuts->get_Count(), 1);
    // The shortcut has its own key and input axis, so the submit button is not involved.
    SetKey(kShortcutKey, true);
    Step();
    SetKey(kShortcutKey, false);
    Step();
    EXPECT_EQ(Recorder(fixed)->Events(), std::vector<int32_t>{kTap}) << "the shortcut's button is tapped";
    EXPECT_EQ(Focused(), a);
    EXPECT_EQ(Recorder(a)->Events(), std::vector<int32_t>{kMove}) << "the focus is not pressed";
}

// ---- Allocation ---------------------------------------------------------------------------------
TEST_F(RingTest, SixHundredFramesOfAHeldAxisAllocateNothing)
{
    SetAxes(0.0F, -1.0F);
    // The first push is handled before the count is taken, so one-time allocations on the way do
    // not count against the held frames.
    Step();
    const int64_t before = Durnex::Gc::AllocationCount();
    for (int frame = 0; frame < 600; ++frame)
        Step();
    EXPECT_EQ(Durnex::Gc::AllocationCount() - before, 0);
    // Guards against passing because nothing happened. In 10 s the hold repeats about 27 times, so
    // the control is visited roughly nine times, with a hover and a move off for each visit.
    EXPECT_GT(Recorder(m_Ring[1])->eventCount, 10) << "the focus kept moving";
}
} // namespace
} // namespace GameTest::ControllerNavigatorTests

// The on-screen touch panels over the real 3D physics: the nearest button
// of the sphere query, the flags a press, a hold and a release leave on the
// input mapper, handle drags on the quarter grid in the controls editor, and
// the first level's step-by-step buttons.
#include "Game/Core/PrefsStore.h"
#include "Game/Menus/MenuDirector.h"
#include "Game/Tests/TouchControlsBench.h"
#include "Game/World/Level/AreaTriggers.h"
#include "ScriptAPI/PhysicsClasses.h"

namespace GameTest::TouchButtonsTests
{
namespace
{
// Pointer records are handed to a panel's button or handle at a chosen world point, and the
// results are read from the input mapper's flags, the sprites' alpha and the objects' positions.
// Both fixtures build in the same order: level, buttons, an inactive panel whose fields are filled
// in, then activation and one frame so that it starts. The action panel's flags last for one
// pointer record, while the move panel's last as long as the finger stays on a button. Edit events
// swap the buttons for handles, which drag the button's parent object.
class TouchActionButtonsTest : public TouchControlsTest
{
protected:
    // The right panel with jump at (1, 0.5), attack at (0, 0.5) and ranged
    // at (1, 2.5), started by one frame.
    void Build(const std::string& scene = "SecondArea_1")
    {
        // The level comes first because the panels behave differently by scene: the first level
        // holds buttons back and the main menu reacts to the menu's editing state.
        StartLevel(scene);
        // Each instance is a parent with a button child and a handle child, so moving the parent
        // moves both.
        m_Jump = MakeButtonInstance("Jump", GameNames::kJumpButtonChild, GameNames::kJumpHandleChild, E::Vector3{1.0F, 0.5F, 0});
        m_Attack = MakeButtonInstance("Attack", GameNames::kAttackButtonChild, GameNames::kAttackHandleChild, E::Vector3{0.0F, 0.5F, 0});
        m_Ranged = MakeButtonInstance("Ranged", GameNames::kRangedButtonChild, GameNames::kRangedHandleChild, E::Vector3{1.0F, 2.5F, 0});
        // Made inactive, so the panel cannot wake before its six references are set; Activate()
        // and Frame() below then start it.
        Ref<E::GameObject> panel = MakeObject("RightPanel", E::Vector3{0, 0, 0}, false);
        Script([&] {
            m_Panel = panel->AddComponent<TouchActionButtons>();
            m_Panel->jumpButton = m_Jump->get_transform()->Find(S(GameNames::kJumpButtonChild));
            m_Panel->jumpHandle = m_Jump->get_transform()->Find(S(GameNames::kJumpHandleChild));
            m_Panel->attackButton = m_Attack->get_transform()->Find(S(GameNames::kAttackButtonChild));
            m_Panel->attackHandle = m_Attack->get_transform()->Find(S(GameNames::kAttackHandleChild));
            m_Panel->rangedButton = m_Ranged->get_transform()->Find(S(GameNames::kRangedButtonChild));
            m_Panel->rangedHandle = m_Ranged->get_transform()->Find(S(GameNames::kRangedHandleChild));
        });
        Activate(panel);
        Frame();
    }
    // `when` is added to each message because a failure is reported inside this helper, not at the
    // call.
    void Flags(bool jump, bool attack, bool ranged, const char* when)
    {
        Ref<InputMapper> input = Input();
        EXPECT_EQ(input->jumpFlag, jump) << when;
        EXPECT_EQ(input->attackFlag, attack) << when;
        EXPECT_EQ(input->rangedFlag, ranged) << when;
    }

    Ref<E::GameObject> m_Jump, m_Attack, m_Ranged;
    Ref<TouchActionButtons> m_Panel;
};

TEST_F(TouchActionButtonsTest, StartWiresTheControlsAndHidesTheHandles)
{
    Build();
    // The mask has one bit set, at the layer's index, so the sphere query meets nothing but touch
    // buttons.
    EXPECT_EQ(m_Panel->buttonLayerMask, 1 << kTouchButtonsLayer);
    EXPECT_TRUE(m_Panel->jumpTarget);
    EXPECT_TRUE(m_Panel->jumpSprite);
    EXPECT_FALSE(ActiveSelf(m_Panel->jumpHandle));
    EXPECT_FALSE(ActiveSelf(m_Panel->rangedHandle));
    EXPECT_TRUE(ActiveSelf(m_Panel->attackButton)) << "only the first level holds buttons back";
}

// A project without the buttons' layer: the panel's mask is empty, never a
// shift by -1.
class TouchPanelWithoutLayerTest : public LevelObjectTest
{
};

// No frame runs here: the mask is read as it stands once the component has been added.
TEST_F(TouchPanelWithoutLayerTest, AProjectWithoutTheButtonsLayerGivesAnEmptyMask)
{
    Ref<E::GameObject> holder = MakeObject("Panel", E::Vector3{0, 0, 0});
    Ref<TouchActionButtons> panel = ScriptValue([&] { return holder->AddComponent<TouchActionButtons>(); });
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->buttonLayerMask, 0);
}

TEST_F(TouchActionButtonsTest, APressPicksTheNearestButtonWithinReach)
{
    Build();
    // Nearer the attack button's centre.
    Point(m_Panel->jumpButton, InputEvent::Press, true, E::Vector3{0.4F, 0.5F, 0});
    // The record went to the jump button, yet the position decides: x = 0.4 is 0.4 from attack at
    // 0 and 0.6 from jump at 1.
    Flags(false, true, false, "attack is nearer");
    // A pressed button is drawn at full alpha, an idle one at half.
    EXPECT_FLOAT_EQ(m_Panel->attackSprite->color.a, 1.0F);
    EXPECT_FLOAT_EQ(m_Panel->jumpSprite->color.a, 0.5F);
    EXPECT_FALSE(m_Panel->touched) << "forgotten after each pointer record";
    Point(m_Panel->jumpButton, InputEvent::Release, false, E::Vector3{0.4F, 0.5F, 0});

    // Exactly between jump and attack: the query's first collider wins.
    const E::Vector3 middle{0.5F, 0.5F, 0};
    // The same point, reach and mask as the panel's own query. The physics promises no order for
    // its results, so the test asks which collider comes first and expects that one.
    auto hits = ScriptValue([&] { return E::Physics::OverlapSphere(middle, 1.0F, 1 << kTouchButtonsLayer); });
    ASSERT_GE(hits->Length(), 2);
    const bool jumpFirst = ScriptValue([&] { return (*hits)[0]->get_transform() == m_Panel->jumpTarget; });
    Point(m_Panel->jumpButton, InputEvent::Press, true, middle);
    Flags(jumpFirst, !jumpFirst, false, "a tie goes to the query's first");
    Point(m_Panel->jumpButton, InputEvent::Release, false, middle);

    // Out of every button's reach: nothing pressed, all idle.
    Point(m_Panel->rangedButton, InputEvent::Press, true, E::Vector3{5.0F, 5.0F, 0});
    // The nearest button, ranged at (1, 2.5), is about 4.7 units from (5, 5), far beyond the reach
    // of 1.0.
    Flags(false, false, false, "nothing within 1.0");
    EXPECT_FLOAT_EQ(m_Panel->rangedSprite->color.a, 0.5F);
}

TEST_F(TouchActionButtonsTest, ATapSetsItsFlagForOnePointerUpdateAndAReleaseEndsTheHold)
{
    Build();
    const E::Vector3 onJump{1.0F, 0.5F, 0};
    Point(m_Panel->jumpButton, InputEvent::Press, true, onJump);
    Flags(true, false, false, "pressed");
    // The hold is kept apart from the flag: the flag lasts for one record, the hold until the
    // finger lifts.
    EXPECT_TRUE(Input()->actionButtonsHeld);
    EXPECT_FALSE(ScriptValue([&] { return Input()->DetectSwipeDown(); })) << "no swipes while a finger is on a panel";
    // An active record with no event stands for a finger that just rests there, and is enough to
    // clear the flag.
    Point(m_Panel->jumpButton, InputEvent::None, true, onJump);
    Flags(false, false, false, "the next update clears it");
    EXPECT_FLOAT_EQ(m_Panel->jumpSprite->color.a, 1.0F) << "colours stay while held";
    EXPECT_TRUE(Input()->actionButtonsHeld);
    // A tap ends the hold just as a release does.
    Point(m_Panel->jumpButton, InputEvent::Tap, false, onJump);
    EXPECT_FALSE(Input()->actionButtonsHeld);
    EXPECT_FLOAT_EQ(m_Panel->jumpSprite->color.a, 0.5F);
    // Inactive pointers of other kinds change nothing.
    Input()->jumpFlag = true;
    // The flag was set by hand, so if this inactive drag were handled like the records above, the
    // flag would be cleared.
    Point(m_Panel->jumpButton, InputEvent::Drag, false, onJump);
    EXPECT_TRUE(Input()->jumpFlag);
}

TEST_F(TouchActionButtonsTest, AHandleDragMovesItsButtonOnTheQuarterGrid)
{
    Build();
    // Editing hides the buttons and shows the handles, so the next records go to the handle.
    FakeMenuEvents::Get().RaiseEditStarted();
    EXPECT_FALSE(ActiveSelf(m_Panel->jumpButton));
    EXPECT_TRUE(ActiveSelf(m_Panel->jumpHandle));
    const E::Vector3 grab{1.0F, 0.5F, 0};
    // The press fixes the grab point from which later drags are measured.
    Point(m_Panel->jumpHandle, InputEvent::Press, true, grab);
    EXPECT_FLOAT_EQ(m_Panel->jumpHandleSprite->color.a, 1.0F);
    EXPECT_FLOAT_EQ(m_Panel->jumpHandleSprite->color.r, 1.0F);
    EXPECT_FLOAT_EQ(m_Panel->attackHandleSprite->color.a, 0.5F);
    Point(m_Panel->jumpHandle, InputEvent::Drag, true, E::Vector3{1.3F, 0.6F, 0});
    // Worked in quarters: 1.3 is 5.2, which rounds to 5 or 1.25, and 0.6 is 2.4, which rounds to 2
    // or 0.5.
    EXPECT_FLOAT_EQ(Position(m_Jump).x, 1.25F);
    EXPECT_FLOAT_EQ(Position(m_Jump).y, 0.5F);
    // 1.125 is 4.5 quarters: halves go to the even quarter.
    Point(m_Panel->jumpHandle, InputEvent::Drag, true, E::Vector3{1.125F, 0.5F, 0});
    EXPECT_FLOAT_EQ(Position(m_Jump).x, 1.0F);
    Point(m_Panel->jumpHandle, InputEvent::Release, false, E::Vector3{1.125F, 0.5F, 0});
    EXPECT_FLOAT_EQ(m_Panel->jumpHandleSprite->color.a, 0.5F);
    EXPECT_FLOAT_EQ(m_Panel->dragStartPointer.x, 0.0F) << "the next drag starts afresh";

    FakeMenuEvents::Get().RaiseEditFinished();
    EXPECT_TRUE(ActiveSelf(m_Panel->jumpButton));
    EXPECT_FALSE(ActiveSelf(m_Panel->jumpHandle));
    // The action panel follows the menu state even in this ordinary level, unlike the move panel
    // tested further down.
    Script([] { MenuDirector::EnteredState9.Raise(); });
    EXPECT_TRUE(ActiveSelf(m_Panel->jumpHandle)) << "the menu's editing screen";
}

TEST_F(TouchActionButtonsTest, TheFirstPlayOfTheFirstLevelRevealsAttackAndRangedAtTheTutorialTriggers)
{
    Build(GameNames::kIntroGuardedScene);
    EXPECT_FALSE(ActiveSelf(m_Panel->attackButton));
    EXPECT_FALSE(ActiveSelf(m_Panel->rangedButton));
    EXPECT_TRUE(ActiveSelf(m_Panel->jumpButton));
    // The default passed is 0, so true can only come from a stored value.
    EXPECT_TRUE(ScriptValue([] { return PrefsStore::GetBool(GameNames::kFirstLevelControlsShownKey, 0); }))
        << "stored before they show";
    // Trigger B brings attack and trigger A brings ranged. They are raised one at a time to show
    // that each reveals only its own button.
    Script([] { ContactTriggerB::Reached.Raise(); });
    EXPECT_TRUE(ActiveSelf(m_Panel->attackButton));
    EXPECT_FALSE(ActiveSelf(m_Panel->rangedButton));
    Script([] { ContactTriggerA::Reached.Raise(); });
    EXPECT_TRUE(ActiveSelf(m_Panel->rangedButton));

    // The second play shows them from the start.
    DestroyScene();
    // Destroying the scene leaves the stored preference alone, and that is what tells this second
    // build that it is not the first play.
    Build(GameNames::kIntroGuardedScene);
    EXPECT_TRUE(ActiveSelf(m_Panel->attackButton));
    EXPECT_TRUE(ActiveSelf(m_Panel->rangedButton));
}

// The counterpart for the left panel: two buttons instead of three, and flags that last while the
// finger is down.
class TouchMoveButtonsTest : public TouchControlsTest
{
protected:
    void Build(const std::string& scene = "SecondArea_1")
    {
        StartLevel(scene);
        // The buttons stand 2 units apart, so the points used in the tests are clearly nearer to
        // one of them.
        m_Left = MakeButtonInstance("Left", GameNames::kLeftButtonChild, GameNames::kLeftHandleChild, E::Vector3{0.5F, 0.5F, 0});
        m_Right = MakeButtonInstance("Right", GameNames::kRightButtonChild, GameNames::kRightHandleChild, E::Vector3{2.5F, 0.5F, 0});
        Ref<E::GameObject> panel = MakeObject("LeftPanel", E::Vector3{0, 0, 0}, false);
        Script([&] {
            m_Panel = panel->AddComponent<TouchMoveButtons>();
            m_Panel->leftButton = m_Left->get_transform()->Find(S(GameNames::kLeftButtonChild));
            m_Panel->leftHandle = m_Left->get_transform()->Find(S(GameNames::kLeftHandleChild));
            m_Panel->rightButton = m_Right->get_transform()->Find(S(GameNames::kRightButtonChild));
            m_Panel->rightHandle = m_Right->get_transform()->Find(S(GameNames::kRightHandleChild));
        });
        // Activated only after all four references are set, for the same reason as the action
        // panel.
        Activate(panel);
        Frame();
    }
    void Flags(bool left, bool right, const char* when)
    {
        EXPECT_EQ(Input()->leftFlag, left) << when;
        EXPECT_EQ(Input()->rightFlag, right) << when;
    }

    Ref<E::GameObject> m_Left, m_Right;
    Ref<TouchMoveButtons> m_Panel;
};

TEST_F(TouchMoveButtonsTest, AHeldFingerKeepsItsDirectionAndSlidingSwitchesIt)
{
    Build();
    Point(m_Panel->leftButton, InputEvent::Press, true, E::Vector3{0.5F, 0.5F, 0});
    Flags(true, false, "pressed");
    EXPECT_TRUE(Input()->moveButtonsHeld);
    for (int i = 0; i < 3; ++i)
        Point(m_Panel->leftButton, InputEvent::None, true, E::Vector3{0.6F, 0.5F, 0});
    // Three resting records have passed and the direction still holds, where the action panel
    // would have cleared its flag at the first.
    Flags(true, false, "held");
    Point(m_Panel->leftButton, InputEvent::Drag, true, E::Vector3{2.3F, 0.5F, 0});
    // The records still go to the left button, where the press began, but x = 2.3 is 0.2 from the
    // right button and 1.8 from the left, so the direction switches.
    Flags(false, true, "slid onto the right button");
    EXPECT_FLOAT_EQ(m_Panel->rightSprite->color.a, 1.0F);
    EXPECT_FLOAT_EQ(m_Panel->leftSprite->color.a, 0.5F);
    Point(m_Panel->leftButton, InputEvent::Drag, true, E::Vector3{9.0F, 0.5F, 0});
    Flags(false, false, "off every button");
    // Sliding back sets the left flag again, so the release that follows has something to clear.
    Point(m_Panel->leftButton, InputEvent::Drag, true, E::Vector3{0.5F, 0.5F, 0});
    // Lifting outside ends the hold like any release, even with a position that lies on the
    // button.
    Point(m_Panel->leftButton, InputEvent::ReleasedOutside, false, E::Vector3{0.5F, 0.5F, 0});
    Flags(false, false, "released");
    EXPECT_FALSE(Input()->moveButtonsHeld);
}

TEST_F(TouchMoveButtonsTest, TheMenuEditingScreenShowsTheMoveHandlesOnlyInTheMainMenu)
{
    Build();
    Script([] { MenuDirector::EnteredState9.Raise(); });
    EXPECT_FALSE(ActiveSelf(m_Panel->leftHandle)) << "a level's panel ignores the menu state";
    // The edit event, unlike the menu state, opens the handles in any scene tested here.
    FakeMenuEvents::Get().RaiseEditStarted();
    EXPECT_TRUE(ActiveSelf(m_Panel->leftHandle));
    EXPECT_FALSE(ActiveSelf(m_Panel->rightButton));
    // Dragging the right handle moves its button.
    Point(m_Panel->rightHandle, InputEvent::Press, true, E::Vector3{2.5F, 0.5F, 0});
    Point(m_Panel->rightHandle, InputEvent::Drag, true, E::Vector3{2.5F, 1.0F, 0});
    // A height of 1.0 is exactly four quarters, so the grid leaves it unchanged.
    EXPECT_FLOAT_EQ(Position(m_Right).y, 1.0F);
    EXPECT_FLOAT_EQ(m_Panel->rightHandleSprite->color.a, 1.0F);
    EXPECT_FLOAT_EQ(m_Panel->leftHandleSprite->color.a, 0.5F);
    FakeMenuEvents::Get().RaiseEditFinished();
    EXPECT_FALSE(ActiveSelf(m_Panel->leftHandle));

    DestroyScene();
    // The same state is raised again with only the scene changed, which shows that the scene
    // decides.
    Build(GameNames::kMainMenuScene);
    Script([] { MenuDirector::EnteredState9.Raise(); });
    EXPECT_TRUE(ActiveSelf(m_Panel->leftHandle));
}
} // namespace
} // namespace GameTest::TouchButtonsTests

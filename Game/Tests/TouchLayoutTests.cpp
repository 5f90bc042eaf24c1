// The touch layout: panels and buttons built at the screen's bottom corners
// under the HUD's UI root, default offsets by the screen's physical width,
// saved positions of moved buttons only, the reset and the controller.
#include <cmath>
#include <limits>
#include "Game/Core/PrefsStore.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/Core/TouchLayout.h"
#include "Game/Tests/TouchControlsBench.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"

namespace GameTest::TouchLayoutTests
{
namespace
{
namespace N = GameNames;

// One touch button as these tests need it: the preferences key its saved position goes under, the
// name of its prefab root, and the names of the two children that MakeButtonInstance hangs under
// that root. The key doubles as the label in failure messages.
struct ButtonCase
{
    const char* key;
    const char* root;
    const char* button;
    const char* handle;
};
// The order is a contract. Build assigns the prefabs by index, Instance returns the built buttons
// by the same index, and the damaged-position cases name buttons by number, so 2 means jump here,
// in Build and in Instance. Moving an entry means changing those three places too.
constexpr ButtonCase kButtons[] = {
    {N::kTouchLeftKey, "LeftPrefab", N::kLeftButtonChild, N::kLeftHandleChild},
    {N::kTouchRightKey, "RightPrefab", N::kRightButtonChild, N::kRightHandleChild},
    {N::kTouchJumpKey, "JumpPrefab", N::kJumpButtonChild, N::kJumpHandleChild},
    {N::kTouchAttackKey, "AttackPrefab", N::kAttackButtonChild, N::kAttackHandleChild},
    {N::kTouchRangedKey, "RangedPrefab", N::kRangedButtonChild, N::kRangedHandleChild},
};

class TouchLayoutTest : public TouchControlsTest
{
protected:
    void SetUp() override
    {
        TouchControlsTest::SetUp();
        if (HasFatalFailure())
            return;
        OrvelSetConfiguredScreenDpi(264.0F);
    }
    void TearDown() override
    {
        // The dpi is set through a free function rather than held by the fixture, so the value a
        // test gave Build has to be replaced here or it would outlast the test.
        OrvelSetConfiguredScreenDpi(-1.0F);
        TouchControlsTest::TearDown();
    }

    // The screen, a size-5 UI camera at z -10, the HUD root and the layout
    // with its prefabs (children of an inactive holder, so that they stay
    // asleep while their clones wake), started by a frame.
    void Build(int width, int height, float dpi, const std::string& scene = "SecondArea_2")
    {
        // Screen and dpi come before the layout is activated, because the default offsets are
        // chosen from the physical width while it starts. The camera and the HUD root must be in
        // place by then as well: the corners and the panels' parent depend on them.
        UseScreen(width, height);
        OrvelSetConfiguredScreenDpi(dpi);
        StartLevel(scene);
        Ref<E::GameObject> eye = MakeObject("UI Camera", E::Vector3{0, 0, -10});
        Script([&] { eye->set_tag(S(N::kUICameraTag)); });
        AddCamera(eye, 5.0F);
        m_HudRoot = MakeObject("HudRoot");
        FakeMenuEvents::Get().uiRoot = ScriptValue([&] { return m_HudRoot->get_transform(); });

        Ref<E::GameObject> prefabs = MakeObject("Prefabs", E::Vector3{0, 0, 0}, false);
        auto underPrefabs = [&](const Ref<E::GameObject>& object) {
            Script([&] { object->get_transform()->SetParent(prefabs->get_transform(), false); });
        };
        Ref<E::GameObject> leftPanel = MakeObject("LeftPanel");
        Ref<E::GameObject> rightPanel = MakeObject("RightPanel");
        Script([&] {
            leftPanel->AddComponent<TouchMoveButtons>();
            rightPanel->AddComponent<TouchActionButtons>();
        });
        underPrefabs(leftPanel);
        underPrefabs(rightPanel);
        Ref<E::GameObject> buttonPrefabs[5];
        for (int i = 0; i < 5; ++i)
        {
            buttonPrefabs[i] = MakeButtonInstance(kButtons[i].root, kButtons[i].button, kButtons[i].handle, E::Vector3{0, 0, 0});
            underPrefabs(buttonPrefabs[i]);
        }
        // The holder is inactive while the component is added, so the layout does not wake before
        // its seven prefab fields are filled. Activate then lets it wake with the fields complete.
        Ref<E::GameObject> holder = MakeObject("TouchLayout", E::Vector3{0, 0, 0}, false);
        Script([&] {
            m_Layout = holder->AddComponent<TouchLayout>();
            m_Layout->leftPanelPrefab = leftPanel;
            m_Layout->rightPanelPrefab = rightPanel;
            m_Layout->leftButtonPrefab = buttonPrefabs[0];
            m_Layout->rightButtonPrefab = buttonPrefabs[1];
            m_Layout->jumpButtonPrefab = buttonPrefabs[2];
            m_Layout->attackButtonPrefab = buttonPrefabs[3];
            m_Layout->rangedButtonPrefab = buttonPrefabs[4];
        });
        Activate(holder);
        // Two frames rather than one: the panels are created while the layout starts, so they need
        // a chance to run their own start before a test looks at what they resolved.
        Frame();
        Frame();
    }
    // Reads the layout's fields at the time of the call, so after a second Build the same index
    // gives the new scene's button. The index follows kButtons and must be 0 to 4.
    Ref<E::GameObject> Instance(int i)
    {
        const Ref<E::GameObject> instances[] = {m_Layout->leftButton, m_Layout->rightButton, m_Layout->jumpButton,
                                                m_Layout->attackButton, m_Layout->rangedButton};
        return instances[i];
    }
    // The corner is worked out from the current screen and UI camera, so call it while a built
    // scene is up and compare it with positions from that same scene.
    static E::Vector3 Corner(bool left)
    {
        return ScriptValue([&] { return left ? ScreenAnchors::BottomLeft() : ScreenAnchors::BottomRight(); });
    }
    static bool Stored(const std::string& key) { return ScriptValue([&] { return PrefsStore::HasKey(key); }); }

    Ref<E::GameObject> m_HudRoot;
    Ref<TouchLayout> m_Layout;
};

TEST_F(TouchLayoutTest, DefaultOffsetsFollowThePhysicalScreenWidth)
{
    // The width in centimetres is pixels / dpi * 2.54. 2048 at 264 gives about 19.7 cm, which is
    // large; 640 at 326 gives about 5 cm, which is small. 640 at an unknown dpi of 0 divides to
    // infinity and so counts as large, despite having the same pixel width as the small case.
    const struct
    {
        int width;
        float dpi;
        bool large;
        float jumpX;
    } cases[] = {{2048, 264.0F, true, -0.5F}, {640, 326.0F, false, -0.75F}, {640, 0.0F, true, -0.5F}};
    for (const auto& entry : cases)
    {
        Build(entry.width, 480, entry.dpi);
        EXPECT_EQ(m_Layout->IsLargeScreen(), entry.large) << entry.width << " at " << entry.dpi;
        const E::Vector3 corner = Corner(false);
        const E::Vector3 jump = Position(m_Layout->jumpButton);
        EXPECT_FLOAT_EQ(jump.x, corner.x + entry.jumpX) << entry.width;
        EXPECT_FLOAT_EQ(jump.y, corner.y + 0.5F);
        const E::Vector3 ranged = Position(m_Layout->rangedButton);
        EXPECT_FLOAT_EQ(ranged.y, corner.y + (entry.large ? 2.5F : 3.0F));
        // The move buttons are measured from the left corner and go right, hence the positive
        // offset; the jump button above is measured from the right corner and goes left.
        const E::Vector3 right = Position(m_Layout->rightButton);
        EXPECT_FLOAT_EQ(right.x, Corner(true).x + (entry.large ? 2.5F : 3.25F));
        DestroyScene();
    }
    // A screen of no width at an unknown dpi: not a number, narrow.
    UseScreen(0, 0);
    OrvelSetConfiguredScreenDpi(0.0F);
    // Zero divided by zero is NaN, and an ordered comparison with NaN is false. IsLargeScreen
    // therefore has to ask whether the width is above its limit; asking whether it is not below
    // the limit would turn this case into a large screen.
    EXPECT_TRUE(std::isnan(TouchLayout::ScreenWidthCm()));
    EXPECT_FALSE(m_Layout->IsLargeScreen());
}

TEST_F(TouchLayoutTest, ThePanelsGetTheirButtonsAndSitUnderTheHudRootOutsideTheMenu)
{
    Build(2048, 1536, 264.0F);
    Ref<E::Transform> panelOfJump = ScriptValue([&] { return m_Layout->jumpButton->get_transform()->get_parentTransform(); });
    Ref<TouchActionButtons> action = ScriptValue([&] { return panelOfJump->GetComponent<TouchActionButtons>(); });
    ASSERT_TRUE(action);
    EXPECT_TRUE(ScriptValue([&] { return action->jumpButton == Child(m_Layout->jumpButton, N::kJumpButtonChild); }));
    EXPECT_TRUE(ScriptValue([&] { return action->rangedHandle == Child(m_Layout->rangedButton, N::kRangedHandleChild); }));
    // This target is filled when the panel starts, so a set value shows that the layout handed
    // over the buttons before the panel's start ran, not merely at some later point.
    EXPECT_TRUE(action->jumpTarget) << "the panel started with its controls";
    EXPECT_TRUE(ScriptValue([&] { return panelOfJump->get_parentTransform() == m_HudRoot->get_transform(); }));
    const E::Vector3 panelAt = ScriptValue([&] { return panelOfJump->get_position(); });
    EXPECT_FLOAT_EQ(panelAt.x, Corner(false).x);
    Ref<E::Transform> moveParent = ScriptValue([&] { return m_Layout->leftButton->get_transform()->get_parentTransform(); });
    Ref<TouchMoveButtons> move = ScriptValue([&] { return moveParent->GetComponent<TouchMoveButtons>(); });
    ASSERT_TRUE(move);
    EXPECT_TRUE(ScriptValue([&] { return move->rightHandle == Child(m_Layout->rightButton, N::kRightHandleChild); }));
    // Build creates the layout object without a parent, so the tagged parent found here was given
    // to it while the layout came up.
    EXPECT_EQ(Durnex::StringToUtf8(ScriptValue([&] {
                  return m_Layout->get_transform()->get_parentTransform()->get_ownerGameObject()->get_tag();
              })),
              N::kManagersTag);

    DestroyScene();
    // Build sets the HUD's UI root for the menu scene too. The missing parent below therefore
    // comes from the scene's name, not from there being no root to attach to.
    Build(2048, 1536, 264.0F, N::kMainMenuScene);
    EXPECT_FALSE(ScriptValue([&] {
        return E::Object::op_Implicit(m_Layout->jumpButton->get_transform()->get_parentTransform()->get_parentTransform());
    })) << "in the menu the panel stays at the scene root";
}

TEST_F(TouchLayoutTest, OnlyMovedButtonsAreSavedAndASavedPositionReplacesCornerAndOffset)
{
    Build(2048, 1536, 264.0F);
    const E::Vector3 moved{-1.25F, -3.0F, 0};
    Place(m_Layout->jumpButton, moved);
    FakeMenuEvents::Get().RaiseEditFinished();
    for (const ButtonCase& button : kButtons)
        EXPECT_EQ(Stored(button.key), std::string(button.key) == N::kTouchJumpKey) << button.key;
    EXPECT_TRUE(Stored(std::string(N::kTouchJumpKey) + N::kVectorXSuffix));
    EXPECT_FLOAT_EQ(ScriptValue([] { return TouchLayout::JumpBase(); }).x, -1.25F);
    // A button sits at base plus offset. Once saved, the base is the stored position and the
    // offset must drop to zero: -1.25 + 0 stays at -1.25, while keeping the large-screen default
    // of -0.5 would let the button creep to -1.75 on the next start.
    EXPECT_FLOAT_EQ(ScriptValue([&] { return m_Layout->JumpOffset(); }).x, 0.0F);

    DestroyScene();
    Build(2048, 1536, 264.0F);
    EXPECT_FLOAT_EQ(Position(m_Layout->jumpButton).x, -1.25F);
    EXPECT_FLOAT_EQ(Position(m_Layout->jumpButton).y, -3.0F);
}

TEST_F(TouchLayoutTest, AResetDeletesEveryKeyWithItsComponentsAndPutsTheButtonsBack)
{
    Build(2048, 1536, 264.0F);
    // Each button goes to a spot away from its default, x running 0, 0.25, 0.5, 0.75, 1, so each
    // one counts as moved and is saved. The assertion after the edit confirms this; without it the
    // later check for missing keys could pass with nothing ever stored.
    for (int i = 0; i < 5; ++i)
        Place(Instance(i), E::Vector3{0.25F * static_cast<float>(i), 1.0F, 0});
    FakeMenuEvents::Get().RaiseEditFinished();
    for (const ButtonCase& button : kButtons)
        ASSERT_TRUE(Stored(button.key));
    FakeMenuEvents::Get().RaiseResetRequested();
    for (const ButtonCase& button : kButtons)
        for (const char* suffix : {"", N::kVectorXSuffix, N::kVectorYSuffix, N::kVectorZSuffix})
            EXPECT_FALSE(Stored(std::string(button.key) + suffix)) << button.key << suffix;
    // No frame runs between the reset and these checks, so the handler itself has to move the
    // buttons.
    EXPECT_FLOAT_EQ(Position(m_Layout->jumpButton).x, Corner(false).x - 0.5F) << "back at the default at once";
    EXPECT_FLOAT_EQ(Position(m_Layout->leftButton).x, Corner(true).x + 0.5F);
}

// A damaged preferences file: a saved position with a component that is no
// number or infinite counts as never saved. The button sits where a first
// start puts it, one error names its key, and a move saves a sound position.
TEST_F(TouchLayoutTest, ADamagedSavedPositionCountsAsNoneSaved)
{
    const float endless = std::numeric_limits<float>::infinity();
    // The cases put the bad value in x, in y, in z and in all three, with NaN and both signs of
    // infinity, so a check that tests one component or just one kind of bad value fails.
    const struct
    {
        int button;
        E::Vector3 saved;
    } cases[] = {
        {2, {std::nanf(""), -3.0F, 0.0F}},
        {0, {1.0F, endless, 0.0F}},
        {4, {1.0F, 1.0F, -endless}},
        {1, {std::nanf(""), std::nanf(""), std::nanf("")}},
    };
    Build(2048, 1536, 264.0F);
    E::Vector3 defaults[5];
    for (int i = 0; i < 5; ++i)
        defaults[i] = Position(Instance(i));
    DestroyScene();

    for (const auto& entry : cases)
    {
        const char* key = kButtons[entry.button].key;
        SCOPED_TRACE(key);
        Script([&] { PrefsStore::SetVector3(key, entry.saved, true); });
        size_t errors = 0;
        {
            // The capture covers the Build alone, so messages from the later move and save are not
            // counted. Searching for the key inside quotes keeps a key with a component suffix
            // from matching.
            TestSupport::LogCapture log;
            Build(2048, 1536, 264.0F);
            for (const std::string& message : log.Messages())
                errors += message.find(std::string("\"") + key + "\"") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(errors, 1U);
        const E::Vector3 at = Position(Instance(entry.button));
        // Exact equality is intended: the fallback must go through the same calculation as a first
        // start. A NaN that slipped through would fail too, since it equals nothing.
        EXPECT_EQ(at.x, defaults[entry.button].x);
        EXPECT_EQ(at.y, defaults[entry.button].y);
        EXPECT_EQ(at.z, defaults[entry.button].z);

        const E::Vector3 moved{-1.25F, -2.0F, 0.0F};
        Place(Instance(entry.button), moved);
        FakeMenuEvents::Get().RaiseEditFinished();
        const E::Vector3 stored = ScriptValue([&] { return PrefsStore::GetVector3(key, E::Vector3{0, 0, 0}); });
        EXPECT_EQ(stored.x, moved.x);
        EXPECT_EQ(stored.y, moved.y);
        EXPECT_EQ(stored.z, moved.z);
        DestroyScene();
        // Otherwise the sound position just saved would still be there for the next case, which is
        // meant to start with one damaged entry and nothing else stored.
        Script([] { PrefsStore::DeleteAll(); });
    }
}

TEST_F(TouchLayoutTest, AControllerHidesAllFiveButtons)
{
    Build(2048, 1536, 264.0F);
    // The event is raised directly and no watcher object exists in this scene, so the test covers
    // the layout's subscription and not the polling. The buttons must switch within the call, as
    // no frame follows.
    Script([] { ControllerWatcher::ConnectionChanged.Raise(true); });
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(ScriptValue([&] { return Instance(i)->get_activeSelf(); })) << kButtons[i].key;
    Script([] { ControllerWatcher::ConnectionChanged.Raise(false); });
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(ScriptValue([&] { return Instance(i)->get_activeSelf(); })) << kButtons[i].key;
}
} // namespace
} // namespace GameTest::TouchLayoutTests

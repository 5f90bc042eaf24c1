// The first push of an arrow key on the menu's title, read through the
// engine's input manager from the engine's own arrow-key axes with their
// smoothing, and no controller connected: the title's three corner buttons
// (Game Center, Shop, Options, linked left and right as the director links
// them), each a kit button with its navigation node. Navigation starts from
// the first control ever selected; a title that never selected one is a
// set-up error, said once for each push rather than on every frame it lasts.
#include <string>
#include "Game/GameNames.h"
#include "Game/Menus/ControllerNavigator.h"
#include "Game/Menus/NavNode.h"
#include "Game/TestSupport/MenuTestControls.h"
#include "Game/Tests/MenuBench.h"
#include "ScriptAPI/InputClasses.h"

namespace GameTest::TitleNavigationStartTests
{
namespace
{
constexpr const char* kRefusedStartError = "Controller navigation cannot start: nothing was ever selected.";

class TitleNavigationStartTest : public MenuBench
{
protected:
    void SetUp() override
    {
        MenuBench::SetUp();
        if (HasFatalFailure())
            return;
        // The engine's navigation axes on the arrow keys, smoothed as the engine's defaults are.
        auto arrows = [](const char* name, int32_t positive, int32_t negative) {
            InputAxis entry;
            entry.m_Name = name;
            entry.positiveButton = positive;
            entry.negativeButton = negative;
            entry.gravity = 3.0F;
            entry.sensitivity = 3.0F;
            entry.snap = true;
            return entry;
        };
        m_Input->GetAxes().push_back(arrows(GameNames::kHorizontalInput, kKeyRight, kKeyLeft));
        m_Input->GetAxes().push_back(arrows(GameNames::kVerticalInput, 0, kKeyDown));
        FakeControllers::Get().names.clear();
        m_Navigator = AddComponentOnNew<ControllerNavigator>("UI");
    }

    // The title's corners, left to right; `firstFocus` names the one whose node selects it at its start.
    void MakeTitleCorners(const std::string& firstFocus)
    {
        for (const char* name : {"GameCenterButton", "ShopButton", "OptionsButton"})
            Script([&] {
                Ref<E::GameObject> button = Durnex::New<E::GameObject>(S(name));
                button->AddComponent<RecordingMenuControl>();
                button->AddComponent<NavNode>()->selectOnStart = firstFocus == name;
                m_Corners.push_back(button);
            });
        Script([&] {
            m_Corners[0]->GetComponent<NavNode>()->right = m_Corners[1];
            m_Corners[1]->GetComponent<NavNode>()->left = m_Corners[0];
            m_Corners[1]->GetComponent<NavNode>()->right = m_Corners[2];
            m_Corners[2]->GetComponent<NavNode>()->left = m_Corners[1];
        });
        // The nodes start.
        Frame();
    }

    // `frames` frames with the key held (pressed at the first).
    void HoldKey(int32_t key, int frames)
    {
        SetKey(key, true);
        for (int i = 0; i < frames; ++i)
        {
            Frame();
            EndInputFrame();
        }
    }
    // The key let go, then frames until its smoothed axis has come back to the centre.
    void ReleaseKey(int32_t key)
    {
        SetKey(key, false);
        for (int i = 0; i < 200 && HorizontalAxis() != 0.0F; ++i)
        {
            Frame();
            EndInputFrame();
        }
        ASSERT_EQ(HorizontalAxis(), 0.0F) << "the axis came back to the centre";
        Frame();
    }
    float HorizontalAxis()
    {
        return ScriptValue([] { return E::Input::GetAxis(S(GameNames::kHorizontalInput)); });
    }

    size_t RefusedStarts() const
    {
        size_t count = 0;
        for (const std::string& error : m_Log->Messages())
            count += error.find(kRefusedStartError) != std::string::npos ? 1 : 0;
        return count;
    }
    std::string Focused()
    {
        return ScriptValue([&]() -> std::string {
            if (!m_Navigator->current)
                return "none";
            return Durnex::StringToUtf8(m_Navigator->current->get_gameObject()->get_name());
        });
    }

    Ref<ControllerNavigator> m_Navigator;
    std::vector<Ref<E::GameObject>> m_Corners;
};

TEST_F(TitleNavigationStartTest, AHeldArrowOnATitleThatNeverSelectedAControlLogsTheRefusalOncePerPush)
{
    MakeTitleCorners("");
    ASSERT_FALSE(m_Navigator->get_ControllerActive()) << "no controller connected";

    // A second of a held arrow: one error, and the navigation stays off.
    HoldKey(kKeyLeft, 60);
    EXPECT_EQ(RefusedStarts(), 1U);
    EXPECT_FALSE(m_Navigator->get_ControllerActive());
    EXPECT_EQ(Focused(), "none");

    // Letting go, through the axis's slow return, says nothing more.
    ASSERT_NO_FATAL_FAILURE(ReleaseKey(kKeyLeft));
    EXPECT_EQ(RefusedStarts(), 1U);

    // The next push is another attempt: one more error for it.
    HoldKey(kKeyRight, 30);
    EXPECT_EQ(RefusedStarts(), 2U);
    EXPECT_FALSE(m_Navigator->get_ControllerActive());
}

TEST_F(TitleNavigationStartTest, AfterARefusedPushTheFirstSelectionLetsTheNextPushStartFromIt)
{
    MakeTitleCorners("");
    HoldKey(kKeyLeft, 20);
    ASSERT_NO_FATAL_FAILURE(ReleaseKey(kKeyLeft));
    ASSERT_EQ(RefusedStarts(), 1U);

    // The title's focus hook hands the focus to Options (off while no controller runs: it is only remembered).
    Script([&] { m_Navigator->Select(m_Corners[2]); });
    EXPECT_EQ(Focused(), "none");

    // Right of Options lies nothing: the push starts on Options and stays there.
    HoldKey(kKeyRight, 20);
    EXPECT_TRUE(m_Navigator->get_ControllerActive());
    EXPECT_EQ(Focused(), "OptionsButton");
    EXPECT_EQ(RefusedStarts(), 1U) << "the refusal is not said again once there is a control";
}
} // namespace
} // namespace GameTest::TitleNavigationStartTests

// The written menu's shop against a game controller: an upgrade chosen with
// the A button opens the purchase screen, and the pause button's back from
// there returns to the shop's list, which stays. Both screens answer the one
// back request, in the order the menu data enables them: the list must hear
// it before the purchase screen has gone back to the shop, or the list would
// take that back as its own and leave for the title.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Game/Menus.h"
#include "Game/TestSupport/LoggedScriptExceptions.h"
#include "tools/GameDataWriter/Tests/WrittenSceneBench.h"

namespace ShopBackDataTests
{
namespace
{
using WrittenSceneBench::kPadFaceA;
using WrittenSceneBench::kPadPauseButton;

class ShopBackDataTest : public WrittenSceneBench::WrittenSceneTest
{
protected:
    ShopBackDataTest() : WrittenSceneTest("shop-back-data") {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadBundleScene({"MenuDirector"}, "MainMenu"));
        ASSERT_NO_FATAL_FAILURE(RealTimeFrames(10));
        m_Director = SceneLoadSupport::Loaded<MenuDirector>("MenuDirector");
        ASSERT_NE(m_Director, nullptr);
        ASSERT_EQ(m_Director->get_MenuState(), 0);
        ScriptComponentTest::LoggedExceptions().clear();
    }

    // The menu states gone through from before a press of the controller's
    // button until the frames after it have run.
    std::vector<int32_t> StatesOverPress(int32_t button, int frames)
    {
        std::vector<int32_t> states{m_Director->get_MenuState()};
        auto note = [&] {
            if (states.back() != m_Director->get_MenuState())
                states.push_back(m_Director->get_MenuState());
        };
        SetControllerButton(button, true);
        RealTimeFrames(1);
        note();
        SetControllerButton(button, false);
        for (int i = 0; i < frames; ++i)
        {
            RealTimeFrames(1);
            note();
        }
        return states;
    }

    // The list the director built for the menu (the prefab's stays inactive).
    static ShopListScreen* List()
    {
        for (DurnexBehaviour* list : SceneLoadSupport::LoadedBehaviours("ShopListScreen"))
            if (list->IsActive())
                return SceneLoadSupport::InstanceOf<ShopListScreen>(*list);
        return nullptr;
    }

    MenuDirector* m_Director = nullptr;
};

TEST_F(ShopBackDataTest, BackFromThePurchaseScreenReturnsToTheShopsListAndTheShopStays)
{
    // The shop button's action, then the shop's screens come in.
    EXPECT_EQ(DurnexTest::RaisedBy([&] { m_Director->EnterState12(); }), nullptr);
    ASSERT_NO_FATAL_FAILURE(RealTimeFrames(60));
    ASSERT_EQ(m_Director->get_MenuState(), 12);
    ASSERT_NE(List(), nullptr) << "the shop built no list";
    ASSERT_EQ(Focused().rfind("UpgradeEntry_", 0), 0U) << "the shop hands the controller an entry: " << Focused();

    // A pressed upgrade opens its purchase screen; the list leaves for it.
    EXPECT_EQ(StatesOverPress(kPadFaceA, 60), (std::vector<int32_t>{12, 13}));
    EXPECT_TRUE(List()->shown);

    // Back goes to the shop, and no further.
    EXPECT_EQ(StatesOverPress(kPadPauseButton, 60), (std::vector<int32_t>{13, 12}));
    EXPECT_TRUE(List()->shown) << "the list returned rather than coming in anew";
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}
} // namespace
} // namespace ShopBackDataTests

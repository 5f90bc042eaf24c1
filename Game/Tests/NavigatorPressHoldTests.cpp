// The controller navigator's press sequence holds the kit's input block
// while the pressed button waits for its tap. The block is the whole UI's:
// a sequence that the engine stops with its object must not leave it set.
#include "Game/GameNames.h"
#include "Game/Menus/ControllerNavigator.h"
#include "Game/Menus/NavNode.h"
#include "Game/Tests/MenuBench.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Input/UIManager.h"

namespace GameTest::NavigatorPressHoldTests
{
namespace
{
constexpr float kHoldFrame = 1.0F / 60.0F;
constexpr int32_t kHoldSubmitKey = 102; // f

class NavigatorPressHoldTest : public MenuBench
{
protected:
    void SetUp() override
    {
        MenuBench::SetUp();
        if (HasFatalFailure())
            return;
        m_Clock.emplace(*m_Time, kHoldFrame);
        InputAxis submit;
        submit.m_Name = GameNames::kMenuSubmitInput;
        submit.positiveButton = kHoldSubmitKey;
        submit.gravity = 1000.0F;
        submit.sensitivity = 1000.0F;
        m_Input->GetAxes().push_back(submit);
        FakeControllers::Get().names = {"Pad"};
        UIManager::blockInput = false;
    }
    void TearDown() override
    {
        UIManager::blockInput = false;
        m_Navigator = nullptr;
        m_Button = nullptr;
        MenuBench::TearDown();
    }

    void Step()
    {
        m_Screen.EndFrame();
        Frame();
        EndInputFrame();
    }

    // A navigator with a quarter-second press delay and one focused button,
    // pressed through the submit button: the sequence waits for its tap.
    void PressAndWait()
    {
        m_Navigator = AddComponentOnNew<ControllerNavigator>("UI");
        m_Navigator->pressDelay = 0.25F;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Play"));
            m_Button = holder->AddComponent<Button>();
            holder->AddComponent<NavNode>()->selectOnStart = true;
        });
        Step();
        SetKey(kHoldSubmitKey, true);
        Step();
        SetKey(kHoldSubmitKey, false);
        Step();
        ASSERT_TRUE(m_Navigator->busy);
        ASSERT_TRUE(UIManager::blockInput);
    }

    Ref<ControllerNavigator> m_Navigator;
    Ref<Button> m_Button;
};

TEST_F(NavigatorPressHoldTest, ASequenceStoppedWithItsObjectLeavesNoInputBlock)
{
    struct Case
    {
        const char* name;
        void (*stop)(const Ref<E::GameObject>& navigatorObject);
    };
    const Case cases[] = {
        {"destroyed", [](const Ref<E::GameObject>& o) { E::Object::Destroy(o); }},
        {"deactivated", [](const Ref<E::GameObject>& o) { o->SetActive(false); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PressAndWait();
        if (HasFatalFailure())
            return;
        Script([&] { c.stop(m_Navigator->get_ownerGameObject()); });
        for (int i = 0; i < 30; ++i)
            Step();
        EXPECT_FALSE(UIManager::blockInput) << "touches reach the kit again";
        DestroyScene();
        ControllerNavigator::ResetStatics();
        UIManager::blockInput = false;
    }
}

// The gate of a level disables the component alone: the sequence runs on,
// keeps the block while it waits and ends it after the tap.
TEST_F(NavigatorPressHoldTest, ADisabledNavigatorFinishesItsSequence)
{
    PressAndWait();
    if (HasFatalFailure())
        return;
    Script([&] { m_Navigator->set_enabled(false); });
    Step();
    EXPECT_TRUE(UIManager::blockInput) << "still waiting for the tap";
    EXPECT_TRUE(m_Navigator->busy);
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_FALSE(m_Navigator->busy);
    EXPECT_FALSE(UIManager::blockInput);
}
} // namespace
} // namespace GameTest::NavigatorPressHoldTests

// The story and closing page sequences on the HUD's bench: eight page
// panels named with their numbers, the sequence steps reached by name
// through the engine's delayed invoke, the kit's input block read back.
#include "Game/Menus/HudNames.h"
#include "Game/Menus/MenuEventBridge.h"
#include "Game/Menus/StoryPages.h"
#include "Game/Tests/HudBench.h"
#include "TouchUI/Input/UIManager.h"

namespace GameTest::StoryPageTests
{
namespace
{
using Strings = std::vector<std::string>;

class StoryPageTest : public HudBench
{
protected:
    static Strings& Ended()
    {
        static Strings s_Ended;
        return s_Ended;
    }
    static void OnEnded() { Ended().push_back("SequenceEnded"); }
    void TearDown() override
    {
        Strings().swap(Ended());
        UIManager::blockInput = false;
        // Memory of the engine's allocators goes back before they do.
        std::vector<Ref<PageBase>>().swap(m_Pages);
        m_Sequence = nullptr;
        HudBench::TearDown();
    }

    // Eight pages of the given kind, started, their panels watched.
    template<class Page>
    void MakePages()
    {
        for (int32_t n = 1; n <= 8; ++n)
        {
            Ref<Page> page;
            Script([&] {
                Ref<E::GameObject> holder = LivePrefab("Page_" + std::to_string(n), true);
                page = holder->template AddComponent<Page>();
            });
            Frame();
            Watch(ScriptValue([&] { return page->panel; }), "p" + std::to_string(n));
            m_Pages.push_back(page);
        }
    }
    // A sequence step as the scenes reach it: by its name.
    template<class Sequence>
    void Step(const char* method)
    {
        Script([&] {
            if (!m_Sequence)
                m_Sequence = Durnex::New<E::GameObject>(S("Sequence"))->template AddComponent<Sequence>();
            m_Sequence->Invoke(S(method), 0.0F);
        });
        Frame();
    }
    // The transitions started since the last call, without their times.
    Strings Pages()
    {
        Strings started = Started();
        for (std::string& s : started)
            s = s.substr(0, s.find('@'));
        return started;
    }

    std::vector<Ref<PageBase>> m_Pages;
    Ref<E::DurnexBehaviour> m_Sequence;
};

// Transition 0 is the kit's bring-in, 2 its forward dismiss.
TEST_F(StoryPageTest, APageBringsItselfInDismissesTheOneBeforeAndUnblocksInput)
{
    MakePages<StoryPage>();
    EXPECT_EQ(ScriptValue([&] { return m_Pages[2]->page; }), 3);
    Started();
    UIManager::blockInput = true;
    Step<StoryPages>("ShowPage3");
    EXPECT_EQ(Pages(), (Strings{"p2:2", "p3:0"}));
    EXPECT_FALSE(UIManager::blockInput);
    // The same page again starts the same transitions again.
    Step<StoryPages>("ShowPage3");
    EXPECT_EQ(Pages(), (Strings{"p2:2", "p3:0"}));
}

TEST_F(StoryPageTest, ADisabledPageNeitherComesInNorGoesOut)
{
    MakePages<StoryPage>();
    Started();
    Script([&] { m_Pages[3]->get_ownerGameObject()->SetActive(false); });
    Step<StoryPages>("ShowPage4");
    EXPECT_EQ(Pages(), (Strings{"p3:2"}));
    Step<StoryPages>("ShowPage5");
    EXPECT_EQ(Pages(), (Strings{"p5:0"}));
}

TEST_F(StoryPageTest, TheClosingSequencesLastPageBringsEightDismissesSevenThenEnds)
{
    MakePages<ClosingPage>();
    Started();
    Script([] { ClosingPages::add_SequenceEnded(ClosingPages::Action::Create<&OnEnded>()); });
    Step<ClosingPages>("ShowPage2");
    EXPECT_EQ(Pages(), (Strings{"p1:2", "p2:0"}));
    EXPECT_TRUE(Ended().empty());
    Step<ClosingPages>("ShowLastPage");
    EXPECT_EQ(Pages(), (Strings{"p7:2", "p8:0"}));
    EXPECT_EQ(Ended(), Strings{"SequenceEnded"});
    // The intro's pages do not hear the closing sequence.
    EXPECT_EQ(ScriptValue([] { return StoryPages::PageShown.Handlers().Get() != nullptr; }), false);
}

// The game core's effects hear the closing story's end as their page
// sequence's finish, through the menus' event bridge.
TEST_F(StoryPageTest, TheClosingSequencesEndReachesTheGameCoreThroughTheBridge)
{
    MakePages<ClosingPage>();
    Started();
    SetMenuEventSource(&MenuEventBridge::Get());
    const Ref<MenuEventSource::Handler> handler = ScriptValue([] { return MenuEventSource::Handler::Create<&OnEnded>(); });
    AddMenuHandler(MenuEvent::kPageSequenceFinished, handler);
    Step<ClosingPages>("ShowLastPage");
    EXPECT_EQ(Ended(), Strings{"SequenceEnded"});
    RemoveMenuHandler(MenuEvent::kPageSequenceFinished, handler);
    Step<ClosingPages>("ShowLastPage");
    EXPECT_EQ(Ended().size(), 1u) << "a removed handler hears nothing";
    SetMenuEventSource(&FakeMenuEvents::Get());
}

TEST_F(StoryPageTest, APageNameWithoutANumberStopsItsStartAndLeavesPageZero)
{
    for (const char* name : {"Page", "Page_x"})
    {
        SCOPED_TRACE(name);
        Ref<StoryPage> page;
        Script([&] { page = LivePrefab(name, true)->AddComponent<StoryPage>(); });
        Frame();
        EXPECT_EQ(ScriptValue([&] { return page->page; }), 0);
    }
    EXPECT_EQ(ScriptExceptionLog::Lines().size(), 2U);
}
} // namespace
} // namespace GameTest::StoryPageTests

// Answers of the game-service package that no receiver takes: those for the
// package's parts the game has no object for, a method the receiver has no
// handler for, and any answer once the receiver's object is gone. The
// engine's queue logs each one; no event is raised and nothing is touched.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "GameServices/TestSupport/GameServicesFixture.h"

namespace GameServicesTest::GameCenterUnreceivedAnswerTests
{
namespace
{
using namespace GameCenter;
using Durnex::Ref;

std::vector<std::string>& UnreceivedAnswerTexts()
{
    static std::vector<std::string> s_Texts;
    return s_Texts;
}
void OnUnreceivedAnswerText(Ref<String> text)
{
    UnreceivedAnswerTexts().push_back(text.Get() != nullptr ? Durnex::StringToUtf8(text) : "<null>");
}

class GameCenterUnreceivedAnswerTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        UnreceivedAnswerTexts().clear();
        GameCenterManager::add_reportAchievementFinishedEvent(Durnex::Delegate<TextEvent>::Create<&OnUnreceivedAnswerText>());
    }
    void TearDown() override
    {
        UnreceivedAnswerTexts().clear();
        Fixture::TearDown();
    }
    // The console lines the engine's queue printed for one delivered answer.
    std::vector<std::string> DeliverAndTakeQueueLines(const char* objectName, const char* method, const char* payload)
    {
        m_Log->Clear();
        EngineSendMessage(objectName, method, payload);
        NativeMessageQueue::Get().Dispatch();
        std::vector<std::string> lines;
        for (const TestSupport::PrintedText& printed : m_Log->Console())
        {
            if (printed.text.rfind("SendMessage:", 0) == 0)
                lines.push_back(printed.text);
        }
        return lines;
    }
};

TEST_F(GameCenterUnreceivedAnswerTest, AnswersForObjectsOrHandlersTheGameLacksAreLoggedAndRaiseNothing)
{
    struct Case
    {
        const char* objectName;
        const char* method;
        const char* logged;
    };
    const Case cases[] = {
        {"GameCenterTurnBasedManager", "reportAchievementDidFinish",
         "SendMessage: object GameCenterTurnBasedManager not found!\n"},
        {"GameCenterMultiplayerManager", "reportAchievementDidFinish",
         "SendMessage: object GameCenterMultiplayerManager not found!\n"},
        {"GameCenterManager", "reportAchievementDidFinishTwice",
         "SendMessage: object GameCenterManager does not have receiver for function reportAchievementDidFinishTwice!\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.objectName) + "." + c.method);
        EXPECT_EQ(DeliverAndTakeQueueLines(c.objectName, c.method, "orvel.pacifist"), std::vector<std::string>{c.logged});
        EXPECT_TRUE(UnreceivedAnswerTexts().empty());
    }
    // The receiver itself still takes its answers.
    EXPECT_TRUE(DeliverAndTakeQueueLines("GameCenterManager", "reportAchievementDidFinish", "orvel.pacifist").empty());
    EXPECT_EQ(UnreceivedAnswerTexts(), std::vector<std::string>{"orvel.pacifist"});
}

TEST_F(GameCenterUnreceivedAnswerTest, AnAnswerAfterTheReceiverWasDestroyedIsLoggedAndReachesNoHandler)
{
    const std::vector<DurnexBehaviour*> receivers = ComponentsOf("GameCenterManager");
    ASSERT_EQ(receivers.size(), 1u);
    DestroyNow(*receivers[0]->GetGameObjectPtr());
    ASSERT_TRUE(ComponentsOf("GameCenterManager").empty());

    EXPECT_EQ(DeliverAndTakeQueueLines("GameCenterManager", "reportAchievementDidFinish", "orvel.pacifist"),
              std::vector<std::string>{"SendMessage: object GameCenterManager not found!\n"});
    EXPECT_TRUE(UnreceivedAnswerTexts().empty());
}
} // namespace
} // namespace GameServicesTest::GameCenterUnreceivedAnswerTests

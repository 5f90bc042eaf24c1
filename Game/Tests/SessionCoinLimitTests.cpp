// Coins a level adds at the int limits: scripts and scenes may hand the
// session any amount, and its count, the total it reports and the total it
// saves stop at the limits instead of wrapping round to the other sign.
#include <limits>
#include "Game/Core/LevelSession.h"
#include "Game/Core/PrefsStore.h"
#include "Game/TestSupport/GameSceneFixture.h"

namespace SessionCoinLimitTests
{
namespace
{
using namespace GameTest;
using Strings = std::vector<std::string>;

constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();

class SessionCoinLimitTest : public GameSceneFixture
{
};

std::string Changed(int64_t total)
{
    return "CoinsChanged(" + std::to_string(total) + ")";
}

TEST_F(SessionCoinLimitTest, AddedCoinsStopAtTheIntLimitsInTheCountTheEventsAndTheSave)
{
    // An add of 0 coins marks a save of the progress between two adds.
    constexpr int32_t kSave = 0;
    struct Case
    {
        const char* why;
        int32_t saved;
        std::vector<int32_t> adds;
        Strings events;
        int32_t stored;
    };
    const Case cases[] = {
        {"two adds of the most coins", 20, {kMost, kMost}, {Changed(kMost), Changed(kMost)}, kMost},
        {"a loss below the least after a save",
         0,
         {5, kSave, kLeast, -10},
         {Changed(5), Changed(int64_t{kLeast} + 5), Changed(kLeast)},
         kLeast},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        DestroyScene();
        ResetGameStatics();
        PlayerPrefs::DeleteAll();
        Script([&] { PrefsStore::SetInt("Coins", c.saved, false); });
        Ref<LevelSession> session = StartLevel("FirstArea_1");
        EventRecorder events;
        Script([&] {
            for (int32_t add : c.adds)
            {
                if (add == kSave)
                    session->SaveProgressNow();
                else
                    session->AddCoins(add);
            }
            session->CompleteLevel();
        });
        Strings coinEvents;
        for (const std::string& name : events.Names())
            if (name.rfind("CoinsChanged", 0) == 0)
                coinEvents.push_back(name);
        EXPECT_EQ(coinEvents, c.events);
        EXPECT_EQ(ScriptValue([] { return PrefsStore::GetInt("Coins", 1); }), c.stored);
    }
}
} // namespace
} // namespace SessionCoinLimitTests

// Leaderboard queries under the real collector: a query that nothing but its
// load in flight holds stays alive, with its native record, until the load
// has handed its results over; afterwards the collector takes it and its
// finalizer frees the record.
#include <gtest/gtest.h>
#include <optional>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/SocialKit/SocialKit.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Social/GameCenterBridge.h"
#include "Runtime/Social/GameCenterCallbacks.h"
#include "ScriptAPI/GameCenterPlatform.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"

namespace SocialLeaderboardGCTests
{
namespace SP = OrvelEngine::SocialPlatforms;
namespace GC = OrvelEngine::SocialPlatforms::GameCenter;
using Durnex::Ref;

constexpr int kDroppedQueries = 24;

namespace
{
class SocialLeaderboardCollectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SocialKit::Get().Reset();
        SocialKit::Get().StoreLeaderboard({"board", "Board"});
        SocialKit::Get().StoreScore({"board", "G:1", 7, 0, 10, 0, ""});
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine());
        m_Manager = EngineScriptStartup::InstallScriptManager();
    }
    void TearDown() override
    {
        ClearGameCenterCallbacks();
        SocialKit::Get().Reset();
        m_Log.reset();
        EngineScriptStartup::StopEngine(m_Manager);
    }
    static void Collect()
    {
        ScrubLeaderboardStack();
        for (int pass = 0; pass < 3; ++pass)
        {
            Durnex::CollectGarbage();
            Durnex::RunPendingFinalizers();
        }
    }
    __attribute__((noinline)) static void ScrubLeaderboardStack()
    {
        volatile char area[64 * 1024];
        for (size_t i = 0; i < sizeof(area); i += 64)
            area[i] = 0;
    }

    DurnexManager* m_Manager = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
};

// Queries that start a load and are dropped at once; only the leaderboards
// they wrap stay held (by the handles returned).
__attribute__((noinline)) std::vector<Durnex::GCHandle> StartDroppedQueries()
{
    std::vector<Durnex::GCHandle> boards;
    for (int i = 0; i < kDroppedQueries; ++i)
    {
        Ref<SP::SocialLeaderboard> board = Durnex::New<SP::SocialLeaderboard>();
        Ref<GC::GcLeaderboard> query = Durnex::New<GC::GcLeaderboard>(board);
        query->Internal_LoadScores(Durnex::NewString("board"), 1, 10, 0, 2);
        boards.push_back(Durnex::NewHandle(board.Get()));
    }
    return boards;
}
} // namespace

TEST_F(SocialLeaderboardCollectorTest, AQueryLivesUntilItsLoadHasAnsweredAndIsCollectedAfterwards)
{
    const int32_t before = GameCenterBridge::LiveLeaderboardCount();
    std::vector<Durnex::GCHandle> boards;
    ASSERT_EQ(DurnexTest::RaisedBy([&] { boards = StartDroppedQueries(); }), nullptr);
    Collect();
    EXPECT_EQ(GameCenterBridge::LiveLeaderboardCount(), before + kDroppedQueries)
        << "a query whose load is in flight is neither collected nor finalized";

    // The kit answers: every query hands its scores to its leaderboard.
    SocialKit::Get().PumpCompletions();
    for (Durnex::GCHandle handle : boards)
    {
        auto* board = static_cast<SP::SocialLeaderboard*>(Durnex::HandleTarget(handle));
        ASSERT_NE(board, nullptr);
        ASSERT_EQ(DurnexTest::RaisedBy([&] {
                      ASSERT_EQ(board->get_scores()->get_Length(), 1);
                      EXPECT_EQ(board->get_scores()->Data()[0]->get_value(), 7);
                      EXPECT_EQ(board->get_maxRange(), 1u);
                  }),
                  nullptr);
    }

    // Answered, nothing holds them: the collector scans conservatively, so
    // nearly all go, and their finalizers free the records.
    Collect();
    EXPECT_LE(GameCenterBridge::LiveLeaderboardCount(), before + kDroppedQueries / 4);
    for (Durnex::GCHandle handle : boards)
        Durnex::FreeHandle(handle);
}
} // namespace SocialLeaderboardGCTests

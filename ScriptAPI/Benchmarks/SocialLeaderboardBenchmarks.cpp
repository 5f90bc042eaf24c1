// A leaderboard query of 1,000 scores from script code: GcLeaderboard's load
// call through its wrapper and native body, the social kit's query, the
// bridge's score records, and the query's own setters, SetScores turning each
// record into a score object (the kit answering on the main thread, pumped
// once), against the bridge filling the same 1,000 records alone from the
// kit's answer, alternately in one run. Both sides make the bridge's per-score system-log line; the
// console swallows it.
#include <benchmark/benchmark.h>
#include <cstdarg>
#include "Platform/SocialKit/SocialKit.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Social/GameCenterBridge.h"
#include "Runtime/Social/GameCenterCallbacks.h"
#include "Runtime/Social/GameCenterInternalCalls.h"
#include "ScriptAPI/Benchmarks/CaseGarbage.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/GameCenterPlatform.h"

namespace
{
namespace SP = OrvelEngine::SocialPlatforms;
namespace GC = OrvelEngine::SocialPlatforms::GameCenter;
using Durnex::Ref;

constexpr int kLeaderboardScores = 1000;

int SwallowSocialConsoleLine(int, const char*, va_list)
{
    return 0;
}

// One engine with the engine image, and the kit holding one leaderboard of
// 1,000 players' scores, for the life of the process.
struct SocialLeaderboardEngine
{
    Ref<SP::SocialLeaderboard> board;
    Ref<GC::GcLeaderboard> query;
    Ref<System::String> id;
    Durnex::GCHandle keep = 0;
    std::vector<SocialKit::LeaderboardScore> answer; // the kit's answer to the same query

    SocialLeaderboardEngine()
    {
        RuntimeInitialize();
        RecordMainThread();
        DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineScriptImage}});
        RegisterGameCenterInternalCalls();
        DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});
        SetConsolePrintHook(&SwallowSocialConsoleLine);

        SocialKit& kit = SocialKit::Get();
        kit.Reset();
        kit.StoreLeaderboard({"board", "Board"});
        for (int i = 0; i < kLeaderboardScores; ++i)
            kit.StoreScore({"board", "G:" + std::to_string(i), 1000 + i, 0, 1.0e9 + i, 0, ""});
        SocialKit::ScoreQuery all;
        all.leaderboard = "board";
        all.first = 1;
        all.last = kLeaderboardScores;
        kit.LoadScores(all, [this](const SocialKit::ScoreResult& result, const std::string*) { answer = result.scores; });
        kit.PumpCompletions();

        board = Durnex::New<SP::SocialLeaderboard>();
        query = Durnex::New<GC::GcLeaderboard>(board);
        keep = Durnex::NewHandle(query.Get());
        id = Durnex::NewString("board");
    }
};

SocialLeaderboardEngine& SocialEngine()
{
    static SocialLeaderboardEngine s_Engine;
    return s_Engine;
}

// Both sides alternately in every iteration, each after a collection (not
// timed), so that both start from the same heap and neither pays for the
// other's garbage. "ratio" = load time / fill time; the target is 1.5 or less.
void BM_ScriptLeaderboardLoadVsBridgeFill1000Scores(benchmark::State& state)
{
    SocialLeaderboardEngine& engine = SocialEngine();
    if (engine.answer.size() != size_t(kLeaderboardScores))
    {
        state.SkipWithError("the kit did not answer 1,000 scores");
        return;
    }
    TestSupport::BaselineTimes times;
    bool allDelivered = true;
    for (auto _ : state)
    {
        engine.board->SetScores(nullptr);
        Durnex::CollectGarbage();
        const double start = TestSupport::ThreadSeconds();
        engine.query->Internal_LoadScores(engine.id, 1, kLeaderboardScores, 0, 2);
        SocialKit::Get().PumpCompletions();
        ClearGameCenterCallbacks();
        const double loaded = TestSupport::ThreadSeconds();
        allDelivered = allDelivered && Durnex::ArrayLength(engine.board->get_scores().Get()) == kLeaderboardScores;
        Durnex::CollectGarbage();
        const double fillStart = TestSupport::ThreadSeconds();
        benchmark::DoNotOptimize(GameCenterBridge::NewScoreRecords(engine.answer));
        const double filled = TestSupport::ThreadSeconds();
        state.SetIterationTime(loaded - start);
        times.measured += loaded - start;
        times.baseline += filled - fillStart;
    }
    // The last query's scores go, so that the later benchmarks' collections
    // do not find them live.
    engine.board->SetScores(nullptr);
    FinalizeCaseGarbage();
    if (!allDelivered)
        state.SkipWithError("a query did not deliver its 1,000 scores");
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e6, "load_us", "fill_us");
}
BENCHMARK(BM_ScriptLeaderboardLoadVsBridgeFill1000Scores)->UseManualTime();
} // namespace

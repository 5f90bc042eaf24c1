#include <benchmark/benchmark.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/TestSupport/PersistenceTestClasses.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "Runtime/Streaming/TestSupport/CacheLineRoundTrip.h"
#include "Runtime/Streaming/TestSupport/FileLoadOperation.h"
#include "Runtime/Streaming/TestSupport/PacedFrames.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

// Files of small objects loaded through the PersistentManager by a preload
// operation: read on the preload manager's loading thread and integrated in
// its main-thread steps. Timed on the wall clock (the work spans two
// threads), alternately with a load of the same file on the main thread, in
// one run; "ratio" is the first over the second. Deleting the loaded objects
// between loads is not timed.
//
// - Frame by frame: 10,000 objects integrated in the per-frame step, against
//   loading each object on demand on the main thread. A frame is one step
//   and then the main thread asleep in its run loop until the next frame is
//   due, on a rhythm of 100 us, as the player's main thread sleeps until its
//   display link's next tick. Back-to-back steps would spin on the main
//   thread's processor while the loading thread reads, and that processor
//   may be the other half of the loading thread's core (which a virtual
//   machine need not tell): a cost of the benchmark's loop, not of loading,
//   which no player frame has. The frame is far shorter than the player's
//   (16.7 ms or more), which would finish this file in its second frame and
//   count frames, not the load; at 100 us the load spans tens of frames and
//   the rhythm adds up to a frame where the read ends (the integrating step
//   waits for its tick) and one where the operation ends (the time runs to
//   the frame that sees it, as the player's scripts would). The frame's own
//   work besides the step (scripts, rendering) is not modelled.
// - Must complete: 5,000 and 10,000 objects loaded by a must-complete
//   operation, which the frame's step drains, against loading (and so
//   waking) them on the main thread. Target: at most 1.3; the main thread's
//   own load at most 150 ns per object ("main_thread_ns").
// - Longest step: the longest per-frame step while 20,000 objects integrate
//   at the thread's normal priority, against the 10 ms budget plus three
//   objects' main-thread cost (a step may finish the object it started
//   when the budget ran out). Target: at most 1.
//
// Each file is loaded once each way, untimed, before its timed loads.
//
// The frame-by-frame load also reports where its time went, as shares of the
// main thread's load: "read_share" until the step that sees the operation's
// read done (the wake and the read on the loading thread), "integrate_share"
// until a step ends with integration withdrawn again or the operation
// finished (the integration in the steps), "finish_share" for the rest (the
// operation's end seen by a step). The wait for the first frame after the
// read counts as the read's. The read runs on the loading thread's
// processor and the rest, like the main thread's load, on the main thread's:
// a read share well above its usual level (about 0.85) while the integrate
// share stays at its own (about 0.35) says the loading thread's processor was
// the slower or the busier one in that run.
//
// The frame-by-frame and must-complete loads also report
// "core_round_trip_ns", a cache line's trip between the two processors and
// back, measured after the timed loads (see TestSupport/CacheLineRoundTrip.h).
// The read on the loading thread takes over from the main thread's processor
// the memory of the objects the main thread freed, the allocator's free lists
// through them included, and on a virtual machine that trip is not fixed:
// the same binary on the same pair of processors has run at a round trip of
// about 100 ns and at about 450 ns within minutes, and its ratios and shares
// follow it (frame by frame about 1.15 against about 1.25). Anything both
// threads write while the main thread integrates (a clock reading that
// stored into shared state cost about 0.1 of the ratio at the longer trip)
// shows in the integrate share.

namespace
{
constexpr std::chrono::microseconds kFramePeriod{100};

struct LoadFixture
{
    explicit LoadFixture(int objectCount)
    {
        char folder[] = "/tmp/preload-loading-benchmark-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        directory = folder;
        fileName = "objects" + std::to_string(objectCount) + ".assets";
        SetBaseDirectory(directory);
        SerializedFileWriter writer;
        for (int i = 0; i < objectCount; ++i)
        {
            const int32_t values[3] = {i, i * 3, -i};
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(values);
            writer.AddObject(i + 1, persistence_test::TestTriple::kClassID, std::vector<uint8_t>(bytes, bytes + sizeof(values)));
        }
        if (!writer.WriteFile(directory + "/" + fileName))
            std::abort();
        for (int i = 0; i < objectCount; ++i)
            ids.push_back(PersistentManagerInstance()->InstanceIdFromPathAndPathId(fileName, i + 1));
    }
    ~LoadFixture()
    {
        unlink((directory + "/" + fileName).c_str());
        rmdir(directory.c_str());
    }

    // Frees what a load made without marking the file's entries destroyed.
    void DeleteLoaded()
    {
        for (InstanceID id : ids)
        {
            if (Object* object = FindLiveObject(id))
            {
                object->SetPersistent(false);
                DeleteObject(object);
            }
        }
    }
    bool AllLoaded() const { return FindLiveObject(ids.front()) != nullptr && FindLiveObject(ids.back()) != nullptr; }

    // Seconds to load every object on demand on the main thread (each read
    // and woken), then deleted again.
    double TimeMainThreadLoad()
    {
        const double start = TestSupport::WallSeconds();
        for (InstanceID id : ids)
            benchmark::DoNotOptimize(PersistentManagerInstance()->LoadObject(id));
        const double seconds = TestSupport::WallSeconds() - start;
        DeleteLoaded();
        return seconds;
    }

    std::string directory;
    std::string fileName;
    std::vector<InstanceID> ids;
};

// Seconds of a frame-by-frame load in each of its parts (see above).
struct LoadParts
{
    double read = 0;
    double integrate = 0;
    double finish = 0;
};

double LoadFrameByFrame(PreloadManager& preload, LoadFixture& fixture, bool mustComplete, LoadParts* parts = nullptr);

// The engine, the PersistentManager and one preload manager for the whole run.
struct Engine
{
    Engine()
    {
        RuntimeInitialize();
        persistence_test::InstallClassCallbacks();
        CallAllClassRegistrations();
        CreatePathNamePersistentManager();
    }
    LoadFixture& Fixture(int objectCount)
    {
        std::unique_ptr<LoadFixture>& fixture = fixtures[objectCount];
        if (!fixture)
        {
            fixture = std::make_unique<LoadFixture>(objectCount);
            // One untimed load each way first. Otherwise only the first timed
            // threaded load starts the loading thread and opens the file (every
            // main-thread load comes after one and finds the file open).
            LoadFrameByFrame(preload, *fixture, false);
            fixture->DeleteLoaded();
            fixture->TimeMainThreadLoad();
        }
        return *fixture;
    }
    PreloadManager preload;
    std::map<int, std::unique_ptr<LoadFixture>> fixtures;
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// Queues the load and runs paced frames until it has finished; the
// longest step in seconds. The parts, when asked for, are added to `parts`
// (from the clock reads the steps make anyway, and looks at two flags).
double LoadFrameByFrame(PreloadManager& preload, LoadFixture& fixture, bool mustComplete, LoadParts* parts)
{
    const PersistentManager& manager = *PersistentManagerInstance();
    const double queued = TestSupport::WallSeconds();
    auto* operation = new FileLoadOperation(*PersistentManagerInstance(), fixture.fileName, false, mustComplete);
    preload.AddOperation(operation);
    double longestStep = 0;
    // The operation reports half its progress once the file is read (before
    // it allows integration); a part that ends inside a step counts from the
    // step's start or to its end.
    double readEnd = 0;
    double integrateEnd = 0;
    bool sawAllowed = false;
    TestSupport::PacedFrames frames(kFramePeriod);
    for (bool first = true; !operation->HasFinished() || preload.IsBusy(); first = false)
    {
        if (!first)
            frames.WaitForNextFrame();
        const double start = TestSupport::WallSeconds();
        const bool readAtStart = operation->ProgressFraction() >= 0.5f;
        sawAllowed = sawAllowed || manager.IsIntegrationAllowed();
        preload.UpdateOnMainThread();
        const double end = TestSupport::WallSeconds();
        longestStep = std::max(longestStep, end - start);
        if (readEnd == 0 && (readAtStart || operation->ProgressFraction() >= 0.5f))
            readEnd = start;
        const bool allowed = manager.IsIntegrationAllowed();
        sawAllowed = sawAllowed || allowed;
        if (readEnd != 0 && integrateEnd == 0 && ((sawAllowed && !allowed) || operation->HasFinished()))
            integrateEnd = end;
    }
    preload.UpdateOnMainThread();
    operation->RemoveReference();
    if (parts != nullptr)
    {
        const double finished = TestSupport::WallSeconds();
        readEnd = readEnd != 0 ? readEnd : finished;
        integrateEnd = integrateEnd != 0 ? integrateEnd : finished;
        parts->read += readEnd - queued;
        parts->integrate += integrateEnd - readEnd;
        parts->finish += finished - integrateEnd;
    }
    return longestStep;
}

void BM_LoadFileFrameByFrameVsMainThread(benchmark::State& state)
{
    Engine& engine = TheEngine();
    LoadFixture& fixture = engine.Fixture(10000);
    TestSupport::BaselineTimes times;
    LoadParts parts;
    for (auto _ : state)
    {
        const double start = TestSupport::WallSeconds();
        LoadFrameByFrame(engine.preload, fixture, false, &parts);
        const double seconds = TestSupport::WallSeconds() - start;
        if (!fixture.AllLoaded())
            state.SkipWithError("the threaded load left objects out");
        fixture.DeleteLoaded();
        const double baseline = fixture.TimeMainThreadLoad();
        state.SetIterationTime(seconds);
        times.measured += seconds;
        times.baseline += baseline;
    }
    TestSupport::ReportAgainstBaseline(state, times, 10000, 1e9, "threaded_ns", "main_thread_ns");
    state.counters["read_share"] = TestSupport::Ratio(parts.read, times.baseline);
    state.counters["integrate_share"] = TestSupport::Ratio(parts.integrate, times.baseline);
    state.counters["finish_share"] = TestSupport::Ratio(parts.finish, times.baseline);
    state.counters["core_round_trip_ns"] = TestSupport::CacheLineRoundTripNanoseconds();
}
BENCHMARK(BM_LoadFileFrameByFrameVsMainThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MustCompleteLoadThroughTheDrainVsMainThread(benchmark::State& state)
{
    Engine& engine = TheEngine();
    const int objectCount = static_cast<int>(state.range(0));
    LoadFixture& fixture = engine.Fixture(objectCount);
    TestSupport::BaselineTimes times;
    for (auto _ : state)
    {
        auto* operation = new FileLoadOperation(*PersistentManagerInstance(), fixture.fileName, false, true);
        const double start = TestSupport::WallSeconds();
        engine.preload.AddOperation(operation);
        engine.preload.UpdateOnMainThread();
        const double seconds = TestSupport::WallSeconds() - start;
        if (!operation->HasFinished() || !fixture.AllLoaded())
            state.SkipWithError("the frame's step did not complete the load");
        operation->RemoveReference();
        fixture.DeleteLoaded();
        const double baseline = fixture.TimeMainThreadLoad();
        state.SetIterationTime(seconds);
        times.measured += seconds;
        times.baseline += baseline;
    }
    TestSupport::ReportAgainstBaseline(state, times, objectCount, 1e9, "drained_ns", "main_thread_ns");
    state.counters["core_round_trip_ns"] = TestSupport::CacheLineRoundTripNanoseconds();
}
BENCHMARK(BM_MustCompleteLoadThroughTheDrainVsMainThread)->Arg(5000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LongestFrameStepWhileIntegratingVsBudget(benchmark::State& state)
{
    Engine& engine = TheEngine();
    LoadFixture& fixture = engine.Fixture(20000);
    const float budget = PreloadManager::IntegrationBudgetSeconds(engine.preload.LoadingThread().GetPriority());
    TestSupport::BaselineTimes times;
    for (auto _ : state)
    {
        const double longestStep = LoadFrameByFrame(engine.preload, fixture, false);
        if (!fixture.AllLoaded())
            state.SkipWithError("the threaded load left objects out");
        fixture.DeleteLoaded();
        const double perObject = fixture.TimeMainThreadLoad() / static_cast<double>(fixture.ids.size());
        const double allowed = budget + 3 * perObject;
        state.SetIterationTime(longestStep);
        times.measured += longestStep;
        times.baseline += allowed;
    }
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e9, "longest_step_ns", "budget_ns");
}
BENCHMARK(BM_LongestFrameStepWhileIntegratingVsBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

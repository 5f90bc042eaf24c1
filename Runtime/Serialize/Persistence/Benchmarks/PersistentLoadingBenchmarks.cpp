#include <benchmark/benchmark.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"
#include "Runtime/Serialize/Persistence/LoadingThread.h"
#include "Runtime/Serialize/Persistence/PersistentManager.h"
#include "Runtime/Serialize/Persistence/Tests/PersistenceTestClasses.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

// Loading a file of 10,000 small objects through the PersistentManager: read
// on the loading thread and integrated on the main thread in 5 ms steps,
// against loading each object on demand on the main thread. Both are timed
// alternately in one run on the wall clock (the work spans two threads);
// "ratio" is the threaded load over the main-thread load. Deleting the
// loaded objects between loads is not timed.

namespace
{
const int kObjectCount = 10000;
const char* const kFileName = "persistent-loading-benchmark.assets";

struct LoadFixture
{
    LoadFixture()
    {
        RuntimeInitialize();
        persistence_test::InstallClassCallbacks();
        CallAllClassRegistrations();
        char folder[] = "/tmp/persistent-loading-benchmark-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        directory = folder;
        SetBaseDirectory(directory);
        SerializedFileWriter writer;
        for (int i = 0; i < kObjectCount; ++i)
        {
            const int32_t values[3] = {i, i * 3, -i};
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(values);
            writer.AddObject(i + 1, persistence_test::TestTriple::kClassID, std::vector<uint8_t>(bytes, bytes + sizeof(values)));
        }
        if (!writer.WriteFile(directory + "/" + kFileName))
            std::abort();
        manager = CreatePathNamePersistentManager();
        for (int i = 0; i < kObjectCount; ++i)
            ids.push_back(manager->InstanceIdFromPathAndPathId(kFileName, i + 1));
    }
    ~LoadFixture()
    {
        DestroyPersistentManager();
        unlink((directory + "/" + kFileName).c_str());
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

    std::string directory;
    PersistentManager* manager = nullptr;
    std::vector<InstanceID> ids;
};

LoadFixture& Fixture()
{
    static LoadFixture fixture;
    return fixture;
}

void BM_LoadFileThroughLoadingThreadVsMainThread(benchmark::State& state)
{
    LoadFixture& fixture = Fixture();
    LoadingThread thread;
    TestSupport::BaselineTimes times;
    for (auto _ : state)
    {
        const double start = TestSupport::WallSeconds();
        LoadFileInBackground(thread, *fixture.manager, kFileName, false);
        thread.WaitUntilIdle(*fixture.manager, 0.005f);
        const double middle = TestSupport::WallSeconds();
        if (FindLiveObject(fixture.ids.back()) == nullptr)
            state.SkipWithError("the threaded load left objects out");
        fixture.DeleteLoaded();

        const double baselineStart = TestSupport::WallSeconds();
        for (InstanceID id : fixture.ids)
            benchmark::DoNotOptimize(fixture.manager->LoadObject(id));
        const double end = TestSupport::WallSeconds();
        fixture.DeleteLoaded();

        state.SetIterationTime(middle - start);
        times.measured += middle - start;
        times.baseline += end - baselineStart;
    }
    TestSupport::ReportAgainstBaseline(state, times, kObjectCount, 1e9, "threaded_ns", "main_thread_ns");
}
BENCHMARK(BM_LoadFileThroughLoadingThreadVsMainThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

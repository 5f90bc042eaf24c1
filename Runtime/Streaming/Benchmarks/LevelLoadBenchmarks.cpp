#include <benchmark/benchmark.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/TestSupport/TableReferenceMapper.h"
#include "Runtime/Streaming/PreloadData.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "Runtime/Streaming/SceneIntegration.h"
#include "Runtime/Streaming/TestSupport/CacheLineRoundTrip.h"
#include "Runtime/Streaming/TestSupport/FakeCompleteLevelLoad.h"
#include "Runtime/Streaming/TestSupport/PacedFrames.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

// A replacing load of a scene of 1,000 game objects with their transforms
// (2,000 objects) through the level operation, read on the loading thread
// and integrated in the frame's steps, against the same replacing load done
// on the main thread (every object of the file loaded and so woken, then what
// the completion does besides: the level managers, the file's close, the
// refresh and "OnLevelWasLoaded"), alternately in one run; "ratio" is the
// first over the second. Unloading what each load made is not timed, nor one
// load each way before the timed ones.
// Target: at most 1.5.
//
// must_complete 0: one step a frame until the load has finished, the main
// thread asleep in its run loop between frames, on a rhythm of 100 us (as
// the player sleeps until its display link's next tick, but in far shorter
// frames, so that the load spans many of them rather than two: see
// PreloadLoadingBenchmarks.cpp); 1: the synchronous form, which the first
// step drains, asleep until the loading thread hands something over.
//
// "core_round_trip_ns": a cache line's trip between the two processors and
// back, after the timed loads; the ratio follows it (see
// PreloadLoadingBenchmarks.cpp and TestSupport/CacheLineRoundTrip.h).

namespace
{
constexpr int kGameObjectCount = 1000;
constexpr std::chrono::microseconds kFramePeriod{100};
const char* const kSceneFile = "level1";
constexpr int32_t kLevelIndex = 1;

struct LevelLoadEngine
{
    LevelLoadEngine()
    {
        RuntimeInitialize();
        RegisterBaseObjectClasses();
        RegisterCameraClasses();
        PreloadData::RegisterClassCallbacks();
        CallAllClassRegistrations();
        InitManagerSlots();
        BuildMessageRegistry();
        CallAllClassInits();
        CallAllClassPostInits();
        BuildMessageHandlerTables();
        char folder[] = "/tmp/level-load-benchmark-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        directory = folder;
        SetBaseDirectory(directory);
        PersistentManager* manager = CreatePathNamePersistentManager();
        WriteScene();
        SetPersistentReferenceMapper(manager);
        for (int32_t pathId = 1; pathId <= 2 * kGameObjectCount; ++pathId)
            fileIds.push_back(manager->InstanceIdFromPathAndPathId(kSceneFile, pathId));
        SetCompleteLevelLoadFunction(&TestSupport::FakeCompleteLevelLoad);
    }
    ~LevelLoadEngine()
    {
        unlink((directory + "/" + kSceneFile).c_str());
        rmdir(directory.c_str());
    }

    // Game object i at path id 2i + 1, its transform at 2i + 2.
    void WriteScene()
    {
        std::vector<GameObject*> gameObjects;
        std::vector<std::pair<int32_t, PersistentReference>> table;
        for (int i = 0; i < kGameObjectCount; ++i)
        {
            auto* gameObject = static_cast<GameObject*>(
                CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            gameObject->ResetToDefaults();
            auto* transform = static_cast<Transform*>(
                CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            transform->ResetToDefaults();
            gameObject->SetName(("Object" + std::to_string(i)).c_str());
            gameObject->AddComponentInternal(transform);
            gameObject->Activate();
            table.push_back({gameObject->GetInstanceID(), PersistentReference{0, 2 * i + 1}});
            table.push_back({transform->GetInstanceID(), PersistentReference{0, 2 * i + 2}});
            gameObjects.push_back(gameObject);
        }
        {
            TableReferenceMapper mapper(table);
            SerializedFileWriter writer;
            for (int i = 0; i < kGameObjectCount; ++i)
            {
                writer.AddObject(2 * i + 1, *gameObjects[static_cast<size_t>(i)]);
                writer.AddObject(2 * i + 2, *gameObjects[static_cast<size_t>(i)]->GetTransform());
            }
            if (!writer.WriteFile(directory + "/" + kSceneFile))
                std::abort();
        }
        for (GameObject* gameObject : gameObjects)
            DestroyObjectImmediate(gameObject);
    }

    // Destroys what a main-thread load made, its file entries kept.
    void DestroyMainThreadLoad()
    {
        for (size_t i = 0; i < fileIds.size(); i += 2)
        {
            if (Object* object = FindLiveObject(fileIds[i]))
            {
                if (Object* transform = FindLiveObject(fileIds[i + 1]))
                    transform->SetPersistent(false);
                object->SetPersistent(false);
                DestroyObjectImmediate(object);
            }
        }
    }

    // The same replacing load without the loading thread: the scene that is
    // already gone unloaded, every object loaded (and so checked and woken),
    // the level managers the file lacks made and woken, the file closed, the
    // engine refreshed and every game object told, as the completion does.
    void MainThreadReplacingLoad()
    {
        UnloadCurrentScene();
        PersistentManager* manager = PersistentManagerInstance();
        // Scene objects, as the level operation reads them: not assets of
        // the file, so the refresh's unload of unused assets leaves them.
        for (InstanceID id : fileIds)
        {
            Object* object = manager->LoadObject(id);
            benchmark::DoNotOptimize(object);
            if (object != nullptr)
                object->SetPersistent(false);
        }
        AwakeAfterLoadQueue noManagersRead(kMemSerialization);
        AwakeManagersAfterLevelLoad(noManagersRead);
        manager->UnloadFile(kSceneFile);
        RefreshAfterSceneLoad();
        SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, MessageData::FromInt(kLevelIndex));
    }

    bool MainThreadLoadComplete() const
    {
        return FindLiveObject(fileIds.front()) != nullptr && FindLiveObject(fileIds.back()) != nullptr;
    }

    std::string directory;
    std::vector<InstanceID> fileIds;
};

size_t LiveGameObjectCount()
{
    return FindAllObjectsOfClass(GameObject::kClassID, nullptr, false);
}

// The timed part of a replacing load through the level operation, the
// current scene already gone. The operation is left to the caller.
double TimeLevelOperation(bool mustComplete, PreloadLevelOperation*& operation)
{
    PreloadManager& preload = PreloadManagerInstance();
    const double start = TestSupport::WallSeconds();
    operation = PreloadLevelOperation::CreateAndQueue(kSceneFile, "", kLevelIndex, LevelLoadMode::kReplace, mustComplete);
    TestSupport::PacedFrames frames(kFramePeriod);
    preload.UpdateOnMainThread();
    while (!operation->HasFinished() || preload.IsBusy())
    {
        frames.WaitForNextFrame();
        preload.UpdateOnMainThread();
    }
    preload.UpdateOnMainThread();
    return TestSupport::WallSeconds() - start;
}

LevelLoadEngine& TheEngine()
{
    static LevelLoadEngine engine;
    static const bool warm = [] {
        // One untimed load each way first. Otherwise only the first timed
        // level operation starts the loading thread, and only the first
        // loads of the process grow the engine's tables.
        PreloadLevelOperation* operation = nullptr;
        TimeLevelOperation(false, operation);
        operation->RemoveReference();
        UnloadCurrentScene();
        engine.MainThreadReplacingLoad();
        engine.DestroyMainThreadLoad();
        return true;
    }();
    (void)warm;
    return engine;
}

void BM_ReplacingLevelLoadVsMainThreadLoad(benchmark::State& state)
{
    LevelLoadEngine& engine = TheEngine();
    const bool mustComplete = state.range(0) != 0;
    TestSupport::BaselineTimes times;
    for (auto _ : state)
    {
        UnloadCurrentScene();
        PreloadLevelOperation* operation = nullptr;
        const double seconds = TimeLevelOperation(mustComplete, operation);
        operation->RemoveReference();
        if (LiveGameObjectCount() != static_cast<size_t>(kGameObjectCount))
            state.SkipWithError("the level operation did not load the whole scene");
        UnloadCurrentScene();

        const double baselineStart = TestSupport::WallSeconds();
        engine.MainThreadReplacingLoad();
        const double baseline = TestSupport::WallSeconds() - baselineStart;
        if (!engine.MainThreadLoadComplete())
            state.SkipWithError("the main-thread load left objects out");
        engine.DestroyMainThreadLoad();

        state.SetIterationTime(seconds);
        times.measured += seconds;
        times.baseline += baseline;
    }
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e9, "level_operation_ns", "main_thread_ns");
    state.counters["core_round_trip_ns"] = TestSupport::CacheLineRoundTripNanoseconds();
}
BENCHMARK(BM_ReplacingLevelLoadVsMainThreadLoad)->ArgName("must_complete")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

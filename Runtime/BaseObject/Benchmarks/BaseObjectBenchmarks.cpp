#include "Runtime/Core/TestSupport/RatioReporter.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/InstanceIdMap.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/Core/Utilities.h"

// The locked object-table lookup against the same dense hash map without
// the lock and against std::unordered_map, each over 100k live objects
// looked up in a shuffled order; and the derived-class bit against a walk
// up the base records. Each pair's ratio is printed after the run.

namespace
{
constexpr int kObjectCount = 100000;
// A binary tree of classes below Object: ids 100 to 227, seven levels deep.
constexpr ClassID kFirstTreeClass = 100;
constexpr ClassID kLastTreeClass = 227;

struct World
{
    World()
    {
        RuntimeInitialize();
        EditorExtension::RegisterClassCallbacks();
        AddClassCallbacks(kFirstTreeClass, &RegisterClassTree, nullptr, nullptr, nullptr);
        CallAllClassRegistrations();

        bare.set_empty_key(kInstanceIdEmptyKey);
        bare.set_deleted_key(kInstanceIdDeletedKey);
        plain.reserve(kObjectCount);
        for (int i = 0; i < kObjectCount; ++i)
        {
            Object* object = CreateObjectOfClass(EditorExtension::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ids.push_back(object->GetInstanceID());
            bare[object->GetInstanceID()] = object;
            plain[object->GetInstanceID()] = object;
        }
        std::mt19937 random(12345);
        std::shuffle(ids.begin(), ids.end(), random);

        std::vector<ClassID> classes = {0};
        for (ClassID id = kFirstTreeClass; id <= kLastTreeClass; ++id)
            classes.push_back(id);
        std::uniform_int_distribution<size_t> pick(0, classes.size() - 1);
        for (int i = 0; i < 4096; ++i)
            classPairs.push_back({classes[pick(random)], classes[pick(random)]});
    }

    static void RegisterClassTree()
    {
        for (ClassID id = kFirstTreeClass; id <= kLastTreeClass; ++id)
        {
            const ClassID base = id == kFirstTreeClass ? 0 : kFirstTreeClass + (id - kFirstTreeClass - 1) / 2;
            const std::string name = FormatString("TreeClass%d", id);
            AddClassRecord(id, base, name.c_str(), 16, nullptr, false);
        }
    }

    std::vector<InstanceID> ids;
    InstanceIdMap bare{kInstanceIdTableInitialBuckets / 2 - 1};
    std::unordered_map<int32_t, Object*> plain;
    std::vector<std::pair<ClassID, ClassID>> classPairs;
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_FindLiveObject_Locked(benchmark::State& state)
{
    const std::vector<InstanceID>& ids = TheWorld().ids;
    for (auto _ : state)
    {
        for (InstanceID id : ids)
            benchmark::DoNotOptimize(FindLiveObject(id));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
}
BENCHMARK(BM_FindLiveObject_Locked);

void BM_FindLiveObject_BareDenseHashMap(benchmark::State& state)
{
    World& world = TheWorld();
    const InstanceIdMap& map = world.bare;
    for (auto _ : state)
    {
        for (InstanceID id : world.ids)
        {
            const InstanceIdMap::const_iterator found = map.find(id);
            benchmark::DoNotOptimize(found != map.end() ? found->second : nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(world.ids.size()));
}
BENCHMARK(BM_FindLiveObject_BareDenseHashMap);

void BM_FindLiveObject_StdUnorderedMap(benchmark::State& state)
{
    World& world = TheWorld();
    const std::unordered_map<int32_t, Object*>& map = world.plain;
    for (auto _ : state)
    {
        for (InstanceID id : world.ids)
        {
            const auto found = map.find(id);
            benchmark::DoNotOptimize(found != map.end() ? found->second : nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(world.ids.size()));
}
BENCHMARK(BM_FindLiveObject_StdUnorderedMap);

void BM_IsClassDerivedFrom_Matrix(benchmark::State& state)
{
    const std::vector<std::pair<ClassID, ClassID>>& pairs = TheWorld().classPairs;
    for (auto _ : state)
    {
        int derived = 0;
        for (const auto& pair : pairs)
            derived += IsClassDerivedFrom(pair.first, pair.second);
        benchmark::DoNotOptimize(derived);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
}
BENCHMARK(BM_IsClassDerivedFrom_Matrix);

bool WalkBaseRecords(ClassID derived, ClassID base)
{
    const ClassRecord* target = FindClassRecord(base);
    for (const ClassRecord* record = FindClassRecord(derived); record != nullptr; record = record->base)
    {
        if (record == target)
            return true;
    }
    return false;
}

void BM_IsClassDerivedFrom_WalkBaseRecords(benchmark::State& state)
{
    const std::vector<std::pair<ClassID, ClassID>>& pairs = TheWorld().classPairs;
    for (auto _ : state)
    {
        int derived = 0;
        for (const auto& pair : pairs)
            derived += WalkBaseRecords(pair.first, pair.second);
        benchmark::DoNotOptimize(derived);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
}
BENCHMARK(BM_IsClassDerivedFrom_WalkBaseRecords);

} // namespace

int main(int argc, char** argv)
{
    TheWorld();
    return TestSupport::RunBenchmarksWithRatios(argc, argv, {
        {"locked FindLiveObject / bare dense_hash_map (target <= 1.3)", "BM_FindLiveObject_Locked", "BM_FindLiveObject_BareDenseHashMap"},
        {"locked FindLiveObject / std::unordered_map", "BM_FindLiveObject_Locked", "BM_FindLiveObject_StdUnorderedMap"},
        {"derived-class bit / walk up the base records", "BM_IsClassDerivedFrom_Matrix", "BM_IsClassDerivedFrom_WalkBaseRecords"},
    });
}

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Streaming/TestSupport/ResourceManagerStream.h"

// Looking a path up among the 10,000 entries of a resource manager read from
// its stream: FindPathRange against a scan of every entry that lowers the
// query once and compares each stored path with it, as a manager kept in a
// plain list would. Each iteration looks up the same 512 queries, in mixed
// letter case, every tenth a path that is not stored. "ratio" is the scan's
// time over FindPathRange's: how many times faster the lookup is. Target: at
// least 20.

namespace
{
constexpr int kEntryCount = 10000;
constexpr int kQueryCount = 512;

std::string StoredPath(int index)
{
    char path[64];
    std::snprintf(path, sizeof(path), "levels/level%02d/props/prop%05d", index % 40, index);
    return path;
}

// Upper-cases every other letter, as a script's literal might be written.
std::string MixedCase(std::string path)
{
    for (size_t i = 0; i < path.size(); i += 2)
    {
        if (path[i] >= 'a' && path[i] <= 'z')
            path[i] = static_cast<char>(path[i] - 'a' + 'A');
    }
    return path;
}

struct Lookups
{
    Lookups()
    {
        RuntimeInitialize();
        EditorExtension::RegisterClassCallbacks();
        GameManager::RegisterClassCallbacks();
        GlobalGameManager::RegisterClassCallbacks();
        ResourceManager::RegisterClassCallbacks();
        CallAllClassRegistrations();
        manager = static_cast<ResourceManager*>(CreateObjectOfClass(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (manager == nullptr)
            std::abort();
        resource_manager_test::ResourceManagerStream stream;
        for (int i = 0; i < kEntryCount; ++i)
            stream.container.emplace_back(StoredPath(i), resource_manager_test::ById(2 * (i + 1)));
        if (!ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { manager->ReadObjectData(transfer); }))
            std::abort();
        if (manager->GetContainer().size() != static_cast<size_t>(kEntryCount))
            std::abort();
        for (int q = 0; q < kQueryCount; ++q)
        {
            const int index = (q * 7919) % kEntryCount;
            queries.push_back(MixedCase(q % 10 == 9 ? StoredPath(index) + "x" : StoredPath(index)));
        }
    }

    // The instance ids of the entries of the path, summed so that every
    // match is used.
    InstanceID FindPathRangeSum(const std::string& query) const
    {
        InstanceID sum = 0;
        const ResourceManager::PathRange range = manager->FindPathRange(query);
        for (auto entry = range.first; entry != range.second; ++entry)
            sum += entry->second.GetInstanceID();
        return sum;
    }
    InstanceID LinearScanSum(const std::string& query) const
    {
        const std::string lowered = ToLowerAscii(query);
        InstanceID sum = 0;
        for (const auto& [path, reference] : manager->GetContainer())
        {
            if (std::string_view(path) == lowered)
                sum += reference.GetInstanceID();
        }
        return sum;
    }

    ResourceManager* manager = nullptr;
    std::vector<std::string> queries;
};

Lookups& TheLookups()
{
    static Lookups lookups;
    return lookups;
}

void BM_LinearScanVsFindPathRange(benchmark::State& state)
{
    const Lookups& lookups = TheLookups();
    for (const std::string& query : lookups.queries)
    {
        if (lookups.LinearScanSum(query) != lookups.FindPathRangeSum(query))
        {
            state.SkipWithError("the lookup and the scan disagree");
            return;
        }
    }
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (const std::string& query : lookups.queries)
                benchmark::DoNotOptimize(lookups.LinearScanSum(query));
        },
        [&] {
            for (const std::string& query : lookups.queries)
                benchmark::DoNotOptimize(lookups.FindPathRangeSum(query));
        });
    TestSupport::ReportAgainstBaseline(state, times, kQueryCount, 1e9, "linear_scan_ns", "find_path_range_ns");
}
BENCHMARK(BM_LinearScanVsFindPathRange)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
} // namespace

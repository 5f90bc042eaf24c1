/*
 * Times two parts of float curve binding, each against a reference that does the same work another
 * way. Both benchmarks prepare their inputs first, hand two lambdas to TimeAgainstBaseline, and
 * pass the times to ReportAgainstBaseline with the number of items one lambda run handles.
 * StartAnimationBenchmarkEngineOnce comes first in each, since classes have to be registered
 * before an object such as the Transform is created.
 */
#include <benchmark/benchmark.h>
#include "Runtime/Animation/Benchmarks/BenchmarkEngine.h"
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/Animation/ClipCurveBinder.h"
#include "Runtime/Animation/CurveKeyTable.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"

// The curve-key table against std::unordered_map with the same hash and
// equality, and binding float curves with the cached type tree against
// building the tree for every curve; "ratio" = measured / baseline.
namespace
{
const int kKeys = 1024;
const int kCurves = 2000;

void BM_CurveKeyTableAdd(benchmark::State& state)
{
    StartAnimationBenchmarkEngineOnce();
    std::vector<std::string> paths, attributes;
    for (int i = 0; i < kKeys; ++i)
    {
        // Paths repeat every 64 keys while attributes do not: keys 0 and 64 share Root/Body/Bone0
        // but carry m_Field0 and m_Field64, so no two keys hold the same pair.
        paths.push_back("Root/Body/Bone" + std::to_string(i % 64));
        attributes.push_back("m_Field" + std::to_string(i));
    }
    // The c_str pointers are taken only after both vectors have stopped growing, because growth
    // moves the strings and can invalidate them.
    std::vector<CurveKey> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.emplace_back(paths[i].c_str(), 114, attributes[i].c_str(), nullptr);

    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            CurveKeyTable table;
            table.Init();
            for (const CurveKey& key : keys)
                benchmark::DoNotOptimize(table.Add(key));
        },
        [&] {
            std::unordered_map<CurveKey, int32_t, CurveKeyHash> map;
            // Room for all 1024 keys up front keeps rehashing out of the timed insertions.
            map.reserve(1024);
            for (const CurveKey& key : keys)
                benchmark::DoNotOptimize(map.emplace(key, static_cast<int32_t>(map.size())).first->second);
        });
    TestSupport::ReportAgainstBaseline(state, result, kKeys, 1e9, "table_ns", "unordered_map_ns");
}
BENCHMARK(BM_CurveKeyTableAdd)->UseManualTime()->Iterations(2000);

void BM_BindFloatCurvesWithCachedTree(benchmark::State& state)
{
    StartAnimationBenchmarkEngineOnce();
    Object* transform = CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    transform->ResetToDefaults();
    const char* fields[] = {"m_LocalPosition.x", "m_LocalPosition.y", "m_LocalScale.z", "m_LocalRotation.w"};
    // Outlives the runs of the first lambda, so later curves find what earlier ones left in it.
    TypeTreeCache cached;
    void* target = nullptr;
    int32_t kindWord = 0;

    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < kCurves; ++i)
                benchmark::DoNotOptimize(
                    ClipCurveBinder::ResolveTarget(cached, Transform::kClassID, *transform, fields[i % 4], target, kindWord));
        },
        [&] {
            for (int i = 0; i < kCurves; ++i)
            {
                // An empty cache per curve; its construction and destruction are timed too.
                TypeTreeCache fresh;
                benchmark::DoNotOptimize(
                    ClipCurveBinder::ResolveTarget(fresh, Transform::kClassID, *transform, fields[i % 4], target, kindWord));
            }
        });
    TestSupport::ReportAgainstBaseline(state, result, kCurves, 1e9, "cached_ns", "regenerated_ns");
    DeleteObject(transform);
}
BENCHMARK(BM_BindFloatCurvesWithCachedTree)->UseManualTime()->Iterations(20);
} // namespace

#include <benchmark/benchmark.h>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Core/Utilities.h"

// GetAxis by name for each of the 18 default axes' names (every name asked
// once per pass, duplicates included), against an unordered_map from name
// to value answering the same names. Both are timed alternately in each
// iteration on the thread's clock; the counter "ratio" is GetAxis time /
// map time.

namespace
{
struct Setup
{
    Setup()
    {
        RuntimeInitialize();
        BuildKeyNameTables();
        manager = static_cast<InputManager*>(ProduceObject<InputManager>(kMemManager, kCreateObjectDefault));
        float value = 0.05f;
        for (InputAxis& axis : manager->GetAxes())
        {
            axis.value = value;
            value += 0.05f;
            names.push_back(axis.m_Name);
            // The largest magnitude of the name, as GetAxis answers.
            float& stored = byName[axis.m_Name];
            if (axis.value > stored)
                stored = axis.value;
        }
    }
    InputManager* manager;
    std::vector<std::string> names;
    std::unordered_map<std::string, float> byName;
};

void BM_GetAxisByNameAgainstUnorderedMap(benchmark::State& state)
{
    static Setup setup;
    float sink = 0;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int repeat = 0; repeat < 100; ++repeat)
                for (const std::string& name : setup.names)
                    sink += setup.manager->GetAxis(name);
            benchmark::DoNotOptimize(sink);
        },
        [&] {
            for (int repeat = 0; repeat < 100; ++repeat)
                for (const std::string& name : setup.names)
                {
                    auto found = setup.byName.find(name);
                    sink += found != setup.byName.end() ? found->second : 0.0f;
                }
            benchmark::DoNotOptimize(sink);
        });
    TestSupport::ReportAgainstBaseline(state, times, 100.0 * static_cast<double>(setup.names.size()), 1e9,
                                       "getaxis_ns", "map_ns");
}
BENCHMARK(BM_GetAxisByNameAgainstUnorderedMap)->UseManualTime();
} // namespace

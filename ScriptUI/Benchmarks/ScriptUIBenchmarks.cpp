// The script UI's containers and rebuild pass against their baselines, on the
// player's start-up with the UI image:
// - random add, remove and contains on a 10,000-item indexed list against a
//   std::vector searched linearly (the same operations in the same order;
//   both remove by moving the last item into the hole);
// - 5,000 graphics of one canvas, each marked dirty ten times (in ten sweeps
//   over all of them, or ten times in a row) and then rebuilt by the
//   pre-render pass, against each marked once and rebuilt;
// - 100 idle passes (nothing queued), whose collected-heap allocations are
//   counted (they must be none).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/TestSupport/PlayerScriptStartup.h"
#include "ScriptUI/Graphics/StencilMaterialCache.h"
#include "ScriptUI/Graphics/UIMaskableGraphic.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/IndexedList.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr int32_t kListItems = 10000;
constexpr int32_t kListOperations = 20000;
constexpr int32_t kBenchGraphics = 5000;

class BenchGraphic : public ScriptUI::UIMaskableGraphic
{
public:
    void ctor() { UIMaskableGraphic::ctor(); }
};

void RegisterBenchImage(Durnex::Image* image)
{
    RegisterScriptUIScriptImage(image);
    Durnex::ClassBuilder<BenchGraphic>(image, "", "BenchGraphic")
        .Parent(Durnex::FindClass(image, kScriptUINamespace, "UIMaskableGraphic"))
        .Constructor<&BenchGraphic::ctor>()
        .Build();
}

enum class ListOperation : uint8_t
{
    Add,
    Remove,
    Contains,
};
struct ListStep
{
    ListOperation operation;
    int32_t item;
};

// The engine, 10,000 plain script objects and one operation sequence, and a
// canvas with 5,000 graphics, alive for the whole process.
struct UIBenchEngine
{
    std::vector<System::Object*> items;
    std::vector<ListStep> steps;
    std::vector<Ref<BenchGraphic>> graphics;

    UIBenchEngine()
    {
        PlayerScriptStartup::Start(kScriptUIImageName, &RegisterBenchImage);
        BuildMessageHandlerTables();
        for (int32_t i = 0; i < kListItems; ++i)
        {
            Ref<ScriptUI::StencilMaterialEntry> item = Durnex::New<ScriptUI::StencilMaterialEntry>();
            Durnex::NewHandle(item.Get());
            items.push_back(item.Get());
        }
        std::mt19937 random(1234);
        std::uniform_int_distribution<int32_t> which(0, kListItems - 1);
        std::uniform_int_distribution<int32_t> kind(0, 2);
        for (int32_t i = 0; i < kListOperations; ++i)
            steps.push_back({static_cast<ListOperation>(kind(random)), which(random)});

        Ref<E::GameObject> canvas = Durnex::New<E::GameObject>(Durnex::NewString("Canvas"));
        Durnex::NewHandle(canvas.Get());
        canvas->AddComponent<E::RectTransform>();
        canvas->AddComponent<E::Canvas>();
        for (int32_t i = 0; i < kBenchGraphics; ++i)
        {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(Durnex::NewString("Graphic"));
            holder->AddComponent<E::RectTransform>();
            holder->get_transform()->SetParent(canvas->get_transform());
            Ref<BenchGraphic> graphic = holder->AddComponent<BenchGraphic>();
            Durnex::NewHandle(graphic.Get());
            graphics.push_back(graphic);
        }
        E::Canvas::SendWillRenderCanvases();
    }
};

UIBenchEngine& Engine()
{
    static UIBenchEngine s_Engine;
    return s_Engine;
}

using ObjectList = ScriptUI::IndexedList<Ref<System::Object>>;

// Half of the items are stored before the run.
void BM_IndexedListRandomOperations10000(benchmark::State& state)
{
    UIBenchEngine& engine = Engine();
    Ref<ObjectList> list = Durnex::New<ObjectList>();
    Durnex::NewHandle(list.Get());
    int64_t found = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        list->Clear();
        for (int32_t i = 0; i < kListItems; i += 2)
            list->Add(Ref<System::Object>(engine.items[i]));
        state.ResumeTiming();
        for (const ListStep& step : engine.steps)
        {
            Ref<System::Object> item(engine.items[step.item]);
            switch (step.operation)
            {
            case ListOperation::Add: list->Add(item); break;
            case ListOperation::Remove: list->Remove(item); break;
            case ListOperation::Contains: found += list->Contains(item) ? 1 : 0; break;
            }
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kListOperations);
}
BENCHMARK(BM_IndexedListRandomOperations10000)->Unit(benchmark::kMillisecond);

void BM_VectorLinearSearchRandomOperations10000(benchmark::State& state)
{
    UIBenchEngine& engine = Engine();
    std::vector<System::Object*> list;
    list.reserve(kListItems);
    int64_t found = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        list.clear();
        for (int32_t i = 0; i < kListItems; i += 2)
            list.push_back(engine.items[i]);
        state.ResumeTiming();
        for (const ListStep& step : engine.steps)
        {
            System::Object* item = engine.items[step.item];
            auto at = std::find(list.begin(), list.end(), item);
            switch (step.operation)
            {
            case ListOperation::Add:
                if (at == list.end())
                    list.push_back(item);
                break;
            case ListOperation::Remove:
                if (at != list.end())
                {
                    *at = list.back();
                    list.pop_back();
                }
                break;
            case ListOperation::Contains: found += at != list.end() ? 1 : 0; break;
            }
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kListOperations);
}
BENCHMARK(BM_VectorLinearSearchRandomOperations10000)->Unit(benchmark::kMillisecond);

// Sweeps: every graphic is marked once per sweep, as ten scripts that each
// touch all of them would; bursts: each graphic is marked its number of times
// in a row, as one script setting several properties of it would.
enum class MarkOrder : uint8_t
{
    Sweeps,
    Bursts,
};
void MarkAndRebuild(benchmark::State& state, int marks, MarkOrder order = MarkOrder::Sweeps)
{
    UIBenchEngine& engine = Engine();
    for (auto _ : state)
    {
        if (order == MarkOrder::Sweeps)
        {
            for (int mark = 0; mark < marks; ++mark)
                for (const Ref<BenchGraphic>& graphic : engine.graphics)
                    graphic->MarkVerticesDirty();
        }
        else
        {
            for (const Ref<BenchGraphic>& graphic : engine.graphics)
                for (int mark = 0; mark < marks; ++mark)
                    graphic->MarkVerticesDirty();
        }
        E::Canvas::SendWillRenderCanvases();
    }
    if (ScriptUI::CanvasRebuildRegistry::get_Instance()->m_GraphicRebuildQueue->get_Count() != 0)
        state.SkipWithError("the pass left graphics queued");
    state.SetItemsProcessed(state.iterations() * kBenchGraphics);
}
void BM_Graphics5000MarkedTenTimesAndRebuilt(benchmark::State& state) { MarkAndRebuild(state, 10); }
BENCHMARK(BM_Graphics5000MarkedTenTimesAndRebuilt)->Unit(benchmark::kMillisecond);
void BM_Graphics5000MarkedTenTimesInARowAndRebuilt(benchmark::State& state) { MarkAndRebuild(state, 10, MarkOrder::Bursts); }
BENCHMARK(BM_Graphics5000MarkedTenTimesInARowAndRebuilt)->Unit(benchmark::kMillisecond);
void BM_Graphics5000MarkedOnceAndRebuilt(benchmark::State& state) { MarkAndRebuild(state, 1); }
BENCHMARK(BM_Graphics5000MarkedOnceAndRebuilt)->Unit(benchmark::kMillisecond);

void BM_HundredIdlePasses(benchmark::State& state)
{
    Engine();
    E::Canvas::SendWillRenderCanvases();
    int64_t allocations = 0;
    for (auto _ : state)
    {
        const int64_t before = Durnex::AllocationCount();
        for (int frame = 0; frame < 100; ++frame)
            E::Canvas::SendWillRenderCanvases();
        allocations += Durnex::AllocationCount() - before;
    }
    state.counters["heap_allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("idle passes allocated on the collected heap");
}
BENCHMARK(BM_HundredIdlePasses);
} // namespace

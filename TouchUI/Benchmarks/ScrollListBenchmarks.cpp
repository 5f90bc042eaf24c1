#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/Tests/KitPlayerBench.h"
#include "TouchUI/Tests/ListPlayerRow.h"

// The scroll list runs on the real engine: a list on a real object whose
// rows are real objects moved under its real mover. Two costs measured
// alternately on the same run (each ratio of the medians of the samples, so
// that a sample preempted on a busy machine does not decide it):
// - the clipping pass after a small scroll on 10,000 items against the same
//   on 100 items ("ratio", expected near 1: the pass walks only near the
//   view). The scroll itself moves the list's mover, and the engine tells
//   every row under it (each row's renderer learns its transform changed),
//   which is linear in the rows by design: the whole scroll's ratio is
//   "scroll_ratio", for reference;
// - appending one item to 5,000 by the incremental pass against a forced
//   full layout of the same list ("ratio" = full / incremental).

namespace
{
using Clock = std::chrono::steady_clock;

// One engine run for a benchmark call.
struct ListScene : kit_player::KitPlayerBench
{
    ListScene() : KitPlayerBench("scroll-list-benchmark") {}
    void TestBody() override {}
    void Begin()
    {
        kit_player::BenchParts parts;
        parts.clock = &frames;
        parts.captureLog = false;
        StartBench(parts);
    }
    void End() { StopBench(); }
    kit_player::FrameClock frames;
};

struct ListRig
{
    Durnex::Ref<OrvelEngine::GameObject> object;
    std::unique_ptr<ScrollList> list;
    std::vector<std::unique_ptr<kit_player::ListPlayerRow>> items;

    explicit ListRig(int count) : object(Durnex::New<OrvelEngine::GameObject>(Durnex::NewString("List")))
    {
        list = std::make_unique<ScrollList>(object->get_transform().Get(), object.Get(), "List");
        list->orientation = ScrollList::Vertical;
        list->viewSize = OrvelEngine::Vector2{20.0F, 100.0F};
        list->layOutAtOnce = false;
        for (int i = 0; i < count; ++i)
            list->AddItem(&NewItem());
        list->Update(); // the per-frame step places them all in one pass
        list->layOutAtOnce = true;
    }
    kit_player::ListPlayerRow& NewItem()
    {
        items.push_back(std::make_unique<kit_player::ListPlayerRow>(Durnex::New<OrvelEngine::GameObject>(Durnex::NewString("Row")),
                                                                    OrvelEngine::Vector2{-5, 5}, OrvelEngine::Vector2{5, -5}));
        return *items.back();
    }
};

double Median(std::vector<double> samples)
{
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2), samples.end());
    return samples[samples.size() / 2];
}

double SecondsOf(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void BM_ClipAfterSmallScroll_10000_vs_100(benchmark::State& state)
{
    ListScene scene;
    scene.Begin();
    auto big = std::make_unique<ListRig>(10000);
    auto little = std::make_unique<ListRig>(100);
    std::vector<double> large, small, largeScroll, smallScroll;
    for (auto _ : state)
    {
        for (ListRig* rig : {big.get(), little.get()})
        {
            float at = rig->list->get_ScrollPosition() < 0.5F ? 0.5F : 0.4999F;
            double clipping = 0.0;
            Clock::time_point whole = Clock::now();
            for (int i = 0; i < 100; ++i)
            {
                at += 1e-6F;
                rig->list->ApplyScrollPosition(at);
                // The pass again at the place just reached: the same run of
                // items as the scroll's own pass walks.
                Clock::time_point t = Clock::now();
                rig->list->ClipVisibleItems();
                clipping += SecondsOf(t);
            }
            double scrolling = SecondsOf(whole) - clipping;
            (rig == big.get() ? large : small).push_back(clipping);
            (rig == big.get() ? largeScroll : smallScroll).push_back(scrolling);
        }
    }
    state.counters["ratio"] = Median(large) / Median(small);
    state.counters["scroll_ratio"] = Median(largeScroll) / Median(smallScroll);
    // The rows and lists go while the engine runs.
    big.reset();
    little.reset();
    scene.End();
}
BENCHMARK(BM_ClipAfterSmallScroll_10000_vs_100)->Iterations(200);

void BM_AppendIncremental_vs_FullLayout_5000(benchmark::State& state)
{
    // One list of 5,000 in use: each sample appends one item (the
    // incremental pass), then forces a full layout of the 5,001; the item
    // is taken off again outside the measure. One append takes about a
    // microsecond.
    ListScene scene;
    scene.Begin();
    auto rig = std::make_unique<ListRig>(5000);
    kit_player::ListPlayerRow& added = rig->NewItem();
    std::vector<double> incremental, full;
    for (auto _ : state)
    {
        Clock::time_point t = Clock::now();
        rig->list->AddItem(&added);
        incremental.push_back(SecondsOf(t));
        t = Clock::now();
        rig->list->LayOutItems();
        full.push_back(SecondsOf(t));
        state.PauseTiming();
        rig->list->RemoveItem(rig->list->Count() - 1, false);
        state.ResumeTiming();
    }
    state.counters["ratio"] = Median(full) / Median(incremental);
    state.counters["incremental_us"] = Median(incremental) * 1e6;
    state.counters["full_us"] = Median(full) * 1e6;
    rig.reset();
    scene.End();
}
BENCHMARK(BM_AppendIncremental_vs_FullLayout_5000)->Iterations(200);
} // namespace

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <vector>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "TouchUI/Sprites/PooledLinkedList.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/Benchmarks/SpriteBenchScene.h"

// The sprite layer's two hot paths, each against a hand-written baseline
// timed alternately in the same iteration on the thread's clock; "ratio" is
// measured time / baseline time.
//  - SetSize plus PushUVs on 10,000 managed sprites (real sprites on objects
//    of their own under a real batch manager, SpriteBenchScene.h) against as many copies
//    of four vertices and four UVs into flat arrays;
//  - 10,000 add, remove and walk cycles of the pooled list against a
//    hand-written intrusive list, with "heap_bytes" the heap growth over the
//    run after a warm-up (0: the list allocates nothing).

namespace
{
const int kSprites = 10000;

int64_t HeapBytes()
{
    return static_cast<int64_t>(mallinfo2().uordblks);
}

using sprite_bench::BenchSprite;

struct SpriteSetup
{
    // The sprites woken under the manager; false when the engine run could
    // not make them.
    bool Begin()
    {
        if (!scene.Begin(kSprites))
            return false;
        for (int i = 0; i < kSprites; ++i)
        {
            BenchSprite* sprite = scene.Make(true);
            if (sprite == nullptr)
                return false;
            sprites.push_back(sprite);
        }
        flatVertices.assign(kSprites * 4, OrvelEngine::Vector3{});
        flatUVs.assign(kSprites * 4, OrvelEngine::Vector2{});
        return true;
    }
    void End() { scene.End(); }

    void ResizeAll(float size)
    {
        for (BenchSprite* sprite : sprites)
        {
            sprite->SetSize(size, size);
            sprite->PushUVs();
        }
    }
    void CopyAll(float size)
    {
        const OrvelEngine::Vector3 v[4] = {{-size, size, 0}, {-size, -size, 0}, {size, -size, 0}, {size, size, 0}};
        const OrvelEngine::Vector2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        for (int i = 0; i < kSprites; ++i)
            for (int k = 0; k < 4; ++k)
            {
                flatVertices[static_cast<size_t>(i * 4 + k)] = v[k];
                flatUVs[static_cast<size_t>(i * 4 + k)] = uv[k];
            }
        benchmark::ClobberMemory();
    }

    sprite_bench::SpriteScene scene;
    std::vector<BenchSprite*> sprites;
    std::vector<OrvelEngine::Vector3> flatVertices;
    std::vector<OrvelEngine::Vector2> flatUVs;
};

void BM_ManagedSpriteResizeAgainstFlatCopies(benchmark::State& state)
{
    // An engine run of its own: the other benchmarks start theirs.
    SpriteSetup setup;
    if (!setup.Begin())
    {
        state.SkipWithError("the sprites did not wake under the batch manager");
        setup.End();
        return;
    }
    float size = 1.0F;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            size += 0.001F;
            setup.ResizeAll(size);
        },
        [&] { setup.CopyAll(size); });
    TestSupport::ReportAgainstBaseline(state, times, kSprites, 1e9, "sprite_ns", "copy_ns");
    setup.End();
}
BENCHMARK(BM_ManagedSpriteResizeAgainstFlatCopies)->UseManualTime();

// The baseline: a doubly linked list written by hand for one item type.
struct PlainItem
{
    PlainItem* prev = nullptr;
    PlainItem* next = nullptr;
    int value = 0;
};
struct PlainList
{
    PlainItem* head = nullptr;
    void Add(PlainItem* item)
    {
        item->next = head;
        if (head != nullptr)
            head->prev = item;
        head = item;
    }
    void Remove(PlainItem* item)
    {
        if (head == item)
            head = item->next;
        if (item->prev != nullptr)
            item->prev->next = item->next;
        if (item->next != nullptr)
            item->next->prev = item->prev;
        item->prev = item->next = nullptr;
    }
};

struct ListItem final : ILinkedListItem<ListItem>
{
    ListItem* get_prev() override { return prev; }
    void set_prev(ListItem* item) override { prev = item; }
    ListItem* get_next() override { return next; }
    void set_next(ListItem* item) override { next = item; }
    ListItem* prev = nullptr;
    ListItem* next = nullptr;
    int value = 0;
};

// One cycle: add an item, walk the list with an iterator, remove the item.
void BM_PooledListCyclesAgainstAHandWrittenList(benchmark::State& state)
{
    static std::vector<ListItem> items(kSprites);
    static std::vector<PlainItem> plain(kSprites);
    static PooledLinkedList<ListItem> list;
    static PlainList plainList;
    // A small resident population walked on every cycle.
    static bool filled = [] {
        for (int i = 0; i < 8; ++i)
        {
            list.Add(&items[static_cast<size_t>(i)]);
            plainList.Add(&plain[static_cast<size_t>(i)]);
        }
        return true;
    }();
    benchmark::DoNotOptimize(filled);
    auto pooledCycles = [&] {
        int64_t sum = 0;
        for (int i = 8; i < kSprites; ++i)
        {
            ListItem* item = &items[static_cast<size_t>(i)];
            list.Add(item);
            LinkedListIterator<ListItem>* it = list.Begin();
            do
                sum += it->get_Current()->value;
            while (it->Next());
            list.Remove(item);
        }
        benchmark::DoNotOptimize(sum);
    };
    auto plainCycles = [&] {
        int64_t sum = 0;
        for (int i = 8; i < kSprites; ++i)
        {
            PlainItem* item = &plain[static_cast<size_t>(i)];
            plainList.Add(item);
            for (PlainItem* p = plainList.head; p != nullptr; p = p->next)
                sum += p->value;
            plainList.Remove(item);
        }
        benchmark::DoNotOptimize(sum);
    };
    pooledCycles(); // warm-up: the iterator pool is made
    const int64_t heapBefore = HeapBytes();
    const TestSupport::BaselineTimes times =
        TestSupport::TimeAgainstBaseline(state, &TestSupport::ThreadSeconds, pooledCycles, plainCycles);
    state.counters["heap_bytes"] = static_cast<double>(HeapBytes() - heapBefore);
    TestSupport::ReportAgainstBaseline(state, times, kSprites - 8, 1e9, "pooled_ns", "plain_ns");
}
BENCHMARK(BM_PooledListCyclesAgainstAHandWrittenList)->UseManualTime();
} // namespace

#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/Benchmarks/SpriteBenchScene.h"

// The batch manager's two promises, each against a baseline timed
// alternately in the same iteration on the thread's clock; "ratio" is
// measured time / baseline time.
// The sprites are real, on objects of their own, under a real batch manager
// with the engine's skinned renderer (SpriteBenchScene.h).
//  - A frame of 1,000 managed sprites that all move (their objects move,
//    then the manager's per-frame upload) against 1,000 standalone sprites
//    moved by rebuilding and uploading their own quads; "uploaded_bytes"
//    counts what the managed frames sent to the mesh (0: skinning moves the
//    quads).
//  - BringToTop of one slot among 2,000 against re-sorting the whole order.

namespace
{
using sprite_bench::BenchSprite;

struct BatchSetup
{
    // Managed and standalone sprites, `count` of each; false when the
    // engine run could not make them.
    bool Begin(int count)
    {
        if (!scene.Begin(count))
            return false;
        for (int i = 0; i < count; ++i)
        {
            managed.push_back(scene.Make(true, i));
            standalone.push_back(scene.Make(false, i));
            if (managed.back() == nullptr || standalone.back() == nullptr)
                return false;
        }
        scene.manager->LateUpdate();
        return true;
    }
    void End() { scene.End(); }

    sprite_bench::SpriteScene scene;
    std::vector<BenchSprite*> managed;
    std::vector<BenchSprite*> standalone;
};

// What the counted uploads sent for the manager's slots.
int64_t UploadedBytes(int slots)
{
    using kit_test::MeshUploadCounts;
    const int64_t vertices = static_cast<int64_t>(slots) * 4;
    return MeshUploadCounts::vertices * vertices * 12 + MeshUploadCounts::uvs * vertices * 8 + MeshUploadCounts::colors * vertices * 16 +
           MeshUploadCounts::triangles * vertices / 4 * 6 * 4;
}

void BM_MovingManagedSpritesAgainstStandalone(benchmark::State& state)
{
    const int kCount = 1000;
    // An engine run of its own: the other benchmarks start theirs.
    BatchSetup setup;
    if (!setup.Begin(kCount))
    {
        state.SkipWithError("the sprites did not wake under the batch manager");
        setup.End();
        return;
    }
    kit_test::MeshUploadCounts::Reset();
    std::vector<OrvelEngine::Transform*> objects;
    for (BenchSprite* sprite : setup.managed)
        objects.push_back(sprite->get_transform().Get());
    float x = 0.0F;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            // Only the managed frames' uploads are counted (the standalone
            // sprites upload their own quads).
            kit_test::MeshUploadCounts::counting = true;
            x += 0.01F;
            for (OrvelEngine::Transform* object : objects)
                object->set_position({x, 0.0F, 0.0F});
            setup.scene.manager->LateUpdate();
            kit_test::MeshUploadCounts::counting = false;
        },
        [&] {
            for (BenchSprite* sprite : setup.standalone)
                sprite->SetOffset({x, 0.0F, 0.0F});
        });
    TestSupport::ReportAgainstBaseline(state, times, kCount, 1e9, "managed_ns", "standalone_ns");
    state.counters["uploaded_bytes"] = static_cast<double>(UploadedBytes(setup.scene.manager->SlotCount()));
    setup.End();
}
BENCHMARK(BM_MovingManagedSpritesAgainstStandalone)->UseManualTime();

void BM_BringToTopAgainstRebuildDrawOrder(benchmark::State& state)
{
    const int kCount = 2000;
    BatchSetup setup;
    if (!setup.Begin(kCount))
    {
        state.SkipWithError("the sprites did not wake under the batch manager");
        setup.End();
        return;
    }
    SpriteBatchManager& manager = *setup.scene.manager;
    int next = 0;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            next = (next + 7) % kCount;
            manager.BringToTop(manager.GetSlot(next));
        },
        [&] { manager.RebuildDrawOrder(); });
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e9, "bring_to_top_ns", "rebuild_ns");
    setup.End();
}
BENCHMARK(BM_BringToTopAgainstRebuildDrawOrder)->UseManualTime();
} // namespace

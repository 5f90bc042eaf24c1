#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/TestSupport/RecordingSpriteEngine.h"

// The batch manager's two promises, each against a baseline timed
// alternately in the same iteration on the thread's clock; "ratio" is
// measured time / baseline time.
//  - A frame of 1,000 managed sprites that all move (their objects move,
//    then the manager's per-frame upload) against 1,000 standalone sprites
//    moved by rebuilding and uploading their own quads; "uploaded_bytes"
//    counts what the managed frames sent to the mesh (0: skinning moves the
//    quads).
//  - BringToTop of one slot among 2,000 against re-sorting the whole order.

namespace
{
class BenchSprite : public SpriteRoot
{
public:
    void Awake() override
    {
        SpriteRoot::Awake();
        Init();
    }
};

struct BatchSetup
{
    explicit BatchSetup(int count)
    {
        engine.MarkLive(&camera);
        engine.mainCamera = &camera;
        engine.MarkLive(&manager);
        engine.AddSkinnedRenderer(manager, engine.NewMaterial(engine.NewTexture(256, 256)));
        manager.blockSize = count;
        manager.SetUp();
        for (int i = 0; i < count; ++i)
        {
            managed.push_back(Make(true, i));
            standalone.push_back(Make(false, i));
        }
        manager.LateUpdate();
    }
    ~BatchSetup() { manager.Finalize(); }

    BenchSprite* Make(bool batched, int layer)
    {
        BenchSprite* sprite = engine.NewSprite<BenchSprite>();
        sprite->batched = batched;
        sprite->manager = batched ? &manager : nullptr;
        sprite->drawOrder = layer;
        sprite->width = 1;
        sprite->height = 1;
        sprite->Awake();
        sprite->Start();
        return sprite;
    }

    kit_test::RecordingSpriteEngine engine;
    kit_test::RecordingCamera camera;
    SpriteBatchManager manager;
    std::vector<BenchSprite*> managed;
    std::vector<BenchSprite*> standalone;
};

int64_t UploadedBytes(const kit_test::RecordingMesh& mesh, int slots)
{
    const int64_t vertices = static_cast<int64_t>(slots) * 4;
    return mesh.vertexUploads * vertices * 12 + mesh.uvUploads * vertices * 8 + mesh.colorUploads * vertices * 16 +
           mesh.triangleUploads * vertices / 4 * 6 * 4;
}

void BM_MovingManagedSpritesAgainstStandalone(benchmark::State& state)
{
    const int kCount = 1000;
    static BatchSetup setup(kCount);
    kit_test::RecordingMesh& mesh = *setup.engine.ObjectOf(setup.manager).skinned->mesh;
    mesh.ResetCounts();
    std::vector<kit_test::RecordingObject*> objects;
    for (BenchSprite* sprite : setup.managed)
        objects.push_back(&setup.engine.ObjectOf(*sprite));
    float x = 0.0F;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            x += 0.01F;
            for (kit_test::RecordingObject* object : objects)
                object->MoveTo({x, 0.0F, 0.0F});
            setup.manager.LateUpdate();
        },
        [&] {
            for (BenchSprite* sprite : setup.standalone)
                sprite->SetOffset({x, 0.0F, 0.0F});
        });
    TestSupport::ReportAgainstBaseline(state, times, kCount, 1e9, "managed_ns", "standalone_ns");
    state.counters["uploaded_bytes"] = static_cast<double>(UploadedBytes(mesh, setup.manager.SlotCount()));
}
BENCHMARK(BM_MovingManagedSpritesAgainstStandalone)->UseManualTime();

void BM_BringToTopAgainstRebuildDrawOrder(benchmark::State& state)
{
    const int kCount = 2000;
    static BatchSetup setup(kCount);
    int next = 0;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            next = (next + 7) % kCount;
            setup.manager.BringToTop(setup.manager.GetSlot(next));
        },
        [&] { setup.manager.RebuildDrawOrder(); });
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e9, "bring_to_top_ns", "rebuild_ns");
}
BENCHMARK(BM_BringToTopAgainstRebuildDrawOrder)->UseManualTime();
} // namespace

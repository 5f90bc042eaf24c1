// The command stream and the outline triangulation against baselines
// measured alternately in the same run.
//
// BM_CommandStreamVsLockedQueue: 32-byte items from a writer thread to a
// reader thread, each item submitted and released on its own (the stream's
// worst case), against a bounded queue of the same capacity guarded by a
// mutex and two condition variables. "throughput_ratio" = queue time /
// stream time; the target is 3 or more.
//
// BM_OutlineWeld: welding the triangle corners of one outline of n vertices
// (the step of TriangulateOutlines that grows fastest), the grid weld against
// the plain search through all earlier vertices, which gives the same
// indices. "ratio" = grid time / search time; the times per n show how each
// scales. "triangulate_us" is the whole TriangulateOutlines for the outline.
#include <benchmark/benchmark.h>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include "Runtime/Core/Geometry/OutlineTriangulation.h"
#include "Runtime/Core/Geometry/OutlineWeld.h"
#include "Runtime/Core/Geometry/Tessellation/Tessellator.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Threads/CommandStreamBuffer.h"

namespace
{
using TestSupport::SetUpMemoryManager;

struct Item32
{
    uint32_t words[8];
};
static_assert(sizeof(Item32) == 32, "32-byte items");

const uint32_t kItemsPerRun = 100000;
const uint32_t kRingBytes = 64 * 1024;

// The reader's checksum keeps the reads from being optimised away.
uint64_t StreamRun(CommandStreamBuffer& stream)
{
    stream.Reset();
    uint64_t sum = 0;
    std::thread reader([&] {
        for (uint32_t i = 0; i < kItemsPerRun; ++i)
        {
            const Item32* item = static_cast<const Item32*>(stream.ReserveRead(sizeof(Item32), 16));
            sum += item->words[0] + item->words[7];
            stream.ReleaseReadData();
        }
    });
    for (uint32_t i = 0; i < kItemsPerRun; ++i)
    {
        Item32* item = static_cast<Item32*>(stream.ReserveWrite(sizeof(Item32), 16));
        for (uint32_t w = 0; w < 8; ++w)
            item->words[w] = i + w;
        stream.SubmitWrites();
    }
    reader.join();
    return sum;
}

class LockedQueue
{
public:
    explicit LockedQueue(size_t capacity) : m_Capacity(capacity) {}

    void Push(const Item32& item)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_NotFull.wait(lock, [&] { return m_Items.size() < m_Capacity; });
        m_Items.push_back(item);
        lock.unlock();
        m_NotEmpty.notify_one();
    }
    Item32 Pop()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_NotEmpty.wait(lock, [&] { return !m_Items.empty(); });
        const Item32 item = m_Items.front();
        m_Items.pop_front();
        lock.unlock();
        m_NotFull.notify_one();
        return item;
    }

private:
    size_t m_Capacity;
    std::mutex m_Mutex;
    std::condition_variable m_NotEmpty;
    std::condition_variable m_NotFull;
    std::deque<Item32> m_Items;
};

uint64_t QueueRun()
{
    LockedQueue queue(kRingBytes / sizeof(Item32));
    uint64_t sum = 0;
    std::thread reader([&] {
        for (uint32_t i = 0; i < kItemsPerRun; ++i)
        {
            const Item32 item = queue.Pop();
            sum += item.words[0] + item.words[7];
        }
    });
    for (uint32_t i = 0; i < kItemsPerRun; ++i)
    {
        Item32 item;
        for (uint32_t w = 0; w < 8; ++w)
            item.words[w] = i + w;
        queue.Push(item);
    }
    reader.join();
    return sum;
}

void BM_CommandStreamVsLockedQueue(benchmark::State& state)
{
    SetUpMemoryManager();
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, kRingBytes);
    uint64_t checks[2] = {0, 0};
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::WallSeconds, [&] { checks[0] += StreamRun(stream); }, [&] { checks[1] += QueueRun(); });
    if (checks[0] != checks[1])
        state.SkipWithError("the stream and the queue delivered different items");
    const double items = static_cast<double>(state.iterations()) * kItemsPerRun;
    state.counters["stream_ns_per_item"] = times.measured / items * 1e9;
    state.counters["queue_ns_per_item"] = times.baseline / items * 1e9;
    state.counters["throughput_ratio"] = TestSupport::Ratio(times.baseline, times.measured);
    state.SetItemsProcessed(static_cast<int64_t>(items));
}
BENCHMARK(BM_CommandStreamVsLockedQueue)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A closed outline of n points around a wobbly circle, the way traced sprite
// outlines go round an opaque region.
SpriteOutline WobblyOutline(int pointCount)
{
    SpriteOutline outline;
    const double radius = 4.0 * pointCount;
    for (int i = 0; i < pointCount; ++i)
    {
        const double angle = 2.0 * M_PI * i / pointCount;
        const double r = radius * (1.0 + 0.05 * std::sin(angle * 7.0) + ((i % 2) != 0 ? 0.01 : 0.0));
        OutlinePoint point = {};
        point.x = static_cast<float>(r * std::cos(angle));
        point.y = static_cast<float>(r * std::sin(angle));
        outline.m_Points.PushBack(point);
    }
    return outline;
}

std::vector<Vector2f> TriangleCorners(const SpriteOutline& outline)
{
    Tessellator tess;
    tess.AddContour(outline.m_Points.Data(), sizeof(OutlinePoint), outline.m_Points.Size());
    tess.Tessellate(kTessWindingNonZero, 3);
    std::vector<Vector2f> corners;
    for (size_t i = 0; i < tess.ElementCount() * 3; ++i)
    {
        const uint32_t v = tess.Elements()[i];
        corners.emplace_back(tess.Vertices()[v * 2], tess.Vertices()[v * 2 + 1]);
    }
    return corners;
}

// The search through every earlier vertex for each corner.
void SearchWeld(const std::vector<Vector2f>& corners, DynamicArray<Vector2f>& vertices, DynamicArray<uint32_t>& indices)
{
    for (const Vector2f& corner : corners)
    {
        uint32_t found = static_cast<uint32_t>(vertices.Size());
        for (uint32_t i = 0; i < vertices.Size(); ++i)
        {
            if (std::fabs(vertices[i].x - corner.x) <= 1e-5F && std::fabs(vertices[i].y - corner.y) <= 1e-5F)
            {
                found = i;
                break;
            }
        }
        if (found == vertices.Size())
            vertices.PushBack(corner);
        indices.PushBack(found);
    }
}

void BM_OutlineWeld(benchmark::State& state)
{
    SetUpMemoryManager();
    const int pointCount = static_cast<int>(state.range(0));
    SpriteOutlines outlines;
    outlines.PushBack(WobblyOutline(pointCount));
    const std::vector<Vector2f> corners = TriangleCorners(outlines[0]);

    DynamicArray<Vector2f> gridVertices, searchVertices;
    DynamicArray<uint32_t> gridIndices, searchIndices;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            gridVertices.ResizeUninitialized(0);
            gridIndices.ResizeUninitialized(0);
            WeldOutlineCorners(corners.data(), corners.size(), 1e-5F, gridVertices, gridIndices);
        },
        [&] {
            searchVertices.ResizeUninitialized(0);
            searchIndices.ResizeUninitialized(0);
            SearchWeld(corners, searchVertices, searchIndices);
        });
    if (gridIndices.Size() != searchIndices.Size() || std::memcmp(gridIndices.Data(), searchIndices.Data(), gridIndices.Size() * 4) != 0)
        state.SkipWithError("the grid weld and the search disagree");

    // The whole triangulation of the same outline, for scale.
    DynamicArray<Vector2f> vertices;
    DynamicArray<uint32_t> indices;
    const int rounds = 5;
    const double start = TestSupport::ThreadSeconds();
    for (int i = 0; i < rounds; ++i)
        TriangulateOutlines(outlines, vertices, indices);
    const double triangulate = (TestSupport::ThreadSeconds() - start) / rounds;

    state.counters["corners"] = static_cast<double>(corners.size());
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e6, "weld_us", "search_weld_us");
    state.counters["triangulate_us"] = triangulate * 1e6;
}
BENCHMARK(BM_OutlineWeld)->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

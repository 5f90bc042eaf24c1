#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

// The matrix cache against computing the world matrix after every
// invalidation, and the change notification of a subtree against a bare
// recursive walk of the same subtree. Each pair is timed alternately in one
// run; "ratio" is the first over the second.
//
// The transforms are linked by address and belong to no game object, so
// nothing is sent while they change: what is timed is the transform's own
// work. The engine is started by this executable's main.

namespace
{
const int kRepetitions = 1000;

Transform* MakeLooseTransform(int index)
{
    Transform* transform = static_cast<Transform*>(ProduceObject<Transform>(kMemBaseObject, kCreateObjectDefault));
    const float f = static_cast<float>(index % 7);
    transform->SetLocalTRS(Vector3f(0.5F * f, 1.0F, -0.25F * f), NormalizeSafe(Quaternionf(0.1F * f, 0.2F, 0.05F, 1.0F)),
                           index % 3 == 0 ? Vector3f(1.1F, 1.1F, 1.1F) : Vector3f::one);
    return transform;
}

void LinkLoose(Transform& parent, Transform& child)
{
    child.GetParentLinkInternal() = &parent;
    parent.GetChildrenInternal().PushBack(LazyRef<Transform>(&child));
}

std::vector<Transform*> MakeChain(int depth)
{
    std::vector<Transform*> chain;
    for (int i = 0; i < depth; ++i)
    {
        chain.push_back(MakeLooseTransform(i));
        if (i > 0)
            LinkLoose(*chain[i - 1], *chain[i]);
    }
    return chain;
}

// `count` transforms, breadth first, four children per transform.
std::vector<Transform*> MakeTree(int count)
{
    std::vector<Transform*> nodes;
    for (int i = 0; i < count; ++i)
    {
        nodes.push_back(MakeLooseTransform(i));
        if (i > 0)
            LinkLoose(*nodes[(i - 1) / 4], *nodes[i]);
    }
    return nodes;
}

void BM_LocalToWorld10Deep_CachedVsAfterInvalidation(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    static const std::vector<Transform*> chain = MakeChain(10);
    Transform& root = *chain.front();
    const Transform& leaf = *chain.back();
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < kRepetitions; ++i)
                benchmark::DoNotOptimize(leaf.GetLocalToWorldMatrix().m_Data[12]);
        },
        [&] {
            for (int i = 0; i < kRepetitions; ++i)
            {
                root.InvalidateCachedMatrices();
                benchmark::DoNotOptimize(leaf.GetLocalToWorldMatrix().m_Data[12]);
            }
        });
    TestSupport::ReportAgainstBaseline(state, times, kRepetitions, 1e9, "cached_ns", "invalidated_ns");
}
BENCHMARK(BM_LocalToWorld10Deep_CachedVsAfterInvalidation)->UseManualTime();

int TouchSubtree(Transform& transform)
{
    int visited = 1;
    Transform::TransformList& children = transform.GetChildrenInternal();
    for (size_t i = 0; i < children.Size(); ++i)
    {
        if (Transform* child = children[i].Resolve())
            visited += TouchSubtree(*child);
    }
    return visited;
}

void BM_SendTransformChanged1000_VsPlainWalk(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    static const std::vector<Transform*> tree = MakeTree(1000);
    Transform& root = *tree.front();
    const int repetitions = 20;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < repetitions; ++i)
                root.SendTransformChanged(kPositionChanged);
            benchmark::ClobberMemory();
        },
        [&] {
            for (int i = 0; i < repetitions; ++i)
                benchmark::DoNotOptimize(TouchSubtree(root));
        });
    TestSupport::ReportAgainstBaseline(state, times, repetitions, 1e6, "notify_us", "walk_us");
}
BENCHMARK(BM_SendTransformChanged1000_VsPlainWalk)->UseManualTime();
} // namespace

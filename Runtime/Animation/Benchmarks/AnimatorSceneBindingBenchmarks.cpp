#include <benchmark/benchmark.h>
#include "Runtime/Animation/Benchmarks/BenchmarkEngine.h"
#include <string>
#include <vector>
#include <zlib.h>
#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

// The avatar root search with its early stops against scoring every
// candidate; "ratio" = measured / baseline.
namespace
{
const int kSearchTransforms = 2000;
const int kSearchSkeletonNodes = 60;

Transform& MakeSearchTransform(const std::string& name, Transform* parent)
{
    auto* gameObject = static_cast<GameObject*>(CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->ResetToDefaults();
    gameObject->SetName(name.c_str());
    auto* transform = static_cast<Transform*>(CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    transform->ResetToDefaults();
    gameObject->AddComponentInternal(transform);
    if (parent != nullptr)
        transform->SetParent(parent);
    return *transform;
}

uint32_t SearchCrc(const std::string& text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// A model whose 60 skeleton transforms (a binary tree of bones) come first
// below the Animator's own transform, with 1,940 props hung below the
// bones: 2,000 candidates.
void BM_FindAvatarRootAgainstScoringEveryCandidate(benchmark::State& state)
{
    StartAnimationBenchmarkEngineOnce();
    std::vector<int32_t> parents(kSearchSkeletonNodes, -1);
    std::vector<uint32_t> ids(kSearchSkeletonNodes, 0);
    std::vector<std::string> paths(kSearchSkeletonNodes);
    std::vector<Transform*> bones(kSearchSkeletonNodes, nullptr);
    Transform& model = MakeSearchTransform("Model", nullptr);
    bones[0] = &model;
    for (int i = 1; i < kSearchSkeletonNodes; ++i)
    {
        parents[i] = (i - 1) / 2;
        const std::string name = "Bone" + std::to_string(i);
        paths[i] = parents[i] == 0 ? name : paths[parents[i]] + "/" + name;
        ids[i] = SearchCrc(paths[i]);
        bones[i] = &MakeSearchTransform(name, bones[parents[i]]);
    }
    for (int k = 0; k < kSearchTransforms - kSearchSkeletonNodes; ++k)
        MakeSearchTransform("Prop" + std::to_string(k), bones[1 + k % (kSearchSkeletonNodes - 1)]);
    palvic::memory::ChainedAllocator memory(4096);
    palvic::Skeleton* skeleton = palvictest::SkeletonWithIds(parents, ids, memory);

    Transform* found = nullptr;
    Transform* scanned = nullptr;
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            found = FindAvatarRoot(skeleton, nullptr, 0, model, true);
            benchmark::DoNotOptimize(found);
        },
        [&] {
            // The same collection and scores for every candidate, no stop.
            DynamicArray<Transform*> candidates(kMemTempAlloc);
            candidates.Reserve(2 * kSearchSkeletonNodes);
            CollectHierarchyPreOrder(model, candidates);
            int best = 0;
            scanned = nullptr;
            for (Transform* candidate : candidates)
            {
                const int score = CountHierarchySkeletonMatches(*candidate, *skeleton, 0, 0);
                if (score > best)
                {
                    best = score;
                    scanned = candidate;
                }
            }
            benchmark::DoNotOptimize(scanned);
        });
    if (found != &model || scanned != &model)
        state.SkipWithError("the search and the full scan disagree on the model");
    TestSupport::ReportAgainstBaseline(state, result, 1, 1e6, "search_us", "scan_us");
    palvic::DestroySkeleton(skeleton, memory);
    DestroyObjectImmediate(model.GetGameObjectPtr());
}
BENCHMARK(BM_FindAvatarRootAgainstScoringEveryCandidate)->UseManualTime()->Iterations(50);
} // namespace

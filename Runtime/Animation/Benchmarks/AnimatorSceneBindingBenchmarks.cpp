/*
 * Measures two steps of attaching an Animator to a scene: finding the transform that a skeleton
 * belongs to, and writing evaluated values into bound transforms. Both benchmarks build a
 * synthetic hierarchy whose path checksums match the ids in the skeleton or clip, since those
 * checksums are how names and data meet. The optimized routine and a plain version of the same
 * work then run on the same objects. Afterwards the results are checked, and a mismatch marks the
 * run as an error. Teardown passes each structure back to the allocator that made it.
 */
#include <benchmark/benchmark.h>
#include "Runtime/Animation/Benchmarks/BenchmarkEngine.h"
#include <string>
#include <vector>
#include <zlib.h>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorSceneBindings.h"
#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

// The avatar root search with its early stops against scoring every
// candidate, and the animated transform writes (values and pending bits,
// then one flush) against the setters that notify at every write;
// "ratio" = measured / baseline.
namespace
{
const int kSearchTransforms = 2000;
const int kSearchSkeletonNodes = 60;

// Builds a GameObject with its Transform and returns the latter. With a null parent it becomes the
// root of a new hierarchy, which the caller destroys through its GameObject; that takes the
// descendants with it.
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

// Hashes a whole path with zlib's CRC-32. Skeleton ids and curve bindings must both be made from
// the same path text, or nothing will match.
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
        // Gives a binary tree: nodes 1 and 2 hang below 0, nodes 3 and 4 below 1, and node 59
        // below 29. A parent's index is always lower, so its path and transform are ready when the
        // child needs them.
        parents[i] = (i - 1) / 2;
        const std::string name = "Bone" + std::to_string(i);
        // Paths are relative to the model, whose own name is left out: node 7 becomes
        // "Bone1/Bone3/Bone7".
        paths[i] = parents[i] == 0 ? name : paths[parents[i]] + "/" + name;
        ids[i] = SearchCrc(paths[i]);
        bones[i] = &MakeSearchTransform(name, bones[parents[i]]);
    }
    // Props are added after the bones, so that bones come first among siblings. They go round
    // bones 1 to 59 and skip the model: k = 0 and k = 59 both land on Bone1, and each bone gets 32
    // or 33.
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
                // The strict comparison keeps the earliest candidate on a tie, which in pre-order
                // puts an ancestor before its descendants. A candidate without a single match is
                // not chosen, so scanned stays null if none scores.
                if (score > best)
                {
                    best = score;
                    scanned = candidate;
                }
            }
            benchmark::DoNotOptimize(scanned);
        });
    // The timings compare like with like only if both sides reach the same answer, here the model
    // itself.
    if (found != &model || scanned != &model)
        state.SkipWithError("the search and the full scan disagree on the model");
    TestSupport::ReportAgainstBaseline(state, result, 1, 1e6, "search_us", "scan_us");
    // The skeleton lives in memory, so it is destroyed while that allocator still exists.
    palvic::DestroySkeleton(skeleton, memory);
    DestroyObjectImmediate(model.GetGameObjectPtr());
}
BENCHMARK(BM_FindAvatarRootAgainstScoringEveryCandidate)->UseManualTime()->Iterations(50);

const int kWrittenLimbs = 50;
const int kWrittenLimbLength = 10;

// 500 transforms in 50 chains of 10 below the Animator, each with an
// animated position and rotation; two value sets written in turn.
void BM_WriteTransformValuesAgainstNotifyingSetters(benchmark::State& state)
{
    StartAnimationBenchmarkEngineOnce();
    Transform& model = MakeSearchTransform("Model", nullptr);
    std::vector<Transform*> bones;
    std::vector<GenericBinding> bindings;
    for (int limb = 0; limb < kWrittenLimbs; ++limb)
    {
        // Each limb starts again at the model; parent then moves down to the bone just made while
        // path grows in step, as in "L0B0", then "L0B0/L0B1".
        Transform* parent = &model;
        std::string path;
        for (int i = 0; i < kWrittenLimbLength; ++i)
        {
            const std::string name = "L" + std::to_string(limb) + "B" + std::to_string(i);
            path = path.empty() ? name : path + "/" + name;
            parent = &MakeSearchTransform(name, parent);
            bones.push_back(parent);
            // Channel 1 is the position and channel 2 the rotation, the same numbers the sorting
            // by kind relies on further down.
            bindings.push_back(setbindingtest::SetTransformCurve(SearchCrc(path), 1));
            bindings.push_back(setbindingtest::SetTransformCurve(SearchCrc(path), 2));
        }
    }
    auto* clip = static_cast<AnimationClip*>(CreateObjectOfClass(AnimationClip::kClassID, 0, kMemAnimation, kCreateObjectDefault));
    clip->ResetToDefaults();
    // Seven floats per bone, three for the position and four for the rotation: 500 bones need
    // 3,500.
    setbindingtest::FillSetClip(*clip, static_cast<uint32_t>(bones.size()) * 7, 0, {}, bindings);
    AnimationClipList clips;
    clips.PushBack(PPtr<AnimationClip>(clip));
    // Holds the controller and avatar constants, which get no destroy call of their own. The
    // bindings and value arrays come from heap and are destroyed one by one at the end.
    palvic::memory::ChainedAllocator constantMemory(4096);
    const palvictest::ControllerSpec spec = setbindingtest::OneLayerController();
    palvictest::ControllerConstantBuilder builder(constantMemory);
    const palvic::ControllerConstant* controller = builder.Build(spec);
    palvic::memory::PalvicAllocator heap(kMemAnimation);
    AnimationSetBindings* set = CreateAnimationSetBindings(controller, clips, heap);
    palvic::AvatarConstant* avatar = palvic::CreateDefaultAvatarConstant(constantMemory, 16);
    // Resolves the set's bindings to transforms, so the whole hierarchy must already be built
    // below the model.
    AnimatorSceneBindings* scene = BindAnimationSetToHierarchy(*set, model, *avatar, *controller, false, heap);

    // Two poses: each bone's position and rotation, a little different in each.
    palvic::ValueArray* values[2] = {palvic::CreateValueArray(*scene->valueBindings->values, heap),
                                     palvic::CreateValueArray(*scene->valueBindings->values, heap)};
    // These two tables lead from a slot in the value arrays to its transform, which the setter
    // side needs to write the same value to the same bone.
    std::vector<Transform*> byPosition(values[0]->m_PositionCount, nullptr);
    std::vector<Transform*> byRotation(values[0]->m_QuaternionCount, nullptr);
    uint32_t counters[4] = {};
    for (uint32_t i = 0; i < scene->transformCount; ++i)
    {
        const uint32_t channel = static_cast<uint32_t>(scene->transforms[i].kind);
        // The slot is the running count within a channel: kinds 1, 2, 1 give position 0, rotation
        // 0, position 1. This relies on the scene listing each channel in the order of its value
        // array, and on no kinds but 1 and 2, since anything other than 1 is stored as a rotation.
        const uint32_t slot = counters[channel]++;
        (channel == 1 ? byPosition : byRotation)[slot] = static_cast<Transform*>(scene->transforms[i].object);
    }
    for (int v = 0; v < 2; ++v)
    {
        for (uint32_t i = 0; i < values[v]->m_PositionCount; ++i)
            values[v]->m_PositionValues.Get()[i] = palvic::float4(0.1F * static_cast<float>(v + 1), 0.5F, 0, 0);
        // Pose 0 uses (0, 0.6, 0, 0.8), of unit length as 0.36 + 0.64 = 1, and pose 1 the
        // identity.
        for (uint32_t i = 0; i < values[v]->m_QuaternionCount; ++i)
            values[v]->m_QuaternionValues.Get()[i] = palvic::float4(0, v == 0 ? 0.6F : 0.0F, 0, v == 0 ? 0.8F : 1.0F);
    }

    // Shared by both lambdas and flipped by each, so every call writes the pose the previous call
    // did not, whichever side ran it. No write after the first finds its own values already in
    // place.
    int turn = 0;
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            WriteTransformValues(*scene, *values[turn], &model);
            // Part of the measured cost: the write before it leaves pending bits on the
            // transforms, and the setters being compared do their notifying within the call.
            FlushAnimatedTransforms(model, scene, nullptr);
            turn ^= 1;
        },
        [&] {
            // The same values through the setters that notify each time.
            const palvic::ValueArray& source = *values[turn];
            for (uint32_t i = 0; i < source.m_PositionCount; ++i)
            {
                const palvic::float4& p = source.m_PositionValues.Get()[i];
                byPosition[i]->SetLocalPosition(Vector3f(p.x, p.y, p.z));
            }
            for (uint32_t i = 0; i < source.m_QuaternionCount; ++i)
            {
                const palvic::float4& q = source.m_QuaternionValues.Get()[i];
                byRotation[i]->SetLocalRotation(Normalize(Quaternionf(q.x, q.y, q.z, q.w)));
            }
            turn ^= 1;
        });
    // Two bindings for each of the 500 bones, 1,000 in all. A missing one would mean a side had
    // less to write than the figures claim.
    bool bound = scene->transformCount == 2 * bones.size();
    for (Transform* bone : bones)
        bound = bound && bone->GetPendingMask() == 0;
    if (!bound)
        state.SkipWithError("not every transform was bound and flushed");
    // Divided by bones, not curves, so one figure covers a position and a rotation together.
    TestSupport::ReportAgainstBaseline(state, result, static_cast<double>(bones.size()), 1e9, "write_ns", "setters_ns");
    palvic::DestroyValueArray(values[0], heap);
    palvic::DestroyValueArray(values[1], heap);
    // The scene bindings were built from the set, so they are destroyed before it.
    DestroyAnimatorSceneBindings(scene, heap);
    DestroyAnimationSetBindings(set, heap);
    DestroyObjectImmediate(model.GetGameObjectPtr());
    // The clip is no part of the hierarchy and needs its own deletion, after the bindings made
    // from it are gone.
    DeleteObject(clip);
}
BENCHMARK(BM_WriteTransformValuesAgainstNotifyingSetters)->UseManualTime()->Iterations(2000);
} // namespace

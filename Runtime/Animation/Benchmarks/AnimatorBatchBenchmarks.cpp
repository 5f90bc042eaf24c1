#include <benchmark/benchmark.h>
#include "Runtime/Animation/Benchmarks/BenchmarkEngine.h"
#include <sched.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/PalvicAnimation.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

// The Animator batch on every worker against one thread, and the skinning
// jobs of many renderers as one job group against a serial loop. Each
// reports "speedup" (one thread's time / the parallel time) beside its
// "target" of 0.6 x min(processors, 4).
namespace
{
constexpr int kAnimators = 256;
// Bones per character: position, rotation and scale curves each; about
// 20 microseconds of evaluation and transform writes per Animator on one
// thread (a loaded machine measured 11 and 10).
constexpr int kBones = 80;
constexpr int kFramesPerIteration = 4;
constexpr int kSkinnedRenderers = 100;
constexpr int kSkinBones = 64;

int ProcessorsAllowed()
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
}

double Target()
{
    return 0.6 * std::min(ProcessorsAllowed(), 4);
}

template<class T>
T& MakeObject()
{
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    return *static_cast<T*>(object);
}

GameObject& MakeCharacterObject(const std::string& name, Transform* parent)
{
    GameObject& gameObject = MakeObject<GameObject>();
    gameObject.SetName(name.c_str());
    Transform& transform = MakeObject<Transform>();
    gameObject.AddComponentInternal(&transform);
    if (parent != nullptr)
        transform.SetParent(parent);
    gameObject.Activate();
    return gameObject;
}

// One clip moving, turning and scaling every bone, played by a one-state controller.
AnimatorController& BonesController()
{
    AnimationClip& clip = MakeObject<AnimationClip>();
    std::vector<GenericBinding> bindings;
    for (int b = 0; b < kBones; ++b)
    {
        const uint32_t path = setbindingtest::Crc(("B" + std::to_string(b)).c_str());
        for (uint32_t channel : {1u, 2u, 3u})
            bindings.push_back(setbindingtest::SetTransformCurve(path, channel));
    }
    setbindingtest::FillSetClip(clip, 10 * kBones, 0, {}, bindings);
    AnimatorController& controller = MakeObject<AnimatorController>();
    palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
    controller.SetControllerConstant(builder.Build(palvictest::StatesPlayingClips({0})));
    controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
    controller.AwakeAfterLoad(kAwakeLoadedFromFile);
    return controller;
}

// A 32-bit FNV-1a hash of every bone's local position, rotation and scale
// bits: a change to the scheduler or the batch must leave it as it was.
uint32_t HashPoses(const std::vector<GameObject*>& characters)
{
    uint32_t hash = 2166136261u;
    const auto add = [&hash](const float* values, int count) {
        for (int i = 0; i < count; ++i)
        {
            uint32_t bits = 0;
            std::memcpy(&bits, &values[i], sizeof(bits));
            for (int byte = 0; byte < 4; ++byte)
                hash = (hash ^ ((bits >> (8 * byte)) & 0xFFu)) * 16777619u;
        }
    };
    for (GameObject* character : characters)
    {
        const Transform* root = character->GetTransform();
        for (int b = 0; b < root->GetChildrenCount(); ++b)
        {
            const Transform* bone = root->GetChild(b);
            const Vector3f& position = bone->GetLocalPosition();
            const Quaternionf& rotation = bone->GetLocalRotation();
            const Vector3f& scale = bone->GetLocalScale();
            const float values[] = {position.x, position.y, position.z, rotation.x, rotation.y,
                                    rotation.z, rotation.w, scale.x,    scale.y,    scale.z};
            add(values, 10);
        }
    }
    return hash;
}

void RunFrames()
{
    const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
    for (int frame = 0; frame < kFramesPerIteration; ++frame)
    {
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), true, false, 1.0F / 60, 1.0F / 60);
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), false, true, 1.0F / 60, 1.0F / 60);
    }
}

// 256 Animators, each a character of 80 animated bones, evaluated and
// written by the manager's batch (one job per Animator and stage) with the
// engine's scheduler on all its workers, against the same batch with no
// worker (every job on the main thread).
void BM_AnimatorBatchAllWorkersVsOne(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    StartAnimationBenchmarkEngineOnce();
    StopJobScheduler();
    AnimatorController& controller = BonesController();
    std::vector<GameObject*> characters;
    for (int i = 0; i < kAnimators; ++i)
    {
        GameObject& character = MakeCharacterObject("Character", nullptr);
        for (int b = 0; b < kBones; ++b)
            MakeCharacterObject("B" + std::to_string(b), character.GetTransform());
        auto* animator = static_cast<Animator*>(AddComponent(character, Animator::kClassID, nullptr, nullptr));
        animator->SetRuntimeAnimatorController(&controller);
        animator->AwakeAfterLoad(kAwakeLoadedFromFile);
        characters.push_back(&character);
    }
    if (AnimatorManager::Get()->GetNormalList().Size() != kAnimators)
    {
        state.SkipWithError("the Animators are not listed");
        return;
    }
    StartJobScheduler();
    const int workers = AccessJobScheduler()->GetWorkerCount();
    RunFrames();
    double all = 0;
    double one = 0;
    // Both sides play the same frames, so each side's poses hash alike.
    // Hashed in the last iteration only: reading every bone on the main
    // thread would change what the caches hold for the next one.
    uint32_t allHash = 0;
    uint32_t oneHash = 0;
    int64_t iteration = 0;
    for (auto _ : state)
    {
        const double start = TestSupport::WallSeconds();
        RunFrames();
        const double middle = TestSupport::WallSeconds();
        const bool last = ++iteration == static_cast<int64_t>(state.max_iterations);
        if (last)
            allHash = HashPoses(characters);
        StopJobScheduler();
        StartJobSchedulerWithWorkers(0);
        const double restart = TestSupport::WallSeconds();
        RunFrames();
        const double end = TestSupport::WallSeconds();
        if (last)
            oneHash = HashPoses(characters);
        StopJobScheduler();
        StartJobScheduler();
        state.SetIterationTime(middle - start);
        all += middle - start;
        one += end - restart;
    }
    TestSupport::ReportAgainstBaseline(state, {all, one}, kFramesPerIteration * kAnimators, 1e9, "all_workers_ns",
                                       "one_thread_ns");
    state.counters["speedup"] = all > 0 ? one / all : 0;
    state.counters["target"] = Target();
    state.counters["workers"] = workers;
    state.counters["processors"] = ProcessorsAllowed();
    state.counters["pose_hash"] = allHash;
    state.counters["one_thread_pose_hash"] = oneHash;
    StopJobScheduler();
    for (GameObject* character : characters)
        DestroyObjectImmediate(character);
}
BENCHMARK(BM_AnimatorBatchAllWorkersVsOne)->UseManualTime()->Iterations(30);

// 256 Animators without transform hierarchy, each an avatar skeleton of
// the 80 bones the bones clip moves, turns and scales (in chains of three
// below the root), on one thread: whole frames (the evaluation, then the
// write that makes the skeleton pose global and keeps it finite) against
// the evaluation alone.
void BM_AnimatorWithoutHierarchyFramesAgainstEvaluation(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    StartAnimationBenchmarkEngineOnce();
    StopJobScheduler();
    StartJobSchedulerWithWorkers(0);
    AnimatorController& controller = BonesController();
    Avatar& avatar = MakeObject<Avatar>();
    palvic::memory::Allocator& allocator = avatar.GetAllocator();
    std::vector<int32_t> parents(kBones + 1, -1);
    std::vector<uint32_t> ids(kBones + 1, 1);
    for (int node = 1; node <= kBones; ++node)
    {
        parents[node] = node % 3 == 1 ? 0 : node - 1;
        ids[node] = setbindingtest::Crc(("B" + std::to_string(node - 1)).c_str());
    }
    palvic::Skeleton* skeleton = palvictest::SkeletonWithIds(parents, ids, allocator);
    avatar.SetAvatarConstant(palvic::CreateAvatarConstant(skeleton, palvictest::PoseOf(*skeleton, allocator),
                                                          palvictest::PoseOf(*skeleton, allocator), nullptr,
                                                          nullptr, -1, palvic::xform(), allocator));
    std::vector<GameObject*> characters;
    for (int i = 0; i < kAnimators; ++i)
    {
        GameObject& character = MakeCharacterObject("Character", nullptr);
        auto* animator = static_cast<Animator*>(AddComponent(character, Animator::kClassID, nullptr, nullptr));
        animator->SetAvatar(&avatar);
        animator->SetHasTransformHierarchy(false);
        animator->SetRuntimeAnimatorController(&controller);
        animator->AwakeAfterLoad(kAwakeLoadedFromFile);
        characters.push_back(&character);
    }
    const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
    if (list.Size() != kAnimators || !list[0]->IsReady())
    {
        state.SkipWithError("the Animators are not listed and ready");
        return;
    }
    const auto evaluate = [&list] {
        for (int frame = 0; frame < kFramesPerIteration; ++frame)
            AnimatorManager::UpdateAnimators(list.begin(), list.Size(), true, false, 1.0F / 60, 1.0F / 60);
        benchmark::ClobberMemory();
    };
    RunFrames();
    const TestSupport::BaselineTimes times =
        TestSupport::TimeAgainstBaseline(state, &TestSupport::WallSeconds, RunFrames, evaluate);
    TestSupport::ReportAgainstBaseline(state, times, kFramesPerIteration * kAnimators, 1e9, "frame_ns",
                                       "evaluation_ns");
    state.counters["write_ns"] = state.counters["frame_ns"] - state.counters["evaluation_ns"];
    StopJobScheduler();
    for (GameObject* character : characters)
        DestroyObjectImmediate(character);
}
BENCHMARK(BM_AnimatorWithoutHierarchyFramesAgainstEvaluation)->UseManualTime()->Iterations(30);

// 100 skinned renderers of 64 bones each: their skinning jobs over one
// evaluated pose as one job group on all workers, against the same jobs in
// a serial loop.
void BM_SkinningJobsAsOneGroupVsSerial(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    palvic::memory::PalvicAllocator allocator(kMemAnimation);
    std::vector<int32_t> parents(kSkinBones);
    std::vector<uint32_t> ids(kSkinBones);
    for (int i = 0; i < kSkinBones; ++i)
    {
        parents[i] = i - 1 - (i % 3 == 2 ? 1 : 0);
        ids[i] = static_cast<uint32_t>(100 + i);
    }
    parents[0] = -1;
    palvic::Skeleton* skeleton = palvictest::SkeletonWithIds(parents, ids, allocator);
    palvic::SkeletonPose* pose = palvictest::PoseOf(*skeleton, allocator);
    for (uint32_t i = 0; i < pose->m_X.Size(); ++i)
        pose->m_X[i].q = palvic::float4(0.1F * static_cast<float>(i % 5), 0.2F, 0, 1);
    palvic::SkeletonPoseComputeGlobal(*skeleton, *pose, *pose);
    std::vector<int32_t> indices(kSkinBones);
    std::vector<Matrix4x4f> bindPoses(kSkinBones);
    for (int i = 0; i < kSkinBones; ++i)
    {
        indices[i] = kSkinBones - 1 - i;
        bindPoses[i].MakeTranslation(Vector3f(0, -static_cast<float>(i), 0));
    }
    std::vector<std::vector<Matrix4x4f>> outputs(kSkinnedRenderers, std::vector<Matrix4x4f>(kSkinBones));
    std::vector<AnimatorSkinJob> jobs(kSkinnedRenderers);
    for (int r = 0; r < kSkinnedRenderers; ++r)
    {
        jobs[r].pose = pose;
        jobs[r].skeletonIndices = indices.data();
        jobs[r].rootMatrix.MakeTranslation(Vector3f(static_cast<float>(r), 0, 0));
        jobs[r].boneCount = kSkinBones;
        jobs[r].bindPoses = bindPoses.data();
        jobs[r].skinMatrices = outputs[r].data();
    }
    JobScheduler scheduler(JobWorkerCountForProcessors(GetCpuCount()), JobScheduler::kDefaultGroupCount, -1);
    const auto group = [&] {
        const int id = scheduler.ReserveGroup(kSkinnedRenderers);
        for (AnimatorSkinJob& job : jobs)
            scheduler.QueueJob(id, &PalvicSkinningJob, &job, nullptr);
        scheduler.CompleteGroup(id);
        benchmark::ClobberMemory();
    };
    const auto serial = [&] {
        for (AnimatorSkinJob& job : jobs)
            PalvicSkinningJob(&job);
        benchmark::ClobberMemory();
    };
    group();
    const TestSupport::BaselineTimes times =
        TestSupport::TimeAgainstBaseline(state, &TestSupport::WallSeconds, group, serial);
    TestSupport::ReportAgainstBaseline(state, times, kSkinnedRenderers, 1e9, "group_ns", "serial_ns");
    state.counters["speedup"] = times.measured > 0 ? times.baseline / times.measured : 0;
    state.counters["target"] = Target();
    state.counters["workers"] = scheduler.GetWorkerCount();
    palvic::DestroySkeletonPose(pose, allocator);
    palvic::DestroySkeleton(skeleton, allocator);
}
BENCHMARK(BM_SkinningJobsAsOneGroupVsSerial)->UseManualTime()->Iterations(2000);
} // namespace

/*
 * Builds crowds of small hierarchies that all blend the same two generated clips, then times their
 * frames against a cheaper or differently configured baseline. Crowd does the setup: it makes the
 * clips, hangs named children below each root, starts both blends and runs a few frames before
 * timing begins. A frame moves the shared fake clock and then calls the player loop hook, so the
 * clock must exist before the crowd and outlive it. The engine has to be started before the first
 * object is created. Each benchmark passes two lambdas to the timing helper and reports the pair
 * in microseconds.
 */
#include <benchmark/benchmark.h>
#include "Runtime/Animation/Benchmarks/BenchmarkEngine.h"
#include <string>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"

// A steady frame of many Animation components (two blended states each)
// through the player loop's hook against sampling the same curves alone,
// and the frame with the blend masks kept against recomputing them every
// frame; "ratio" = measured / baseline.
namespace
{
const int kComponents = 200;
const int kChildren = 20;  // a position and a rotation curve each: 40 curves
const double kFrame = 1.0 / 60.0;

// The cast is unchecked and relies on T::kClassID naming T itself. The returned reference has no
// owner, so the caller must attach the object to a GameObject or delete it.
template<class T>
T& Make()
{
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    return *static_cast<T*>(object);
}

// The two clips differ just by offset: position x runs from 0 to 1 for offset 0 and from 1 to 2
// for offset 1, so blending them mixes different values.
AnimationClip& MakeClip(const char* name, float offset)
{
    AnimationClip& clip = Make<AnimationClip>();
    clip.SetName(name);
    clip.m_WrapMode = kWrapRepeat;
    for (int c = 0; c < kChildren; ++c)
    {
        // Must stay the same text as the child names set in Crowd, since the path is what ties a
        // curve to its transform.
        const std::string path = "Bone" + std::to_string(c);
        Vector3Curve position;
        position.path = path.c_str();
        QuaternionCurve rotation;
        rotation.path = path.c_str();
        for (int k = 0; k < 4; ++k)
        {
            // Four keys at 0, 1/3, 2/3 and 1, so the clip lasts one second before it repeats.
            const float time = static_cast<float>(k) / 3.0f;
            Vector3Keyframe key;
            key.time = time;
            key.value = Vector3f(offset + time, static_cast<float>(c), 0);
            position.curve.m_Curve.PushBack(key);
            QuaternionKeyframe turn;
            turn.time = time;
            turn.value = Quaternionf(0, 0, 0.1f * time + offset * 0.01f, 1);
            rotation.curve.m_Curve.PushBack(turn);
        }
        clip.m_PositionCurves.PushBack(position);
        clip.m_RotationCurves.PushBack(rotation);
    }
    clip.AwakeAfterLoad(kAwakeFromCode);
    return clip;
}

// 200 animated hierarchies, both clips blended on each.
struct Crowd
{
    // Held by reference: both benchmarks declare the clock before the crowd, so it is destroyed
    // after it.
    FakeTimeManager& clock;
    AnimationClip* walk = nullptr;
    AnimationClip* wave = nullptr;
    std::vector<GameObject*> roots;
    // Not owned; the components go with their roots. Kept so that a benchmark can change a setting
    // on each of them.
    std::vector<Animation*> animations;

    explicit Crowd(FakeTimeManager& sharedClock) : clock(sharedClock)
    {
        walk = &MakeClip("Walk", 0);
        wave = &MakeClip("Wave", 1);
        DynamicArray<AnimationClip*> clips;
        clips.PushBack(walk);
        clips.PushBack(wave);
        for (int i = 0; i < kComponents; ++i)
        {
            GameObject& root = Make<GameObject>();
            // The root needs its Transform before the loop below, which parents the children to
            // it.
            root.AddComponentInternal(&Make<Transform>());
            for (int c = 0; c < kChildren; ++c)
            {
                GameObject& child = Make<GameObject>();
                child.SetName(("Bone" + std::to_string(c)).c_str());
                child.AddComponentInternal(&Make<Transform>());
                child.GetTransform()->SetParent(root.GetTransform());
            }
            Animation& animation = Make<Animation>();
            root.AddComponentInternal(&animation);
            root.Activate();
            // The clips must be set before Blend, which looks them up by name.
            animation.SetClips(clips);
            animation.Blend("Walk", 1, 0);
            animation.Blend("Wave", 1, 0);
            roots.push_back(&root);
            animations.push_back(&animation);
        }
        // Bind and settle the fades.
        for (int f = 0; f < 3; ++f)
            Frame();
    }
    ~Crowd()
    {
        // Roots go first because their Animation components use the two clips, which are shared by
        // the whole crowd and so deleted once, at the end.
        for (GameObject* root : roots)
            DestroyObjectImmediate(root);
        DeleteObject(walk);
        DeleteObject(wave);
    }
    // Both crowds of a comparison share the clock, so each moves it on.
    void Frame()
    {
        clock.SetTime(clock.GetFrameTime() + kFrame);
        CallModuleLoopHook(GetModuleLoopHooks().clipAnimationUpdate);
    }
    // Only the curve samples a frame needs, summed so nothing is dropped.
    float SampleOnly(float time)
    {
        // One call takes 200 x 2 x 40 = 16,000 samples: each component counts both clips, with 20
        // position and 20 rotation curves in each.
        float sink = 0;
        for (int i = 0; i < kComponents; ++i)
        {
            for (AnimationClip* clip : {walk, wave})
            {
                for (Vector3Curve& curve : clip->m_PositionCurves)
                    sink += curve.curve.ValueAtClamped(time).x;
                for (QuaternionCurve& curve : clip->m_RotationCurves)
                    sink += curve.curve.ValueAtClamped(time).z;
            }
        }
        return sink;
    }
};

void BM_SteadyFrameAgainstSamplingOnly(benchmark::State& state)
{
    StartAnimationBenchmarkEngineOnce();
    FakeTimeManager clock;
    Crowd crowd(clock);
    float time = 0;
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds, [&] { crowd.Frame(); },
        [&] {
            time += static_cast<float>(kFrame);
            // Clamped sampling holds the last key's value beyond one second, so time is wrapped by
            // hand to match the repeating clips: 0.995 + 0.0167 = 1.0117 becomes 0.0117.
            if (time > 1)
                time -= 1;
            benchmark::DoNotOptimize(crowd.SampleOnly(time));
        });
    TestSupport::ReportAgainstBaseline(state, result, 1, 1e6, "frame_us", "sampling_us");
}
// With manual time the library reports the durations handed to it instead of timing the loop
// itself, and the fixed count replaces its own search for one.
BENCHMARK(BM_SteadyFrameAgainstSamplingOnly)->UseManualTime()->Iterations(300);

void BM_MasksKeptAgainstRecomputed(benchmark::State& state)
{
    StartAnimationBenchmarkEngineOnce();
    FakeTimeManager clock;
    Crowd kept(clock);
    Crowd recomputed(clock);
    // Set after the constructor has run its three settling frames, so those frames still used the
    // default setting.
    for (Animation* animation : recomputed.animations)
        animation->SetAlwaysRecomputeMasks(true);
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds, [&] { kept.Frame(); }, [&] { recomputed.Frame(); });
    TestSupport::ReportAgainstBaseline(state, result, 1, 1e6, "kept_us", "recomputed_us");
}
BENCHMARK(BM_MasksKeptAgainstRecomputed)->UseManualTime()->Iterations(300);
} // namespace

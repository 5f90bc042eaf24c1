#include <benchmark/benchmark.h>
#include <malloc.h>
#include <cmath>
#include <vector>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Benchmarks/SpriteBenchScene.h"

// The animations run on the real engine: colour fades on real sprites of a
// real batch manager, punches, scales and swings on the real transforms of
// real objects, the kit's animator a real component.
//
// One animator tick over 2,000 eased colour fades (four curve calls each,
// looping for ever so none ends) against the same 8,000 curve calls in a
// plain loop, timed alternately in every iteration on the thread's clock;
// "ratio" is tick time / loop time and "heap_bytes" the heap growth over the
// timed ticks (0: ticking allocates nothing).
//
// One animator tick over 1,000 running punches of a position, eased scales
// and undamped rotation swings (a third each, looping for ever) against the
// same per-axis formulas on plain floats.

namespace
{
const int kAnimations = 2000;

int64_t HeapBytes()
{
    return static_cast<int64_t>(mallinfo2().uordblks);
}

// The kit's animation clock, moved by the benchmarks.
float s_AnimationNow = 0.0F;
float AnimationNow()
{
    return s_AnimationNow;
}

// The animations' engine run: the sprites' benchmark scene (a real batch
// manager and real sprites, SpriteBenchScene.h) on the kit's animation
// clock; the kit's animator is a real component made by the first
// animation, its pump stepped by hand.
struct AnimationScene : sprite_bench::SpriteScene
{
    bool Begin(int count)
    {
        s_AnimationNow = 0.0F;
        if (!SpriteScene::Begin(count, &AnimationNow))
            return false;
        return true;
    }
};

void BM_AnimatorTickAgainstPlainEasingCalls(benchmark::State& state)
{
    // An engine run of its own: the other benchmarks start theirs.
    AnimationScene scene;
    std::vector<SpriteRoot*> targets;
    bool made = scene.Begin(kAnimations);
    for (int i = 0; made && i < kAnimations; ++i)
    {
        targets.push_back(scene.Make(true));
        made = targets.back() != nullptr;
    }
    const Interpolator curve = KitoAnimation::GetInterpolator(EasingKind::QuadraticInOut);
    for (int i = 0; made && i < kAnimations; ++i)
    {
        targets[static_cast<size_t>(i)]->SetColor(OrvelEngine::Color{0, 0, 0, 1});
        SpriteTint::Do(targets[static_cast<size_t>(i)], AnimationMode::To, curve, {}, {}, OrvelEngine::Color{1, 1, 1, 1}, -3.0F, 0.0F);
    }
    if (!made || AnimationRunner::get_Count() != kAnimations || !AnimationRunner::get_pumpRunning())
    {
        state.SkipWithError("the animations did not start");
        scene.End();
        return;
    }
    AnimationRunner::PumpFrame(true);
    std::vector<float> out(static_cast<size_t>(kAnimations) * 4);
    float elapsed = 0.0F;
    auto tick = [&] {
        s_AnimationNow += 0.016F;
        AnimationRunner::PumpFrame(false);
    };
    auto plain = [&] {
        elapsed += 0.016F;
        const float t = elapsed - 3.0F * static_cast<float>(static_cast<int>(elapsed / 3.0F));
        for (int i = 0; i < kAnimations; ++i)
        {
            float* o = &out[static_cast<size_t>(i) * 4];
            o[0] = curve(t, 0.0F, 1.0F, 3.0F);
            o[1] = curve(t, 0.0F, 1.0F, 3.0F);
            o[2] = curve(t, 0.0F, 1.0F, 3.0F);
            o[3] = curve(t, 1.0F, 0.0F, 3.0F);
        }
        benchmark::DoNotOptimize(out.data());
    };
    tick(); // warm-up: the walk's snapshot buffer is made
    const OrvelEngine::Color before = targets[0]->color;
    tick();
    if (targets[0]->color.r == before.r)
    {
        state.SkipWithError("the tick moved nothing");
        scene.End();
        return;
    }
    const int64_t heapBefore = HeapBytes();
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(state, &TestSupport::ThreadSeconds, tick, plain);
    state.counters["heap_bytes"] = static_cast<double>(HeapBytes() - heapBefore);
    state.counters["running"] = AnimationRunner::get_Count();
    TestSupport::ReportAgainstBaseline(state, times, kAnimations, 1e9, "tick_ns_per_animation", "plain_ns_per_animation");
    scene.End();
}
BENCHMARK(BM_AnimatorTickAgainstPlainEasingCalls)->UseManualTime();

const int kEffectAnimations = 1000;

void BM_EffectAndScaleTickAgainstPlainFormulas(benchmark::State& state)
{
    AnimationScene scene;
    std::vector<Durnex::Ref<OrvelEngine::GameObject>> targets;
    const bool made = scene.Begin(1);
    for (int i = 0; made && i < kEffectAnimations; ++i)
        targets.push_back(Durnex::New<OrvelEngine::GameObject>(Durnex::NewString("Target")));
    const Interpolator curve = KitoAnimation::GetInterpolator(EasingKind::QuadraticInOut);
    const OrvelEngine::Vector3 magnitude{0.5F, 1.0F, 0.25F};
    for (int i = 0; made && i < kEffectAnimations; ++i)
    {
        OrvelEngine::GameObject* g = targets[static_cast<size_t>(i)].Get();
        switch (i % 3)
        {
            case 0: PunchPositionAnimation::Do(g, {}, {}, magnitude, -3.0F, 0.0F); break;
            case 1: ScaleAnimation::Do(g, AnimationMode::To, curve, {}, {}, OrvelEngine::Vector3{2, 2, 2}, -3.0F, 0.0F); break;
            default: WaveRotationAnimation::Do(g, {}, {}, magnitude, 2.0F, -3.0F, 0.0F); break;
        }
    }
    if (!made || AnimationRunner::get_Count() != kEffectAnimations || !AnimationRunner::get_pumpRunning())
    {
        state.SkipWithError("the animations did not start");
        scene.End();
        return;
    }
    AnimationRunner::PumpFrame(true);
    std::vector<float> out(static_cast<size_t>(kEffectAnimations) * 3);
    float elapsed = 0.0F;
    auto tick = [&] {
        s_AnimationNow += 0.016F;
        AnimationRunner::PumpFrame(false);
    };
    // The kinds' own formulas per axis: the punch's decaying sine, the eased
    // scale and the swing's sine, each written as three floats.
    auto plain = [&] {
        elapsed += 0.016F;
        const float time = elapsed - 3.0F * static_cast<float>(static_cast<int>(elapsed / 3.0F));
        const float t = time / 3.0F;
        for (int i = 0; i < kEffectAnimations; ++i)
        {
            float* o = &out[static_cast<size_t>(i) * 3];
            switch (i % 3)
            {
                case 0:
                {
                    const float k = t == 0.0F || t == 1.0F ? 0.0F : std::exp2(-10.0F * t) * std::sin(t * 6.2831855F / 0.3F);
                    o[0] = magnitude.x * k;
                    o[1] = magnitude.y * k;
                    o[2] = magnitude.z * k;
                    break;
                }
                case 1:
                    o[0] = curve(time, 1.0F, 1.0F, 3.0F);
                    o[1] = curve(time, 1.0F, 1.0F, 3.0F);
                    o[2] = curve(time, 1.0F, 1.0F, 3.0F);
                    break;
                default:
                {
                    const float s = std::sin(2.0F * t * 6.2831855F);
                    o[0] = s * magnitude.x;
                    o[1] = s * magnitude.y;
                    o[2] = s * magnitude.z;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(out.data());
    };
    tick(); // warm-up: the walk's snapshot buffer is made
    const OrvelEngine::Vector3 before = targets[0]->get_transform()->get_localPosition();
    tick();
    if (targets[0]->get_transform()->get_localPosition() == before ||
        targets[1]->get_transform()->get_localScale() == OrvelEngine::Vector3{1, 1, 1})
    {
        state.SkipWithError("the tick moved nothing");
        scene.End();
        return;
    }
    const int64_t heapBefore = HeapBytes();
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(state, &TestSupport::ThreadSeconds, tick, plain);
    state.counters["heap_bytes"] = static_cast<double>(HeapBytes() - heapBefore);
    state.counters["running"] = AnimationRunner::get_Count();
    TestSupport::ReportAgainstBaseline(state, times, kEffectAnimations, 1e9, "tick_ns_per_animation", "plain_ns_per_animation");
    targets.clear();
    scene.End();
}
BENCHMARK(BM_EffectAndScaleTickAgainstPlainFormulas)->UseManualTime();
} // namespace

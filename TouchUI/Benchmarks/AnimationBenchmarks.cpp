#include <benchmark/benchmark.h>
#include <malloc.h>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "TouchUI/Animation/AnimationEngine.h"
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/AnimationRunner.h"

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

// The engine as cheap as it gets: a target is a colour with a live flag
// and the local values of its transform (the object is its own transform).
struct BenchTarget
{
    OrvelEngine::Color color{0, 0, 0, 1};
    bool live = true;
    OrvelEngine::Vector3 position{};
    OrvelEngine::Vector3 scale{1, 1, 1};
    OrvelEngine::Vector3 euler{};
    OrvelEngine::Quaternion rotation{0, 0, 0, 1};
};
BenchTarget* Body(void* o)
{
    return static_cast<BenchTarget*>(o);
}

class BenchAnimationEngine final : public AnimationEngine
{
public:
    BenchAnimationEngine() { m_Previous = SetAnimationEngine(this); }
    ~BenchAnimationEngine() override
    {
        AnimationRunner::ClearState();
        SetAnimationEngine(m_Previous);
        if (m_Runner != nullptr)
        {
            m_Runner->~AnimationRunner();
            ::operator delete(m_Runner);
        }
    }

    bool IsLive(const void* o) override { return o != nullptr && (o == m_Runner || static_cast<const BenchTarget*>(o)->live); }
    void LogError(const std::string&) override {}
    [[noreturn]] void RaiseNullReference(const char*) override { std::abort(); }
    [[noreturn]] void RaiseInvalidCast(const char*) override { std::abort(); }
    float RealtimeSinceStartup() override { return now; }
    float RandomRange(float min, float) override { return min; }
    AnimationRunner* CreateRunnerObject(const char*) override
    {
        void* memory = ::operator new(sizeof(AnimationRunner));
        std::memset(memory, 0, sizeof(AnimationRunner));
        m_Runner = ::new (memory) AnimationRunner();
        m_Runner->Awake();
        return m_Runner;
    }
    // The pump is started but driven by hand, one tick per call of PumpFrame.
    bool RunnerActive(AnimationRunner&) override { return true; }
    void StartRunnerCoroutine(AnimationRunner&, const char*) override {}
    OrvelEngine::Quaternion EulerRotation(OrvelEngine::Vector3) override { return {0, 0, 0, 1}; }
    OrvelEngine::Quaternion Slerp(OrvelEngine::Quaternion a, OrvelEngine::Quaternion, float) override { return a; }
    OrvelEngine::Transform* TransformOf(OrvelEngine::GameObject* g) override { return reinterpret_cast<OrvelEngine::Transform*>(g); }
    std::string ObjectName(OrvelEngine::GameObject*) override { return {}; }
    OrvelEngine::Vector3 LocalPosition(OrvelEngine::Transform* t) override { return Body(t)->position; }
    void SetLocalPosition(OrvelEngine::Transform* t, OrvelEngine::Vector3 v) override { Body(t)->position = v; }
    OrvelEngine::Quaternion LocalRotation(OrvelEngine::Transform* t) override { return Body(t)->rotation; }
    void SetLocalRotation(OrvelEngine::Transform* t, OrvelEngine::Quaternion q) override { Body(t)->rotation = q; }
    OrvelEngine::Vector3 LocalEulerAngles(OrvelEngine::Transform* t) override { return Body(t)->euler; }
    void SetLocalEulerAngles(OrvelEngine::Transform* t, OrvelEngine::Vector3 v) override { Body(t)->euler = v; }
    OrvelEngine::Vector3 LocalScale(OrvelEngine::Transform* t) override { return Body(t)->scale; }
    void SetLocalScale(OrvelEngine::Transform* t, OrvelEngine::Vector3 v) override { Body(t)->scale = v; }
    void Broadcast(OrvelEngine::Transform*, const char*) override {}
    SpriteRoot* SpriteOn(OrvelEngine::GameObject*) override { return nullptr; }
    OrvelEngine::Color SpriteColor(SpriteRoot* s) override { return reinterpret_cast<BenchTarget*>(s)->color; }
    void SetSpriteColor(SpriteRoot* s, OrvelEngine::Color c) override { reinterpret_cast<BenchTarget*>(s)->color = c; }
    BitmapText* TextOn(OrvelEngine::GameObject*) override { return nullptr; }
    OrvelEngine::Color TextColor(BitmapText*) override { return {}; }
    void SetTextColor(BitmapText*, OrvelEngine::Color) override {}
    OrvelEngine::Material* RendererMaterialOn(OrvelEngine::GameObject*) override { return nullptr; }
    OrvelEngine::Color MaterialColor(OrvelEngine::Material*) override { return {}; }
    void SetMaterialColor(OrvelEngine::Material*, OrvelEngine::Color) override {}
    OrvelEngine::AudioSource* AudioSourceOn(OrvelEngine::GameObject*) override { return nullptr; }
    float Volume(OrvelEngine::AudioSource*) override { return 0; }
    void SetVolume(OrvelEngine::AudioSource*, float) override {}
    float Pitch(OrvelEngine::AudioSource*) override { return 0; }
    void SetPitch(OrvelEngine::AudioSource*, float) override {}
    OrvelEngine::Component* ClipAnimationOn(OrvelEngine::GameObject*) override { return nullptr; }
    bool ClipIsPlaying(OrvelEngine::Component*, const std::string&) override { return false; }
    void PlayClip(OrvelEngine::Component*, const std::string&) override {}
    void BlendClip(OrvelEngine::Component*, const std::string&, float, float) override {}
    ScreenPlacement* PlacementOn(OrvelEngine::GameObject*) override { return nullptr; }
    OrvelEngine::Vector3 PlacementScreenPosition(ScreenPlacement*) override { return {}; }
    void SetPlacementScreenPosition(ScreenPlacement*, OrvelEngine::Vector3) override {}
    void ReapplyPlacement(ScreenPlacement*) override {}
    void PositionPlacement(ScreenPlacement*) override {}
    OrvelEngine::Transform* PlacementTransform(ScreenPlacement*) override { return nullptr; }

    float now = 0.0F;

private:
    AnimationEngine* m_Previous = nullptr;
    AnimationRunner* m_Runner = nullptr;
};

void BM_AnimatorTickAgainstPlainEasingCalls(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    BenchAnimationEngine engine;
    std::vector<BenchTarget> targets(kAnimations);
    const Interpolator curve = KitoAnimation::GetInterpolator(EasingKind::QuadraticInOut);
    for (BenchTarget& t : targets)
        SpriteTint::Do(reinterpret_cast<SpriteRoot*>(&t), AnimationMode::To, curve, {}, {}, OrvelEngine::Color{1, 1, 1, 1}, -3.0F,
                       0.0F);
    if (AnimationRunner::get_Count() != kAnimations || !AnimationRunner::get_pumpRunning())
    {
        state.SkipWithError("the animations did not start");
        return;
    }
    AnimationRunner::PumpFrame(true);
    std::vector<float> out(static_cast<size_t>(kAnimations) * 4);
    float elapsed = 0.0F;
    auto tick = [&] {
        engine.now += 0.016F;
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
    const OrvelEngine::Color before = targets[0].color;
    tick();
    if (targets[0].color.r == before.r)
    {
        state.SkipWithError("the tick moved nothing");
        return;
    }
    const int64_t heapBefore = HeapBytes();
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(state, &TestSupport::ThreadSeconds, tick, plain);
    state.counters["heap_bytes"] = static_cast<double>(HeapBytes() - heapBefore);
    state.counters["running"] = AnimationRunner::get_Count();
    TestSupport::ReportAgainstBaseline(state, times, kAnimations, 1e9, "tick_ns_per_animation", "plain_ns_per_animation");
}
BENCHMARK(BM_AnimatorTickAgainstPlainEasingCalls)->UseManualTime();

const int kEffectAnimations = 1000;

void BM_EffectAndScaleTickAgainstPlainFormulas(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    BenchAnimationEngine engine;
    std::vector<BenchTarget> targets(kEffectAnimations);
    const Interpolator curve = KitoAnimation::GetInterpolator(EasingKind::QuadraticInOut);
    const OrvelEngine::Vector3 magnitude{0.5F, 1.0F, 0.25F};
    for (int i = 0; i < kEffectAnimations; ++i)
    {
        auto* g = reinterpret_cast<OrvelEngine::GameObject*>(&targets[static_cast<size_t>(i)]);
        switch (i % 3)
        {
            case 0: PunchPositionAnimation::Do(g, {}, {}, magnitude, -3.0F, 0.0F); break;
            case 1: ScaleAnimation::Do(g, AnimationMode::To, curve, {}, {}, OrvelEngine::Vector3{2, 2, 2}, -3.0F, 0.0F); break;
            default: WaveRotationAnimation::Do(g, {}, {}, magnitude, 2.0F, -3.0F, 0.0F); break;
        }
    }
    if (AnimationRunner::get_Count() != kEffectAnimations || !AnimationRunner::get_pumpRunning())
    {
        state.SkipWithError("the animations did not start");
        return;
    }
    AnimationRunner::PumpFrame(true);
    std::vector<float> out(static_cast<size_t>(kEffectAnimations) * 3);
    float elapsed = 0.0F;
    auto tick = [&] {
        engine.now += 0.016F;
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
    const OrvelEngine::Vector3 before = targets[0].position;
    tick();
    if (targets[0].position == before || targets[1].scale == OrvelEngine::Vector3{1, 1, 1})
    {
        state.SkipWithError("the tick moved nothing");
        return;
    }
    const int64_t heapBefore = HeapBytes();
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(state, &TestSupport::ThreadSeconds, tick, plain);
    state.counters["heap_bytes"] = static_cast<double>(HeapBytes() - heapBefore);
    state.counters["running"] = AnimationRunner::get_Count();
    TestSupport::ReportAgainstBaseline(state, times, kEffectAnimations, 1e9, "tick_ns_per_animation", "plain_ns_per_animation");
}
BENCHMARK(BM_EffectAndScaleTickAgainstPlainFormulas)->UseManualTime();
} // namespace

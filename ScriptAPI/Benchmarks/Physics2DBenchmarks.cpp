// A 2D ray cast from script code against the 2D physics manager's own query
// on the same world and segment: what the script class and its call add.
#include <benchmark/benchmark.h>
#include <limits>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "ScriptAPI/Physics2D.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/TestSupport/PlayerScriptStartup.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

// The player's start-up and a wall of three boxes ahead of the ray, alive
// for the whole process.
struct Physics2DEngine
{
    Durnex::GCHandle keep[3] = {};
    Physics2DManager* manager = nullptr;

    Physics2DEngine()
    {
        PlayerScriptStartup::Start();
        manager = Physics2DModule::GetManager();
        for (int i = 0; i < 3; ++i)
        {
            Ref<E::GameObject> wall = Durnex::New<E::GameObject>(Durnex::NewString("Wall"));
            wall->get_transform()->set_position(E::Vector3{5.0F + 2.0F * static_cast<float>(i), 0.0F, 0.0F});
            wall->AddComponent<E::BoxCollider2D>();
            keep[i] = Durnex::NewHandle(wall.Get());
        }
    }
};

Physics2DEngine& Engine()
{
    static Physics2DEngine s_Engine;
    return s_Engine;
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();

void BM_ScriptPhysics2DRaycast(benchmark::State& state)
{
    Engine();
    float sum = 0.0F;
    for (auto _ : state)
    {
        const E::RaycastHit2D hit = E::Physics2D::Raycast(E::Vector2{0, 0}, E::Vector2{1, 0}, 20.0F, -5);
        sum += hit.m_Fraction;
    }
    if (sum <= 0.0F)
        state.SkipWithError("the script ray cast hit nothing");
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ScriptPhysics2DRaycast);

void BM_NativePhysics2DRaycast(benchmark::State& state)
{
    Physics2DManager* manager = Engine().manager;
    float sum = 0.0F;
    for (auto _ : state)
    {
        RaycastHit2D hit{};
        manager->RaycastToBuffer(Vector2f(0, 0), Vector2f(1, 0), 20.0F, -5, &hit, 1, -kInfinity, kInfinity);
        sum += hit.fraction;
    }
    if (sum <= 0.0F)
        state.SkipWithError("the manager's ray cast hit nothing");
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_NativePhysics2DRaycast);
} // namespace

// The canvas script classes against the plain work beneath them: a full
// vertex block (65535 vertices) submitted to a canvas renderer from script
// code against a memcpy of the same bytes, and an anchored position set to
// its current value from script code (the setter finds it nearly equal and
// does nothing) against a plain compare of two Vector2f.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptAPI/Benchmarks/CaseGarbage.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/TestSupport/PlayerScriptStartup.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr int32_t kCanvasBenchVertices = 65535;

// The player's start-up, once for the file.
void StartPlayer()
{
    static const bool s_Started = (PlayerScriptStartup::Start(), true);
    (void)s_Started;
}

// One rect transform with a canvas renderer and a full vertex block, made
// for one run of a case and destroyed at its end, so that the later
// benchmarks' collections do not find them live.
struct CanvasBenchScene
{
    Ref<E::GameObject> element;
    Ref<E::RectTransform> rect;
    Ref<E::CanvasRenderer> renderer;
    ::CanvasRenderer* nativeRenderer = nullptr;
    Ref<Durnex::Array<E::UIVertex>> vertices;
    Durnex::GCHandle keep[2] = {};

    CanvasBenchScene()
    {
        StartPlayer();
        element = Durnex::New<E::GameObject>(Durnex::NewString("Element"));
        keep[0] = Durnex::NewHandle(element.Get());
        rect = element->AddComponent<E::RectTransform>();
        renderer = element->AddComponent<E::CanvasRenderer>();
        nativeRenderer = static_cast<::CanvasRenderer*>(static_cast<::Object*>(GetScriptObjectNativePtr(renderer.Get())));
        vertices = Durnex::Array<E::UIVertex>::New(kCanvasBenchVertices);
        keep[1] = Durnex::NewHandle(vertices.Get());
        for (int32_t i = 0; i < kCanvasBenchVertices; ++i)
        {
            (*vertices)[i] = E::UIVertex::get_simpleVert();
            (*vertices)[i].position.x = static_cast<float>(i);
        }
        rect->set_anchoredPosition(E::Vector2{12.5F, -3.25F});
    }
    ~CanvasBenchScene()
    {
        E::Object::DestroyImmediate(element);
        ReleaseCaseHandles(keep);
    }
    CanvasBenchScene(const CanvasBenchScene&) = delete;
    CanvasBenchScene& operator=(const CanvasBenchScene&) = delete;
};

void BM_ScriptSubmitVertexArray65535(benchmark::State& state)
{
    CanvasBenchScene scene;
    scene.renderer->SubmitVertexArray(scene.vertices, kCanvasBenchVertices); // sizes the block once
    for (auto _ : state)
    {
        scene.renderer->SubmitVertexArray(scene.vertices, kCanvasBenchVertices);
        benchmark::ClobberMemory();
    }
    if (scene.nativeRenderer->GetVertexCount() != kCanvasBenchVertices)
        state.SkipWithError("the renderer did not keep the vertices");
    state.SetBytesProcessed(state.iterations() * kCanvasBenchVertices * static_cast<int64_t>(sizeof(E::UIVertex)));
}
BENCHMARK(BM_ScriptSubmitVertexArray65535);

void BM_MemcpyVertexBlock65535(benchmark::State& state)
{
    CanvasBenchScene scene;
    const size_t bytes = static_cast<size_t>(kCanvasBenchVertices) * sizeof(E::UIVertex);
    std::vector<uint8_t> block(bytes);
    const void* source = scene.vertices->Data();
    for (auto _ : state)
    {
        std::memcpy(block.data(), source, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyVertexBlock65535);

void BM_ScriptSetUnchangedAnchoredPosition(benchmark::State& state)
{
    CanvasBenchScene scene;
    E::RectTransform& rect = *scene.rect;
    const E::Vector2 same = rect.get_anchoredPosition();
    for (auto _ : state)
        rect.set_anchoredPosition(same);
    if (rect.get_anchoredPosition().x != same.x)
        state.SkipWithError("the value changed");
}
BENCHMARK(BM_ScriptSetUnchangedAnchoredPosition)->Iterations(1000000);

void BM_PlainVector2fCompare(benchmark::State& state)
{
    Vector2f stored(12.5F, -3.25F);
    Vector2f value(12.5F, -3.25F);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(stored);
        benchmark::DoNotOptimize(value);
        bool equal = stored.x == value.x && stored.y == value.y;
        benchmark::DoNotOptimize(equal);
    }
}
BENCHMARK(BM_PlainVector2fCompare)->Iterations(1000000);
} // namespace

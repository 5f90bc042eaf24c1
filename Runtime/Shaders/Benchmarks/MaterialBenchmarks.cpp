// A material's pass set with warm caches against the same state calls made
// on the device directly: what the material, its sheet lookups and the pass
// add on top of the device's own work. Through a threaded device client the
// warm pass plays the list recorded into the material's pass cache.
// Target (client): <= 3x the direct calls. The baseline doing the client
// side's work is the warm pass set on the device directly (the material's
// lookups included); the bare state calls show the material's own share.
#include <benchmark/benchmark.h>
#include "Runtime/BaseObject/BaseObjectClasses.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TestSupport/GLES20BenchmarkDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const char kShaderText[] = "Shader \"Bench\" { Properties { _Src (\"S\", Float) = 5 _Tint (\"T\", Color) = (1,1,1,1) }\n"
                           " SubShader { Pass { Blend [_Src] Zero ZWrite Off Cull Off Color [_Tint] } } }";

struct MaterialScene
{
    // device: the device the scene draws on (the scene's own null device
    // when none is given).
    explicit MaterialScene(GfxDevice* device = nullptr) : active(device != nullptr ? device : &nullDevice)
    {
        static const bool started = [] {
            RuntimeInitialize();
            RegisterBaseObjectClasses();
            TextAsset::RegisterClassCallbacks();
            Shader::RegisterClassCallbacks();
            Material::RegisterClassCallbacks();
            CallAllClassRegistrations();
            BuildMessageRegistry();
            CallAllClassInits();
            CallAllClassPostInits();
            BuildMessageHandlerTables();
            return true;
        }();
        (void)started;
        SetActiveGfxDevice(active);
        Teolin::PropertySheet::InitGlobals();
        shader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetScriptText(kShaderText);
        material = Material::CreateWithShader(shader, 0);
        material->SetShaderKeywords({"BENCH_ON"});
        material->SetPass(0, 0);
    }
    ~MaterialScene()
    {
        DeleteObject(material);
        DeleteObject(shader);
        Teolin::PropertySheet::ReleaseGlobals();
        SetActiveGfxDevice(nullptr);
    }
    NullGfxDevice nullDevice;
    GfxDevice* active;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

void BM_MaterialSetPassWarm(benchmark::State& state)
{
    MaterialScene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.material->SetPass(0, 0));
}
BENCHMARK(BM_MaterialSetPassWarm);

void BM_MaterialSetPassWarmThreadedClient(benchmark::State& state)
{
    GfxDeviceClient client(new NullGfxDevice(), true, 0);
    {
        MaterialScene scene(&client);
        for (auto _ : state)
            benchmark::DoNotOptimize(scene.material->SetPass(0, 0));
        client.FinishRendering();
        size_t lists = 0;
        for (const Material::PassCache& cache : scene.material->GetPassCaches())
            lists += cache.entries.size();
        if (lists != 1)
            state.SkipWithError("the warm pass did not play a cached list");
    }
}
BENCHMARK(BM_MaterialSetPassWarmThreadedClient);

// The calls the pass makes, with the values it would resolve, made directly.
void MaterialBenchStateCalls(benchmark::State& state, MaterialScene& scene)
{
    Teolin::ShaderPass& pass = *scene.shader->GetParsedShader()->subShaders[0]->GetPasses()[0];
    const Teolin::ShaderPassState::DeviceStates& states =
        pass.state.GetDeviceStates(static_cast<int32_t>(scene.material->GetStateKeyHash()), scene.material->GetPropertySheetIfBuilt());
    const GpuShaderPrograms programs;
    const float color[4] = {1, 1, 1, 1};
    GfxDevice& device = *scene.active;
    for (auto _ : state)
    {
        device.DisableFog();
        if (device.IsThreadable())
            static_cast<GfxThreadableDevice&>(device).SetShadersRenderThread(programs);
        else
            device.SetShadersMainThread(programs, scene.material->GetPropertySheetIfBuilt());
        device.SetFFLighting(false, false, 0);
        device.SetColor(color);
        device.SetBlendState(states.blend, 0.0F);
        device.SetDepthState(states.depth);
        device.SetRasterState(states.raster);
        device.SetStencilState(states.stencil, 0);
        benchmark::ClobberMemory();
    }
}

void BM_DeviceStateCallsDirect(benchmark::State& state)
{
    MaterialScene scene;
    MaterialBenchStateCalls(state, scene);
}
BENCHMARK(BM_DeviceStateCallsDirect);

// The same on the ES 2.0 device, directly and through a threaded client
// whose worker takes the context through the platform hooks.
void BM_DeviceStateCallsDirectES2(benchmark::State& state)
{
    GLES20BenchmarkDevice bench;
    if (!bench.Open(state))
        return;
    {
        MaterialScene scene(bench.device);
        MaterialBenchStateCalls(state, scene);
    }
    SetActiveGfxDevice(bench.device);
}
BENCHMARK(BM_DeviceStateCallsDirectES2);

// The warm pass set on the ES 2.0 device without a client: the same work as
// the client side (the material's lookups and the device's state calls) with
// the calls made directly, the baseline of the client's ratio.
void BM_MaterialSetPassWarmES2(benchmark::State& state)
{
    GLES20BenchmarkDevice bench;
    if (!bench.Open(state))
        return;
    {
        MaterialScene scene(bench.device);
        for (auto _ : state)
            benchmark::DoNotOptimize(scene.material->SetPass(0, 0));
    }
    SetActiveGfxDevice(bench.device);
}
BENCHMARK(BM_MaterialSetPassWarmES2);

void BM_MaterialSetPassWarmThreadedClientES2(benchmark::State& state)
{
    GLES20BenchmarkDevice bench;
    if (!bench.Open(state))
        return;
    bench.InstallContextHooks();
    {
        GfxDeviceClient client(bench.device, true, 0);
        {
            MaterialScene scene(&client);
            for (auto _ : state)
                benchmark::DoNotOptimize(scene.material->SetPass(0, 0));
            client.FinishRendering();
        }
        client.DetachRealDevice();
    }
    GLES20BenchmarkDevice::RemoveContextHooks();
    SetActiveGfxDevice(bench.device);
}
BENCHMARK(BM_MaterialSetPassWarmThreadedClientES2);
} // namespace

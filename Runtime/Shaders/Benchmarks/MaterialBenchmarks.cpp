// A material's pass set with warm caches against the same state calls made
// on the device directly: what the material, its sheet lookups and the pass
// add on top of the device's own work. Target: the warm pass set at most 3x
// the direct calls, on the null and on the ES 2.0 device. Through a threaded
// device client the warm pass plays the list recorded into the material's
// pass cache; its baseline doing the client side's work is the warm pass set
// on the device directly (the material's lookups included).
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Utilities.h"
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

// The calls the warm pass makes on a device that records nothing, with the
// values it resolves, made directly: every one a real call through the
// device's table (the device is hidden from the compiler, so that none is
// inlined away or skipped).
void MakePassCalls(GfxDevice& device, const Teolin::ShaderPass& pass,
                   const Teolin::ShaderPassState::DeviceStates& states, const Teolin::PropertySheet* sheet)
{
    static const GpuShaderPrograms programs;
    static const float color[4] = {1, 1, 1, 1};
    device.DisableFog();
    if (device.IsThreadable())
        static_cast<GfxThreadableDevice&>(device).SetShadersRenderThread(programs);
    else
        device.SetShadersMainThread(programs, sheet);
    device.SetFFLighting(false, false, 0);
    device.SetColor(color);
    device.SetBlendState(states.blend, 0.0F);
    device.SetDepthState(states.depth);
    device.SetRasterState(states.raster);
    device.SetStencilState(states.stencil, 0);
    if (!device.IsShaderActive(2))
        device.SetTextureCombiners(pass.combiners, sheet);
}

// Notes the name of every call the pass makes, to hold the direct calls to
// the same list.
class CallListDevice : public NullGfxDevice
{
public:
    void DisableFog() override { calls.push_back("DisableFog"); }
    void SetShadersRenderThread(const GpuShaderPrograms&) override { calls.push_back("SetShaders"); }
    void SetFFLighting(bool, bool, int) override { calls.push_back("SetFFLighting"); }
    void SetColor(const float[4]) override { calls.push_back("SetColor"); }
    void SetBlendState(const DeviceBlendState*, float) override { calls.push_back("SetBlendState"); }
    void SetDepthState(const DeviceDepthState*) override { calls.push_back("SetDepthState"); }
    void SetRasterState(const DeviceRasterState*) override { calls.push_back("SetRasterState"); }
    void SetStencilState(const DeviceStencilState*, int) override { calls.push_back("SetStencilState"); }
    bool IsShaderActive(int) const override
    {
        calls.push_back("IsShaderActive");
        return false;
    }
    void SetTextureCombiners(TextureCombinersHandle, const Teolin::PropertySheet*) override
    {
        calls.push_back("SetTextureCombiners");
    }
    mutable std::vector<std::string> calls;
};

void MaterialBenchStateCalls(benchmark::State& state, MaterialScene& scene)
{
    Teolin::ShaderPass& pass = *scene.shader->GetParsedShader()->subShaders[0]->GetPasses()[0];
    const Teolin::PropertySheet* sheet = scene.material->GetPropertySheetIfBuilt();
    const Teolin::ShaderPassState::DeviceStates& states =
        pass.state.GetDeviceStates(static_cast<int32_t>(scene.material->GetStateKeyHash()), sheet);
    {
        CallListDevice listing;
        SetActiveGfxDevice(&listing);
        scene.material->SetPass(0, 0);
        const std::vector<std::string> passCalls = listing.calls;
        listing.calls.clear();
        MakePassCalls(listing, pass, states, sheet);
        SetActiveGfxDevice(scene.active);
        if (passCalls != listing.calls)
        {
            state.SkipWithError("the direct calls are not the ones the pass makes");
            return;
        }
    }
    GfxDevice* device = scene.active;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(device);
        MakePassCalls(*device, pass, states, sheet);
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

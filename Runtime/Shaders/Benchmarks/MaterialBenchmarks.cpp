// A material's pass set with warm caches against the same state calls made
// on the device directly: what the material, its sheet lookups and the pass
// add on top of the device's own work.
#include <benchmark/benchmark.h>
#include "Runtime/BaseObject/BaseObjectClasses.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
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
    MaterialScene()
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
        SetActiveGfxDevice(&device);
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
    RecordingGfxDevice device;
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

// The calls the pass makes, with the values it would resolve, made directly.
void BM_DeviceStateCallsDirect(benchmark::State& state)
{
    MaterialScene scene;
    Teolin::ShaderPass& pass = *scene.shader->GetParsedShader()->subShaders[0]->GetPasses()[0];
    const Teolin::ShaderPassState::DeviceStates& states =
        pass.state.GetDeviceStates(static_cast<int32_t>(scene.material->GetStateKeyHash()), scene.material->GetPropertySheetIfBuilt());
    const GpuShaderPrograms programs;
    const float color[4] = {1, 1, 1, 1};
    GfxDevice& device = scene.device;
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
BENCHMARK(BM_DeviceStateCallsDirect);
} // namespace

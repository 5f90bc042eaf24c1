// A world point converted to the screen from script code, through the
// camera script class and its script call, against the engine camera's own
// conversion: what the script boundary adds to a per-frame conversion. And
// a material float set from script code by property name (the name turned
// into its id on every call) against the same set by a kept id.
#include <benchmark/benchmark.h>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/TestSupport/PlayerScriptStartup.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

// The player's start-up, one perspective camera and one material, alive
// for the whole process.
struct CameraEngine
{
    Ref<E::Camera> camera;
    ::Camera* nativeCamera = nullptr;
    Ref<E::Material> material;

    CameraEngine()
    {
        PlayerScriptStartup::Start();
        GetCameraRegistry().SetWindowRect(0.0F, 0.0F, 1280.0F, 720.0F);
        Ref<E::GameObject> eye = Durnex::New<E::GameObject>(Durnex::NewString("Eye"));
        eye->get_transform()->set_position(E::Vector3{0.0F, 1.0F, -10.0F});
        camera = eye->AddComponent<E::Camera>();
        Durnex::NewHandle(eye.Get());
        nativeCamera = static_cast<::Camera*>(static_cast<::Object*>(GetScriptObjectNativePtr(camera.Get())));

        auto* shader = static_cast<::Shader*>(CreateObjectOfClass(::Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetScriptText("Shader \"Bench\" { Properties { _Gloss (\"G\", Float) = 1 } SubShader { Pass { } } }");
        material = Durnex::New<E::Material>(Ref<E::Shader>(static_cast<E::Shader*>(GetOrCreateScriptObject(shader))));
        Durnex::NewHandle(material.Get());
    }
};

CameraEngine& Engine()
{
    static CameraEngine s_Engine;
    return s_Engine;
}

void BM_ScriptCameraWorldToScreenPoint(benchmark::State& state)
{
    Ref<E::Camera> camera = Engine().camera;
    E::Vector3 point{0.5F, 0.25F, 3.0F};
    for (auto _ : state)
    {
        E::Vector3 screen = camera->WorldToScreenPoint(point);
        benchmark::DoNotOptimize(screen);
        point.x += 1e-6F;
    }
}
BENCHMARK(BM_ScriptCameraWorldToScreenPoint);

void BM_NativeCameraWorldToScreenPoint(benchmark::State& state)
{
    const ::Camera* camera = Engine().nativeCamera;
    Vector3f point(0.5F, 0.25F, 3.0F);
    for (auto _ : state)
    {
        Vector3f screen = camera->WorldToScreenPoint(point);
        benchmark::DoNotOptimize(screen);
        point.x += 1e-6F;
    }
}
BENCHMARK(BM_NativeCameraWorldToScreenPoint);

void BM_ScriptMaterialSetFloatByName(benchmark::State& state)
{
    Ref<E::Material> material = Engine().material;
    Ref<System::String> name = Durnex::NewString("_Gloss");
    float value = 0.0F;
    for (auto _ : state)
    {
        material->SetFloat(name, value);
        value += 1.0F;
    }
}
BENCHMARK(BM_ScriptMaterialSetFloatByName);

void BM_ScriptMaterialSetFloatById(benchmark::State& state)
{
    Ref<E::Material> material = Engine().material;
    const int32_t id = E::Shader::PropertyToID(Durnex::NewString("_Gloss"));
    float value = 0.0F;
    for (auto _ : state)
    {
        material->SetFloat(id, value);
        value += 1.0F;
    }
}
BENCHMARK(BM_ScriptMaterialSetFloatById);
} // namespace

// A world point converted to the screen from script code, through the
// camera script class and its script call, against the engine camera's own
// conversion: what the script boundary adds to a per-frame conversion.
#include <benchmark/benchmark.h>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/EngineStartup.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

// The player's start-up and one perspective camera, alive for the whole process.
struct CameraEngine
{
    Ref<E::Camera> camera;
    ::Camera* nativeCamera = nullptr;

    CameraEngine()
    {
        RuntimeInitialize();
        RecordMainThread();
        const char* const arguments[] = {""};
        StartScriptRuntime("Data/Managed", "Data/Managed", 1, arguments);
        InitializeEngine();
        DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});
        GetCameraRegistry().SetWindowRect(0.0F, 0.0F, 1280.0F, 720.0F);
        Ref<E::GameObject> eye = Durnex::New<E::GameObject>(Durnex::NewString("Eye"));
        eye->get_transform()->set_position(E::Vector3{0.0F, 1.0F, -10.0F});
        camera = eye->AddComponent<E::Camera>();
        Durnex::NewHandle(eye.Get());
        nativeCamera = static_cast<::Camera*>(static_cast<::Object*>(GetScriptObjectNativePtr(camera.Get())));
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
} // namespace

// The main thread's cost of the frame's skinning pass for 20 skinned
// renderers of 2,000 vertices (two bones, four influences) on the ES 3.0
// device: skinned by transform feedback against skinned on the processor.
// Recorded, no target; the GPU's own work is finished outside the timing.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Platform/EGL/EglContext.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles30/GfxDeviceGLES30.h"
#include "Runtime/Graphics/Benchmarks/GraphicsBenchmarkEngine.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

namespace
{
const int kSkinnedRenderers = 20;
const int kSkinnedVertices = 2000;

// Follows the order of defaults first, then awake, so the object wakes with valid values; T must
// be the class registered under its kClassID.
template<class T>
T& CreateForSkinning()
{
    auto* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    object->ResetToDefaults();
    object->AwakeAfterLoad(kAwakeFromCode);
    return *object;
}

// Pass false to get an inactive object, so components can be added and set up before the caller
// activates it.
GameObject& SkinningObject(bool active = true)
{
    GameObject& gameObject = CreateForSkinning<GameObject>();
    gameObject.AddComponentInternal(&CreateForSkinning<Transform>());
    if (active)
        gameObject.Activate();
    return gameObject;
}

// Owns the scene of one run. It must be built and destroyed while the device under test is active,
// so SkinningPass keeps it in an inner scope.
struct SkinnedRun
{
    std::vector<Object*> objects;

    SkinnedRun()
    {
        // The benchmark library may call a benchmark function several times, while class
        // registration must happen once per process.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            Renderer::RegisterClassCallbacks();
            SkinnedMeshRenderer::RegisterClassCallbacks();
            CallAllClassRegistrations();
        }
        for (int r = 0; r < kSkinnedRenderers; ++r)
        {
            Mesh& mesh = CreateForSkinning<Mesh>();
            std::vector<Vector3f> vertices;
            std::vector<BoneInfluence> skin(kSkinnedVertices);
            for (int v = 0; v < kSkinnedVertices; ++v)
            {
                // Runs from 0 at the first vertex to 1 at the last, moving x from -0.9 to 0.9; odd
                // vertices sit 0.05 higher, which makes a zigzag strip.
                const float t = float(v) / float(kSkinnedVertices - 1);
                vertices.emplace_back(-0.9F + 1.8F * t, (v % 2) * 0.05F - 0.9F + 0.09F * float(r), 0.0F);
                // Two slots share each bone, so all four influences are in use with only two
                // bones. The weights sum to 1: t = 0.25 gives 0.45, 0.15, 0.3 and 0.1.
                skin[v].weight[0] = 0.6F * (1 - t);
                skin[v].weight[1] = 0.6F * t;
                skin[v].weight[2] = 0.4F * (1 - t);
                skin[v].weight[3] = 0.4F * t;
                skin[v].boneIndex[0] = skin[v].boneIndex[2] = 0;
                skin[v].boneIndex[1] = skin[v].boneIndex[3] = 1;
            }
            mesh.SetVertices(vertices.data(), vertices.size());
            std::vector<uint32_t> indices;
            // Each vertex but the last two starts a triangle, 1998 in all.
            for (uint32_t v = 0; v + 2 < uint32_t(kSkinnedVertices); ++v)
                indices.insert(indices.end(), {v, v + 1, v + 2});
            mesh.SetTriangles(indices.data(), indices.size(), 0);
            mesh.SetBoneWeights(skin.data(), skin.size());
            const Matrix4x4f poses[2];
            mesh.SetBindposes(poses, 2);
            GameObject& owner = SkinningObject(false);
            GameObject& bone0 = SkinningObject();
            GameObject& bone1 = SkinningObject();
            // Turns one bone so that the two differ and the blend moves vertices.
            bone1.GetTransform()->SetLocalEulerAngles(Vector3f(0, 0, 10));
            SkinnedMeshRenderer& renderer = CreateForSkinning<SkinnedMeshRenderer>();
            owner.AddComponentInternal(&renderer);
            renderer.SetMesh(&mesh);
            renderer.SetBones({PPtr<Transform>(bone0.GetTransform()), PPtr<Transform>(bone1.GetTransform())});
            owner.Activate();
            // No camera runs here, so the renderer is told by hand that it is visible.
            renderer.OnBecameVisibleHandler();
            // Transforms and renderers are left out because they are components of the listed game
            // objects.
            objects.insert(objects.end(), {&owner, &bone0, &bone1, &mesh});
        }
    }
    ~SkinnedRun()
    {
        for (Object* object : objects)
            DestroyObjectImmediate(object);
    }
};

// Times one skinning path on a fresh context and device, then puts the previous device back for
// the benchmarks that follow.
void SkinningPass(benchmark::State& state, bool onGPU)
{
    StartGraphicsBenchmarkEngine();
    // Mesa reads these when the driver starts, so they precede the context; the final 0 keeps
    // values already set in the environment.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("LP_NUM_THREADS", "1", 0);
    EglContext context;
    std::string error;
    if (!context.Create(3, 64, 64, &error) || !context.MakeCurrent())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    GfxDevice* previous = GetActiveGfxDevice();
    // Needs the current context made above, through which the GL functions are looked up.
    ReloadGLFunctions();
    RegisterGfxDeviceGLES30();
    GfxDeviceStartupInfo info;
    info.apiLevel = 3;
    if (!InitializeGfxDeviceWith(info))
    {
        state.SkipWithError("no ES 3.0 device");
        return;
    }
    {
        // Chosen before the scene exists, so the untimed first pass already prepares the path
        // being measured.
        SkinnedMeshRenderer::SetGPUSkinningAllowed(onGPU);
        SkinnedRun run;
        // The buffers and programs are made before timing.
        SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass);
        // Waits for the preparation work, which could otherwise slow the first timed pass.
        GetGL().Finish();
        std::vector<SkinnedMeshRenderer*> skinned;
        for (auto _ : state)
        {
            SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass, &skinned);
            state.PauseTiming();
            // Drains the queue after each pass, so that work from one iteration does not pile up
            // into the next.
            GetGL().Finish();
            state.ResumeTiming();
        }
        state.counters["renderers"] = double(skinned.size());
        // The setting is static and would otherwise carry over into the next run.
        SkinnedMeshRenderer::SetGPUSkinningAllowed(false);
    }
    // The scene is already gone and the context still current, so the device can release its GL
    // objects; the context is let go last.
    delete GetActiveGfxDevice();
    SetActiveGfxDevice(previous);
    SetGfxDeviceFactory(kGfxRendererGLES30, nullptr);
    EglContext::ReleaseCurrent();
}

void BM_SkinningPassTransformFeedback(benchmark::State& state)
{
    SkinningPass(state, true);
}
// Real time also counts periods when the calling thread waits, which processor time would leave
// out.
BENCHMARK(BM_SkinningPassTransformFeedback)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SkinningPassProcessor(benchmark::State& state)
{
    SkinningPass(state, false);
}
BENCHMARK(BM_SkinningPassProcessor)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

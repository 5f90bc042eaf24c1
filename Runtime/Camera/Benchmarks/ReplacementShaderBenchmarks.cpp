// Drawing 10k visible nodes of three material slots with a replacement
// shader by "RenderType" (items built, sorted and drawn on the null device)
// against std::sort of as many float keys. The module's benchmark entry
// (CullingBenchmarks.cpp) prints the ratio.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/ReplacementShaderRendering.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr int kNodeCount = 10000;
constexpr int kSlotCount = 3;

// Render draws no geometry, it just keeps its argument alive. The measured time is therefore that
// of building, sorting and submitting the items.
class SlotRenderer : public BaseRenderer
{
public:
    SlotRenderer() : BaseRenderer(kRendererDefault) {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return kSlotCount; }
    // The index must be from 0 to kSlotCount - 1; it is not checked here.
    PPtr<Material> GetMaterial(int index) const override { return materials[static_cast<size_t>(index)]; }
    void Render(int subsetIndex, const ChannelAssigns&) override { benchmark::DoNotOptimize(subsetIndex); }
    PPtr<Material> materials[kSlotCount];
};

// The nodes hold plain pointers to renderers owned by the renderers vector. Each renderer is a
// separate allocation, so its address stays the same while that vector grows.
struct ReplacementScene
{
    std::vector<std::unique_ptr<SlotRenderer>> renderers;
    std::vector<VisibleNode> nodes;
    std::vector<float> keys;
    Shader* replacement = nullptr;

    ReplacementScene()
    {
        // The class callbacks are added before CallAllClassRegistrations, and the class setup and
        // the active device are in place before the first shader or material is created further
        // down.
        RegisterBaseObjectClasses();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        CallAllClassInits();
        CallAllClassPostInits();
        BuildMessageHandlerTables();
        // Static because the global active device is a plain pointer to it. Its construction ends
        // before that of the scene, so it is destroyed after the scene.
        static NullGfxDevice device;
        SetActiveGfxDevice(&device);
        Teolin::PropertySheet::InitGlobals();

        // One subshader for each "RenderType" value the two materials below use, so a slot of
        // either material has a counterpart in the replacement.
        replacement = MakeShader("Shader \"R\" {\n"
                                 " SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } }\n"
                                 " SubShader { Tags { \"RenderType\" = \"TransparentCutout\" } Pass { } }\n"
                                 "}");
        Material* opaque = Material::CreateWithShader(
            MakeShader("Shader \"O\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }"), 0);
        Material* cutout = Material::CreateWithShader(
            MakeShader("Shader \"C\" { SubShader { Tags { \"RenderType\" = \"TransparentCutout\" } Pass { } } }"), 0);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> position(-100.0F, 100.0F);
        // Sized once before the loop, so the references taken to its elements stay valid.
        nodes.resize(kNodeCount);
        for (int i = 0; i < kNodeCount; ++i)
        {
            renderers.push_back(std::make_unique<SlotRenderer>());
            SlotRenderer& renderer = *renderers.back();
            // Each slot picks one of the two materials at random, about half each, so a renderer
            // often mixes both kinds.
            for (int slot = 0; slot < kSlotCount; ++slot)
                renderer.materials[slot] = PPtr<Material>(random() % 2 == 0 ? opaque : cutout);
            VisibleNode& node = nodes[static_cast<size_t>(i)];
            node.renderer = &renderer;
            node.transform.worldAABB =
                AABB(Vector3f(position(random), position(random), position(random)), Vector3f(1, 1, 1));
        }
        // 10000 nodes x 3 slots give 30000 keys, one for each item the replacement drawing can
        // produce.
        for (int i = 0; i < kNodeCount * kSlotCount; ++i)
            keys.push_back(position(random));
    }
    // Resets the new object to its defaults before the text is set. The caller gets a plain
    // pointer, and the scene does not destroy the shader.
    static Shader* MakeShader(const char* text)
    {
        auto* shader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->ResetToDefaults();
        shader->SetScriptText(text);
        return shader;
    }
};

ReplacementScene& Scene()
{
    static ReplacementScene s_Scene;
    return s_Scene;
}

void BM_RenderNodesWithReplacementShader(benchmark::State& state)
{
    ReplacementScene& scene = Scene();
    for (auto _ : state)
        RenderNodesWithReplacementShader(scene.nodes, scene.replacement, "RenderType");
    // Both benchmarks report 30000 items per iteration, so their item rates can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * kNodeCount * kSlotCount);
}
BENCHMARK(BM_RenderNodesWithReplacementShader);

void BM_SortFloatKeys(benchmark::State& state)
{
    ReplacementScene& scene = Scene();
    std::vector<float> keys;
    for (auto _ : state)
    {
        // Restores the unsorted keys, so that later iterations do not sort sorted data.
        keys = scene.keys;
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kNodeCount * kSlotCount);
}
BENCHMARK(BM_SortFloatKeys);
} // namespace

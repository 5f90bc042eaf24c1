#pragma once
// The sprite benchmarks' engine run: the kit's player bench with a main
// camera, a real batch manager on an object with the engine's skinned
// renderer (its material's texture 256 x 256 texels) and real sprites on
// objects of their own, every mesh upload counted per channel on its way to
// the engine (MeshUploadCounts.h). One run per benchmark call.
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/Sprites/SpriteRoot.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"
#include "TouchUI/TestSupport/MeshUploadCounts.h"
#include "TouchUI/Tests/KitPlayerBench.h"
#include "TouchUI/TouchUIScriptImage.h"

namespace sprite_bench
{
class BenchSprite : public SpriteRoot
{
public:
    void Awake() override
    {
        SpriteRoot::Awake();
        Init();
    }
};

inline constexpr char kBenchSpriteClass[] = "SpriteBenchmarkSprite";

inline void RegisterSpriteBenchImage(Durnex::Image* image)
{
    RegisterTouchUIScriptImage(image);
    Durnex::ClassBuilder<BenchSprite>(image, "", kBenchSpriteClass)
        .Parent<SpriteRoot>()
        .Method<&BenchSprite::Awake>("Awake", {.flags = Durnex::kMethodPrivate})
        .Build();
}

struct SpriteScene : kit_player::KitPlayerBench
{
    SpriteScene() : KitPlayerBench("sprite-benchmark") {}
    void TestBody() override {}

    // The engine run, the camera and the manager woken with room for
    // `blockSize` sprites, on the kit's animation clock when one is given;
    // false when the bench could not make them.
    bool Begin(int blockSize, float (*animationClock)() = nullptr)
    {
        kit_player::BenchParts parts;
        parts.registerImage = &RegisterSpriteBenchImage;
        parts.clock = &frames;
        parts.animationClock = animationClock;
        parts.captureLog = false;
        StartBench(parts);
        KitScriptApi::StatedRunMode() = &runMode;
        if (kit_player::AddCameraObject("Main Camera", Vector3f(0, 0, -10), 0.01F, true) == nullptr)
            return false;
        Durnex::Ref<OrvelEngine::GameObject> holder = kit_player::NewInactiveObject("Sprites");
        manager = holder->AddComponent<SpriteBatchManager>().Get();
        if (manager == nullptr)
            return false;
        manager->blockSize = blockSize;
        material = kit_test::NewEngineMaterialParts(256, 256);
        holder->AddComponent<OrvelEngine::SkinnedMeshRenderer>()->set_sharedMaterial(
            Durnex::Ref<OrvelEngine::Material>(reinterpret_cast<OrvelEngine::Material*>(GetOrCreateScriptObject(material.material))));
        holder->SetActive(true);
        kit_test::MeshUploadCounts::Start();
        return manager->IsSetUp();
    }
    void End()
    {
        kit_test::MeshUploadCounts::Stop();
        if (manager != nullptr)
            manager->Finalize();
        KitScriptApi::StatedRunMode() = nullptr;
        EngineScriptStartup::DestroyScene();
        kit_test::DestroyEngineMaterialsAndMeshes();
        StopBench();
    }

    // A sprite of 1 x 1 on an object of its own, in the manager's mesh when
    // batched, woken and started.
    BenchSprite* Make(bool batched, int32_t layer = 0)
    {
        BenchSprite* sprite = kit_player::NewInactiveObject("Sprite")->AddComponent<BenchSprite>().Get();
        if (sprite == nullptr)
            return nullptr;
        sprite->batched = batched;
        sprite->manager = batched ? manager : nullptr;
        sprite->drawOrder = layer;
        sprite->width = 1;
        sprite->height = 1;
        sprite->get_ownerGameObject()->SetActive(true);
        sprite->Start();
        return sprite;
    }

    KitScriptApi::RunMode runMode{true, false};
    kit_player::FrameClock frames;
    SpriteBatchManager* manager = nullptr;
    kit_test::EngineMaterialParts material;
};
} // namespace sprite_bench

#pragma once
// The kit's player bench for tests of texts: the kit told it is playing
// (runMode), the frames' clock, the grid font's engine text asset
// (GridFontAssets.h), a real font material (a 256 x 256 texture) and a real
// main camera of one hundredth of a unit per pixel ten units before the
// texts; texts on objects of their own whose renderers draw the material.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"
#include "TouchUI/TestSupport/GridFontAssets.h"
#include "TouchUI/Tests/KitPlayerBench.h"
#include "TouchUI/Text/BitmapText.h"

namespace kit_player
{
class TextPlayerBench : public KitPlayerBench
{
protected:
    using KitPlayerBench::KitPlayerBench;

    // The run mode the kit is told (playing, not the authoring tools).
    KitScriptApi::RunMode runMode{true, false};
    FrameClock frames;
    std::optional<kit_test::TextBenchAssets> assets;
    OrvelEngine::TextAsset* fontAsset = nullptr;
    OrvelEngine::Material* material = nullptr;
    ::Camera* mainCamera = nullptr;

    // The bench with the frames' clock and the font cache cleared at both ends.
    void StartTextBench(BenchParts parts)
    {
        parts.clock = &frames;
        parts.clearFontCache = true;
        ASSERT_NO_FATAL_FAILURE(StartBench(parts));
        KitScriptApi::StatedRunMode() = &runMode;
        assets.emplace(kit_test::TextBenchAssets::InRunningEngine{});
        fontAsset = assets->NewAsset("Grid Font", kit_test::GridFontDescription());
        material = kit_test::NewEngineMaterial(256, 256);
        mainCamera = AddCameraObject("Main Camera", Vector3f(0, 0, -10), 0.01F, true);
        ASSERT_NE(mainCamera, nullptr);
    }
    void StopTextBench()
    {
        KitScriptApi::StatedRunMode() = nullptr;
        // The fonts and their assets go first, then the texts, then what
        // their renderers drew, all before the engine stops.
        assets.reset();
        EngineScriptStartup::DestroyScene();
        kit_test::DestroyEngineMaterialsAndMeshes();
        ReleaseTestStorage();
        StopBench();
    }
    // What a test keeps beside the scene, released after the scene is
    // gone and before the engine's allocators are.
    virtual void ReleaseTestStorage() {}

    // The main camera as the script sees it.
    OrvelEngine::Camera* ScriptMainCamera() const
    {
        return reinterpret_cast<OrvelEngine::Camera*>(GetOrCreateScriptObject(mainCamera));
    }

    // A text with the grid font on an inactive object of its own, not yet
    // awake; its renderer draws the font's material unless asked not to.
    BitmapText* NewText(const std::string& name = "Label", bool withMaterial = true)
    {
        Durnex::Ref<OrvelEngine::GameObject> holder = NewInactiveObject(name.c_str());
        BitmapText* text = holder->AddComponent<BitmapText>().Get();
        EXPECT_NE(text, nullptr);
        if (text == nullptr)
            return nullptr;
        text->fontAsset = fontAsset;
        Durnex::Ref<OrvelEngine::MeshRenderer> renderer = holder->AddComponent<OrvelEngine::MeshRenderer>();
        if (withMaterial)
            renderer->set_sharedMaterial(Durnex::Ref<OrvelEngine::Material>(material));
        return text;
    }
};
} // namespace kit_player

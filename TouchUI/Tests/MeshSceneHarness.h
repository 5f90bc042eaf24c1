#pragma once
// The player bench the mesh-control and virtual-screen tests share: the
// kit's player bench (KitPlayerBench.h) with a target script beside the
// kit's image, scenes written by our writer and loaded by the player's
// replacing level load, frames through the player loop on a frame clock,
// fingers at the engine's touch table, the real 3D physics over Bullet,
// audio on the kit's capture output, and the engine's log captured.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/TestSupport/AudioClipBody.h"
#include "Runtime/Audio/TestSupport/AudioTestSignals.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/FontCache.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/KitLiterals.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Sprites/SharedSpriteQuad.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/TestSupport/GridFontAssets.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "TouchUI/Controls/Button3D.h"
#include "TouchUI/Controls/RadioGroup.h"
#include "TouchUI/Tests/KitPlayerBench.h"

namespace mesh_scene
{
constexpr const char* kTargetClass = "MeshClickTarget";
using kit_player::kScreenHeight;
using kit_player::kScreenWidth;

using kit_player::FrameClock;
inline FrameClock& Clock()
{
    static FrameClock s_Clock;
    return s_Clock;
}

// The game's script a control calls: it notes when its method ran. Its
// storage is fixed: the collector frees script objects without running
// their destructors.
class MeshClickTarget : public OrvelEngine::DurnexBehaviour
{
public:
    static constexpr int kMaxCalls = 8;
    int32_t calls = 0;
    double calledAt[kMaxCalls] = {};
    void OnClicked()
    {
        if (calls < kMaxCalls)
            calledAt[calls++] = Clock().now;
    }
};

inline void RegisterKitImage(Durnex::Image* image)
{
    RegisterTouchUIScriptImage(image);
    Durnex::Class* behaviour = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    Durnex::ClassBuilder<MeshClickTarget>(image, "", kTargetClass)
        .Parent(behaviour)
        .Method<&MeshClickTarget::OnClicked>("OnClicked")
        .Build();
}

// Records what a control's input callbacks hear (after the screen's own).
struct HeardPointers
{
    static constexpr int kMax = 16;
    int count = 0;
    POINTER_INFO records[kMax];
    static void Heard(void* self, POINTER_INFO& ptr)
    {
        auto* me = static_cast<HeardPointers*>(self);
        if (me->count < kMax)
            me->records[me->count++] = ptr;
    }
    InputDelegate::Entry Entry() { return {this, &HeardPointers::Heard}; }
    std::vector<InputEvent> Kinds() const
    {
        std::vector<InputEvent> kinds;
        for (int i = 0; i < count; ++i)
            kinds.push_back(records[i].eventKind);
        return kinds;
    }
};

class MeshSceneHarness : public kit_player::KitPlayerBench
{
protected:
    MeshSceneHarness() : KitPlayerBench("kit-mesh-scenes") {}

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.registerImage = &RegisterKitImage;
        parts.clock = &Clock();
        parts.captureAudio = true;
        parts.clearRadioGroups = true;
        parts.clearFontCache = true;
        StartBench(parts);
    }
    void TearDown() override { StopBench(); }

    // An orthographic main camera at (x, y) showing one world unit per
    // screen pixel, and the UI manager (lending control texts a generated
    // grid font when asked).
    static void WriteMainCameraAndManager(SceneFileBuilder& scene, float x, float y, std::vector<GameObject*>& made, bool withFont = false)
    {
        GameObject& eye = kit_player::WriteMainCamera(scene, Vector3f(x, y, -10)).eye;
        GameObject& ui = scene.MakeGameObject("UI", Vector3f(0, 0, 0), false);
        DurnexBehaviour* manager = SceneLoadSupport::AddWrittenScriptComponent(scene, ui, kTouchUIImageName, "UIManager");
        EXPECT_NE(manager, nullptr);
        if (withFont && manager != nullptr)
        {
            const std::string description = kit_test::GridFontDescription();
            auto* font = SceneFileBuilder::Make<::TextAsset>();
            scene.Keep(*font);
            font->SetName("Grid Font");
            font->SetScriptText(EngineString(description.data(), description.size()));
            scene.Add(*font);
            SceneLoadSupport::InstanceOf<UIManagerComponent>(*manager)->fallbackFont =
                Durnex::Ref<OrvelEngine::TextAsset>(reinterpret_cast<OrvelEngine::TextAsset*>(GetOrCreateScriptObject(font)));
        }
        made.push_back(&eye);
        made.push_back(&ui);
    }
    // The target script on an object of its own.
    static OrvelEngine::DurnexBehaviour* WriteTarget(SceneFileBuilder& scene, std::vector<GameObject*>& made)
    {
        GameObject& game = scene.MakeGameObject("Game", Vector3f(0, 0, 0), false);
        made.push_back(&game);
        DurnexBehaviour* target = SceneLoadSupport::AddWrittenScriptComponent(scene, game, kTouchUIImageName, kTargetClass);
        EXPECT_NE(target, nullptr);
        return target != nullptr ? static_cast<OrvelEngine::DurnexBehaviour*>(static_cast<System::Object*>(target->GetInstance())) : nullptr;
    }
    template<class T>
    static T* WriteControl(SceneFileBuilder& scene, GameObject& holder, const char* className)
    {
        DurnexBehaviour* written = SceneLoadSupport::AddWrittenScriptComponent(scene, holder, kTouchUIImageName, className);
        EXPECT_NE(written, nullptr);
        return written != nullptr ? SceneLoadSupport::InstanceOf<T>(*written) : nullptr;
    }
    static void ActivateAndWrite(SceneFileBuilder& scene, const std::vector<GameObject*>& made, const std::string& path)
    {
        for (GameObject* gameObject : made)
            gameObject->SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(path));
    }


};
} // namespace mesh_scene

#pragma once
// The screen placement's bench on the real engine: a loaded scene with a
// perspective main camera at (0, 0, -10) looking down +z on the bench's
// 1024 x 768 screen, 600 pixels per world unit at depth 1 (so screen
// (512, 384) is straight ahead), and placements made as scripts make them:
// a new game object with a receiver of the placed message (which counts
// what it hears) and the kit's placement component, woken as the object
// becomes active. More cameras are made the same way.
#include <cmath>
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Tests/KitPlayerBench.h"

namespace kit_placement
{
using Durnex::Ref;
using OrvelEngine::Vector3;

constexpr float kFocalPixels = 600.0F;
constexpr const char* kCounterClass = "PlacedMessageCounter";

// Counts the placed messages its object hears.
class PlacedMessageCounter : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t heard;
    void OnScreenPlacementApplied() { ++heard; }
};

inline void RegisterPlacementImage(Durnex::Image* image)
{
    using namespace Durnex;
    RegisterTouchUIScriptImage(image);
    ClassBuilder<PlacedMessageCounter>(image, "", kCounterClass)
        .Parent(FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour"))
        .Method<&PlacedMessageCounter::OnScreenPlacementApplied>(KitLiterals::kPlacementAppliedMessage)
        .Build();
}

// The vertical field of view that shows `kFocalPixels` pixels per unit at
// depth 1 on a view `heightPixels` tall.
inline float FieldOfViewDegrees(float heightPixels)
{
    return static_cast<float>(2.0 * std::atan(heightPixels / 2.0 / kFocalPixels) * 180.0 / 3.14159265358979323846);
}

inline void SetUpPerspectiveCamera(::Camera& camera)
{
    camera.SetOrthographic(false);
    camera.SetFov(FieldOfViewDegrees(kit_player::kScreenHeight));
    camera.SetNear(0.3F);
    camera.SetFar(1000.0F);
    camera.SetEnabled(true);
}

class PlacementBench : public kit_player::KitPlayerBench
{
protected:
    PlacementBench() : KitPlayerBench("kit-placement-scenes") {}

    void StartPlacementBench()
    {
        kit_player::BenchParts parts;
        parts.registerImage = &RegisterPlacementImage;
        StartBench(parts);
        if (::testing::Test::HasFatalFailure())
            return;
        SceneFileBuilder scene;
        GameObject& eye = scene.MakeGameObject("Main Camera", Vector3f(0, 0, -10), false);
        eye.SetTag(kMainCameraTag);
        SetUpPerspectiveCamera(scene.AddComponent<::Camera>(eye));
        eye.SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File("placement.scene")));
        SceneLoadSupport::LoadScene("placement.scene", "Placement");
        m_Camera = OrvelEngine::Camera::get_main().Get();
        ASSERT_NE(m_Camera, nullptr);
    }

    // A placement on a new object of that name at `position`; with `wake`
    // the object becomes active, which wakes the placement (taking its
    // camera) before the test sets it up.
    ScreenPlacement* NewPlacement(const char* name, Vector3 position = {}, bool wake = true)
    {
        Ref<OrvelEngine::GameObject> holder = Durnex::New<OrvelEngine::GameObject>(Durnex::NewString(name));
        holder->SetActive(false);
        holder->get_transform()->set_position(position);
        holder->AddComponent(KitScriptApi::KitType(kCounterClass));
        auto* placement = static_cast<ScreenPlacement*>(holder->AddComponent(KitScriptApi::KitType("ScreenPlacement")).Get());
        if (wake)
            holder->SetActive(true);
        return placement;
    }
    // The engine's camera behind a script camera.
    static ::Camera& EngineCamera(OrvelEngine::Camera* camera)
    {
        return *static_cast<::Camera*>(GetScriptObjectNativePtr(KitScriptApi::AsObject(camera)));
    }
    // A second perspective camera at (0, 0, -10) over `width` x `height`
    // pixels at the screen's bottom left corner.
    OrvelEngine::Camera* NewCamera(float width = kit_player::kScreenWidth, float height = kit_player::kScreenHeight)
    {
        Ref<OrvelEngine::GameObject> eye = Durnex::New<OrvelEngine::GameObject>(Durnex::NewString("Camera"));
        eye->get_transform()->set_position({0.0F, 0.0F, -10.0F});
        OrvelEngine::Camera* camera = eye->AddComponent<OrvelEngine::Camera>().Get();
        SetUpPerspectiveCamera(EngineCamera(camera));
        SetPixelSize(camera, width, height);
        return camera;
    }
    static void SetPixelSize(OrvelEngine::Camera* camera, float width, float height)
    {
        EngineCamera(camera).SetNormalizedViewportRect(
            Rectf(0.0F, 0.0F, width / kit_player::kScreenWidth, height / kit_player::kScreenHeight));
    }

    static OrvelEngine::Transform* TransformOf(ScreenPlacement* p) { return p->get_transform().Get(); }
    static Vector3 PositionOf(ScreenPlacement* p) { return TransformOf(p)->get_position(); }
    static void SetPositionOf(ScreenPlacement* p, Vector3 position) { TransformOf(p)->set_position(position); }
    static PlacedMessageCounter& CounterOf(ScreenPlacement* p)
    {
        return *static_cast<PlacedMessageCounter*>(p->GetComponent(KitScriptApi::KitType(kCounterClass)).Get());
    }
    static void Destroy(OrvelEngine::Object* object)
    {
        OrvelEngine::Object::DestroyImmediate(Ref<OrvelEngine::Object>(object));
    }

    OrvelEngine::Camera* m_Camera = nullptr;
};
} // namespace kit_placement

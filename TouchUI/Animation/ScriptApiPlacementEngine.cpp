// Screen placement's engine services as the engine's script API answers
// them: the engine's script classes where they exist, else one script call
// each, resolved once by its registered name.
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/Transform.h"
#include "TouchUI/Animation/PlacementEngine.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/KitLiterals.h"
#include "ScriptAPI/Application.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Sprites/SpriteRoot.h"

using namespace OrvelEngine;

namespace
{
typedef System::Object* ObjectPtr;

using KitScriptApi::AsObject;

ScriptCall<bool()> s_IsEditor("OrvelEngine.Application::get_isEditor()");
ScriptCall<ObjectPtr()> s_MainCamera("OrvelEngine.Camera::get_main()");
ScriptCall<float(ObjectPtr)> s_PixelWidth("OrvelEngine.Camera::get_pixelWidth()");
ScriptCall<float(ObjectPtr)> s_PixelHeight("OrvelEngine.Camera::get_pixelHeight()");
ScriptCall<Vector3(ObjectPtr, Vector3*)> s_WorldToScreenPoint(
    "OrvelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(OrvelEngine.Camera,OrvelEngine.Vector3&)");
ScriptCall<Vector3(ObjectPtr, Vector3*)> s_ScreenToWorldPoint(
    "OrvelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(OrvelEngine.Camera,OrvelEngine.Vector3&)");

Transform* CameraTransform(Camera* camera)
{
    return reinterpret_cast<Component*>(camera)->get_transform().Get();
}

class ScriptApiPlacementEngine final : public PlacementEngine
{
public:
    bool IsLive(const void* engineObject) override
    {
        return engineObject != nullptr && Object::op_Implicit(Ref<Object>(reinterpret_cast<Object*>(AsObject(engineObject))));
    }
    bool IsPlaying() override { return OrvelEngine::Application::get_isPlaying(); }
    bool IsEditor() override { return s_IsEditor(); }
    void LogError(const std::string& text) override { KitScriptApi::LogError(text); }

    Transform* TransformOf(ScreenPlacement& placement) override { return placement.get_transform().Get(); }
    bool IsEnabled(ScreenPlacement& placement) override { return placement.get_enabled(); }
    Camera* CameraUserCamera(ScreenPlacement& placement, bool& found) override
    {
        Ref<SpriteRoot> user = placement.GetComponent<SpriteRoot>();
        found = user.Get() != nullptr;
        return found ? user->viewCamera : nullptr;
    }
    void SendPlacedMessage(ScreenPlacement& placement) override
    {
        placement.SendMessage(Durnex::NewString(KitLiterals::kPlacementAppliedMessage), SendMessageOptions::DontRequireReceiver);
    }

    std::string NameOf(Transform* transform) override
    {
        return transform != nullptr ? Durnex::StringToUtf8(reinterpret_cast<Object*>(transform)->get_name()) : std::string();
    }
    Vector3 Position(Transform* transform) override { return transform->get_position(); }
    void SetPosition(Transform* transform, Vector3 position) override { transform->set_position(position); }
    Vector3 LocalPosition(Transform* transform) override { return transform->get_localPosition(); }
    Vector3 InverseTransformPoint(Transform* transform, Vector3 point) override { return transform->InverseTransformPoint(point); }
    ScreenPlacement* PlacementOn(Transform* transform) override
    {
        return reinterpret_cast<Component*>(transform)->GetComponent<ScreenPlacement>().Get();
    }

    Camera* MainCamera() override { return reinterpret_cast<Camera*>(s_MainCamera()); }
    float PixelWidth(Camera* camera) override { return s_PixelWidth(AsObject(camera)); }
    float PixelHeight(Camera* camera) override { return s_PixelHeight(AsObject(camera)); }
    Vector3 CameraPosition(Camera* camera) override { return CameraTransform(camera)->get_position(); }
    Vector3 CameraForward(Camera* camera) override
    {
        return CameraTransform(camera)->get_localToWorldMatrix().TransformVectorLinear(Vector3{0.0F, 0.0F, 1.0F});
    }
    Vector3 WorldToScreenPoint(Camera* camera, Vector3 world) override { return s_WorldToScreenPoint(AsObject(camera), &world); }
    Vector3 ScreenToWorldPoint(Camera* camera, Vector3 screen) override { return s_ScreenToWorldPoint(AsObject(camera), &screen); }
};

PlacementEngine* g_InstalledPlacementEngine = nullptr;
} // namespace

PlacementEngine& GetPlacementEngine()
{
    static ScriptApiPlacementEngine s_Engine;
    return g_InstalledPlacementEngine != nullptr ? *g_InstalledPlacementEngine : s_Engine;
}

PlacementEngine* SetPlacementEngine(PlacementEngine* engine)
{
    PlacementEngine* previous = g_InstalledPlacementEngine;
    g_InstalledPlacementEngine = engine;
    return previous;
}

// Screen placement's engine services through the script API's classes.
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Transform.h"
#include "TouchUI/Animation/PlacementEngine.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Sprites/SpriteRoot.h"

using namespace OrvelEngine;

namespace
{
using KitScriptApi::AsObject;

// The cast changes only the pointer's type, never its address, so it depends on the Component part
// lying at the very start of the Camera object.
Transform* CameraTransform(Camera* camera)
{
    return reinterpret_cast<Component*>(camera)->get_transform().Get();
}

// Answers placement questions by passing them on to the engine's objects and holds no state of its
// own. Apart from IsLive and NameOf, its methods use their pointers untested, so callers check
// with IsLive first.
class ScriptApiPlacementEngine final : public PlacementEngine
{
public:
    bool IsLive(const void* engineObject) override
    {
        // Null is ruled out before the object is wrapped; the engine's own conversion to bool then
        // decides whether it still exists.
        return engineObject != nullptr && Object::op_Implicit(Ref<Object>(reinterpret_cast<Object*>(AsObject(engineObject))));
    }
    bool IsPlaying() override { return Application::get_isPlaying(); }
    bool IsEditor() override { return Application::get_isEditor(); }
    void LogError(const std::string& text) override { KitScriptApi::LogError(text); }

    Transform* TransformOf(ScreenPlacement& placement) override { return placement.get_transform().Get(); }
    bool IsEnabled(ScreenPlacement& placement) override { return placement.get_enabled(); }
    // Two answers in one: `found` tells whether a sprite root is there at all, so a null camera
    // with `found` true means a sprite root without a camera.
    Camera* CameraUserCamera(ScreenPlacement& placement, bool& found) override
    {
        Ref<SpriteRoot> user = placement.GetComponent<SpriteRoot>();
        found = user.Get() != nullptr;
        return found ? user->viewCamera : nullptr;
    }
    // Receivers are optional, so an object with no listener raises no error. The message string is
    // made anew on each call.
    void SendPlacedMessage(ScreenPlacement& placement) override
    {
        placement.SendMessage(Durnex::NewString(KitLiterals::kPlacementAppliedMessage), SendMessageOptions::DontRequireReceiver);
    }

    // A null transform gives an empty name, which lets error texts be built without a test at the
    // call.
    std::string NameOf(Transform* transform) override
    {
        return transform != nullptr ? Durnex::StringToUtf8(reinterpret_cast<Object*>(transform)->get_name()) : std::string();
    }
    Vector3 Position(Transform* transform) override { return transform->get_position(); }
    void SetPosition(Transform* transform, Vector3 position) override { transform->set_position(position); }
    Vector3 LocalPosition(Transform* transform) override { return transform->get_localPosition(); }
    Vector3 InverseTransformPoint(Transform* transform, Vector3 point) override { return transform->InverseTransformPoint(point); }
    // Null when the object carries no placement, which ends a chain of references.
    ScreenPlacement* PlacementOn(Transform* transform) override
    {
        return reinterpret_cast<Component*>(transform)->GetComponent<ScreenPlacement>().Get();
    }

    Camera* MainCamera() override { return Camera::get_main().Get(); }
    float PixelWidth(Camera* camera) override { return camera->get_pixelWidth(); }
    float PixelHeight(Camera* camera) override { return camera->get_pixelHeight(); }
    Vector3 CameraPosition(Camera* camera) override { return CameraTransform(camera)->get_position(); }
    // Local +z turned into world space, the same direction ScreenPlacement uses as the normal of
    // its depth plane.
    Vector3 CameraForward(Camera* camera) override
    {
        return CameraTransform(camera)->get_localToWorldMatrix().TransformVectorLinear(Vector3{0.0F, 0.0F, 1.0F});
    }
    Vector3 WorldToScreenPoint(Camera* camera, Vector3 world) override { return camera->WorldToScreenPoint(world); }
    Vector3 ScreenToWorldPoint(Camera* camera, Vector3 screen) override { return camera->ScreenToWorldPoint(screen); }
};

// Null selects the script API engine; an installed one stays its owner's to delete.
PlacementEngine* g_InstalledPlacementEngine = nullptr;
} // namespace

PlacementEngine& GetPlacementEngine()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static ScriptApiPlacementEngine s_Engine;
    return g_InstalledPlacementEngine != nullptr ? *g_InstalledPlacementEngine : s_Engine;
}

// Returns the engine it replaces, or null if there was none, so that a caller can put the earlier
// state back by passing that value in again.
PlacementEngine* SetPlacementEngine(PlacementEngine* engine)
{
    PlacementEngine* previous = g_InstalledPlacementEngine;
    g_InstalledPlacementEngine = engine;
    return previous;
}

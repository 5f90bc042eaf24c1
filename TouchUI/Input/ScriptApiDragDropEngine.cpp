// The dragged control's engine services through the script API's classes.
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "TouchUI/Input/DragDropEngine.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"

using namespace OrvelEngine;

namespace
{
// Passes each request straight to the script API and keeps no state of its own, which lets one
// shared instance serve every caller. Apart from the message call, nothing here tests for null, so
// transforms and cameras must be valid.
class ScriptApiDragDropEngine final : public DragDropEngine
{
public:
    Vector3 Position(Transform* transform) override { return transform->get_position(); }
    void SetPosition(Transform* transform, Vector3 value) override { transform->set_position(value); }
    Vector3 LocalPosition(Transform* transform) override { return transform->get_localPosition(); }
    void SetLocalPosition(Transform* transform, Vector3 value) override { transform->set_localPosition(value); }
    Transform* Parent(Transform* transform) override { return transform->get_parentTransform().Get(); }
    Vector3 InverseTransformPoint(Transform* transform, Vector3 point) override { return transform->InverseTransformPoint(point); }

    Vector3 CameraForward(Camera* camera) override
    {
        // The transform is reached through Component, so the camera pointer is reinterpreted as
        // one first.
        return reinterpret_cast<Component*>(camera)->get_transform()->get_forwardAxis();
    }
    Vector3 WorldToScreenPoint(Camera* camera, Vector3 point) override { return camera->WorldToScreenPoint(point); }
    Ray ScreenPointToRay(Camera* camera, Vector3 screenPoint) override { return camera->ScreenPointToRay(screenPoint); }

    void SendDragDropMessage(GameObject* gameObject, const KitoDragDropParams& params) override
    {
        if (gameObject == nullptr)
            return;
        // The record goes boxed when the kit's image registered its class.
        Ref<System::Object> argument;
        // Without a registered class the argument stays an empty reference, and the message is
        // still sent, only without the record.
        if (Durnex::ClassOf<KitoDragDropParams>() != nullptr)
            argument = Durnex::Box(params);
        // A receiver is optional, so objects that do not handle the message are acceptable drop
        // targets.
        gameObject->SendMessage(Durnex::NewString(KitLiterals::kDragDropMessage), argument, SendMessageOptions::DontRequireReceiver);
    }
};

// Null selects the built-in engine. The pointer is not owned: whoever installs an engine keeps it
// alive while it is installed.
DragDropEngine* g_InstalledDragDropEngine = nullptr;
} // namespace

DragDropEngine& GetDragDropEngine()
{
    static ScriptApiDragDropEngine s_Engine;
    return g_InstalledDragDropEngine != nullptr ? *g_InstalledDragDropEngine : s_Engine;
}

// Answers the engine installed before, so a caller can put it back later. For example, installing
// A over nothing answers null; passing null then answers A and makes the built-in engine current
// again.
DragDropEngine* SetDragDropEngine(DragDropEngine* engine)
{
    DragDropEngine* previous = g_InstalledDragDropEngine;
    g_InstalledDragDropEngine = engine;
    return previous;
}

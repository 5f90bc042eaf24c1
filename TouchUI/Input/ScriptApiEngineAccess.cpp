// The UI manager's engine services through the script API's classes, as
// script code calls them. Names asked every frame (the scroll axis, the ray
// button) and the control interface's Type are made once per runtime start.
#include "TouchUI/Input/ScriptApiEngineAccess.h"
#include <algorithm>
#include <cstring>
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/SystemInfo.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/TouchScreenKeyboard.h"
#include "ScriptAPI/Transform.h"
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Lists/IUIListObject.h"

using namespace OrvelEngine;

namespace
{
// Turns a null script string into empty text, so callers cannot tell the two apart.
std::string ToText(const Ref<System::String>& text)
{
    return text.Get() != nullptr ? Durnex::StringToUtf8(text) : std::string();
}

// Views a camera or collider pointer as a Component to reach its transform and owner. The cast
// checks nothing, so the pointer must really be a component.
Ref<Component> AsComponent(const void* component)
{
    return Ref<Component>(reinterpret_cast<Component*>(const_cast<void*>(component)));
}

// The axis and the button each have their own cached string, so asking for one never touches the
// other's entry.
KitScriptApi::CachedScriptString s_AxisName;
KitScriptApi::CachedScriptString s_ButtonName;
} // namespace

bool ScriptApiEngineAccess::GetMouseButton(int32_t button) { return Input::GetMouseButton(button); }
Vector3 ScriptApiEngineAccess::MousePosition() { return Input::get_mousePosition(); }
float ScriptApiEngineAccess::GetAxis(const char* name) { return Input::GetAxis(s_AxisName.Get(name)); }
bool ScriptApiEngineAccess::GetButton(const char* name) { return Input::GetButton(s_ButtonName.Get(name)); }
// The number is cast unchecked, so it must already be a value of the script API's KeyCode.
bool ScriptApiEngineAccess::GetKeyDown(int32_t keyCode) { return Input::GetKeyDown(static_cast<KeyCode>(keyCode)); }
std::string ScriptApiEngineAccess::InputString() { return ToText(Input::get_inputString()); }

float ScriptApiEngineAccess::RealtimeSinceStartup() { return Time::get_realtimeSinceStartup(); }
float ScriptApiEngineAccess::GameTime() { return Time::get_time(); }
int32_t ScriptApiEngineAccess::FrameCount() { return Time::get_frameCount(); }
bool ScriptApiEngineAccess::IsEditor() { return Application::get_isEditor(); }
std::string ScriptApiEngineAccess::DeviceModel() { return ToText(SystemInfo::get_deviceModel()); }

Camera* ScriptApiEngineAccess::MainCamera() { return Camera::get_main().Get(); }
// The null test comes first because the conversion needs an object. After it the engine's own
// conversion to bool decides, so a non-null pointer alone does not count as live.
bool ScriptApiEngineAccess::IsLive(Camera* camera) { return camera != nullptr && Object::op_Implicit(Ref<Object>(camera)); }
// Dereferences the camera's component and its owner without a test, so the camera must be
// non-null, which IsLive can establish beforehand.
bool ScriptApiEngineAccess::IsActiveInHierarchy(Camera* camera)
{
    return AsComponent(camera)->get_ownerGameObject()->get_activeInHierarchy();
}
Transform* ScriptApiEngineAccess::CameraTransform(Camera* camera) { return AsComponent(camera)->get_transform().Get(); }
Ray ScriptApiEngineAccess::ScreenPointToRay(Camera* camera, Vector3 screenPoint) { return camera->ScreenPointToRay(screenPoint); }
Vector3 ScriptApiEngineAccess::Position(Transform* transform) { return transform->get_position(); }
// Turns the local z axis into a world direction. A transform without rotation gives (0, 0, 1)
// back.
Vector3 ScriptApiEngineAccess::ForwardAxis(Transform* transform) { return transform->TransformDirection(Vector3{0.0F, 0.0F, 1.0F}); }

// Copies the hits into the caller's array, which must have room for `capacity` records. They keep
// the order in which the physics call returned them; nothing is sorted by distance here, so the
// first record need not be the nearest.
int32_t ScriptApiEngineAccess::RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask, RaycastHit* hits, int32_t capacity)
{
    Ref<Durnex::Array<RaycastHit>> found = Physics::RaycastAll(ray, maxDistance, layerMask);
    // A null result counts as no hits. With 12 hits found and a capacity of 8, the first 8 are
    // written and 8 is answered; with 3 found, 3 are written and the rest of the array keeps its
    // old contents.
    const int32_t count = found.Get() != nullptr ? std::min(found->get_Length(), capacity) : 0;
    for (int32_t i = 0; i < count; ++i)
        hits[i] = (*found)[i];
    return count;
}
// A hit without a collider, such as a cleared record, answers null instead of being dereferenced.
Transform* ScriptApiEngineAccess::HitTransform(const RaycastHit& hit)
{
    return hit.m_Collider.Get() != nullptr ? AsComponent(hit.m_Collider.Get())->get_transform().Get() : nullptr;
}
GameObject* ScriptApiEngineAccess::HitGameObject(const RaycastHit& hit)
{
    return hit.m_Collider.Get() != nullptr ? AsComponent(hit.m_Collider.Get())->get_ownerGameObject().Get() : nullptr;
}
// Goes from the collider to its owner object, asks that object for a component of the control
// interface's Type, then casts the component to the C++ interface. The plain cast is tried first.
// It gives null for a class that inherits IUIObject along two paths, since the base is then
// ambiguous, and the cast through IUIListObject picks one path.
IUIObject* ScriptApiEngineAccess::ControlOnCollider(Collider* collider)
{
    if (collider == nullptr)
        return nullptr;
    Ref<GameObject> gameObject = AsComponent(collider)->get_ownerGameObject();
    // A missing owner leaves the component empty. Both casts below turn a null pointer into null,
    // so that case needs no test of its own.
    Ref<Component> component = gameObject.Get() != nullptr ? gameObject->GetComponent(KitScriptApi::s_ControlInterface.Get()) : Ref<Component>();
    System::Object* found = reinterpret_cast<System::Object*>(component.Get());
    // Kit controls are script classes that implement the C++ interface too.
    if (IUIObject* control = dynamic_cast<IUIObject*>(found))
        return control;
    // A list entry reaches the interface along two paths; the list's is the one it answers to.
    return dynamic_cast<IUIListObject*>(found);
}
// Null gives empty text, so the name of HitGameObject's result can be asked for without testing it
// first.
std::string ScriptApiEngineAccess::NameOf(GameObject* gameObject)
{
    return gameObject != nullptr ? ToText(gameObject->get_name()) : std::string();
}

// The setting belongs to the keyboard class and not to one keyboard, so no open keyboard is needed
// to change it.
void ScriptApiEngineAccess::SetKeyboardHideInput(bool hide) { TouchScreenKeyboard::set_hideInput(hide); }
// Both `text` and `placeholder` in the request are dereferenced, so neither may be null; an empty
// string is fine. The keyboard type is cast unchecked and must be a value of the script enum.
TouchScreenKeyboard* ScriptApiEngineAccess::OpenKeyboard(const KeyboardOpenRequest& request)
{
    // Made through the script class: its constructor hands the engine the
    // argument record the native constructor reads.
    Durnex::Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::CreateAndShowFull(
        Durnex::NewString(request.text->c_str()), static_cast<TouchScreenKeyboardType>(request.keyboardType), request.autoCorrect,
        request.multiline, request.secure, request.alert, Durnex::NewString(request.placeholder->c_str()));
    // The reference ends with this call and only the raw pointer leaves, so the caller must hold
    // it where the script heap's collector can see it.
    return keyboard.Get();
}
// This and the other calls on an open keyboard dereference it directly, so they need a non-null
// result from OpenKeyboard.
std::string ScriptApiEngineAccess::KeyboardText(TouchScreenKeyboard* keyboard) { return ToText(keyboard->get_text()); }
void ScriptApiEngineAccess::SetKeyboardText(TouchScreenKeyboard* keyboard, const std::string& text)
{
    // The text passes as a zero-terminated string, so anything after an embedded zero character is
    // not handed over.
    keyboard->set_text(Durnex::NewString(text.c_str()));
}
bool ScriptApiEngineAccess::KeyboardActive(TouchScreenKeyboard* keyboard) { return keyboard->get_active(); }
void ScriptApiEngineAccess::SetKeyboardActive(TouchScreenKeyboard* keyboard, bool active) { keyboard->set_active(active); }
bool ScriptApiEngineAccess::KeyboardDone(TouchScreenKeyboard* keyboard) { return keyboard->get_done(); }
bool ScriptApiEngineAccess::KeyboardWasCanceled(TouchScreenKeyboard* keyboard) { return keyboard->get_wasCanceled(); }

void ScriptApiEngineAccess::LogError(const std::string& text) { KitScriptApi::LogError(text); }
void ScriptApiEngineAccess::LogWarning(const std::string& text) { KitScriptApi::LogWarning(text); }

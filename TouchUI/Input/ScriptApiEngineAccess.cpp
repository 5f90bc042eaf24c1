#include "TouchUI/Input/ScriptApiEngineAccess.h"
#include <algorithm>
#include <cstring>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/TouchScreenKeyboard.h"
#include "ScriptAPI/Transform.h"
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Lists/IUIListObject.h"
#include "TouchUI/KitLiterals.h"

using namespace OrvelEngine;

namespace
{
typedef System::Object* ObjectPtr;

using KitScriptApi::AsObject;

std::string ToText(ScriptingStringPtr text)
{
    if (text == nullptr)
        return std::string();
    const EngineString utf8 = ScriptStringToUtf8(text);
    return std::string(utf8.c_str(), utf8.size());
}

ScriptCall<int32_t()> s_TouchCount("OrvelEngine.Input::get_touchCount()");
ScriptCall<Touch(int32_t)> s_GetTouch("OrvelEngine.Input::GetTouch(int)");
ScriptCall<bool(int32_t)> s_GetMouseButton("OrvelEngine.Input::GetMouseButton(int)");
ScriptCall<void(Vector3*)> s_MousePosition("OrvelEngine.Input::INTERNAL_get_mousePosition(OrvelEngine.Vector3&)");
ScriptCall<float(ScriptingStringPtr)> s_GetAxis("OrvelEngine.Input::GetAxis(string)");
ScriptCall<bool(ScriptingStringPtr)> s_GetButton("OrvelEngine.Input::GetButton(string)");
ScriptCall<bool(int32_t)> s_GetKeyDown("OrvelEngine.Input::GetKeyDownInt(int)");
ScriptCall<ScriptingStringPtr()> s_InputString("OrvelEngine.Input::get_inputString()");
ScriptCall<float()> s_Realtime("OrvelEngine.Time::get_realtimeSinceStartup()");
ScriptCall<float()> s_GameTime("OrvelEngine.Time::get_time()");
ScriptCall<int32_t()> s_FrameCount("OrvelEngine.Time::get_frameCount()");
ScriptCall<bool()> s_IsEditor("OrvelEngine.Application::get_isEditor()");
ScriptCall<ScriptingStringPtr()> s_DeviceModel("OrvelEngine.SystemInfo::get_deviceModel()");
ScriptCall<ObjectPtr()> s_MainCamera("OrvelEngine.Camera::get_main()");
ScriptCall<bool(ObjectPtr, ObjectPtr)> s_CompareObjects(
    "OrvelEngine.Object::CompareBaseObjectsInternal(OrvelEngine.Object,OrvelEngine.Object)");
ScriptCall<ObjectPtr(ObjectPtr)> s_ComponentGameObject("OrvelEngine.Component::InternalGetGameObject()");
ScriptCall<ObjectPtr(ObjectPtr)> s_ComponentTransform("OrvelEngine.Component::InternalGetTransform()");
ScriptCall<bool(ObjectPtr)> s_ActiveInHierarchy("OrvelEngine.GameObject::get_activeInHierarchy()");
ScriptCall<void(ObjectPtr, Vector3*)> s_Position("OrvelEngine.Transform::INTERNAL_get_position(OrvelEngine.Vector3&)");
// The physics layer's scene queries: origin and direction by reference, the
// nearest hit written in place, every hit answered as a script array.
ScriptCall<bool(Vector3*, Vector3*, RaycastHit*, float, int32_t)> s_Raycast(
    "OrvelEngine.Physics::INTERNAL_CALL_Internal_Raycast(OrvelEngine.Vector3&,OrvelEngine.Vector3&,OrvelEngine.RaycastHit&,single,int)");
ScriptCall<ScriptingArrayPtr(Vector3*, Vector3*, float, int32_t)> s_RaycastAll(
    "OrvelEngine.Physics::INTERNAL_CALL_RaycastAll(OrvelEngine.Vector3&,OrvelEngine.Vector3&,single,int)");
ScriptCall<ObjectPtr(ObjectPtr, ScriptingStringPtr)> s_GetComponentByName("OrvelEngine.GameObject::GetComponentByName(string)");
ScriptCall<ScriptingStringPtr(ObjectPtr)> s_GetName("OrvelEngine.Object::get_name()");
ScriptCall<void(bool)> s_SetHideInput("OrvelEngine.TouchScreenKeyboard::set_hideInput(bool)");
ScriptCall<ScriptingStringPtr(ObjectPtr)> s_KeyboardText("OrvelEngine.TouchScreenKeyboard::get_text()");
ScriptCall<void(ObjectPtr, ScriptingStringPtr)> s_SetKeyboardText("OrvelEngine.TouchScreenKeyboard::set_text(string)");
ScriptCall<bool(ObjectPtr)> s_KeyboardActive("OrvelEngine.TouchScreenKeyboard::get_active()");
ScriptCall<void(ObjectPtr, bool)> s_SetKeyboardActive("OrvelEngine.TouchScreenKeyboard::set_active(bool)");
ScriptCall<bool(ObjectPtr)> s_KeyboardDone("OrvelEngine.TouchScreenKeyboard::get_done()");
ScriptCall<bool(ObjectPtr)> s_KeyboardCanceled("OrvelEngine.TouchScreenKeyboard::get_wasCanceled()");
} // namespace

int32_t ScriptApiEngineAccess::TouchCount() { return s_TouchCount(); }
Touch ScriptApiEngineAccess::GetTouch(int32_t index) { return s_GetTouch(index); }
bool ScriptApiEngineAccess::GetMouseButton(int32_t button) { return s_GetMouseButton(button); }
Vector3 ScriptApiEngineAccess::MousePosition()
{
    Vector3 position{};
    s_MousePosition(&position);
    return position;
}
float ScriptApiEngineAccess::GetAxis(const char* name) { return s_GetAxis(NewScriptString(name)); }
bool ScriptApiEngineAccess::GetButton(const char* name) { return s_GetButton(NewScriptString(name)); }
bool ScriptApiEngineAccess::GetKeyDown(int32_t keyCode) { return s_GetKeyDown(keyCode); }
std::string ScriptApiEngineAccess::InputString() { return ToText(s_InputString()); }

float ScriptApiEngineAccess::RealtimeSinceStartup() { return s_Realtime(); }
float ScriptApiEngineAccess::GameTime() { return s_GameTime(); }
int32_t ScriptApiEngineAccess::FrameCount() { return s_FrameCount(); }
bool ScriptApiEngineAccess::IsEditor() { return s_IsEditor(); }
std::string ScriptApiEngineAccess::DeviceModel() { return ToText(s_DeviceModel()); }

Camera* ScriptApiEngineAccess::MainCamera() { return reinterpret_cast<Camera*>(s_MainCamera()); }
bool ScriptApiEngineAccess::IsLive(Camera* camera) { return camera != nullptr && !s_CompareObjects(AsObject(camera), nullptr); }
bool ScriptApiEngineAccess::IsActiveInHierarchy(Camera* camera)
{
    return s_ActiveInHierarchy(s_ComponentGameObject(AsObject(camera)));
}
Transform* ScriptApiEngineAccess::CameraTransform(Camera* camera)
{
    return reinterpret_cast<Transform*>(s_ComponentTransform(AsObject(camera)));
}
Ray ScriptApiEngineAccess::ScreenPointToRay(Camera* camera, Vector3 screenPoint)
{
    return KitScriptApi::s_ScreenPointToRay(AsObject(camera), &screenPoint);
}
Vector3 ScriptApiEngineAccess::Position(Transform* transform)
{
    Vector3 position{};
    s_Position(AsObject(transform), &position);
    return position;
}
Vector3 ScriptApiEngineAccess::ForwardAxis(Transform* transform)
{
    return transform->TransformDirection(Vector3{0.0F, 0.0F, 1.0F});
}

bool ScriptApiEngineAccess::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int32_t layerMask)
{
    Vector3 origin = ray.m_Origin;
    Vector3 direction = ray.m_Direction;
    return s_Raycast(&origin, &direction, &hit, maxDistance, layerMask);
}
int32_t ScriptApiEngineAccess::RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask, RaycastHit* hits, int32_t capacity)
{
    Vector3 origin = ray.m_Origin;
    Vector3 direction = ray.m_Direction;
    ScriptingArrayPtr found = s_RaycastAll(&origin, &direction, maxDistance, layerMask);
    const int32_t count = found != nullptr ? std::min(ScriptArrayLength(found), capacity) : 0;
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(&hits[i], ScriptArrayElementAddress(found, i, sizeof(RaycastHit)), sizeof(RaycastHit));
    return count;
}
Transform* ScriptApiEngineAccess::HitTransform(const RaycastHit& hit)
{
    return hit.m_Collider.Get() != nullptr ? reinterpret_cast<Transform*>(s_ComponentTransform(AsObject(hit.m_Collider.Get()))) : nullptr;
}
GameObject* ScriptApiEngineAccess::HitGameObject(const RaycastHit& hit)
{
    return hit.m_Collider.Get() != nullptr ? reinterpret_cast<GameObject*>(s_ComponentGameObject(AsObject(hit.m_Collider.Get()))) : nullptr;
}
IUIObject* ScriptApiEngineAccess::ControlOnCollider(Collider* collider)
{
    if (collider == nullptr)
        return nullptr;
    ObjectPtr gameObject = s_ComponentGameObject(AsObject(collider));
    ObjectPtr component = gameObject != nullptr ? s_GetComponentByName(gameObject, NewScriptString(KitLiterals::kControlInterfaceName)) : nullptr;
    // Kit controls are script classes that implement the C++ interface too.
    if (IUIObject* control = dynamic_cast<IUIObject*>(component))
        return control;
    // A list entry reaches the interface along two paths; the list's is the one it answers to.
    return dynamic_cast<IUIListObject*>(component);
}
std::string ScriptApiEngineAccess::NameOf(GameObject* gameObject)
{
    return gameObject != nullptr ? ToText(s_GetName(AsObject(gameObject))) : std::string();
}

void ScriptApiEngineAccess::SetKeyboardHideInput(bool hide) { s_SetHideInput(hide); }
TouchScreenKeyboard* ScriptApiEngineAccess::OpenKeyboard(const KeyboardOpenRequest& request)
{
    // Made through the script class: its constructor hands the engine the
    // argument record the native constructor reads.
    Durnex::Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::CreateAndShowFull(
        Durnex::NewString(request.text->c_str()), static_cast<TouchScreenKeyboardType>(request.keyboardType), request.autoCorrect,
        request.multiline, request.secure, request.alert, Durnex::NewString(request.placeholder->c_str()));
    return keyboard.Get();
}
std::string ScriptApiEngineAccess::KeyboardText(TouchScreenKeyboard* keyboard) { return ToText(s_KeyboardText(AsObject(keyboard))); }
void ScriptApiEngineAccess::SetKeyboardText(TouchScreenKeyboard* keyboard, const std::string& text)
{
    s_SetKeyboardText(AsObject(keyboard), NewScriptString(text.c_str()));
}
bool ScriptApiEngineAccess::KeyboardActive(TouchScreenKeyboard* keyboard) { return s_KeyboardActive(AsObject(keyboard)); }
void ScriptApiEngineAccess::SetKeyboardActive(TouchScreenKeyboard* keyboard, bool active) { s_SetKeyboardActive(AsObject(keyboard), active); }
bool ScriptApiEngineAccess::KeyboardDone(TouchScreenKeyboard* keyboard) { return s_KeyboardDone(AsObject(keyboard)); }
bool ScriptApiEngineAccess::KeyboardWasCanceled(TouchScreenKeyboard* keyboard) { return s_KeyboardCanceled(AsObject(keyboard)); }

void ScriptApiEngineAccess::LogError(const std::string& text) { KitScriptApi::LogError(text); }
void ScriptApiEngineAccess::LogWarning(const std::string& text)
{
    KitScriptApi::s_Log(KitScriptApi::kLogWarning, NewScriptString(text.c_str()), nullptr);
}

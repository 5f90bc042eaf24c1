// Native bodies of the input script calls. Each is registered under
// its script-side name; strings arrive as script strings.
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include <mutex>
#include <string>
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Math.h"
#include <vector>
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Misc/GameControllerNames.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/TouchTable.h"

namespace
{
template<class Query>
auto WithManager(Query query, decltype(query(*InputManager::Get())) fallback)
{
    InputManager* manager = InputManager::Get();
    return manager != nullptr ? query(*manager) : fallback;
}

float Input_GetAxis(ScriptingStringPtr name)
{
    const ScopedScriptStringUtf8 text(name);
    return WithManager([&](InputManager& input) { return input.GetAxis(text.View()); }, 0.0f);
}

float Input_GetAxisRaw(ScriptingStringPtr name)
{
    const ScopedScriptStringUtf8 text(name);
    return WithManager([&](InputManager& input) { return input.GetAxisRaw(text.View()); }, 0.0f);
}

bool Input_GetButton(ScriptingStringPtr name)
{
    const ScopedScriptStringUtf8 text(name);
    return WithManager([&](InputManager& input) { return input.GetButton(text.View()); }, false);
}

bool Input_GetButtonDown(ScriptingStringPtr name)
{
    const ScopedScriptStringUtf8 text(name);
    return WithManager([&](InputManager& input) { return input.GetButtonDown(text.View()); }, false);
}

bool Input_GetButtonUp(ScriptingStringPtr name)
{
    const ScopedScriptStringUtf8 text(name);
    return WithManager([&](InputManager& input) { return input.GetButtonUp(text.View()); }, false);
}

bool Input_GetMouseButton(int32_t button)
{
    return WithManager([&](InputManager& input) { return input.GetMouseButton(button); }, false);
}

bool Input_GetMouseButtonDown(int32_t button)
{
    return WithManager([&](InputManager& input) { return input.GetMouseButtonDown(button); }, false);
}

bool Input_GetMouseButtonUp(int32_t button)
{
    return WithManager([&](InputManager& input) { return input.GetMouseButtonUp(button); }, false);
}

void Input_INTERNAL_get_mousePosition(Vector3f* out)
{
    const Vector2f position = WithManager([](InputManager& input) { return input.GetMousePosition(); }, Vector2f(0.0f, 0.0f));
    *out = Vector3f(position.x, position.y, 0.0f);
}

void Input_INTERNAL_get_mouseScrollDelta(Vector3f* out)
{
    const Vector2f delta = WithManager([](InputManager& input) { return input.GetMouseScrollDelta(); }, Vector2f(0.0f, 0.0f));
    *out = Vector3f(delta.x, delta.y, 0.0f);
}

ScriptingStringPtr Input_get_inputString()
{
    const std::string text = WithManager([](InputManager& input) { return input.GetInputString(); }, std::string());
    return NewScriptString(text.c_str());
}

void Input_set_imeCompositionMode(int32_t mode)
{
    if (InputManager* manager = InputManager::Get())
        manager->SetIMECompositionMode(mode);
}

ScriptingStringPtr Input_get_compositionString()
{
    const std::string text = WithManager([](InputManager& input) { return input.GetCompositionString(); }, std::string());
    return NewScriptString(text.c_str());
}

void Input_INTERNAL_set_compositionCursorPos(const Vector2f* position)
{
    if (InputManager* manager = InputManager::Get())
        manager->SetCompositionCursorPos(*position);
}

// With no controller connected (nearly always, for a touch game that polls
// each second) the answer is one empty array, kept for the runtime start that
// made it: it holds no element a script could change, and a poll takes no
// block of the script heap.
ScriptingArrayPtr SharedEmptyNames(ScriptClass stringClass)
{
    static std::mutex s_Lock;
    static ScriptObjectHandle s_Handle = 0;
    static uint32_t s_Start = 0;
    static ScriptClass s_Class = nullptr;
    std::lock_guard<std::mutex> lock(s_Lock);
    const uint32_t start = ScriptRuntimeStartCount();
    if (s_Handle == 0 || s_Start != start || s_Class != stringClass)
    {
        ScriptingArrayPtr empty = NewScriptArray(stringClass, 0);
        if (empty == nullptr)
            return nullptr;
        s_Handle = NewPinnedObjectHandle(reinterpret_cast<ScriptingObjectPtr>(empty));
        s_Start = start;
        s_Class = stringClass;
        return empty;
    }
    return reinterpret_cast<ScriptingArrayPtr>(ObjectHandleTarget(s_Handle));
}

ScriptingArrayPtr Input_GetJoystickNames()
{
    std::vector<std::string> names;
    OrvelGameControllerNames(names);
    ScriptingManager* scripting = ScriptingManagerInstance();
    ScriptClass stringClass = scripting != nullptr ? scripting->GetCommonClasses().string : nullptr;
    if (stringClass == nullptr)
        return nullptr;
    if (names.empty())
        return SharedEmptyNames(stringClass);
    ScriptingArrayPtr array = NewScriptArray(stringClass, static_cast<int32_t>(names.size()));
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < names.size(); ++i)
        SetScriptArrayRef(array, static_cast<int32_t>(i), reinterpret_cast<ScriptingObjectPtr>(NewScriptString(names[i].c_str())));
    return array;
}

} // namespace

bool InputGetKeyDownInt(int32_t code)
{
    if (code == 0)
        return false;
    if (!KeyStateSet::IsValid(code))
        ThrowOrvelException("Invalid KeyCode enum.");
    return WithManager([&](InputManager& input) { return input.GetKeyDown(code); }, false);
}

void RegisterInputInternalCalls()
{
    RegisterInternalCall("OrvelEngine.Input::GetKeyDownInt", &InputGetKeyDownInt);
    RegisterInternalCall("OrvelEngine.Input::GetAxis", &Input_GetAxis);
    RegisterInternalCall("OrvelEngine.Input::GetAxisRaw", &Input_GetAxisRaw);
    RegisterInternalCall("OrvelEngine.Input::GetButton", &Input_GetButton);
    RegisterInternalCall("OrvelEngine.Input::GetButtonDown", &Input_GetButtonDown);
    RegisterInternalCall("OrvelEngine.Input::GetButtonUp", &Input_GetButtonUp);
    RegisterInternalCall("OrvelEngine.Input::GetJoystickNames", &Input_GetJoystickNames);
    RegisterInternalCall("OrvelEngine.Input::GetMouseButton", &Input_GetMouseButton);
    RegisterInternalCall("OrvelEngine.Input::GetMouseButtonDown",
                         &Input_GetMouseButtonDown);
    RegisterInternalCall("OrvelEngine.Input::GetMouseButtonUp", &Input_GetMouseButtonUp);
    RegisterInternalCall("OrvelEngine.Input::get_touchCount", &InputGetTouchCount);
    RegisterInternalCall("OrvelEngine.Input::GetTouch", &InputGetTouch);
    RegisterInternalCall("OrvelEngine.Input::INTERNAL_get_mousePosition",
                         &Input_INTERNAL_get_mousePosition);
    RegisterInternalCall("OrvelEngine.Input::INTERNAL_get_mouseScrollDelta",
                         &Input_INTERNAL_get_mouseScrollDelta);
    RegisterInternalCall("OrvelEngine.Input::get_inputString", &Input_get_inputString);
    RegisterInternalCall("OrvelEngine.Input::set_imeCompositionMode",
                         &Input_set_imeCompositionMode);
    RegisterInternalCall("OrvelEngine.Input::get_compositionString",
                         &Input_get_compositionString);
    RegisterInternalCall("OrvelEngine.Input::INTERNAL_set_compositionCursorPos",
                         &Input_INTERNAL_set_compositionCursorPos);
}

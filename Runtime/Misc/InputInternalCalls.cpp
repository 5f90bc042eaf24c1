// Native bodies of the input and quit script calls. Each is registered under
// its script-side name; strings arrive as script strings.
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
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
    const EngineString text = ScriptStringToUtf8(name);
    return WithManager([&](InputManager& input) { return input.GetAxis(std::string_view(text.c_str(), text.size())); }, 0.0f);
}

float Input_GetAxisRaw(ScriptingStringPtr name)
{
    const EngineString text = ScriptStringToUtf8(name);
    return WithManager([&](InputManager& input) { return input.GetAxisRaw(std::string_view(text.c_str(), text.size())); }, 0.0f);
}

bool Input_GetButton(ScriptingStringPtr name)
{
    const EngineString text = ScriptStringToUtf8(name);
    return WithManager([&](InputManager& input) { return input.GetButton(std::string_view(text.c_str(), text.size())); }, false);
}

bool Input_GetButtonDown(ScriptingStringPtr name)
{
    const EngineString text = ScriptStringToUtf8(name);
    return WithManager([&](InputManager& input) { return input.GetButtonDown(std::string_view(text.c_str(), text.size())); }, false);
}

bool Input_GetButtonUp(ScriptingStringPtr name)
{
    const EngineString text = ScriptStringToUtf8(name);
    return WithManager([&](InputManager& input) { return input.GetButtonUp(std::string_view(text.c_str(), text.size())); }, false);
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

int32_t Input_get_touchCount()
{
    return static_cast<int32_t>(GetTouchCount());
}

void Application_Quit()
{
    if (InputManager* manager = InputManager::Get())
        manager->RequestQuit();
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

TouchInfo InputGetTouch(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= GetTouchCount())
        ThrowOrvelException("Index out of bounds.");
    TouchInfo touch;
    if (!GetTouchAt(static_cast<uint32_t>(index), touch))
        ThrowOrvelException("Internal error.");
    return touch;
}

void RegisterInputInternalCalls()
{
    RegisterInternalCall("OrvelEngine.Input::GetKeyDownInt", reinterpret_cast<const void*>(&InputGetKeyDownInt));
    RegisterInternalCall("OrvelEngine.Input::GetAxis", reinterpret_cast<const void*>(&Input_GetAxis));
    RegisterInternalCall("OrvelEngine.Input::GetAxisRaw", reinterpret_cast<const void*>(&Input_GetAxisRaw));
    RegisterInternalCall("OrvelEngine.Input::GetButton", reinterpret_cast<const void*>(&Input_GetButton));
    RegisterInternalCall("OrvelEngine.Input::GetButtonDown", reinterpret_cast<const void*>(&Input_GetButtonDown));
    RegisterInternalCall("OrvelEngine.Input::GetButtonUp", reinterpret_cast<const void*>(&Input_GetButtonUp));
    RegisterInternalCall("OrvelEngine.Input::GetMouseButton", reinterpret_cast<const void*>(&Input_GetMouseButton));
    RegisterInternalCall("OrvelEngine.Input::GetMouseButtonDown",
                         reinterpret_cast<const void*>(&Input_GetMouseButtonDown));
    RegisterInternalCall("OrvelEngine.Input::GetMouseButtonUp", reinterpret_cast<const void*>(&Input_GetMouseButtonUp));
    RegisterInternalCall("OrvelEngine.Input::get_touchCount", reinterpret_cast<const void*>(&Input_get_touchCount));
    RegisterInternalCall("OrvelEngine.Input::GetTouch", reinterpret_cast<const void*>(&InputGetTouch));
    RegisterInternalCall("OrvelEngine.Application::Quit", reinterpret_cast<const void*>(&Application_Quit));
}

/*
 * Forwards script input queries to the engine through call slots bound by name and signature. Most
 * methods are a single call that converts between script types and what the slot takes: enums
 * become integers, Refs become raw pointers, and vectors travel through the address of a local.
 * The exception is get_allTouches, which reads the touch count and then builds an array from one
 * call per touch. Registration handles the key, composition mode and touch types before Input
 * itself.
 */
#include "ScriptAPI/Input.h"
#include <new>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
using System::String;

namespace
{
// The engine function takes a plain integer, so GetKeyDown converts its KeyCode first.
SCRIPT_CALL_SLOT ScriptCall<bool(int32_t)> s_GetKeyDownInt("OrvelEngine.Input::GetKeyDownInt(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<float(String*)> s_GetAxis("OrvelEngine.Input::GetAxis(System.String)");
SCRIPT_CALL_SLOT ScriptCall<float(String*)> s_GetAxisRaw("OrvelEngine.Input::GetAxisRaw(System.String)");
SCRIPT_CALL_SLOT ScriptCall<bool(String*)> s_GetButton("OrvelEngine.Input::GetButton(System.String)");
SCRIPT_CALL_SLOT ScriptCall<bool(String*)> s_GetButtonDown("OrvelEngine.Input::GetButtonDown(System.String)");
SCRIPT_CALL_SLOT ScriptCall<bool(String*)> s_GetButtonUp("OrvelEngine.Input::GetButtonUp(System.String)");
SCRIPT_CALL_SLOT ScriptCall<System::Array*()> s_GetJoystickNames("OrvelEngine.Input::GetJoystickNames()");
SCRIPT_CALL_SLOT ScriptCall<bool(int32_t)> s_GetMouseButton("OrvelEngine.Input::GetMouseButton(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<bool(int32_t)> s_GetMouseButtonDown("OrvelEngine.Input::GetMouseButtonDown(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<bool(int32_t)> s_GetMouseButtonUp("OrvelEngine.Input::GetMouseButtonUp(System.Int32)");
// Vector results are written through a pointer, the C++ side of the & in the signature;
// GetStaticValue supplies the storage.
SCRIPT_CALL_SLOT ScriptCall<void(Vector3*)> s_GetMousePosition("OrvelEngine.Input::INTERNAL_get_mousePosition(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<void(Vector3*)> s_GetMouseScrollDelta("OrvelEngine.Input::INTERNAL_get_mouseScrollDelta(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<String*()> s_GetInputString("OrvelEngine.Input::get_inputString()");
SCRIPT_CALL_SLOT ScriptCall<int32_t()> s_GetTouchCount("OrvelEngine.Input::get_touchCount()");
// Unlike the vector calls, this one returns its struct by value, which lets get_allTouches
// construct each element straight from the result.
SCRIPT_CALL_SLOT ScriptCall<TouchInfo(int32_t)> s_GetTouch("OrvelEngine.Input::GetTouch(System.Int32)");
// The signature names the enum while the slot takes int32_t. The two agree because
// IMECompositionMode is declared with int32_t as its underlying type.
SCRIPT_CALL_SLOT ScriptCall<void(int32_t)> s_SetImeCompositionMode(
    "OrvelEngine.Input::set_imeCompositionMode(OrvelEngine.IMECompositionMode)");
SCRIPT_CALL_SLOT ScriptCall<String*()> s_GetCompositionString("OrvelEngine.Input::get_compositionString()");
SCRIPT_CALL_SLOT ScriptCall<void(Vector2*)> s_SetCompositionCursorPos(
    "OrvelEngine.Input::INTERNAL_set_compositionCursorPos(OrvelEngine.Vector2&)");

// The static value-type calls take no receiver: the address is all they pass.
template<class Value>
Value GetStaticValue(ScriptCall<void(Value*)>& call)
{
    // Value is deduced from the slot's pointer type, so one helper serves any such struct. The
    // local has to outlive the call, which writes into it, and is then returned by value.
    Value local{};
    call(&local);
    return local;
}
} // namespace

bool Input::GetKeyDown(KeyCode key) { return s_GetKeyDownInt(static_cast<int32_t>(key)); }
float Input::GetAxis(Ref<String> axisName) { return s_GetAxis(axisName.Get()); }
float Input::GetAxisRaw(Ref<String> axisName) { return s_GetAxisRaw(axisName.Get()); }
bool Input::GetButton(Ref<String> buttonName) { return s_GetButton(buttonName.Get()); }
bool Input::GetButtonDown(Ref<String> buttonName) { return s_GetButtonDown(buttonName.Get()); }
bool Input::GetButtonUp(Ref<String> buttonName) { return s_GetButtonUp(buttonName.Get()); }

Ref<Durnex::Array<Ref<String>>> Input::GetJoystickNames()
{
    // The slot returns an untyped System::Array*, so the cast is what gives callers an array of
    // strings.
    return Durnex::Cast<Durnex::Array<Ref<String>>>(s_GetJoystickNames());
}

bool Input::GetMouseButton(int32_t button) { return s_GetMouseButton(button); }
bool Input::GetMouseButtonDown(int32_t button) { return s_GetMouseButtonDown(button); }
bool Input::GetMouseButtonUp(int32_t button) { return s_GetMouseButtonUp(button); }
Vector3 Input::get_mousePosition() { return GetStaticValue(s_GetMousePosition); }
// The scroll delta is a Vector3, like the mouse position, because the slot fills a Vector3.
Vector3 Input::get_mouseScrollDelta() { return GetStaticValue(s_GetMouseScrollDelta); }
Ref<String> Input::get_inputString() { return Ref<String>(s_GetInputString()); }
int32_t Input::get_touchCount() { return s_GetTouchCount(); }
TouchInfo Input::GetTouch(int32_t index) { return s_GetTouch(index); }

Ref<Durnex::Array<TouchInfo>> Input::get_allTouches()
{
    // The count is read once: the array matches the frame it started in.
    const int32_t count = get_touchCount();
    // The array is made to be filled, so each element has to be written before it is returned. The
    // loop does that for indices 0 to count - 1: a count of 3 fills 0, 1 and 2, and a count of 0
    // skips the loop and returns an empty array.
    Ref<Durnex::Array<TouchInfo>> touches = Durnex::Array<TouchInfo>::NewToFill(count);
    // Each record is made in its element: the call writes it there, with no
    // copy through a temporary. The call is resolved once for the loop, which
    // is unrolled: the calls are short, and the loop's own count and branch
    // were a fifth of the array's cost.
    TouchInfo* elements = touches->Data();
    const auto getTouch = s_GetTouch.GetEntry();
#pragma GCC unroll 4
    for (int32_t i = 0; i < count; ++i)
        ::new (static_cast<void*>(elements + i)) TouchInfo(getTouch(i));
    return touches;
}

// The cast passes the enum's number, so Off reaches the engine as 2.
void Input::set_imeCompositionMode(IMECompositionMode mode) { s_SetImeCompositionMode(static_cast<int32_t>(mode)); }
Ref<String> Input::get_compositionString() { return Ref<String>(s_GetCompositionString()); }

void Input::set_compositionCursorPos(Vector2 position)
{
    // The slot wants an address. The copy lives until the call returns, and the caller's vector
    // stays as it was.
    Vector2 local = position;
    s_SetCompositionCursorPos(&local);
}

void RegisterInputClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // These three come first because the signatures of Input's methods use KeyCode,
    // IMECompositionMode and TouchInfo.
    RegisterKeyCodeClass(image);
    RegisterIMECompositionModeClass(image);
    RegisterTouchInfoClass(image);
    // Input has only static members, hence StaticClass. Of the methods listed, get_mouseAvailable
    // and get_touchAvailable have no slot: the header answers them with the constants false and
    // true.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "Input")
        .Method<&Input::GetKeyDown>("GetKeyDown")
        .Method<&Input::GetAxis>("GetAxis")
        .Method<&Input::GetAxisRaw>("GetAxisRaw")
        .Method<&Input::GetButton>("GetButton")
        .Method<&Input::GetButtonDown>("GetButtonDown")
        .Method<&Input::GetButtonUp>("GetButtonUp")
        .Method<&Input::GetJoystickNames>("GetJoystickNames")
        .Method<&Input::GetMouseButton>("GetMouseButton")
        .Method<&Input::GetMouseButtonDown>("GetMouseButtonDown")
        .Method<&Input::GetMouseButtonUp>("GetMouseButtonUp")
        .Method<&Input::get_mousePosition>("get_mousePosition")
        .Method<&Input::get_mouseScrollDelta>("get_mouseScrollDelta")
        .Method<&Input::get_inputString>("get_inputString")
        .Method<&Input::get_touchCount>("get_touchCount")
        .Method<&Input::GetTouch>("GetTouch")
        .Method<&Input::get_allTouches>("get_allTouches")
        .Method<&Input::get_mouseAvailable>("get_mouseAvailable")
        .Method<&Input::get_touchAvailable>("get_touchAvailable")
        .Method<&Input::set_imeCompositionMode>("set_imeCompositionMode")
        .Method<&Input::get_compositionString>("get_compositionString")
        .Method<&Input::set_compositionCursorPos>("set_compositionCursorPos")
        .Build();
}
} // namespace OrvelEngine

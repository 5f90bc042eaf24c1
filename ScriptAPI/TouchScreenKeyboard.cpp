/*
 * Opens and queries the on-screen keyboard by passing the script object itself to engine calls.
 * The factory methods narrow down to one constructor, which packs the settings into a block and
 * hands it over with the two strings. The engine's record hangs on m_Ptr, and the finalizer frees
 * it through Destroy. Platform support is worked out here from the platform number, without a
 * keyboard call.
 */
#include "ScriptAPI/TouchScreenKeyboard.h"
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/ScriptFieldOffset.h"

namespace OrvelEngine
{
using System::String;
using Arguments = TouchScreenKeyboard_InternalConstructorHelperArguments;

namespace TouchScreenKeyboardCalls
{
// The & in the text marks the block as passed by address, matching Arguments* in the signature.
// Instance calls take the object as a first argument that the text doesn't list.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, Arguments*, String*, String*)> s_ConstructorHelper(
    "OrvelEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
    "OrvelEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_Destroy("OrvelEngine.TouchScreenKeyboard::Destroy()");
SCRIPT_CALL_SLOT ScriptCall<String*(System::Object*)> s_GetText("OrvelEngine.TouchScreenKeyboard::get_text()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, String*)> s_SetText("OrvelEngine.TouchScreenKeyboard::set_text(System.String)");
SCRIPT_CALL_SLOT ScriptCall<void(bool)> s_SetHideInput("OrvelEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetActive("OrvelEngine.TouchScreenKeyboard::get_active()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, bool)> s_SetActive("OrvelEngine.TouchScreenKeyboard::set_active(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetDone("OrvelEngine.TouchScreenKeyboard::get_done()");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetWasCanceled("OrvelEngine.TouchScreenKeyboard::get_wasCanceled()");
} // namespace TouchScreenKeyboardCalls

namespace
{
// Gives exactly 1 or 0 as a 32-bit word, the form the flag fields of the arguments block hold.
uint32_t Flag(bool value)
{
    return value ? 1U : 0U;
}
} // namespace

// The engine finds its record right after the object header.
static_assert(ORVEL_SCRIPT_FIELD_OFFSET(TouchScreenKeyboard, m_Ptr) == 16);

void TouchScreenKeyboard::ctor(Ref<String> text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                               bool secure, bool alert, Ref<String> textPlaceholder)
{
    // The values are matched to the struct's fields by position, so two swapped flags would still
    // compile. NumberPad with only multiline set gives 4, 0, 1, 0, 0.
    Arguments arguments{static_cast<uint32_t>(keyboardType), Flag(autocorrection), Flag(multiline), Flag(secure), Flag(alert)};
    // The block is a local, so its address is good only until this constructor returns. The
    // strings travel beside it as plain object pointers.
    TouchScreenKeyboardCalls::s_ConstructorHelper(this, &arguments, text.Get(), textPlaceholder.Get());
}

void TouchScreenKeyboard::Destroy()
{
    TouchScreenKeyboardCalls::s_Destroy(this);
}

void TouchScreenKeyboard::Finalize()
{
    // Holds a script exception from Destroy so that the base finalizer still runs, much as a
    // finally block would; null means there is nothing to raise again.
    System::Exception* raised = nullptr;
    try
    {
        Destroy();
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        raised = wrapper.Exception();
    }
    System::Object::Finalize();
    if (raised != nullptr)
        Durnex::Raise(raised);
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::CreateAndShowFull(Ref<String> text, TouchScreenKeyboardType keyboardType,
                                                                bool autocorrection, bool multiline, bool secure, bool alert,
                                                                Ref<String> textPlaceholder)
{
    // New runs the constructor with these arguments, so their order must match ctor.
    return Durnex::New<TouchScreenKeyboard>(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::CreateAndShow(Ref<String> text, TouchScreenKeyboardType keyboardType,
                                                            bool autocorrection, bool multiline, bool secure)
{
    // Leaves alert off and passes a new string object for the placeholder, so the engine call gets
    // a string and not null.
    return CreateAndShowFull(text, keyboardType, autocorrection, multiline, secure, false, Durnex::NewString(""));
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::CreateAndShowPlain(Ref<String> text, TouchScreenKeyboardType keyboardType,
                                                                 bool autocorrection, bool multiline)
{
    // Turns secure off and goes on through CreateAndShow, so a change to the defaults there
    // reaches this method as well.
    return CreateAndShow(text, keyboardType, autocorrection, multiline, false);
}

Ref<String> TouchScreenKeyboard::get_text() { return Ref<String>(TouchScreenKeyboardCalls::s_GetText(this)); }
void TouchScreenKeyboard::set_text(Ref<String> text) { TouchScreenKeyboardCalls::s_SetText(this, text.Get()); }
bool TouchScreenKeyboard::get_active() { return TouchScreenKeyboardCalls::s_GetActive(this); }
void TouchScreenKeyboard::set_active(bool active) { TouchScreenKeyboardCalls::s_SetActive(this, active); }
bool TouchScreenKeyboard::get_done() { return TouchScreenKeyboardCalls::s_GetDone(this); }
bool TouchScreenKeyboard::get_wasCanceled() { return TouchScreenKeyboardCalls::s_GetWasCanceled(this); }
// The setting belongs to the one keyboard and not to an object, so this call carries no object
// pointer.
void TouchScreenKeyboard::set_hideInput(bool hide) { TouchScreenKeyboardCalls::s_SetHideInput(hide); }

bool TouchScreenKeyboard::get_platformSupported()
{
    // The listed numbers share one answer and any other number counts as unsupported: 11 gives
    // true, 12 gives false. A new platform must be added here and to the list in the header.
    switch (Application::get_platform())
    {
    case 8:
    case 11:
    case 21:
    case 22:
    case 23:
        return true;
    default:
        return false;
    }
}

void RegisterTouchScreenKeyboardClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // The layout enum is registered ahead of the class whose constructor and factories take it as
    // a parameter.
    RegisterTouchScreenKeyboardTypeClass(image);
    RegisterTouchScreenKeyboardArgumentsClass(image);
    // Destroy is public in C++ but private to scripts, which leave the freeing of the record to
    // the finalizer.
    ClassBuilder<TouchScreenKeyboard>(image, "OrvelEngine", "TouchScreenKeyboard")
        .Sealed()
        .Field("m_Ptr", &TouchScreenKeyboard::m_Ptr, {.flags = kFieldPrivate})
        .Constructor<&TouchScreenKeyboard::ctor>()
        .Method<&TouchScreenKeyboard::Destroy>("Destroy", {.flags = kMethodPrivate})
        .Method<&TouchScreenKeyboard::CreateAndShowFull>("CreateAndShowFull")
        .Method<&TouchScreenKeyboard::CreateAndShow>("CreateAndShow")
        .Method<&TouchScreenKeyboard::CreateAndShowPlain>("CreateAndShowPlain")
        .Method<&TouchScreenKeyboard::get_text>("get_text")
        .Method<&TouchScreenKeyboard::set_text>("set_text")
        .Method<&TouchScreenKeyboard::get_active>("get_active")
        .Method<&TouchScreenKeyboard::set_active>("set_active")
        .Method<&TouchScreenKeyboard::get_done>("get_done")
        .Method<&TouchScreenKeyboard::get_wasCanceled>("get_wasCanceled")
        .Method<&TouchScreenKeyboard::set_hideInput>("set_hideInput")
        .Method<&TouchScreenKeyboard::get_platformSupported>("get_platformSupported")
        .Build();
}
} // namespace OrvelEngine

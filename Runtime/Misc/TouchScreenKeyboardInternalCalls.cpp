// Native bodies of the OrvelEngine.TouchScreenKeyboard script calls. A
// script keyboard holds its ScreenKeyboard record in its native handle; a
// null self or a null handle answers the empty text and false.
#include "Runtime/Misc/TouchScreenKeyboardInternalCalls.h"
#include <cstdint>
#include <string>
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/ScreenKeyboard.h"
#include "Runtime/Misc/ScriptHandleField.h"


namespace
{

ScreenKeyboard* RecordOf(ScriptingObjectPtr self)
{
    return self != nullptr ? ScriptHandleField<ScreenKeyboard>(self) : nullptr;
}

void TouchScreenKeyboard_InternalConstructorHelper(ScriptingObjectPtr self, TouchScreenKeyboardConstructorArguments* arguments,
                                                   ScriptingStringPtr text, ScriptingStringPtr placeholder)
{
    RequireNonNull(self);
    RequireNonNull(arguments);
    const std::string textUtf8 = text != nullptr ? std::string(ScriptStringToUtf8(text).c_str()) : std::string();
    const std::string placeholderUtf8 =
        placeholder != nullptr ? std::string(ScriptStringToUtf8(placeholder).c_str()) : std::string();
    // Called again on the same object, the new record replaces the old one.
    ScreenKeyboard*& record = ScriptHandleField<ScreenKeyboard>(self);
    delete record;
    record = nullptr;
    record = new ScreenKeyboard(textUtf8.c_str(), static_cast<int32_t>(arguments->keyboardType),
                                arguments->autocorrection != 0, arguments->multiline != 0, arguments->secure != 0,
                                arguments->alert != 0, placeholderUtf8.c_str());
}

// The keyboard stays on screen as it is.
void TouchScreenKeyboard_Destroy(ScriptingObjectPtr self)
{
    if (ScreenKeyboard* keyboard = RecordOf(self))
    {
        delete keyboard;
        ScriptHandleField<ScreenKeyboard>(self) = nullptr;
    }
}

ScriptingStringPtr TouchScreenKeyboard_get_text(ScriptingObjectPtr self)
{
    const ScreenKeyboard* keyboard = RecordOf(self);
    return NewScriptString(keyboard != nullptr ? keyboard->GetText().c_str() : "");
}

void TouchScreenKeyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    if (ScreenKeyboard* keyboard = RecordOf(self))
        keyboard->SetText(text != nullptr ? ScriptStringToUtf8(text).c_str() : "");
}

void TouchScreenKeyboard_set_hideInput(bool hide)
{
    ScreenKeyboard::SetInputHidden(hide);
}

bool TouchScreenKeyboard_get_active(ScriptingObjectPtr self)
{
    const ScreenKeyboard* keyboard = RecordOf(self);
    return keyboard != nullptr && keyboard->IsActive();
}

void TouchScreenKeyboard_set_active(ScriptingObjectPtr self, bool active)
{
    if (ScreenKeyboard* keyboard = RecordOf(self))
        keyboard->SetActive(active);
}

bool TouchScreenKeyboard_get_done(ScriptingObjectPtr self)
{
    const ScreenKeyboard* keyboard = RecordOf(self);
    return keyboard != nullptr && keyboard->IsDone();
}

bool TouchScreenKeyboard_get_wasCanceled(ScriptingObjectPtr self)
{
    const ScreenKeyboard* keyboard = RecordOf(self);
    return keyboard != nullptr && keyboard->WasCanceled();
}
} // namespace

void RegisterTouchScreenKeyboardInternalCalls()
{
    RegisterInternalCall("OrvelEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                         &TouchScreenKeyboard_InternalConstructorHelper);
    RegisterInternalCall("OrvelEngine.TouchScreenKeyboard::Destroy", &TouchScreenKeyboard_Destroy);
    RegisterInternalCall("OrvelEngine.TouchScreenKeyboard::get_text", &TouchScreenKeyboard_get_text);
    RegisterInternalCall("OrvelEngine.TouchScreenKeyboard::set_text", &TouchScreenKeyboard_set_text);
    RegisterInternalCall("OrvelEngine.TouchScreenKeyboard::set_hideInput",
                         &TouchScreenKeyboard_set_hideInput);
    RegisterInternalCall("OrvelEngine.TouchScreenKeyboard::get_active",
                         &TouchScreenKeyboard_get_active);
    RegisterInternalCall("OrvelEngine.TouchScreenKeyboard::set_active",
                         &TouchScreenKeyboard_set_active);
    RegisterInternalCall("OrvelEngine.TouchScreenKeyboard::get_done", &TouchScreenKeyboard_get_done);
    RegisterInternalCall("OrvelEngine.TouchScreenKeyboard::get_wasCanceled",
                         &TouchScreenKeyboard_get_wasCanceled);
}

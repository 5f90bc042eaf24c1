// Native bodies of the OrvelEngine.TouchScreenKeyboard script calls. A
// script keyboard holds its ScreenKeyboard record in its native handle; a
// null self or a null handle answers the empty text and false.
#include "Runtime/Misc/TouchScreenKeyboardInternalCalls.h"
#include <climits>
#include <cstdint>
#include <string>
#include "Runtime/Core/Strings.h"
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

// A script text as the keyboard holds it: whole, by length (a NUL does not
// end it); null is "". The keyboard's text is Unicode, which a half of a
// surrogate pair standing alone is not: it converts to three bytes that are
// no UTF-8 (ED A0..BF xx), and each such half is kept as U+FFFD (the same
// length), so the text still reads back.
std::string KeyboardText(ScriptingStringPtr text)
{
    if (text == nullptr)
        return std::string();
    const EngineString converted = ScriptStringToUtf8(text);
    std::string utf8(converted.c_str(), converted.size());
    ReplaceLoneSurrogateHalves(utf8);
    return utf8;
}

// The keyboard's text as a script string, whole. The shell's keyboard hands
// back only Unicode: a byte that is none (from a shell of another make)
// reads as U+FFFD rather than emptying the text.
ScriptingStringPtr ScriptKeyboardText(const std::string& text)
{
    bool replaced = false;
    const std::string utf8 = ReplaceIllFormedUtf8(text, replaced);
    // No script string holds that much text (as a string too long for one).
    if (utf8.size() > static_cast<size_t>(INT32_MAX))
        ThrowScriptException("System", "OutOfMemoryException", "The keyboard's text is too long for a string");
    return NewScriptStringWithLength(utf8.data(), static_cast<int32_t>(utf8.size()));
}

void TouchScreenKeyboard_InternalConstructorHelper(ScriptingObjectPtr self, TouchScreenKeyboardConstructorArguments* arguments,
                                                   ScriptingStringPtr text, ScriptingStringPtr placeholder)
{
    RequireNonNull(self);
    RequireNonNull(arguments);
    const std::string textUtf8 = KeyboardText(text);
    const std::string placeholderUtf8 = KeyboardText(placeholder);
    // Called again on the same object, the new record replaces the old one.
    ScreenKeyboard*& record = ScriptHandleField<ScreenKeyboard>(self);
    delete record;
    record = nullptr;
    record = new ScreenKeyboard(textUtf8, static_cast<int32_t>(arguments->keyboardType), arguments->autocorrection != 0,
                                arguments->multiline != 0, arguments->secure != 0, arguments->alert != 0, placeholderUtf8);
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
    return ScriptKeyboardText(keyboard != nullptr ? keyboard->GetText() : std::string());
}

void TouchScreenKeyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    if (ScreenKeyboard* keyboard = RecordOf(self))
        keyboard->SetText(KeyboardText(text));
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

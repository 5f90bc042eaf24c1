// The UI manager's keyboard focus and the on-screen keyboard. Texts typed
// into a focused control are never logged: a secure field's text stays
// between the keyboard and the control.
#include <algorithm>
#include "ScriptAPI/InputClasses.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitScriptApi.h"

namespace
{
// The forward-delete key the editor keyboard reads.
constexpr int32_t kEditorDeleteKey = 127;

// The caret and the buffer count bytes of UTF-8 text; a letter is its lead
// byte and the continuation bytes after it, and is removed whole.
bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

size_t LetterStartBefore(const std::string& text, size_t at)
{
    size_t start = at - 1;
    while (start > 0 && IsContinuationByte(text[start]))
        --start;
    return start;
}

size_t LetterEndAfter(const std::string& text, size_t at)
{
    size_t end = at + 1;
    while (end < text.size() && IsContinuationByte(text[end]))
        ++end;
    return end;
}
} // namespace

void UIManager::set_KeyTarget(IUIObject* control)
{
    if (control != nullptr && !control->AcceptFocus())
        control = nullptr;
    if (IKeyFocusable* previous = dynamic_cast<IKeyFocusable*>(keyTarget))
        previous->OnFocusLost();
    keyTarget = control;
    if (control == nullptr)
    {
        if (keyboard != nullptr)
        {
            keyboard->set_active(false);
            keyboard = nullptr;
        }
        return;
    }
    IKeyFocusable* focusable = dynamic_cast<IKeyFocusable*>(control);
    if (focusable == nullptr)
        return; // an accepting control that is not keyboard-focusable simply holds the focus
    keyboardSettings = KeyboardSettings{};
    focusText = focusable->ReadTextForKeyboard(keyboardSettings);
    if (!KitScriptApi::IsEditor())
    {
        const std::string empty;
        const std::string& placeholder = focusable->get_clearPlaceholder() ? empty : focusText;
        OrvelEngine::TouchScreenKeyboard::set_hideInput(keyboardSettings.hideInput);
        // Made through the script class: its constructor hands the engine the
        // argument record the native constructor reads.
        keyboard = OrvelEngine::TouchScreenKeyboard::CreateAndShowFull(
                       Durnex::NewString(focusText.c_str()), static_cast<OrvelEngine::TouchScreenKeyboardType>(keyboardSettings.keyboardType),
                       keyboardSettings.autoCorrect, keyboardSettings.multiline, keyboardSettings.secure, keyboardSettings.alert,
                       Durnex::NewString(placeholder.c_str()))
                       .Get();
        if (keyboard != nullptr)
            keyboard->set_text(Durnex::NewString(focusText.c_str()));
    }
    caretIndex = keyboardSettings.caretIndex;
    textBuffer = focusText;
}

void UIManager::ForgetKeyTarget(IUIObject* control)
{
    if (control == nullptr || keyTarget != control)
        return;
    keyTarget = nullptr;
    if (keyboard != nullptr)
    {
        keyboard->set_active(false);
        keyboard = nullptr;
    }
}

int32_t UIManager::FirstDifference(const std::string* oldText, const std::string* newText)
{
    if (oldText == nullptr || newText == nullptr)
        return 0;
    const size_t common = std::min(oldText->size(), newText->size());
    for (size_t i = 0; i < common; ++i)
        if ((*oldText)[i] != (*newText)[i])
            return static_cast<int32_t>(LetterEndAfter(*newText, i)); // after the whole changed letter
    return static_cast<int32_t>(newText->size());
}

void UIManager::PollKeyboard()
{
    if (KitScriptApi::IsEditor())
    {
        PollEditorKeyboard();
        return;
    }
    if (keyboard == nullptr)
        return;
    // Held in a local: a single-line field clears the focus from inside
    // WriteTextFromKeyboard, and it must still hear that the keyboard closed.
    IKeyFocusable* focused = dynamic_cast<IKeyFocusable*>(keyTarget);
    if (focused == nullptr)
        return;
    const bool active = keyboard->get_active();
    const bool done = keyboard->get_done();
    const bool cancelled = keyboard->get_wasCanceled();
    if (active && !done && !cancelled)
    {
        const std::string text = KitScriptApi::Utf8(keyboard->get_text());
        if (text != focusText)
        {
            caretIndex = FirstDifference(&focusText, &text);
            focusText = text;
            focused->WriteTextFromKeyboard(focusText, caretIndex);
        }
        return;
    }
    // Done, closed or cancelled: a cancelled keyboard applies its text too.
    focusText = KitScriptApi::Utf8(keyboard->get_text());
    focusText = focused->WriteTextFromKeyboard(focusText, caretIndex);
    if (keyTarget != nullptr)
        set_KeyTarget(nullptr);
    else if (keyboard != nullptr)
    {
        keyboard->set_active(false);
        keyboard = nullptr;
    }
    focused->OnKeyboardClosed();
}

void UIManager::PollEditorKeyboard()
{
    IKeyFocusable* focused = dynamic_cast<IKeyFocusable*>(keyTarget);
    if (focused == nullptr)
        return;
    const std::string typed = KitScriptApi::Utf8(OrvelEngine::Input::get_inputString());
    const bool deletePressed = OrvelEngine::Input::GetKeyDown(static_cast<OrvelEngine::KeyCode>(kEditorDeleteKey));
    if (typed.empty() && !deletePressed)
        return;
    focusText = focused->get_Text();
    caretIndex = std::clamp(caretIndex, 0, static_cast<int32_t>(focusText.size()));
    textBuffer = focusText;
    for (char c : typed)
    {
        if (c == '\b')
        {
            if (caretIndex > 0)
            {
                const size_t start = LetterStartBefore(textBuffer, static_cast<size_t>(caretIndex));
                textBuffer.erase(start, static_cast<size_t>(caretIndex) - start);
                caretIndex = static_cast<int32_t>(start);
            }
        }
        else
        {
            textBuffer.insert(textBuffer.begin() + caretIndex, c);
            ++caretIndex;
        }
    }
    if (deletePressed && caretIndex < static_cast<int32_t>(textBuffer.size()))
    {
        const size_t at = static_cast<size_t>(caretIndex);
        textBuffer.erase(at, LetterEndAfter(textBuffer, at) - at);
    }
    focusText = focused->WriteTextFromKeyboard(textBuffer, caretIndex);
}

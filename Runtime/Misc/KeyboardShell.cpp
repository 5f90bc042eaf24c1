/*
 * Passes the engine's keyboard calls on to the one backend the shell has installed and keeps no
 * keyboard state of its own. The char pointer overloads turn their texts into strings and end in
 * the std::string ones, so the backend sees a single form.
 */
#include "Runtime/Misc/KeyboardShell.h"

namespace
{
KeyboardShellBackend* s_KeyboardBackend = nullptr;
} // namespace

// The pointer is borrowed and never deleted here, so the backend must stay alive until it is
// replaced or taken away.
void SetKeyboardShellBackend(KeyboardShellBackend* backend)
{
    s_KeyboardBackend = backend;
}

void OrvelOpenKeyboard(int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const std::string* text,
                       const std::string& placeholder)
{
    if (s_KeyboardBackend == nullptr)
        return;
    KeyboardOpenSettings settings;
    settings.keyboardType = keyboardType;
    settings.autocorrection = autocorrection;
    settings.multiline = multiline;
    settings.secure = secure;
    settings.alert = alert;
    // Only the pointer is passed, so a backend that needs the text after Open returns must copy
    // it.
    settings.text = text;
    settings.placeholder = placeholder;
    s_KeyboardBackend->Open(settings);
}

void OrvelOpenKeyboard(int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                       const char* placeholder)
{
    const std::string whole = text != nullptr ? text : "";
    // The std::string pointer picks the other overload, and whole lives until that call returns. A
    // null text stays null instead of becoming "".
    OrvelOpenKeyboard(keyboardType, autocorrection, multiline, secure, alert, text != nullptr ? &whole : nullptr,
                      placeholder != nullptr ? placeholder : "");
}

void OrvelCloseKeyboard()
{
    if (s_KeyboardBackend != nullptr)
        s_KeyboardBackend->Close();
}

void OrvelKeyboardStoreText(const std::string& text)
{
    if (s_KeyboardBackend != nullptr)
        s_KeyboardBackend->StoreText(text);
}

void OrvelKeyboardStoreText(const char* text)
{
    OrvelKeyboardStoreText(std::string(text != nullptr ? text : ""));
}

void OrvelKeyboardCopyText(std::string& text)
{
    text = s_KeyboardBackend != nullptr ? s_KeyboardBackend->CopyText() : std::string();
}

bool OrvelKeyboardShown()
{
    return s_KeyboardBackend != nullptr && s_KeyboardBackend->Shown();
}

bool OrvelKeyboardFinished()
{
    return s_KeyboardBackend != nullptr && s_KeyboardBackend->Finished();
}

bool OrvelKeyboardCancelled()
{
    return s_KeyboardBackend != nullptr && s_KeyboardBackend->Cancelled();
}

void OrvelKeyboardHideInput(bool hide)
{
    if (s_KeyboardBackend != nullptr)
        s_KeyboardBackend->HideInput(hide);
}

#include "Runtime/Misc/KeyboardShell.h"

namespace
{
KeyboardShellBackend* s_KeyboardBackend = nullptr;
} // namespace

void SetKeyboardShellBackend(KeyboardShellBackend* backend)
{
    s_KeyboardBackend = backend;
}

void OrvelOpenKeyboard(int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                       const char* placeholder)
{
    if (s_KeyboardBackend == nullptr)
        return;
    KeyboardOpenSettings settings;
    settings.keyboardType = keyboardType;
    settings.autocorrection = autocorrection;
    settings.multiline = multiline;
    settings.secure = secure;
    settings.alert = alert;
    settings.text = text;
    settings.placeholder = placeholder != nullptr ? placeholder : "";
    s_KeyboardBackend->Open(settings);
}

void OrvelCloseKeyboard()
{
    if (s_KeyboardBackend != nullptr)
        s_KeyboardBackend->Close();
}

void OrvelKeyboardStoreText(const char* text)
{
    if (s_KeyboardBackend != nullptr)
        s_KeyboardBackend->StoreText(text != nullptr ? text : "");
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

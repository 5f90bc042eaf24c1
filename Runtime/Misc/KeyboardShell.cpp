#include "Runtime/Misc/KeyboardShell.h"

namespace
{
KeyboardShellBackend* s_Backend = nullptr;
} // namespace

void SetKeyboardShellBackend(KeyboardShellBackend* backend)
{
    s_Backend = backend;
}

void OrvelOpenKeyboard(int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                       const char* placeholder)
{
    if (s_Backend == nullptr)
        return;
    KeyboardOpenSettings settings;
    settings.keyboardType = keyboardType;
    settings.autocorrection = autocorrection;
    settings.multiline = multiline;
    settings.secure = secure;
    settings.alert = alert;
    settings.text = text;
    settings.placeholder = placeholder != nullptr ? placeholder : "";
    s_Backend->Open(settings);
}

void OrvelCloseKeyboard()
{
    if (s_Backend != nullptr)
        s_Backend->Close();
}

void OrvelKeyboardStoreText(const char* text)
{
    if (s_Backend != nullptr)
        s_Backend->StoreText(text != nullptr ? text : "");
}

void OrvelKeyboardCopyText(std::string& text)
{
    text = s_Backend != nullptr ? s_Backend->CopyText() : std::string();
}

bool OrvelKeyboardShown()
{
    return s_Backend != nullptr && s_Backend->Shown();
}

bool OrvelKeyboardFinished()
{
    return s_Backend != nullptr && s_Backend->Finished();
}

bool OrvelKeyboardCancelled()
{
    return s_Backend != nullptr && s_Backend->Cancelled();
}

void OrvelKeyboardHideInput(bool hide)
{
    if (s_Backend != nullptr)
        s_Backend->HideInput(hide);
}

/*
 * Forwards a script keyboard object to the shell's single keyboard. The object keeps only its
 * opening settings; text and state are read from the shell at each call, so they may stem from
 * another object's keyboard.
 */
#include "Runtime/Misc/ScreenKeyboard.h"
#include "Runtime/Misc/KeyboardShell.h"

ScreenKeyboard::ScreenKeyboard(const std::string& text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure,
                               bool alert, const std::string& placeholder)
    : m_KeyboardType(keyboardType >= 0 && keyboardType <= kLastKeyboardType ? keyboardType : 0)
    , m_Placeholder(placeholder)
    , m_Autocorrection(autocorrection)
    , m_Multiline(multiline)
    , m_Secure(secure)
    , m_Alert(alert)
{
    // Last step, since Open reads the members set above; a type of 8 or -1 has already become 0 by
    // now.
    Open(&text);
}

void ScreenKeyboard::Open(const std::string* text) const
{
    OrvelOpenKeyboard(m_KeyboardType, m_Autocorrection, m_Multiline, m_Secure, m_Alert, text, m_Placeholder);
}

std::string ScreenKeyboard::GetText() const
{
    std::string text;
    OrvelKeyboardCopyText(text);
    return text;
}

void ScreenKeyboard::SetText(const std::string& text)
{
    OrvelKeyboardStoreText(text);
}

bool ScreenKeyboard::IsActive() const
{
    return OrvelKeyboardShown();
}

bool ScreenKeyboard::IsDone() const
{
    return OrvelKeyboardFinished();
}

bool ScreenKeyboard::WasCanceled() const
{
    return OrvelKeyboardCancelled();
}

void ScreenKeyboard::SetActive(bool active)
{
    // Reopening passes no text, so neither the constructor's text nor what was typed comes back.
    if (active)
        Open(nullptr);
    else
        OrvelCloseKeyboard();
}

void ScreenKeyboard::SetInputHidden(bool hidden)
{
    OrvelKeyboardHideInput(hidden);
}

#include "Platform/UIKit/OnScreenKeyboard.h"

namespace
{
// The keyboard's height in points: a phone's portrait keyboard, and the
// shorter number pads (types 4, 5 and 6).
constexpr double kKeyboardHeight = 216.0;
constexpr double kPadHeight = 180.0;

bool IsPad(int64_t keyboardType)
{
    return keyboardType == 4 || keyboardType == 5 || keyboardType == 6;
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}
} // namespace

OnScreenKeyboard& OnScreenKeyboard::Shared()
{
    static OnScreenKeyboard s_Keyboard;
    return s_Keyboard;
}

void OnScreenKeyboard::SetScreenSize(double width, double height)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    if (m_Shown && m_Observer != nullptr)
        m_Observer->KeyboardDidChangeFrame(Frame());
}

void OnScreenKeyboard::SetObserver(OnScreenKeyboardObserver* observer)
{
    m_Observer = observer;
}

void OnScreenKeyboard::SetTextInputSwitch(std::function<void(bool on)> textInputSwitch)
{
    m_TextInputSwitch = std::move(textInputSwitch);
}

KeyboardFrame OnScreenKeyboard::Frame() const
{
    if (!m_Shown)
        return KeyboardFrame{};
    const double height = IsPad(m_Traits.keyboardType) ? kPadHeight : kKeyboardHeight;
    return KeyboardFrame{0.0, m_ScreenHeight - height, m_ScreenWidth, height};
}

void OnScreenKeyboard::BeginEditing(const std::string& text, const TextInputTraits& traits)
{
    // The focus moving from one input to the next keeps the keyboard up.
    m_Traits = traits;
    m_Text = text;
    m_Editing = true;
    if (m_TextInputSwitch)
        m_TextInputSwitch(true);
    Show();
}

void OnScreenKeyboard::Show()
{
    const bool wasShown = m_Shown;
    m_Shown = true;
    if (m_Observer == nullptr)
        return;
    if (wasShown)
        m_Observer->KeyboardDidChangeFrame(Frame());
    else
        m_Observer->KeyboardDidShow(Frame());
}

void OnScreenKeyboard::EndEditing()
{
    if (!m_Editing)
        return;
    m_Editing = false;
    if (m_TextInputSwitch)
        m_TextInputSwitch(false);
    SystemHide();
}

void OnScreenKeyboard::SystemHide()
{
    if (!m_Shown)
        return;
    if (m_Observer != nullptr)
        m_Observer->KeyboardWillHide();
    m_Shown = false;
}

void OnScreenKeyboard::Type(const std::string& utf8)
{
    if (!m_Editing)
        return;
    for (char c : utf8)
    {
        // A single-line input takes no line breaks: its return key ends it.
        if ((c == '\n' || c == '\r') && !m_Traits.multiline)
        {
            Return();
            if (!m_Editing)
                return;
            continue;
        }
        m_Text.push_back(c);
    }
}

void OnScreenKeyboard::Backspace()
{
    if (!m_Editing || m_Text.empty())
        return;
    size_t end = m_Text.size() - 1;
    while (end > 0 && IsContinuationByte(m_Text[end]))
        --end;
    m_Text.erase(end);
}

void OnScreenKeyboard::Return()
{
    if (!m_Editing)
        return;
    if (m_Traits.multiline)
    {
        m_Text.push_back('\n');
        return;
    }
    if (m_Observer != nullptr && m_Observer->InputShouldReturn())
        EndEditing();
}

std::string OnScreenKeyboard::Description() const
{
    std::string text = m_Traits.multiline ? "text view" : "text field";
    text += ", keyboard type " + std::to_string(m_Traits.keyboardType);
    if (!m_Editing)
        return text + ", not editing";
    if (m_Traits.secure)
        return text + ", secure text";
    return text + ", text \"" + m_Text + "\"";
}

void OnScreenKeyboard::Reset()
{
    m_Editing = false;
    m_Shown = false;
    m_Text.clear();
    m_Traits = TextInputTraits{};
}

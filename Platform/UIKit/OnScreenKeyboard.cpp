#include "Platform/UIKit/OnScreenKeyboard.h"
#include <cstdint>
#include <cstdio>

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

// U+FFFD, which stands in for bytes that are no UTF-8.
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `at` (Unicode's table:
// no overlong forms, surrogates or code points past U+10FFFF), 0 if none.
size_t WellFormedSequenceLength(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
        return 0;
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (!IsContinuationByte(text[at + i]))
            return 0;
    return length;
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
    ++m_Session;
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
    // The engine refuses a text that is not UTF-8 whole, which would lose
    // everything typed before: a byte that is none types U+FFFD instead.
    bool replaced = false;
    for (size_t at = 0; at < utf8.size();)
    {
        const char c = utf8[at];
        // A single-line input takes no line breaks: its return key ends it.
        if ((c == '\n' || c == '\r') && !m_Traits.multiline)
        {
            Return();
            if (!m_Editing)
                break;
            ++at;
            continue;
        }
        const size_t length = WellFormedSequenceLength(utf8, at);
        if (length == 0)
        {
            m_Text += kReplacementCharacter;
            replaced = true;
            ++at;
            continue;
        }
        m_Text.append(utf8, at, length);
        at += length;
    }
    // The text itself is not logged: it may be a password.
    if (replaced)
        std::fprintf(stderr, "On-screen keyboard: typed bytes that are not UTF-8 were typed as U+FFFD\n");
}

void OnScreenKeyboard::Backspace()
{
    if (!m_Editing || m_Text.empty())
        return;
    // The last character when the text ends in a whole one; otherwise only
    // the last byte. The input's own text need not be UTF-8, and a stray
    // byte must not take the character before it along.
    const size_t size = m_Text.size();
    size_t start = size - 1;
    for (size_t back = 1; back <= 4 && back <= size; ++back)
    {
        if (IsContinuationByte(m_Text[size - back]))
            continue;
        if (WellFormedSequenceLength(m_Text, size - back) == back)
            start = size - back;
        break;
    }
    m_Text.erase(start);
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
    // The observer may move the focus on to another input while it is
    // asked: its agreement ends only the input the key was pressed in.
    const uint64_t session = m_Session;
    if (m_Observer != nullptr && m_Observer->InputShouldReturn() && m_Editing && m_Session == session)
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

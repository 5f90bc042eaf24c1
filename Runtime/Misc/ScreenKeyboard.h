#pragma once
#include <cstdint>
#include <string>

// The engine's record of one script keyboard object: the settings it
// opened the shell's keyboard with, so it can reopen it. The shell has one
// keyboard; every record's queries answer for it. Closing the keyboard does
// not free a record, and freeing one does not close the keyboard.
class ScreenKeyboard
{
public:
    // The platform's keyboard types run 0 (default) to 7 (e-mail address).
    static constexpr int32_t kLastKeyboardType = 7;

    // Stores the settings and opens the keyboard with them and the text. A
    // type outside 0..7 has no keyboard of its own: it opens the default one.
    // Texts are whole, NULs included.
    ScreenKeyboard(const std::string& text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                   const std::string& placeholder);

    std::string GetText() const;
    void SetText(const std::string& text);
    bool IsActive() const;
    bool IsDone() const;
    bool WasCanceled() const;
    // True reopens the keyboard empty with the stored settings; false closes it.
    void SetActive(bool active);
    static void SetInputHidden(bool hidden);

    int32_t GetKeyboardType() const { return m_KeyboardType; }

private:
    // Null opens the keyboard empty.
    void Open(const std::string* text) const;

    int32_t m_KeyboardType;
    std::string m_Placeholder;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
};

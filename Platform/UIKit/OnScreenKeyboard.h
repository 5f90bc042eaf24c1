#pragma once
// The platform's on-screen keyboard and the text input it types into, built
// for Linux: one process-wide keyboard that a text input (single-line field
// or multi-line view) brings up by taking the focus. Tests script the user
// (typing, backspace, the return key, the system hiding the keyboard); on a
// desktop the window's text input feeds the same calls while the switch the
// window installs is on. The typed text is never logged or echoed: the
// description of a secure input shows neither its text nor its length.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>

struct KeyboardFrame
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// How the focused input wants its keyboard.
struct TextInputTraits
{
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0; // 0 default, 1 off
    int64_t appearance = 0;         // 0 default, 1 alert
    bool secure = false;
    bool multiline = false;
    std::string placeholder;
    int64_t returnKeyType = 0; // 0 default, 9 Done
};

// What the keyboard tells the one who brought it up.
class OnScreenKeyboardObserver
{
public:
    virtual void KeyboardDidShow(const KeyboardFrame& frame) = 0;
    virtual void KeyboardDidChangeFrame(const KeyboardFrame& frame) = 0;
    virtual void KeyboardWillHide() = 0;
    // The return key of a single-line input; true lets it end the editing.
    virtual bool InputShouldReturn() = 0;

protected:
    ~OnScreenKeyboardObserver() = default;
};

class OnScreenKeyboard
{
public:
    static OnScreenKeyboard& Shared();

    // The screen in points: the keyboard rises from its bottom edge.
    void SetScreenSize(double width, double height);
    // Who hears the keyboard's notifications (null: nobody).
    void SetObserver(OnScreenKeyboardObserver* observer);
    // The desktop's text input goes on while an input has the focus.
    void SetTextInputSwitch(std::function<void(bool on)> textInputSwitch);

    // A text input takes the focus with its text: the keyboard shows.
    void BeginEditing(const std::string& text, const TextInputTraits& traits);
    // The input gives the focus up: the keyboard hides.
    void EndEditing();
    bool IsEditing() const { return m_Editing; }
    bool IsShown() const { return m_Shown; }
    KeyboardFrame Frame() const;

    const std::string& Text() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    const TextInputTraits& Traits() const { return m_Traits; }
    // The focused input's return key may be relabelled while it edits.
    void SetReturnKeyType(int64_t returnKeyType) { m_Traits.returnKeyType = returnKeyType; }

    // The user, scripted by tests or fed by the desktop's text input.
    void Type(const std::string& utf8);
    // Removes the last character (a whole UTF-8 sequence).
    void Backspace();
    // The return key: a new line in a multi-line input; a single-line input
    // asks the observer and ends the editing when it agrees.
    void Return();
    // The system takes the keyboard away (another application, a rotation
    // with no room); the input keeps the focus until it gives it up.
    void SystemHide();

    // For diagnostics: the input's kind, keyboard type and, unless it is
    // secure, its text.
    std::string Description() const;

    // Back to no input and no keyboard, settings kept (tests).
    void Reset();

private:
    void Show();

    OnScreenKeyboardObserver* m_Observer = nullptr;
    std::function<void(bool)> m_TextInputSwitch;
    TextInputTraits m_Traits;
    std::string m_Text;
    double m_ScreenWidth = 320.0;
    double m_ScreenHeight = 480.0;
    bool m_Editing = false;
    bool m_Shown = false;
    // Counts the inputs that took the focus, to tell one editing from the next.
    uint64_t m_Session = 0;
};

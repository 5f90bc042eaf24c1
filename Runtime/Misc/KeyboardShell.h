#pragma once
#include <cstdint>
#include <string>

// The shell's one on-screen keyboard, as the engine calls it. The shell
// installs its keyboard here when it starts; without one, opening and
// closing do nothing and the queries answer false and the empty text.
// Main thread only. Texts pass whole, by length: a script's text may hold
// NULs, and the keyboard keeps them.
// A null text opens the keyboard empty.
void OrvelOpenKeyboard(int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const std::string* text,
                       const std::string& placeholder);
// The same with texts that end at their first NUL (null: none, "").
void OrvelOpenKeyboard(int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                       const char* placeholder);
void OrvelCloseKeyboard();
void OrvelKeyboardStoreText(const std::string& text);
// Null stores "".
void OrvelKeyboardStoreText(const char* text);
void OrvelKeyboardCopyText(std::string& text);
bool OrvelKeyboardShown();
bool OrvelKeyboardFinished();
bool OrvelKeyboardCancelled();
void OrvelKeyboardHideInput(bool hide);

// What the shell's keyboard answers.
struct KeyboardOpenSettings
{
    int32_t keyboardType = 0;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    // Null opens the keyboard empty.
    const std::string* text = nullptr;
    std::string placeholder;
};

class KeyboardShellBackend
{
public:
    virtual void Open(const KeyboardOpenSettings& settings) = 0;
    virtual void Close() = 0;
    virtual void StoreText(const std::string& text) = 0;
    virtual std::string CopyText() = 0;
    virtual bool Shown() = 0;
    virtual bool Finished() = 0;
    virtual bool Cancelled() = 0;
    virtual void HideInput(bool hide) = 0;

protected:
    ~KeyboardShellBackend() = default;
};

// Null takes it away again.
void SetKeyboardShellBackend(KeyboardShellBackend* backend);

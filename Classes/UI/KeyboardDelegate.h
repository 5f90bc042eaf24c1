#pragma once
// The shell's one on-screen keyboard: the engine's keyboard calls arrive
// here and drive the platform keyboard (Platform/UIKit/OnScreenKeyboard),
// with an input bar of Done and Cancel above it that follows the keyboard's
// frame, stays away while the interface rotates, and hides for most
// keyboard types when scripts ask. On a desktop the window's text input is
// on while the input has the focus, and what the user types there edits it
// (Return is Done, Escape is Cancel). The text it hands back never reaches
// the log. Main thread only.
#include <cstdint>
#include <string>
#include "Platform/UIKit/OnScreenKeyboard.h"
#include "Runtime/Misc/KeyboardShell.h"

struct ScreenWindowEvent;

class KeyboardDelegate : public KeyboardShellBackend, public OnScreenKeyboardObserver
{
public:
    struct Request
    {
        // Null opens the input empty. Whole, NULs included.
        const std::string* text = nullptr;
        std::string placeholder;
        int64_t keyboardType = 0;
        int64_t autocorrectionType = 0;
        int64_t appearance = 0;
        bool multiline = false;
        bool secure = false;
    };

    // The launch makes the instance and installs it as the engine's keyboard;
    // a second call asserts and does nothing more.
    static void Initialize();
    // The instance, made on first use.
    static KeyboardDelegate& Instance();
    static bool Exists();
    // Takes the instance away (tests).
    static void Destroy();
    static void StartReorientation();
    static void FinishReorientation();
    // The window's typing events edit the focused input; false for any
    // other event.
    static bool HandleWindowTyping(const ScreenWindowEvent& event);

    void Show(const Request& request);
    // Ends the request: the input gives up the keyboard; done.
    void Hide();
    void ShowUI();
    void HideUI();
    void SystemHideKeyboard();
    void PositionInput(const KeyboardFrame& keyboard, double x, double y);
    void UpdateInputHidden();
    void ShouldHideInput(bool hide);
    KeyboardFrame QueryArea() const;
    std::string GetText() const;
    void SetText(const std::string& text);
    // The input bar's buttons.
    void TextInputDone() { Hide(); }
    void TextInputCancel();

    bool IsActive() const { return m_Active; }
    bool IsDone() const { return m_Done; }
    bool WasCanceled() const { return m_Canceled; }
    bool IsInputHidden() const { return m_InputHidden; }
    bool IsRotating() const { return m_Rotating; }
    // The bar (single-line) or the text view (multi-line) above the
    // keyboard; zero-sized while hidden.
    KeyboardFrame EditViewFrame() const { return m_EditHidden ? KeyboardFrame{} : m_EditFrame; }
    bool IsEditViewShown() const { return !m_EditHidden; }
    // The single-line field's width in the bar.
    double FieldWidth() const { return m_FieldWidth; }

    // The engine's side.
    void Open(const KeyboardOpenSettings& settings) override;
    void Close() override;
    void StoreText(const std::string& text) override { SetText(text); }
    std::string CopyText() override { return GetText(); }
    bool Shown() override { return m_Active; }
    bool Finished() override { return m_Done; }
    bool Cancelled() override { return m_Canceled; }
    void HideInput(bool hide) override;

    // The platform keyboard's notifications.
    void KeyboardDidShow(const KeyboardFrame& frame) override;
    void KeyboardDidChangeFrame(const KeyboardFrame& frame) override;
    void KeyboardWillHide() override;
    bool InputShouldReturn() override;

private:
    KeyboardDelegate() = default;
    static KeyboardDelegate& Storage();
    void ForgetState();
    double MainViewHeight() const;
    int64_t FieldReturnKeyType() const;

    std::string m_InitialText;
    // The input's text as it was when it gave the focus up.
    std::string m_Text;
    double m_FieldWidth = 0.0;
    TextInputTraits m_Traits;
    KeyboardFrame m_Area;
    KeyboardFrame m_EditFrame;
    int64_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
    // The input holds the focus (it is the platform's first responder).
    bool m_Editing = false;
    bool m_EditHidden = true;
    bool m_ViewToolbarHidden = false;
    // Queued showUI calls still to come; a hide in between cancels them.
    int64_t m_ShowGeneration = 0;
};

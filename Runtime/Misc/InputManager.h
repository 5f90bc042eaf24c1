#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Misc/AxisNameIndex.h"
#include "Runtime/Misc/InputAxis.h"
#include "Runtime/Misc/InputAxisList.h"
#include "Runtime/Misc/KeyNames.h"

// One bit per key code 0-569. Codes outside that range read as clear and
// are never set.
class KeyStateSet
{
public:
    bool Test(int32_t code) const
    {
        return IsValid(code) && (m_Words[static_cast<uint32_t>(code) / 64] >> (static_cast<uint32_t>(code) % 64) & 1u) != 0;
    }
    void Set(int32_t code)
    {
        if (IsValid(code))
            m_Words[static_cast<uint32_t>(code) / 64] |= uint64_t(1) << (static_cast<uint32_t>(code) % 64);
    }
    void Reset(int32_t code)
    {
        if (IsValid(code))
            m_Words[static_cast<uint32_t>(code) / 64] &= ~(uint64_t(1) << (static_cast<uint32_t>(code) % 64));
    }
    void Clear() { m_Words.fill(0); }
    bool None() const;
    static bool IsValid(int32_t code) { return code >= 0 && code < kKeyCodeCount; }

private:
    std::array<uint64_t, (kKeyCodeCount + 63) / 64> m_Words{};
};

// Turns low-level input into what scripts ask for: named axes and buttons,
// key, mouse-button and joystick-button states with their edges of this
// frame, joystick axes, the pointer, and the quit request. The axis list is
// its only serialized data. Main thread only.
class InputManager : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(InputManager, GlobalGameManager, 13)
    ORVEL_OBJECT_TRANSFERS()
public:
    typedef InputAxisList Axes;
    enum
    {
        kJoystickAxisCount = 20,
        kDefaultAxisCount = 18,
    };

    InputManager(MemoryLabel label, ObjectCreationMode mode);
    ~InputManager() override = default;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    // The manager in its slot, or null.
    static InputManager* Get();

    void CheckConsistency() override;
    void ResetToDefaults() override;

    // Once per frame before scripts run: the any-joystick row, then every
    // axis with the time manager's delta (0 without one).
    void ProcessInput();
    void ProcessInput(float deltaTime);
    void EndFrame();
    void ResetAll();

    // Key code 0 (no key) and codes outside 0-569 are ignored.
    void SetKeyState(int32_t code, bool down);
    bool GetKey(int32_t code) const { return m_KeysHeld.Test(code) || m_KeysDownThisFrame.Test(code); }
    bool GetKeyDown(int32_t code) const { return m_KeysDownThisFrame.Test(code); }
    bool GetKeyUp(int32_t code) const { return m_KeysUpThisFrame.Test(code); }
    // Button b is key code 323 + b; a button whose code falls outside 0-569
    // reads false.
    bool GetMouseButton(int32_t button) const;
    bool GetMouseButtonDown(int32_t button) const;
    bool GetMouseButtonUp(int32_t button) const;

    void SetJoystickAxis(int32_t joystick, int32_t axis, float value);
    float GetJoystickAxis(int32_t joystick, int32_t axis) const;

    float GetAxis(std::string_view name) const { return LargestOfNamed<&InputAxis::AxisValue>(name); }
    float GetAxisRaw(std::string_view name) const { return LargestOfNamed<&InputAxis::RawOrValue>(name); }
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;

    // The axis list to change, for as long as the caller likes: the list
    // counts its edits, and the queries by name rebuild their index at the
    // first query after one.
    Axes& GetAxes() { return m_Axes; }
    const Axes& GetAxes() const { return m_Axes; }
    void MakeDefaultAxes();
    void AppendJoystickDefaultAxes();

    Vector2f& MouseDelta() { return m_MouseDelta; }
    Vector2f& MouseScrollDelta() { return m_MouseScrollDelta; }
    Vector2f& MousePosition() { return m_MousePosition; }
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    const Vector2f& GetMouseScrollDelta() const { return m_MouseScrollDelta; }
    const Vector2f& GetMousePosition() const { return m_MousePosition; }

    const std::string& GetInputString() const { return m_InputString; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    // What the platform's input method is composing (UTF-8), shown at the caret until committed.
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }

    // Once set it stays set; the shell ends the process after the frame.
    void RequestQuit() { m_QuitRequested = true; }
    // Scripts may clear the request while they hear "OnApplicationQuit".
    void SetQuitRequested(bool requested) { m_QuitRequested = requested; }
    bool IsQuitRequested() const { return m_QuitRequested; }
    // A request to reset all input at the end of the frame in which it was
    // made; the GUI repaint clears it.
    void SetInputResetRequested(bool requested) { m_InputResetRequested = requested; }
    bool IsInputResetRequested() const { return m_InputResetRequested; }
    bool GetTouchesDriveMouseButtons() const { return m_TouchesDriveMouseButtons; }

    // The base class part, then m_Axes.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The axis queries: the candidate of largest magnitude among the axes of
    // the name, the first on ties. Inline while the index is current and
    // every axis it gives still has the name; the rest goes through the
    // index's rebuild.
    template<float (InputAxis::*Candidate)() const>
    float LargestOfNamed(std::string_view name) const
    {
        const int32_t first = m_NameIndex.FirstIfKnown(m_Axes, name);
        if (first == AxisNameIndex::kNone)
            return LargestOfNamedAfterRebuild<Candidate>(name);
        // The index has checked the first axis; the others are checked here.
        float best = 0.0f;
        for (int32_t i = first;;)
        {
            const float candidate = (m_Axes[static_cast<size_t>(i)].*Candidate)();
            if (std::fabs(candidate) > std::fabs(best))
                best = candidate;
            i = m_NameIndex.Next(i);
            if (i == AxisNameIndex::kNone)
                return best;
            if (!AxisNameIndex::Named(m_Axes[static_cast<size_t>(i)], name))
                return LargestOfNamedAfterRebuild<Candidate>(name);
        }
    }
    template<float (InputAxis::*Candidate)() const>
    float LargestOfNamedAfterRebuild(std::string_view name) const;
    void RebuildAnyJoystickRow();
    bool AnyButtonIn(const InputAxis& axis, const KeyStateSet& keys) const;

    Axes m_Axes;
    // Answers the by-name queries; main thread only, like the queries.
    mutable AxisNameIndex m_NameIndex;
    KeyStateSet m_KeysHeld;
    KeyStateSet m_KeysDownThisFrame;
    KeyStateSet m_KeysUpThisFrame;
    Vector2f m_MouseDelta;
    Vector2f m_MouseScrollDelta;
    Vector2f m_MousePosition;
    // Row 0 = any joystick, rows 1-11 = joystick 1-11.
    std::array<std::array<float, kJoystickAxisCount>, kJoystickRowCount> m_JoystickAxes{};
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    int32_t m_IMECompositionMode;
    bool m_QuitRequested;
    bool m_InputResetRequested = false;
    bool m_TouchesDriveMouseButtons;
};

// The native bodies of the input script calls that check their argument.
// Key code 1-569: went down this frame; 0: false; any other code raises the
// script exception "Invalid KeyCode enum.". Without a manager: false.
bool InputGetKeyDownInt(int32_t code);
// Registers the input and application-quit script calls by their names.
void RegisterInputInternalCalls();

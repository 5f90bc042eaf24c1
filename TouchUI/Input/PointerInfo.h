#pragma once
// The kit's pointer record: what the UI manager knows of one pointer on one
// UI camera, handed to controls by value.
#include <cstdint>
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Input/EngineObjects.h"

class IUIObject;

enum PointerType : int32_t
{
    kPointerMouse = 1,
    kPointerTouch = 2,
    kPointerRay = 4,
};

// The event of one poll. Polling makes None, Press, Release, Tap, Move and
// Drag; LeftTarget and ReleasedOutside come only from dispatch, on copies
// sent to the control that loses the pointer.
enum class InputEvent : int32_t
{
    None = 0,
    Press = 1,
    Release = 2,
    Tap = 3,
    Move = 4,
    LeftTarget = 5,
    ReleasedOutside = 6,
    Drag = 7,
};

// Filled by the focused control for the on-screen keyboard.
struct KeyboardSettings
{
    int32_t keyboardType = 0;
    bool autoCorrect = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    bool hideInput = false;
    int32_t caretIndex = 0;
};

struct POINTER_INFO
{
    int32_t pointerType = 0;
    OrvelEngine::Camera* camera = nullptr;
    int32_t slot = 0;
    int32_t id = 0;
    InputEvent eventKind = InputEvent::None;
    OrvelEngine::RaycastHit hit{};
    bool isDown = false;
    OrvelEngine::Vector3 pointerPos{};
    OrvelEngine::Vector3 pressPos{};
    OrvelEngine::Vector3 delta{};
    bool tapCandidate = false;
    OrvelEngine::Ray ray{};
    OrvelEngine::Ray lastRay{};
    float rayLength = 0.0F;
    IUIObject* target = nullptr;
    int32_t hitLayers = 0;
    bool passedUp = false;
    float pressTime = 0.0F;

    // A new press record with this id; the slot's configuration, the target
    // and passedUp stay as they are.
    void Reset(int32_t newId);
    // Every field of `other` but passedUp.
    void Copy(const POINTER_INFO& other);
    // The polled state of `other`; the hit is cleared, so a camera's record
    // never carries another camera's hit.
    void CopyState(const POINTER_INFO& other);
};

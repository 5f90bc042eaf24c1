#pragma once
// The engine services the UI manager calls, each one script call of the
// engine's script API (ScriptApiEngineAccess). One object serves the
// manager; tests put their stand-ins behind it where a subsystem is not
// built yet.
#include <cstdint>
#include <string>
#include "ScriptAPI/Ray.h"
#include "TouchUI/Input/EngineObjects.h"

class IUIObject;

struct KeyboardOpenRequest
{
    const std::string* text;
    int32_t keyboardType;
    bool autoCorrect;
    bool multiline;
    bool secure;
    bool alert;
    const std::string* placeholder;
};

class UIEngineAccess
{
public:
    virtual ~UIEngineAccess() = default;

    // Input (the touches the manager reads from the script API's Input)
    virtual bool GetMouseButton(int32_t button) = 0;
    virtual OrvelEngine::Vector3 MousePosition() = 0;
    virtual float GetAxis(const char* name) = 0;
    virtual bool GetButton(const char* name) = 0;
    virtual bool GetKeyDown(int32_t keyCode) = 0;
    virtual std::string InputString() = 0;

    // Time and application
    virtual float RealtimeSinceStartup() = 0;
    virtual float GameTime() = 0;
    virtual int32_t FrameCount() = 0;
    virtual bool IsEditor() = 0;
    virtual std::string DeviceModel() = 0;

    // Cameras and transforms
    virtual OrvelEngine::Camera* MainCamera() = 0;
    // Engine object equality with null: false for null and destroyed objects.
    virtual bool IsLive(OrvelEngine::Camera* camera) = 0;
    virtual bool IsActiveInHierarchy(OrvelEngine::Camera* camera) = 0;
    virtual OrvelEngine::Transform* CameraTransform(OrvelEngine::Camera* camera) = 0;
    virtual OrvelEngine::Ray ScreenPointToRay(OrvelEngine::Camera* camera, OrvelEngine::Vector3 screenPoint) = 0;
    virtual OrvelEngine::Vector3 Position(OrvelEngine::Transform* transform) = 0;
    virtual OrvelEngine::Vector3 ForwardAxis(OrvelEngine::Transform* transform) = 0;

    // Physics (the nearest hit the manager asks of the script API's Physics)
    // Every hit, up to `capacity` of them written; answers how many were written.
    virtual int32_t RaycastAll(const OrvelEngine::Ray& ray, float maxDistance, int32_t layerMask, OrvelEngine::RaycastHit* hits,
                               int32_t capacity) = 0;
    virtual OrvelEngine::Transform* HitTransform(const OrvelEngine::RaycastHit& hit) = 0;
    virtual OrvelEngine::GameObject* HitGameObject(const OrvelEngine::RaycastHit& hit) = 0;
    // The control on the hit collider's game object, found by the control
    // interface's name; null when it carries none.
    virtual IUIObject* ControlOnCollider(OrvelEngine::Collider* collider) = 0;
    virtual std::string NameOf(OrvelEngine::GameObject* gameObject) = 0;

    // On-screen keyboard
    virtual void SetKeyboardHideInput(bool hide) = 0;
    virtual OrvelEngine::TouchScreenKeyboard* OpenKeyboard(const KeyboardOpenRequest& request) = 0;
    virtual std::string KeyboardText(OrvelEngine::TouchScreenKeyboard* keyboard) = 0;
    virtual void SetKeyboardText(OrvelEngine::TouchScreenKeyboard* keyboard, const std::string& text) = 0;
    virtual bool KeyboardActive(OrvelEngine::TouchScreenKeyboard* keyboard) = 0;
    virtual void SetKeyboardActive(OrvelEngine::TouchScreenKeyboard* keyboard, bool active) = 0;
    virtual bool KeyboardDone(OrvelEngine::TouchScreenKeyboard* keyboard) = 0;
    virtual bool KeyboardWasCanceled(OrvelEngine::TouchScreenKeyboard* keyboard) = 0;

    // Log
    virtual void LogError(const std::string& text) = 0;
    virtual void LogWarning(const std::string& text) = 0;
};

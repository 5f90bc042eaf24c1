/*
 * Gives the engine services a concrete form: a class without data members that overrides each pure
 * virtual of UIEngineAccess, so one object covers input, time, cameras, physics, the keyboard and
 * the log. Engine pointers it returns are passed back into it, as the keyboard from OpenKeyboard
 * is into KeyboardText.
 */
#pragma once
// The UI manager's engine services as script calls of the engine's script
// API, each resolved once by its registered name. A call whose native body
// is not bound yet raises the missing-method exception naming it.
#include "TouchUI/Input/UIEngineAccess.h"

class ScriptApiEngineAccess : public UIEngineAccess
{
public:
    bool GetMouseButton(int32_t button) override;
    OrvelEngine::Vector3 MousePosition() override;
    float GetAxis(const char* name) override;
    bool GetButton(const char* name) override;
    bool GetKeyDown(int32_t keyCode) override;
    std::string InputString() override;

    float RealtimeSinceStartup() override;
    float GameTime() override;
    int32_t FrameCount() override;
    bool IsEditor() override;
    std::string DeviceModel() override;

    OrvelEngine::Camera* MainCamera() override;
    // A camera pointer can be non-null and still name a destroyed object, so this test, not a
    // comparison with nullptr, decides whether the camera may be used.
    bool IsLive(OrvelEngine::Camera* camera) override;
    bool IsActiveInHierarchy(OrvelEngine::Camera* camera) override;
    OrvelEngine::Transform* CameraTransform(OrvelEngine::Camera* camera) override;
    OrvelEngine::Ray ScreenPointToRay(OrvelEngine::Camera* camera, OrvelEngine::Vector3 screenPoint) override;
    OrvelEngine::Vector3 Position(OrvelEngine::Transform* transform) override;
    OrvelEngine::Vector3 ForwardAxis(OrvelEngine::Transform* transform) override;

    // The caller provides the array and must give it room for capacity entries. A result equal to
    // capacity can mean that further hits were left out.
    int32_t RaycastAll(const OrvelEngine::Ray& ray, float maxDistance, int32_t layerMask, OrvelEngine::RaycastHit* hits,
                       int32_t capacity) override;
    OrvelEngine::Transform* HitTransform(const OrvelEngine::RaycastHit& hit) override;
    OrvelEngine::GameObject* HitGameObject(const OrvelEngine::RaycastHit& hit) override;
    IUIObject* ControlOnCollider(OrvelEngine::Collider* collider) override;
    std::string NameOf(OrvelEngine::GameObject* gameObject) override;

    void SetKeyboardHideInput(bool hide) override;
    // The request carries pointers to its text and placeholder, not copies, so both strings must
    // stay alive during the call.
    OrvelEngine::TouchScreenKeyboard* OpenKeyboard(const KeyboardOpenRequest& request) override;
    std::string KeyboardText(OrvelEngine::TouchScreenKeyboard* keyboard) override;
    void SetKeyboardText(OrvelEngine::TouchScreenKeyboard* keyboard, const std::string& text) override;
    bool KeyboardActive(OrvelEngine::TouchScreenKeyboard* keyboard) override;
    void SetKeyboardActive(OrvelEngine::TouchScreenKeyboard* keyboard, bool active) override;
    bool KeyboardDone(OrvelEngine::TouchScreenKeyboard* keyboard) override;
    bool KeyboardWasCanceled(OrvelEngine::TouchScreenKeyboard* keyboard) override;

    void LogError(const std::string& text) override;
    void LogWarning(const std::string& text) override;
};

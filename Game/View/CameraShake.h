#pragma once
// Shakes its own object's local position around (0, 0, 0) on combat and
// pickup events, jumping between random points of falling strength: small
// shakes on hits and breaks (two draws in three), big ones on guarded
// kills, found items and shattered targets. A shake inside the cooldown of
// the last one is ignored; every shake ends at (0, 0, 0).
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

class CameraShake : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    float shakeDuration = 0.5F;
    float shakeMagnitude = 0.3F;
    int32_t pointCount = 20;
    Durnex::Ref<OrvelEngine::Transform> shaken;
    float interval = 0.0F;
    float lastShakeTime = 0.0F;
    float cooldown = 0.2F;

    // Engine callbacks.
    void Awake();
    void OnEnable();
    void OnDisable();

    void SmallShake();
    void BigShake();
    // By name.
    Durnex::Enumerator Shake();

private:
    void Begin(float duration, float magnitude, int32_t points);

    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;
    Handler m_SmallHandler;
    Handler m_BigHandler;
};

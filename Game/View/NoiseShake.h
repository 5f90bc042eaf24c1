#pragma once
// Shakes its own object's local position along 3D simplex noise on combat,
// pickup and boss events: full strength for the first half of the shake,
// fading to nothing over the second, positions snapped to 1/1000 (halves
// to even), then back to (0, 0, 0). Events inside the cooldown of the last
// shake are ignored; a small shake goes ahead on two draws in three.
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

class NoiseShake : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::Transform> shaken;
    float lastShakeTime = 0.0F;
    float cooldown = 0.2F;

    // Engine callbacks.
    void Awake();
    void OnEnable();
    void OnDisable();

    void SmallShake();
    void BigShake();
    Durnex::Enumerator Shake(float duration, float speed, float magnitude);

    // A coordinate on the 1/1000 grid, halves to the even neighbour.
    static float RoundToThousandth(float value);

private:
    void Begin(float duration, float speed, float magnitude);

    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;
    Handler m_SmallHandler;
    Handler m_BigHandler;
};

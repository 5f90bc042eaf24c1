#pragma once
// A shot that flies toward the registered player: straight along the way to
// where the player was at its start, or steering after the player's current
// position with a limited turn rate. It expires silently when its lifetime
// runs out; a hit (by name) plays its hit sound and shows its pooled hit
// effect. With no registered player it raises the null-reference error
// where it reads the player's position; a steering shot whose player is
// destroyed while it flies goes straight on the way it heads.
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"

class HomingShot : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    bool steer = false;
    float straightSpeed = 0.0F;
    float steerSpeed = 0.0F;
    float turnRate = 10.0F;
    float lifetime = 0.0F;
    bool rotateGraphics = false;
    Durnex::Ref<OrvelEngine::AudioClip> launchSound;
    Durnex::Ref<OrvelEngine::AudioClip> hitSound;
    float soundVolume = 1.0F;
    Durnex::Ref<System::String> hitEffect;
    Durnex::Ref<OrvelEngine::Transform> player;
    OrvelEngine::Vector3 direction{};
    Durnex::Ref<OrvelEngine::Transform> cachedTransform;
    Durnex::Ref<OrvelEngine::Transform> graphics;

    // Engine callbacks.
    void Awake();
    void Start();
    void Update();

    void Expire(bool withEffects);
    void Hit() { Expire(true); }

private:
    OrvelEngine::Vector3 PlayerPosition();
    OrvelEngine::Vector3 SteerTarget();
};

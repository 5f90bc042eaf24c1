#pragma once
// A shot that flies toward a fixed point its spawner sets before it starts:
// straight along the direction it had at start, or steering along its own
// x axis with a limited turn rate. It expires silently when its lifetime
// runs out; a hit (by name) plays its hit sound first. It deals no damage
// itself: a hit relay or an explosion on the same prefab does.
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"

class SeekingShot : public OrvelEngine::DurnexBehaviour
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
    OrvelEngine::Vector3 target{};
    OrvelEngine::Vector3 direction{};
    Durnex::Ref<OrvelEngine::Transform> cachedTransform;
    Durnex::Ref<OrvelEngine::Transform> graphics;

    // Engine callbacks.
    void Awake();
    void Start();
    void Update();

    void Expire(bool withEffects);
    void Hit() { Expire(true); }
};

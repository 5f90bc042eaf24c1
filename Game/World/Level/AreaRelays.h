#pragma once
// Relays that switch level objects with the SetActivated message: a box
// the player is inside of, the builder that makes such a box around an
// object at start-up, and the relay that follows a sprite's visibility.
#include <cstdint>
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class AreaRelay : public OrvelEngine::DurnexBehaviour
{
public:
    bool useParent = false;
    Durnex::Ref<OrvelEngine::GameObject> target;
    bool playerInside = false;

    void Start();
    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
    void OnTriggerExit2D(Durnex::Ref<OrvelEngine::Collider2D> other);
};

class AreaRelayBuilder : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    Durnex::Ref<OrvelEngine::GameObject> relayPrefab;
    OrvelEngine::Vector3 offset{0.0F, 0.0F, 0.0F};

    // Run once, at Awake, before the relay's own Start.
    void Awake() { Build(); }
    void Build();
};

class ActivationRelay : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::GameObject> target;

    void OnBecameVisible();
    void OnBecameInvisible();
};

class RelayInstaller : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::SpriteRenderer> targetRenderer;

    void Start();
};

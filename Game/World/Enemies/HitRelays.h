#pragma once
// Two trigger components that pass a contact on to what touched them, when
// that object lies on their target layer. `targetLayer` holds a layer index
// (not a bit mask): the index of "HitTarget" from the constructor on, or -1
// when no layer has that name, which then matches no object.
// StunRelay sends "Stun" with its amount and leaves a marker that lives as
// long as the stun; ContactRelay sends "ContactHit" with its amount, shows
// the pooled spark there and removes its own object (a shot that hits once).
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

class StunRelay : public OrvelEngine::DurnexBehaviour
{
public:
    float amount = 0.0F;
    // A prefab carrying a TimedDestroy.
    Durnex::Ref<OrvelEngine::GameObject> markerPrefab;
    OrvelEngine::LayerMask targetLayer{-1};

    StunRelay();
    void OnContact(Durnex::Ref<OrvelEngine::Collider2D> other);
};

class ContactRelay : public OrvelEngine::DurnexBehaviour
{
public:
    float amount = 0.0F;
    OrvelEngine::LayerMask targetLayer{-1};

    ContactRelay();
    void OnContact(Durnex::Ref<OrvelEngine::Collider2D> other);
};

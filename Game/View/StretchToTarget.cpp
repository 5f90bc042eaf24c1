/*
 * Makes a copy of a prefab and ties its vertical scale to a target's height. Spawn records the
 * spawn point's position once and creates the copy; SetStretching then starts or stops, by name,
 * the coroutine that rescales it every frame. Spawn has to come first, since Stretch throws
 * without a spawned object.
 */
#include "Game/View/StretchToTarget.h"
#include "Game/GameNames.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/MathValues.h"

using Durnex::Ref;
namespace E = OrvelEngine;

namespace
{
bool Exists(const Ref<E::Object>& object)
{
    return E::Object::op_Implicit(object);
}
} // namespace

void StretchToTarget::Spawn()
{
    if (!Exists(Ref<E::Object>(spawnPoint.Get())) || !Exists(prefab))
        Durnex::ThrowNullReferenceException("a stretch needs its prefab and spawn point");
    spawnPosition = spawnPoint->get_position();
    Ref<E::Object> copy = E::Object::InstantiateAt(prefab, spawnPosition, E::Quaternion::get_identityRotation());
    // A prefab given as one of its components copies the whole object too.
    spawnedObject = Durnex::As<E::GameObject>(copy);
    if (!spawnedObject)
    {
        if (Ref<E::Component> component = Durnex::As<E::Component>(copy))
            spawnedObject = component->get_ownerGameObject();
    }
    if (!spawnedObject)
        Durnex::ThrowNullReferenceException("a stretch's prefab made no game object");
    spawnedObject->get_transform()->SetParent(get_transform()->get_parentTransform());
}

void StretchToTarget::SetStretching(bool on)
{
    Ref<System::String> routine = Durnex::NewString(GameNames::kStretchRoutine);
    // Stopping first, even when switching on, keeps a repeated on from running two loops side by
    // side.
    StopCoroutine(routine);
    if (on)
        StartCoroutine(routine);
}

Durnex::Enumerator StretchToTarget::Stretch()
{
    if (!spawnedObject || !target)
        Durnex::ThrowNullReferenceException("a stretch needs its spawned object and target");
    Ref<E::Transform> stretched = spawnedObject->get_transform();
    // Read once: x and z are written back unchanged each frame, overriding changes made to them
    // elsewhere.
    E::Vector3 scale = stretched->get_localScale();
    for (;;)
    {
        // A spawn height of 5 and a target at 2 give a scale of 3; a target above the spawn point
        // gives a negative scale, which flips the copy.
        scale.y = spawnPosition.y - target->get_position().y;
        stretched->set_localScale(scale);
        co_yield nullptr;
    }
}

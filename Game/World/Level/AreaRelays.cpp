/*
 * Turns the player's presence in a box, or a sprite's visibility, into SetActivated messages for a
 * target object. The builder wraps its own object in a new holder and puts a relay box beside it,
 * so a broadcast to the holder reaches the object. The visibility relay is added at run time by
 * its installer and messages one object without its children. Both paths end in the same helper,
 * which throws on a null target.
 */
#include "Game/World/Level/AreaRelays.h"
#include "Game/GameNames.h"
#include "Game/World/Level/AreaTriggers.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

namespace
{
void Activate(const Ref<E::GameObject>& target, bool on, bool broadcast)
{
    if (!target)
        Durnex::ThrowNullReferenceException();
    // A broadcast also reaches the target's children, while a plain send stays on the target's own
    // components. Neither minds if nothing receives it.
    if (broadcast)
        target->BroadcastMessage(Durnex::NewString(N::kSetActivated), Durnex::Box<bool>(on),
                                 E::SendMessageOptions::DontRequireReceiver);
    else
        target->SendMessage(Durnex::NewString(N::kSetActivated), Durnex::Box<bool>(on),
                            E::SendMessageOptions::DontRequireReceiver);
}
} // namespace

void AreaRelay::Start()
{
    if (useParent)
    {
        Ref<E::Transform> parent = get_transform()->get_parentTransform();
        if (!parent)
            Durnex::ThrowNullReferenceException();
        target = parent->get_ownerGameObject();
    }
}

void AreaRelay::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    // The flag drops a second enter while the player already counts as inside, so the target is
    // switched on once per visit.
    if (playerInside || !IsPlayerCollider(other))
        return;
    playerInside = true;
    Activate(target, true, true);
}

void AreaRelay::OnTriggerExit2D(Ref<E::Collider2D> other)
{
    // A dead player's exit is ignored, which leaves both the flag and the target on.
    if (!playerInside || !IsPlayerCollider(other) || !IsPlayerAlive())
        return;
    playerInside = false;
    Activate(target, false, true);
}

void AreaRelayBuilder::Build()
{
    Ref<E::Transform> own = get_transform();
    Ref<E::Transform> parent = own->get_parentTransform();
    if (!parent)
        Durnex::ThrowNullReferenceException();
    // A parent that relays itself needs no box of ours.
    Ref<AreaRelay> existing = parent->GetComponentInSelfOrChildren<AreaRelay>();
    // Only a relay with useParent set stops the build. Boxes made below have it cleared, so one of
    // those does not count as the parent relaying itself.
    if (existing && existing->useParent)
        return;
    if (width < 1 || height < 1)
        return;

    // The holder goes between the parent and this object. It sits at the world origin, and both
    // SetParent calls pass true so that world positions survive the move.
    Ref<E::GameObject> holder = Durnex::New<E::GameObject>(
        Durnex::NewString((Durnex::StringToUtf8(get_ownerGameObject()->get_name()) + N::kAreaSuffix).c_str()));
    Ref<E::Transform> holderTransform = holder->get_transform();
    holderTransform->set_position(E::Vector3{0.0F, 0.0F, 0.0F});
    holderTransform->SetParent(parent, true);
    own->SetParent(holderTransform, true);

    const E::Vector3 at = own->get_position();
    Ref<E::GameObject> clone =
        Durnex::Cast<E::GameObject>(E::Object::InstantiateAt(relayPrefab, at, E::Quaternion::get_identityRotation()));
    if (!clone)
        Durnex::ThrowNullReferenceException();
    // Whole-number offsets, if either is non-zero, replace x and y of the stored offset: 2 and 0
    // give x 2, y 0. With both zero the stored offset is used as it is; z is kept either way.
    if (offsetX != 0 || offsetY != 0)
    {
        offset.x = static_cast<float>(offsetX);
        offset.y = static_cast<float>(offsetY);
    }
    clone->get_transform()->SetParent(holderTransform, true);
    clone->get_transform()->set_position(
        E::Vector3::op_Addition(E::Vector3::op_Addition(at, offset), E::Vector3{0.0F, 0.0F, 1.0F}));
    Ref<E::BoxCollider2D> box = clone->GetComponent<E::BoxCollider2D>();
    if (!box)
        Durnex::ThrowNullReferenceException();
    box->set_size(E::Vector2{static_cast<float>(width), static_cast<float>(height)});
    Ref<AreaRelay> relay = clone->GetComponent<AreaRelay>();
    if (!relay)
        Durnex::ThrowNullReferenceException();
    // With useParent off, the relay's Start leaves the target set on the next line alone.
    relay->useParent = false;
    relay->target = holder;
}

void ActivationRelay::OnBecameVisible()
{
    Activate(target, true, false);
}

void ActivationRelay::OnBecameInvisible()
{
    Activate(target, false, false);
}

void RelayInstaller::Start()
{
    Ref<E::SpriteRenderer> renderer = targetRenderer ? targetRenderer : GetComponentInSelfOrChildren<E::SpriteRenderer>();
    if (!renderer)
        Durnex::ThrowNullReferenceException();
    // The visibility callbacks arrive on the renderer's object, which may be a child, so the relay
    // goes there while its target stays this object.
    Ref<ActivationRelay> relay = renderer->get_ownerGameObject()->AddComponent<ActivationRelay>();
    relay->target = get_ownerGameObject();
}

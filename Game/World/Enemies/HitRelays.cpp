/*
 * Each relay turns a contact into a message: the shared layer test comes first, then the send to
 * the touched object, then the relay's own visible result. The constructors look the layer up by
 * name, and the test also rejects an empty collider, so the code after it uses the collider
 * without a further check.
 */
#include "Game/World/Enemies/HitRelays.h"
#include "Game/Core/EffectPool.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "Game/World/Level/TimedDestroy.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

namespace
{
// The layer table answers -1 while no layers are loaded, so this is safe
// wherever the runtime makes the component.
E::LayerMask HitTargetLayer()
{
    return E::LayerMask{E::LayerMask::NameToLayer(Durnex::NewString(N::kHitTargetLayer))};
}

bool OnTargetLayer(const Ref<E::Collider2D>& other, E::LayerMask targetLayer)
{
    return other && other->get_ownerGameObject()->get_layer() == targetLayer.m_Mask;
}
} // namespace

StunRelay::StunRelay() : targetLayer(HitTargetLayer()) {}

void StunRelay::OnContact(Ref<E::Collider2D> other)
{
    if (!OnTargetLayer(other, targetLayer))
        return;
    Ref<E::GameObject> touched = other->get_ownerGameObject();
    // Sent before the marker is considered, so a relay without a markerPrefab still stuns. An
    // object with no handler for the message is accepted, as no receiver is required.
    touched->SendMessage(Durnex::NewString(N::kStunMessage), Durnex::Box<float>(amount), E::SendMessageOptions::DontRequireReceiver);
    if (!markerPrefab)
        return;
    Ref<E::GameObject> marker = Durnex::As<E::GameObject>(
        E::Object::InstantiateAt(markerPrefab, other->get_transform()->get_position(), E::Quaternion::get_identityRotation()));
    marker->GetComponent<TimedDestroy>()->delay = amount;
}

ContactRelay::ContactRelay() : targetLayer(HitTargetLayer()) {}

void ContactRelay::OnContact(Ref<E::Collider2D> other)
{
    if (!OnTargetLayer(other, targetLayer))
        return;
    other->get_ownerGameObject()->SendMessage(Durnex::NewString(N::kContactHit), Durnex::Box<float>(amount),
                                              E::SendMessageOptions::DontRequireReceiver);
    EffectPool::get_instance()->Spawn(Durnex::NewString(N::kHitSparkEffect), other->get_transform()->get_position(),
                                      E::Quaternion::get_identityRotation());
    // Reached only after a contact on the target layer; any other contact leaves the object in
    // place.
    E::Object::Destroy(get_ownerGameObject());
}

/*
 * Gathers the tagged cover sprites once at Start, then fades that same array whenever the
 * AreaTrigger event reports the player going in or out. The subscription lasts only while the
 * component is enabled. Each event starts a fade coroutine on this component, towards 0 when the
 * player is inside and towards 1 when not.
 */
#include "Game/World/Level/AreaCover.h"
#include "Game/Core/ParentUtil.h"
#include "Game/GameNames.h"
#include "Game/View/SpriteFader.h"
#include "Game/World/Level/AreaTriggers.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

void AreaCover::SetUp()
{
    auto tagged = E::GameObject::FindGameObjectsWithTag(Durnex::NewString(N::kAreaCoverTag));
    if (!tagged || tagged->Length() == 0)
        return;
    covers = Durnex::Array<Ref<E::SpriteRenderer>>::New(tagged->Length());
    for (int32_t i = 0; i < tagged->Length(); ++i)
    {
        // A tagged object without a renderer still takes its slot, so covers can hold nulls.
        Ref<E::SpriteRenderer> renderer = (*tagged)[i]->GetComponent<E::SpriteRenderer>();
        (*covers)[i] = renderer;
        if (!renderer)
            continue;
        if (Ref<E::BoxCollider2D> box = renderer->get_ownerGameObject()->GetComponent<E::BoxCollider2D>())
            E::Object::Destroy(box);
        renderer->set_sortingOrder(kCoverSortingOrder);
    }
}

void AreaCover::AttachToContainer()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
}

void AreaCover::OnEnable()
{
    // Kept in a field so that OnDisable removes the same delegate that was added here.
    m_InsideHandler = Durnex::Delegate<void(bool)>::Create<&AreaCover::OnPlayerInside>(Ref<AreaCover>(this));
    AreaTrigger::add_PlayerInside(m_InsideHandler);
}

void AreaCover::OnDisable()
{
    AreaTrigger::remove_PlayerInside(m_InsideHandler);
}

void AreaCover::FadeCovers(bool inside)
{
    // An event that comes before SetUp, or in a level with no tagged covers, has nothing to fade.
    if (!covers || covers->Length() == 0)
        return;
    // Eased: the smoothstep fade.
    Durnex::Enumerator fade = SpriteFader::FadeAll(covers, true, true, inside ? 0.0F : 1.0F, kFadeSeconds);
    StartCoroutine(Ref<System::Object>(fade.Object()));
}

/*
 * Holds the corners that limit the playable area. Start looks up both pairs and activates the
 * first; after that the teleporter's event drives SwitchBounds, which sets the active corners
 * before it raises BoundsChanged, so listeners read the new ones.
 */
#include "Game/Core/LevelBounds.h"
#include "Game/Core/ParentUtil.h"
#include "Game/GameNames.h"
#include "Game/World/Level/TapTeleporter.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

Durnex::Event<void()> LevelBounds::BoundsChanged;

void LevelBounds::Start()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
    // The tagged root and both pair objects must exist in the scene, since each lookup starts from
    // the result of the one before.
    Ref<E::Transform> root = E::GameObject::FindGameObjectWithTag(Durnex::NewString(N::kLevelBoundsRootTag))->get_transform();
    Ref<E::Transform> pair0 = root->FindByName(Durnex::NewString(N::kBoundsPair0));
    Ref<E::Transform> pair1 = root->FindByName(Durnex::NewString(N::kBoundsPair1));
    minA = pair0->FindByName(Durnex::NewString(N::kBoundsMin));
    maxA = pair0->FindByName(Durnex::NewString(N::kBoundsMax));
    minB = pair1->FindByName(Durnex::NewString(N::kBoundsMin));
    maxB = pair1->FindByName(Durnex::NewString(N::kBoundsMax));
    activeSet = 0;
    activeMin = minA;
    activeMax = maxA;
}

void LevelBounds::OnEnable()
{
    m_TeleportedHandler = Durnex::Delegate<void(bool)>::Create<&LevelBounds::SwitchBounds>(Ref<LevelBounds>(this));
    TapTeleporter::add_Teleported(m_TeleportedHandler);
}

void LevelBounds::OnDisable()
{
    TapTeleporter::remove_Teleported(m_TeleportedHandler);
}

void LevelBounds::SwitchBounds(bool arrived)
{
    if (!arrived)
        return;
    // From 0 after Start, the first arrival makes the second pair active and the next one returns
    // to the first.
    if (activeSet == 1)
    {
        activeSet = 0;
        activeMin = minA;
        activeMax = maxA;
    }
    else if (activeSet == 0)
    {
        activeSet = 1;
        activeMin = minB;
        activeMax = maxB;
    }
    // Raised for any other value too, though nothing changed.
    BoundsChanged.Raise();
}

/*
 * Lends a hero the zone's move settings by swapping the reference on entry and putting the earlier
 * one back on exit. Start first tunes the zone's record by kind, and colliders without a
 * PlayerController are ignored.
 */
#include "Game/Player/SurfaceTrigger.h"
#include "Game/Player/PlayerController.h"

using Durnex::Ref;
namespace E = OrvelEngine;

SurfaceTrigger::SurfaceTrigger()
{
    zoneSettings = Durnex::New<MoveSettings>();
}

void SurfaceTrigger::Start()
{
    // Any other kind leaves the zone's record as it was.
    if (kind == static_cast<int32_t>(SurfaceKind::Sticky))
        ApplySticky();
    else if (kind == static_cast<int32_t>(SurfaceKind::Slippery))
        ApplySlippery();
}

void SurfaceTrigger::ApplySticky()
{
    zoneSettings->speedPenalty = 4.0F;
}

void SurfaceTrigger::ApplySlippery()
{
    zoneSettings->maxSpeed = 10.0F;
    zoneSettings->groundAcceleration = 1.0F;
}

void SurfaceTrigger::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (!other)
        return;
    Ref<PlayerController> controller = other->GetComponent<PlayerController>();
    if (!controller)
        return;
    savedSettings = controller->moveSettings;
    controller->moveSettings = zoneSettings;
}

void SurfaceTrigger::OnTriggerExit2D(Ref<E::Collider2D> other)
{
    if (!other)
        return;
    Ref<PlayerController> controller = other->GetComponent<PlayerController>();
    // With nothing saved there was no entry to undo, so the hero keeps its present settings.
    if (!controller || !savedSettings)
        return;
    controller->moveSettings = savedSettings;
}

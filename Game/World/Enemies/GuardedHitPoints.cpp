/*
 * Puts a guard in front of the inherited damage handling. ApplyDamage asks IsBlocked, which
 * compares positions and facings, and then either passes the amount to TakeDamage or plays the
 * block sound. The player reference it relies on comes from CachePlayer.
 */
#include "Game/World/Enemies/GuardedHitPoints.h"
#include "Game/Core/SoundEffects.h"
#include "Game/Player/PlayerController.h"

using Durnex::Ref;
namespace E = OrvelEngine;

Durnex::Event<void()> GuardedHitPoints::Killed;

void GuardedHitPoints::Start()
{
    HitPoints::Start();
    facing = GetComponent<FacingBody2D>();
    // CloseGuard alone cannot make an enemy block, since IsBlocked also requires guarding.
    guardDown = !guarding;
    CachePlayer();
}

void GuardedHitPoints::Die()
{
    // The base sends its message, and may request destruction, before Killed is raised.
    HitPoints::Die();
    Killed.Raise();
}

void GuardedHitPoints::ApplyDamage(int32_t amount)
{
    if (!playerController)
        CachePlayer();
    if (guardDown || !IsBlocked(amount) || forceDamage)
        TakeDamage(amount);
    else
        PlayBlockSound();
}

bool GuardedHitPoints::IsBlocked(int32_t /*amount*/)
{
    if (!guarding)
        return false;
    // No player known even after the second look: nothing to judge the
    // side by, so the strike lands.
    if (!playerController)
        return false;
    const float playerX = playerController->get_transform()->get_position().x;
    const float ownX = get_transform()->get_position().x;
    int32_t strikeDirection = 0;
    if (playerX > ownX)
    {
        if (playerController->facingRight)
            return true;
        strikeDirection = -1;
    }
    else if (playerX < ownX)
    {
        if (!playerController->facingRight)
            return true;
        strikeDirection = 1;
    }
    else
        return true;
    // Without a facing body the enemy counts as facing right. Example: enemy at x 2, player at x 5
    // looking left gives strikeDirection -1; facing 1 blocks, facing -1 is struck from behind.
    const int32_t ownFacing = facing ? facing->get_Facing() : 1;
    return ownFacing != strikeDirection;
}

void GuardedHitPoints::PlayBlockSound()
{
    if (blockSound)
        SoundEffects::get_instance()->PlayAtZero(blockSound, blockVolume);
}

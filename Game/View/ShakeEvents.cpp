/*
 * Subscribes one pair of handlers to five class-wide events, the small one to two and the big one
 * to three. Remove mirrors Add line by line, so a change to either needs its twin, or a handler
 * stays subscribed.
 */
#include "Game/View/ShakeEvents.h"
#include "Game/Core/LevelSession.h"
#include "Game/World/Enemies/Breakables.h"
#include "Game/World/Enemies/GuardedHitPoints.h"
#include "Game/World/Enemies/HitPoints.h"

namespace ShakeEvents
{
void Add(const Handler& small, const Handler& big)
{
    HitPoints::add_Damaged(small);
    BreakableObject::add_Broken(small);
    GuardedHitPoints::add_Killed(big);
    LevelSession::add_ItemFound(big);
    ShatterObject::add_Shattered(big);
}

void Remove(const Handler& small, const Handler& big)
{
    HitPoints::remove_Damaged(small);
    BreakableObject::remove_Broken(small);
    GuardedHitPoints::remove_Killed(big);
    LevelSession::remove_ItemFound(big);
    ShatterObject::remove_Shattered(big);
}
} // namespace ShakeEvents

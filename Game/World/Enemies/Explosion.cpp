/*
 * Runs the blast as one immediate sequence: the death check, the effect, then a single overlap
 * test that decides whether PlayerCaught is raised.
 */
#include "Game/World/Enemies/Explosion.h"
#include "Game/Core/EffectPool.h"
#include "Game/Core/LevelSession.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/MathValues.h"

namespace E = OrvelEngine;
namespace N = GameNames;

Durnex::Event<void()> Explosion::PlayerCaught;

void Explosion::Explode()
{
    if (LevelSession::get_instance()->IsDead())
        return;
    const E::Vector3 position = get_transform()->get_position();
    // Spawned before the test, so the effect also shows when the circle catches nobody.
    EffectPool::get_instance()->Spawn(Durnex::NewString(N::kBlastEffect), position, E::Quaternion::get_identityRotation());
    if (E::Physics2D::OverlapCircle(E::Vector2{position.x, position.y}, radius, targetMask.m_Mask))
        PlayerCaught.Raise();
}

/*
 * Runs a timed fire loop that either shoots once per round or starts a separate burst coroutine,
 * and both ways end in Fire, which spawns the projectile at the muzzle. SetUp must have found the
 * muzzle and the animator before the first shot.
 */
#include "Game/World/Enemies/Shooter.h"
#include "Game/World/Enemies/BallisticProjectile.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "Game/World/Enemies/EnemySupport.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

void Shooter::SetUp()
{
    muzzle = get_transform()->Find(Durnex::NewString(N::kMuzzleChild));
    animator = GetComponent<SpriteAnimator>();
}

void Shooter::SetActivated(bool on)
{
    EnemySupport::SwitchRoutine(*this, N::kFireLoop, on);
}

Durnex::Enumerator Shooter::FireLoop()
{
    co_yield Durnex::New<E::WaitForSeconds>(startDelay);
    while (true)
    {
        // The loop does not wait for the burst, so fireInterval counts from its start: 3 shots
        // spaced 0.5 s with an interval of 1 s put the last shot level with the next burst's
        // first.
        if (burstMode)
            StartCoroutine(Durnex::NewString(N::kBurstRoutine));
        else
            Fire();
        co_yield Durnex::New<E::WaitForSeconds>(fireInterval);
    }
}

Durnex::Enumerator Shooter::BurstRoutine()
{
    for (int32_t shot = 0; shot < burstCount; ++shot)
    {
        Fire();
        co_yield Durnex::New<E::WaitForSeconds>(burstSpacing);
    }
}

void Shooter::Fire()
{
    animator->Play(Durnex::NewString(N::kBurstAnimation), false, 0);
    Ref<E::GameObject> clone = Durnex::Cast<E::GameObject>(
        E::Object::InstantiateAt(projectilePrefab, muzzle->get_position(), E::Quaternion::get_identityRotation()));
    // Read by the projectile's own Start, which runs later.
    clone->GetComponent<BallisticProjectile>()->startFacingRight = shootRight;
}

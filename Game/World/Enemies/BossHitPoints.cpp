/*
 * Gives the boss a step bar on the HUD and ties its life to the boss's own. Creating the bar
 * stores it in bossBar, hits move it through UpdateHealthBar, and Die destroys it before the
 * inherited death, the defeat notice and the removal of the boss.
 */
#include "Game/World/Enemies/BossHitPoints.h"
#include "Game/Core/MenuEventSource.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/World/Enemies/ArenaNames.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

void BossHitPoints::Die()
{
    // The emptied bar goes with its boss.
    if (bossBar)
        E::Object::Destroy(bossBar->get_ownerGameObject());
    HitPoints::Die();
    OnBossDefeated();
    E::Object::Destroy(get_ownerGameObject());
}

void BossHitPoints::CreateHealthBar()
{
    Ref<E::GameObject> prefab = Durnex::As<E::GameObject>(E::Resources::Load(Durnex::NewString(N::kBossHealthBarPrefab)));
    if (!prefab)
    {
        E::Debug::WriteErrorWithContext(Durnex::NewString("The boss has no health bar: no game object at resource path \"BossHealthBarPrefab\""),
                                        Ref<E::Object>(this));
        return;
    }
    Ref<E::GameObject> copy = Durnex::As<E::GameObject>(
        E::Object::InstantiateAt(prefab, ScreenAnchors::TopCenter(), E::Quaternion::get_identityRotation()));
    copy->get_transform()->SetParent(HudUiRoot());
    bossBar = copy->GetComponent<StepHealthBar>();
    // The bar's full length is the hit points at this moment, so it has to be created before the
    // first damage.
    bossBar->maxHitPoints = hitPoints;
}

void BossHitPoints::UpdateHealthBar()
{
    // Without a bar the boss still takes damage; only the display is missing.
    if (bossBar)
        bossBar->TakeStep();
}

void BossHitPoints::Remove()
{
    E::Object::Destroy(get_ownerGameObject());
}

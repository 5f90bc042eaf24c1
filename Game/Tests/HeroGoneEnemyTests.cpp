// Enemies that follow, face or watch the hero when another script destroys
// him while they aim at him: each keeps running on what it had, logs no
// script exception and stays in the scene.
#include <functional>
#include <string>
#include "Game/TestSupport/EnemyBench.h"
#include "Game/World/Enemies/HomingFlyer.h"
#include "Game/World/Enemies/PatrolMovers.h"
#include "Game/World/Enemies/ShootingEnemies.h"

namespace GameTest::HeroGoneEnemyTests
{
namespace
{
// One row of the table: how to build an enemy and, if it has such a method, what to ask it once
// the hero is gone. Working on the base component type lets one loop run enemies of different
// classes.
struct HeroGoneCase
{
    const char* name;
    // Adds and sets up the enemy on its holder (inactive until it returns).
    std::function<Ref<E::Component>(E::GameObject&)> add;
    // Asked once more after the hero is gone, as another script would.
    std::function<void(E::Component&)> ask;
};

class HeroGoneEnemyTest : public EnemyTest
{
protected:
    Ref<E::Component> MakeEnemy(const HeroGoneCase& c, float x, float y)
    {
        Ref<E::Component> enemy;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(c.name));
            holder->SetActive(false);
            holder->get_transform()->set_position(E::Vector3{x, y, 0.0F});
            holder->AddComponent<E::BoxCollider2D>();
            // Each enemy gets both children, whether it uses them or not, so one builder serves
            // all rows.
            for (const char* child : {GameNames::kGraphicsChild, GameNames::kMuzzleChild})
            {
                Ref<E::GameObject> part = Durnex::New<E::GameObject>(S(child));
                part->get_transform()->SetParent(holder->get_transform(), false);
            }
            holder->AddComponent<MessageReceiver>();
            // The row's setup runs while the holder is inactive, so the enemy wakes with its
            // fields already set.
            enemy = c.add(*holder);
            holder->SetActive(true);
        });
        // Lets the enemy's start run before it is activated.
        Frame();
        Script([&] {
            // Not every row needs a handler for this message, so a missing one is accepted here.
            enemy->get_ownerGameObject()->SendMessage(S(GameNames::kSetActivated), Durnex::Box<bool>(true),
                                                      E::SendMessageOptions::DontRequireReceiver);
        });
        return enemy;
    }
};

template<class T>
std::function<Ref<E::Component>(E::GameObject&)> Adds(std::function<void(T&)> setup)
{
    // The setup is captured by copy, because the returned function is called long after Adds has
    // returned.
    return [setup](E::GameObject& holder) -> Ref<E::Component> {
        Ref<T> enemy = holder.AddComponent<T>();
        setup(*enemy);
        return enemy;
    };
}

TEST_F(HeroGoneEnemyTest, EnemiesAimingAtTheHeroRunOnWithoutExceptionsOnceHeIsDestroyed)
{
    MakeBox("Ground", 0, -0.5F, 80, 1, kSolidLayer);
    // The casts in the ask functions are unchecked, so each must name the same class as the Adds
    // beside it. An empty ask means that running the frames is the whole test for that enemy.
    const HeroGoneCase cases[] = {
        {"HomingFlyer", Adds<HomingFlyer>([](HomingFlyer& f) {
             f.speed = 3.0F;
             f.facePlayer = true;
         }),
         [](E::Component& c) { static_cast<HomingFlyer&>(c).DirectionToPlayer(); }},
        {"ProximityFlyer", Adds<ProximityFlyer>([](ProximityFlyer& f) {
             f.speed = 3.0F;
             // The hero stands 6 units to the left and 1.5 below, about 6.2 away, so he is well
             // within 20.
             f.proximity = 20.0F;
         }),
         {}},
        {"PatrolHopper", Adds<PatrolHopper>([](PatrolHopper& h) {
             h.groundMask = E::LayerMask{kSolidMask};
             h.moveSpeed = 2.0F;
             h.turnToPlayer = true;
         }),
         [](E::Component& c) { static_cast<PatrolHopper&>(c).PlayerBehind(); }},
        {"WaveFlyer", Adds<WaveFlyer>([](WaveFlyer& w) {
             w.groundMask = E::LayerMask{kSolidMask};
             w.amplitude = 1.0F;
             w.snapToGround = false;
             w.moveSpeed = 1.0F;
         }),
         [](E::Component& c) { static_cast<WaveFlyer&>(c).CheckBehind(); }},
        {"PlayerWatcher", Adds<PlayerWatcher>([](PlayerWatcher& w) {
             w.groundMask = E::LayerMask{kSolidMask};
             w.turnToPlayer = true;
         }),
         {}},
        {"DirectionalShooter", Adds<DirectionalShooter>([](DirectionalShooter& s) {
             s.fireDirection = FireDirection::TowardPlayer;
             s.range = 4.0F;
         }),
         [](E::Component& c) {
             auto& shooter = static_cast<DirectionalShooter&>(c);
             // A known aim is set first, so the check can tell an aim left alone from one
             // recomputed without a hero.
             shooter.aim = E::Vector2{1.0F, 0.0F};
             shooter.UpdateAim();
             EXPECT_EQ(shooter.aim.x, 1.0F) << "the last aim stays";
         }},
    };
    for (const HeroGoneCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The hero is destroyed in each round, so each needs a new one.
        Ref<E::Transform> hero = RegisterBareHero(E::Vector3{-3.0F, 0.5F, 0.0F});
        Ref<E::Component> enemy = MakeEnemy(c, 3.0F, 2.0F);
        // Time to take up the living hero first. Destroyed any earlier, he might never have been
        // aimed at.
        Run(0.3F);
        Script([&] { E::Object::Destroy(hero->get_ownerGameObject()); });
        Run(2.5F);
        if (c.ask)
        {
            // Called directly, so an exception comes back as a value here. Those thrown during the
            // frames are looked for in the log instead.
            EXPECT_EQ(Raised([&] { c.ask(*enemy); }), nullptr);
        }
        EXPECT_EQ(m_Log->CountContaining("Exception"), 0U);
        // A reference to a destroyed object converts to false, so this fails if the enemy vanished
        // along with the hero.
        EXPECT_TRUE(ScriptValue([&] { return static_cast<bool>(enemy); })) << "still in the scene";
        Script([&] { E::Object::Destroy(enemy->get_ownerGameObject()); });
        // The frame completes the removal, and the log is cleared after it, so nothing logged on
        // the way out counts against the next enemy.
        Frame();
        m_Log->Clear();
    }
}
} // namespace
} // namespace GameTest::HeroGoneEnemyTests

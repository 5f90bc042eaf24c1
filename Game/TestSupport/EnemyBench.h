#pragma once
// The level the enemy tests play in: a started level session, the pooled
// effects the enemies and the hero's damage show ("BlastEffect", "HitSpark",
// "HeroHurt"), counters of the three hit signals raised against the hero,
// and frames that also run the fixed steps with the real 2D physics (its
// contacts become the trigger messages), in the player loop's order.
#include <map>
#include <string>
#include <vector>
#include "Game/Core/EffectPool.h"
#include "Game/Player/SpriteAnimator.h"
#include "Game/TestSupport/FrameSprites.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/World/Enemies/BallisticProjectile.h"
#include "Game/World/Enemies/EnemyBase.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "Game/World/Enemies/Explosion.h"
#include "Game/World/Enemies/Hazards.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Graphics/Sprite.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/RenderingClasses.h"

namespace GameTest
{
struct HitSignals
{
    static int& Enemy() { static int s_Count = 0; return s_Count; }
    static int& Hazard() { static int s_Count = 0; return s_Count; }
    static int& Blast() { static int s_Count = 0; return s_Count; }
    static void OnEnemy() { ++Enemy(); }
    static void OnHazard() { ++Hazard(); }
    static void OnBlast() { ++Blast(); }
    static void Clear() { Enemy() = Hazard() = Blast() = 0; }
};

class EnemyTest : public LevelFrameTest
{
protected:
    static constexpr const char* kEffects[] = {GameNames::kBlastEffect, GameNames::kHitSparkEffect,
                                               GameNames::kHeroHurtEffect};

    void SetUp() override
    {
        LevelFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Session = StartLevel("FirstArea_1");
        HitSignals::Clear();
        Script([&] {
            EnemyBase::add_PlayerHit(Durnex::Delegate<void()>::Create<&HitSignals::OnEnemy>());
            HazardZone::add_PlayerHit(Durnex::Delegate<void()>::Create<&HitSignals::OnHazard>());
            Explosion::add_PlayerCaught(Durnex::Delegate<void()>::Create<&HitSignals::OnBlast>());
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Effects"));
            m_Pool = holder->AddComponent<EffectPool>();
            m_Pool->entries = EffectPool::Entries::New(3);
            for (int32_t i = 0; i < 3; ++i)
            {
                Ref<EffectPoolEntry> entry = Durnex::New<EffectPoolEntry>();
                entry->name = S(kEffects[i]);
                entry->poolSize = 2;
                entry->prefab = Durnex::New<E::GameObject>(S(std::string(kEffects[i]) + "Prefab"));
                (*m_Pool->entries)[i] = entry;
            }
        });
        m_Sprites = MakeFrameSprites(4);
        Frame();
    }
    void TearDown() override
    {
        DestroyScene();
        DestroyFrameSprites(m_Sprites);
        LevelFrameTest::TearDown();
    }

    Ref<E::Sprite> SpriteAt(size_t i) { return Twin<E::Sprite>(m_Sprites[i]); }

    // A sprite animator on `holder` drawing on a "Graphics" child, with one
    // two-frame animation (10 frames a second) of each name given.
    Ref<SpriteAnimator> AddAnimator(const Ref<E::GameObject>& holder, std::initializer_list<const char*> names)
    {
        Ref<SpriteAnimator> animator;
        Script([&] {
            Ref<E::Transform> graphics = holder->get_transform()->Find(S(GameNames::kGraphicsChild));
            if (!graphics)
            {
                Ref<E::GameObject> child = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
                child->get_transform()->SetParent(holder->get_transform(), false);
                graphics = child->get_transform();
            }
            if (!graphics->get_ownerGameObject()->GetComponent<E::SpriteRenderer>())
                graphics->get_ownerGameObject()->AddComponent<E::SpriteRenderer>();
            animator = holder->AddComponent<SpriteAnimator>();
            animator->animations = Durnex::Array<Ref<SpriteFrameAnimation>>::New(static_cast<int32_t>(names.size()));
            int32_t index = 0;
            for (const char* name : names)
            {
                Ref<SpriteFrameAnimation> animation = Durnex::New<SpriteFrameAnimation>();
                animation->name = S(name);
                animation->frameRate = 10;
                animation->frames = Durnex::Array<Ref<E::Sprite>>::New(2);
                (*animation->frames)[0] = SpriteAt(0);
                (*animation->frames)[1] = SpriteAt(1);
                animation->events = Durnex::Array<Ref<SpriteFrameEvent>>::New(0);
                (*animator->animations)[index++] = animation;
            }
        });
        return animator;
    }
    static std::string CurrentAnimation(const Ref<SpriteAnimator>& animator)
    {
        return ScriptValue([&] { return Durnex::StringToUtf8(animator->CurrentName()); });
    }

    // A bare hero object at `at`, registered with the session as the player.
    Ref<E::Transform> RegisterBareHero(E::Vector3 at)
    {
        Ref<E::Transform> hero;
        Script([&] {
            hero = Durnex::New<E::GameObject>(S("Hero"))->get_transform();
            hero->set_position(at);
            m_Session->RegisterPlayer(hero);
        });
        return hero;
    }

    // A shot to copy as from a prefab, with its box and its projectile,
    // parked far off. Call from script code.
    static Ref<E::GameObject> ParkedShotPrefab(const char* name)
    {
        Ref<E::GameObject> prefab = Durnex::New<E::GameObject>(S(name));
        prefab->get_transform()->set_position(E::Vector3{500, 500, 0});
        prefab->AddComponent<E::BoxCollider2D>();
        prefab->AddComponent<BallisticProjectile>();
        return prefab;
    }
    // Every projectile fired so far: all but the prefab's own.
    static std::vector<Ref<BallisticProjectile>> ShotsCopiedFrom(const Ref<E::GameObject>& prefab)
    {
        std::vector<Ref<BallisticProjectile>> shots;
        Script([&] {
            Ref<Durnex::Array<Ref<BallisticProjectile>>> all = E::Object::FindObjectsOfType<BallisticProjectile>();
            for (const Ref<BallisticProjectile>& each : *all)
                if (each->get_ownerGameObject().Get() != prefab.Get())
                    shots.push_back(each);
        });
        return shots;
    }

    // How often the named pooled effect was shown, and where last.
    std::pair<int32_t, E::Vector3> EffectShown(const char* name)
    {
        std::pair<int32_t, E::Vector3> shown{0, {}};
        Script([&] {
            for (int32_t i = 0; i < 3; ++i)
            {
                Ref<EffectPoolEntry> entry = (*m_Pool->entries)[i];
                if (Durnex::StringToUtf8(entry->name) != name)
                    continue;
                shown.first = entry->counter;
                if (entry->current)
                    shown.second = entry->current->get_transform()->get_position();
            }
        });
        return shown;
    }

    // A frame as the player loop runs it: the time moves on, the fixed
    // steps due run the fixed scripts and the 2D physics (whose contacts
    // send the trigger messages), then the frame's scripts and coroutines.
    void PhysicsFrame()
    {
        const double previous = m_Time->GetCurTime();
        m_Time->AdvanceFrameTime();
        m_Time->JumpToTime(previous);
        m_Time->JumpToTime(previous + static_cast<double>(m_Clock->Step()) * m_Time->GetTimeScale());
        RunDelayedCalls(RunBeforeFixedSteps);
        while (m_Time->FixedStepDue())
        {
            GetFixedBehaviourManager().Update();
            // The player loop's 2D slot, or the module's manager itself while
            // the module leaves that slot empty.
            if (GetModuleLoopHooks().physics2DFixedStep != nullptr)
                CallModuleLoopHook(GetModuleLoopHooks().physics2DFixedStep);
            else if (Physics2DManager* physics = Physics2DModule::GetManager())
                physics->FixedUpdate();
        }
        GetBehaviourManager().Update();
        RunDelayedCalls(RunAfterUpdate);
        GetLateBehaviourManager().Update();
        RunDelayedCalls(RunAfterUpdate);
        RunDelayedCalls(RunEndOfFrame);
    }
    void RunWithPhysics(float seconds)
    {
        const int frames = static_cast<int>(seconds / m_Clock->Step() + 0.5F);
        for (int i = 0; i < frames; ++i)
            PhysicsFrame();
    }

    // A box that moves with its transform: a kinematic 2D body, so that the
    // physics reports its overlaps with the static triggers of the level.
    Ref<E::BoxCollider2D> MakeMovingBox(const char* name, float x, float y, float width, float height, int32_t layer,
                                        const char* tag = nullptr)
    {
        Ref<E::BoxCollider2D> box;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(name));
            holder->set_layer(layer);
            if (tag != nullptr)
                holder->set_tag(S(tag));
            holder->get_transform()->set_position(E::Vector3{x, y, 0.0F});
            Ref<E::Rigidbody2D> body = Durnex::Cast<E::Rigidbody2D>(holder->AddComponent(Durnex::TypeOf<E::Rigidbody2D>()));
            Native<::Rigidbody2D>(body)->SetIsKinematic(true);
            box = holder->AddComponent<E::BoxCollider2D>();
            box->set_size(E::Vector2{width, height});
        });
        return box;
    }
    // A static trigger box.
    Ref<E::BoxCollider2D> MakeTrigger(const char* name, float x, float y, float width, float height)
    {
        Ref<E::BoxCollider2D> box = MakeBox(name, x, y, width, height, kTriggerLayer);
        Script([&] { box->set_isTrigger(true); });
        return box;
    }

    static bool Alive(const Ref<E::Component>& component)
    {
        return ScriptValue([&] { return static_cast<bool>(component); });
    }
    static E::Vector3 WhereIs(const Ref<E::Component>& component)
    {
        return ScriptValue([&] { return component->get_transform()->get_position(); });
    }

    Ref<LevelSession> m_Session;
    Ref<EffectPool> m_Pool;

private:
    std::vector<::Object*> m_Sprites;

    static void RunDelayedCalls(int32_t mask)
    {
        if (DelayedCallManager* manager = GetDelayedCallManager())
            manager->Update(mask);
    }
};
} // namespace GameTest

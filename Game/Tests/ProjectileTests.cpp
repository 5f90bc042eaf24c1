// The thrown projectile over the real 2D physics: the fixed arc, the aimed
// throw, ground bounces up to the detonation with its message, effect and
// removal, the fuse, and walls.
#include <cmath>
#include "Game/Core/EffectPool.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/World/Enemies/BallisticProjectile.h"

namespace GameTest
{
namespace
{
struct ShotSetup
{
    float x = 0.0F;
    float y = 0.0F;
    float gravity = 20.0F;
    int32_t facing = 1;
    bool aimAtPlayer = false;
    bool useFuse = false;
    float fuseTime = 2.0F;
    bool explodeOnWall = false;
};

class ProjectileTest : public LevelFrameTest
{
protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Session = StartLevel("FirstArea_1");
        MakePool();
    }

    // The level's pooled blast, started by a frame.
    void MakePool()
    {
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Effects"));
            m_Pool = holder->AddComponent<EffectPool>();
            m_Pool->entries = EffectPool::Entries::New(1);
            Ref<EffectPoolEntry> entry = Durnex::New<EffectPoolEntry>();
            entry->name = S("Blast");
            entry->poolSize = 1;
            Ref<E::GameObject> prefab = Durnex::New<E::GameObject>(S("BlastPrefab"));
            prefab->AddComponent<MessageRecorder>();
            entry->prefab = prefab;
            (*m_Pool->entries)[0] = entry;
        });
        Frame();
    }

    Ref<BallisticProjectile> Throw(const ShotSetup& setup)
    {
        Ref<BallisticProjectile> shot;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Shot"));
            holder->SetActive(false);
            holder->set_layer(kBodyLayer);
            holder->get_transform()->set_position(E::Vector3{setup.x, setup.y, 0});
            holder->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{0.2F, 0.2F});
            shot = holder->AddComponent<BallisticProjectile>();
            shot->groundMask = E::LayerMask{kSolidMask};
            shot->useGravity = true;
            shot->gravity = setup.gravity;
            shot->snapToGround = false;
            shot->set_Facing(setup.facing);
            shot->aimAtPlayer = setup.aimAtPlayer;
            shot->useFuse = setup.useFuse;
            shot->fuseTime = setup.fuseTime;
            shot->explodeOnWall = setup.explodeOnWall;
            shot->detonateEffect = S("Blast");
            holder->AddComponent<MessageLog>();
            holder->SetActive(true);
        });
        return shot;
    }
    static std::vector<std::string> Messages(const Ref<BallisticProjectile>& shot)
    {
        std::vector<std::string> names;
        for (const MessageLog::Entry& entry : MessageLog::All())
            if (entry.name == GameNames::kExplodeMessage)
                names.push_back(entry.name);
        (void)shot;
        return names;
    }
    int32_t BlastsShown() { return ScriptValue([&] { return (*m_Pool->entries)[0]->counter; }); }

    Ref<LevelSession> m_Session;
    Ref<EffectPool> m_Pool;
};

TEST_F(ProjectileTest, TheDefaultArcRisesTwoUnitsAtSpeedTwoInTheFacing)
{
    for (const int32_t facing : {1, -1})
    {
        SCOPED_TRACE(facing);
        DestroyScene(false);
        // Low, where positions are fine enough to measure the velocity from.
        Ref<BallisticProjectile> shot = Throw({.x = 0, .y = 3, .facing = facing});
        const float startY = 3.0F;
        float apex = startY;
        // Started in a frame without time: the launch velocity as set.
        m_Clock->Frame(0.0F);
        EXPECT_FLOAT_EQ(shot->velocity.x, 2.0F * static_cast<float>(facing));
        EXPECT_NEAR(shot->velocity.y * shot->velocity.y / (2.0F * 20.0F), 2.0F, 1e-4F) << "the apex of the launch speed";
        for (int i = 0; i < 250; ++i)
        {
            m_Clock->Frame(0.002F);
            apex = std::max(apex, ScriptValue([&] { return shot->get_transform()->get_position().y; }));
        }
        EXPECT_NEAR(apex - startY, 2.0F, 0.02F) << "flown in fine steps";
    }
}

TEST_F(ProjectileTest, AnAimedThrowLandsOnThePlayerAfterItsFlightTime)
{
    Script([&] {
        Ref<E::GameObject> hero = Durnex::New<E::GameObject>(S("Hero"));
        hero->get_transform()->set_position(E::Vector3{4, 52, 0});
        m_Session->RegisterPlayer(hero->get_transform());
    });
    // Thrown from (0, 0) at (4, 2), lifted clear of the empty ground probe.
    Ref<BallisticProjectile> shot = Throw({.x = 0, .y = 50, .gravity = 10.0F, .aimAtPlayer = true});
    // Started in a frame without time: the launch velocity is the aim.
    m_Clock->Frame(0.0F);
    Script([&] {
        const E::Vector3 aim = shot->AimVelocity();
        EXPECT_NEAR(aim.x, 4.0F, 1e-5F);
        EXPECT_NEAR(aim.y, 7.0F, 1e-5F);
        EXPECT_NEAR(aim.z, 0.0F, 1e-5F);
    });
    EXPECT_NEAR(shot->velocity.x, 4.0F, 1e-5F);
    EXPECT_NEAR(shot->velocity.y, 7.0F, 1e-5F);
}

TEST_F(ProjectileTest, TheThirdGroundContactDetonatesItWithTheMessageAndThePooledEffect)
{
    MakeBox("Ground", 0, -0.5F, 60, 1, kSolidLayer);
    Ref<BallisticProjectile> shot = Throw({.x = 0, .y = 0.5F});
    int contacts = 0;
    for (int i = 0; i < 400 && Native(shot) != nullptr; ++i)
    {
        Frame();
        if (Native(shot) == nullptr)
            break;
        contacts = shot->bounces;
        if (contacts < 3)
            EXPECT_TRUE(Messages(shot).empty());
    }
    EXPECT_EQ(contacts, 2) << "the frame after the second contact was its last: the third detonated it";
    EXPECT_EQ(Messages(shot).size(), 1U);
    EXPECT_EQ(BlastsShown(), 1);
    EXPECT_EQ(Native(shot), nullptr);
}

TEST_F(ProjectileTest, AFuseIgnoresGroundContactsUntilItBurnsDown)
{
    MakeBox("Ground", 0, -0.5F, 60, 1, kSolidLayer);
    Ref<BallisticProjectile> shot = Throw({.x = 0, .y = 0.5F, .useFuse = true, .fuseTime = 4.0F});
    Run(3.9F);
    ASSERT_NE(Native(shot), nullptr);
    EXPECT_GT(shot->bounces, 3);
    EXPECT_TRUE(Messages(shot).empty());
    Run(0.2F);
    EXPECT_EQ(Native(shot), nullptr);
    EXPECT_EQ(Messages(shot).size(), 1U);
}

TEST_F(ProjectileTest, AWallTurnsItToTheWallBounceSpeedOrDetonatesIt)
{
    for (const bool explode : {false, true})
    {
        SCOPED_TRACE(explode);
        DestroyScene(false);
        MessageLog::Reset();
        MakePool();
        MakeBox("Wall", -1.5F, 50, 1, 10, kSolidLayer);
        Ref<BallisticProjectile> shot = Throw({.x = 0, .y = 50, .facing = -1, .explodeOnWall = explode});
        shot->wallBounceSpeed = 1.25F;
        Frame();
        shot->velocity.x = -6.0F;
        for (int i = 0; i < 30 && Native(shot) != nullptr && shot->facing == -1; ++i)
            Frame();
        if (explode)
        {
            Frame();
            EXPECT_EQ(Native(shot), nullptr);
            EXPECT_EQ(Messages(shot).size(), 1U);
        }
        else
        {
            ASSERT_NE(Native(shot), nullptr);
            EXPECT_EQ(shot->facing, 1);
            EXPECT_FLOAT_EQ(shot->velocity.x, 1.25F);
        }
    }
}
} // namespace
} // namespace GameTest

// The hero's strikes and shots on the game clock over the real 2D physics:
// the three checks of a strike on the hit layer, the back-edge rule, the
// weapon levels, the damage queue, the shot's charge and cooldown, and a
// strike fight with a walker that dies and releases its drop; the strike
// area marker on a real quad, flashing on every strike.
#include <cmath>
#include <optional>
#include "Game/Core/PrefsStore.h"
#include "Game/Player/PlayerAttack.h"
#include "Game/Player/StrikeAreaMarker.h"
#include "Game/TestSupport/FlashTintShaderScope.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/World/Enemies/HitPoints.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "Game/World/Level/DroppedItem.h"

namespace GameTest::AttackTests
{
namespace
{
// The index behind the layer name that SetUp registers. Targets are put on this index while the
// attack finds the layer by name, so both must agree; the mask expected from it is 1 << 12 = 4096.
constexpr int32_t kHitTargetLayer = 12;

// The delegate below binds a free function, which has no fixture to write to, so the count sits in
// a function-local static. It outlives a single test, which is why SetUp sets it back to zero.
int& StruckCount()
{
    static int s_Count = 0;
    return s_Count;
}
void OnStruck() { ++StruckCount(); }

class AttackTest : public LevelFrameTest
{
protected:
    // The layer and the tag are registered before any hero exists, because the attack resolves its
    // hit mask when the component is made. A layer registered after that would leave the mask
    // empty and no strike would land.
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        // An ASSERT that fails inside the base SetUp leaves only that function, so it has to be
        // checked here before building on a half-made scene.
        if (HasFatalFailure())
            return;
        RegisterDefaultLayer(kHitTargetLayer, GameNames::kHitTargetLayer);
        RegisterDefaultTag(kFirstUserTag + 5, GameNames::kDropHolderTag);
        MakeWideBounds();
        MakeBox("Ground", 0, -0.5F, 60, 1, kSolidLayer);
        StruckCount() = 0;
        Script([&] { PlayerAttack::add_Struck(Durnex::Delegate<void()>::Create<&OnStruck>()); });
    }

    // The hero at (0, 0.5) facing right, with its weapon tables: entry i
    // takes option i of each list.
    Ref<PlayerAttack> MakeHero(int32_t savedLevel)
    {
        // Saved before the components are made, so that the weapon tables find this level when
        // they start up.
        PrefsStore::SetInt(GameNames::kWeaponUpgradeLevelKey, savedLevel, false);
        Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 0.5F});
        Ref<PlayerAttack> attack;
        Script([&] {
            Ref<E::GameObject> hero = mover->get_ownerGameObject();
            // Components added to an inactive object do not wake until it is activated, so the
            // level entries are in place before WeaponUpgrades or PlayerAttack first runs. On an
            // active object they would wake inside AddComponent, with the array still unset.
            hero->SetActive(false);
            Ref<WeaponUpgrades> upgrades = hero->AddComponent<WeaponUpgrades>();
            upgrades->levels = Durnex::Array<Ref<WeaponLevelEntry>>::New(3);
            for (int32_t i = 0; i < 3; ++i)
            {
                Ref<WeaponLevelEntry> entry = Durnex::New<WeaponLevelEntry>();
                // One index for all three lists keeps the levels easy to predict: entry 2 means
                // cooldown 0.15, reach 2.0 and damage 30 together.
                entry->cooldownIndex = entry->reachIndex = entry->damageIndex = i;
                (*upgrades->levels)[i] = entry;
            }
            attack = hero->AddComponent<PlayerAttack>();
            hero->SetActive(true);
        });
        // One frame lets the new components start before a test reads their values.
        Frame();
        return attack;
    }

    // A target on the hit layer that logs the damage it is sent.
    static Ref<MessageLog> MakeTarget(const char* name, float x, float width = 0.5F)
    {
        Ref<MessageLog> log;
        InScript([&] {
            Ref<E::GameObject> target = Durnex::New<E::GameObject>(S(name));
            target->set_layer(kHitTargetLayer);
            target->get_transform()->set_position(E::Vector3{x, 0.5F, 0});
            target->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{width, 1.0F});
            log = target->AddComponent<MessageLog>();
        });
        return log;
    }

    // Goes by message name, so the tests open a strike without calling the handler directly.
    // RequireReceiver makes a missing or renamed handler get reported; otherwise the strike would
    // silently do nothing.
    static void StrikeFrame(const Ref<PlayerAttack>& attack)
    {
        Script([&] { attack->SendMessage(S(GameNames::kOnStrikeFrame), E::SendMessageOptions::RequireReceiver); });
    }

    // The log keeps whatever messages the target received, so the damage is picked out by name.
    // The result is a copy: hits that arrive later do not show up in it.
    static std::vector<MessageLog::Entry> Damage(const Ref<MessageLog>& log)
    {
        std::vector<MessageLog::Entry> hits;
        for (const MessageLog::Entry& entry : log->Entries())
            if (entry.name == "ApplyDamage")
                hits.push_back(entry);
        return hits;
    }
};

TEST_F(AttackTest, WeaponLevelsTurnIntoTheValuesInForce)
{
    struct Case
    {
        int32_t saved;
        int32_t damage;
        float cooldown;
        float reach;
    };
    // A saved level of 7 lies past the three-entry table and must give the same values as entry 2,
    // so a level that is too high ends at the last entry and does not index outside the array.
    const Case cases[] = {{0, 10, 0.3F, 1.35F}, {1, 20, 0.2F, 1.7F}, {2, 30, 0.15F, 2.0F}, {7, 30, 0.15F, 2.0F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.saved);
        // Each case needs a fresh hero, since the saved level is taken up when the hero is made.
        // The previous hero goes first, so that two never stand in one scene.
        DestroyScene();
        Ref<PlayerAttack> attack = MakeHero(c.saved);
        ASSERT_TRUE(attack->upgrades);
        Ref<WeaponLevel> current = attack->upgrades->current;
        EXPECT_EQ(current->damage, c.damage);
        EXPECT_FLOAT_EQ(current->cooldown, c.cooldown);
        EXPECT_FLOAT_EQ(current->reach, c.reach);
        EXPECT_EQ(attack->hitMask.m_Mask, 1 << kHitTargetLayer);
        Script([&] {
            // The corners are compared with where the hero is now, not with the place it was made
            // at, so any movement during its first frame does not matter.
            const E::Vector3 hero = attack->get_transform()->get_position();
            const E::Vector2 a = attack->AreaCornerA();
            const E::Vector2 b = attack->AreaCornerB();
            EXPECT_NEAR(a.x, hero.x, 1e-5F);
            EXPECT_NEAR(a.y, hero.y - 1.0F, 1e-5F);
            // The far edge is half the hero's width plus the reach: at level 0 that is 0.5 + 1.35
            // = 1.85 ahead of the origin. The near edge is the origin itself, and the rectangle is
            // 2 high, centred on the hero.
            EXPECT_NEAR(b.x, hero.x + 0.5F + c.reach, 1e-5F);
            EXPECT_NEAR(b.y, hero.y + 1.0F, 1e-5F);
            // Facing left mirrors the far corner about the hero's origin, so +1.85 becomes -1.85
            // at level 0.
            attack->facingRight = false;
            EXPECT_NEAR(attack->AreaCornerB().x, hero.x - (0.5F + c.reach), 1e-5F);
        });
    }
}

TEST_F(AttackTest, AStrikeHitsWhatStaysInFrontOnceAndNeverWhatIsBehindTheBackEdge)
{
    Ref<PlayerAttack> attack = MakeHero(0);
    Ref<MessageLog> inside = MakeTarget("Inside", 1.0F);
    // Overlaps the rectangle, but its origin is behind the hero's back edge (x = -0.5).
    Ref<MessageLog> behind = MakeTarget("Behind", -1.0F, 3.0F);
    // The origin is at 2.25 and the box starts at 2.0, so 0.15 is left between it and the
    // rectangle's far edge at 1.85.
    Ref<MessageLog> beyond = MakeTarget("Beyond", 0.5F + 1.35F + 0.4F);
    const float opened = static_cast<float>(Now());
    // The first check runs inside the message itself. That is why the event count and the blocked
    // canStrike can be read on the next lines with no frame in between.
    StrikeFrame(attack);
    EXPECT_EQ(StruckCount(), 1) << "raised by the first check";
    EXPECT_FALSE(attack->canStrike);
    // Half a second outlasts both the last check at 0.10 s and the level 0 cooldown of 0.3 s, so
    // the hits are final and the hero must be able to strike again.
    Run(0.5F);
    const std::vector<MessageLog::Entry> hits = Damage(inside);
    ASSERT_EQ(hits.size(), 1U) << "once per strike though inside for all three checks";
    EXPECT_EQ(hits[0].number, 10);
    EXPECT_NEAR(hits[0].time, opened, 0.021F) << "sent at the end of the frame of the first check";
    EXPECT_TRUE(Damage(behind).empty());
    EXPECT_TRUE(Damage(beyond).empty());
    EXPECT_EQ(StruckCount(), 1);
    EXPECT_TRUE(attack->canStrike);
}

TEST_F(AttackTest, ChecksComeAtZeroFiveAndTenHundredthsAfterTheFrameEvent)
{
    Ref<PlayerAttack> attack = MakeHero(0);
    // Fine frames, so that the waits end close to their length.
    auto runFine = [&](float seconds) {
        // The added half rounds to the nearest count. Without it a quotient such as 0.04 / 0.004
        // that comes out just under 10 would be cut to 9 frames, and the arrivals below would
        // drift against the checks.
        for (int i = 0; i < static_cast<int>(seconds / 0.004F + 0.5F); ++i)
            m_Clock->Frame(0.004F);
    };
    const float opened = static_cast<float>(Now());
    StrikeFrame(attack);
    // Targets arriving between checks are met by the next check.
    runFine(0.04F);
    // Arrives at about 0.04 s, just ahead of the check at 0.05 s. It is still inside at 0.10 s,
    // yet the single hit expected below shows that a later check of the same strike skips what was
    // already hit.
    Ref<MessageLog> second = MakeTarget("Second", 1.0F);
    runFine(0.04F);
    // Arrives at about 0.08 s, after the second check and before the third, so only the third can
    // meet it.
    Ref<MessageLog> third = MakeTarget("Third", 1.4F);
    runFine(0.04F);
    // Arrives at about 0.12 s, when all three checks are over, although it stands well within
    // reach.
    Ref<MessageLog> late = MakeTarget("Late", 1.2F);
    runFine(0.2F);
    ASSERT_EQ(Damage(second).size(), 1U);
    ASSERT_EQ(Damage(third).size(), 1U);
    // A wait can end only on a frame: with 4 ms frames the 0.05 s wait ends at 0.052. The
    // allowance is therefore about one frame here and about two for the check at 0.10 s.
    EXPECT_NEAR(Damage(second)[0].time - opened, 0.05F, 0.0045F) << "the check at 0.05 s, sent at its frame's end";
    EXPECT_NEAR(Damage(third)[0].time - opened, 0.10F, 0.0085F);
    EXPECT_TRUE(Damage(late).empty()) << "the window closed after the third check";
}

TEST_F(AttackTest, TwoHitsOfOneCheckComeOneHundredthApartInColliderOrderAtTheTopLevel)
{
    Ref<PlayerAttack> attack = MakeHero(2);
    Ref<MessageLog> first = MakeTarget("First", 1.0F);
    // This target covers 2.05 to 2.55, which only the top level's reach of 2.0 can meet; at level
    // 0 the rectangle already ends at 1.85.
    Ref<MessageLog> second = MakeTarget("Second", 2.3F); // 2.45 is the rectangle's far edge
    StrikeFrame(attack);
    // The order the area query gave.
    std::vector<std::string> colliderOrder;
    // Read straight after the first check, while the overlaps still hold its result. Which
    // collider the physics query lists first is not assumed; the test only demands that the damage
    // follows that same order.
    Script([&] {
        for (const Ref<E::Collider2D>& collider : *attack->overlaps)
            colliderOrder.push_back(Durnex::StringToUtf8(collider->get_ownerGameObject()->get_name()));
    });
    ASSERT_EQ(colliderOrder.size(), 2U);
    // Eight frames make 32 ms: long enough for both queued hits to go out, and short of the second
    // check at 0.05 s, so everything logged stems from the first one.
    for (int i = 0; i < 8; ++i)
        m_Clock->Frame(0.004F);
    ASSERT_EQ(Damage(first).size(), 1U);
    ASSERT_EQ(Damage(second).size(), 1U);
    EXPECT_EQ(Damage(first)[0].number, 30);
    EXPECT_EQ(Damage(second)[0].number, 30);
    std::vector<std::pair<float, std::string>> order;
    // The shared log holds the messages of all receivers in one sequence, which gives the order
    // across targets that the separate logs cannot show. The receiver pointer tells the two apart.
    for (const MessageLog::Entry& entry : MessageLog::All())
        if (entry.name == "ApplyDamage")
            order.push_back({entry.time, entry.receiver == first.Get() ? "First" : "Second"});
    ASSERT_EQ(order.size(), 2U);
    EXPECT_EQ(order[0].second, colliderOrder[0]);
    EXPECT_EQ(order[1].second, colliderOrder[1]);
    EXPECT_NEAR(order[1].first - order[0].first, 0.012F, 0.0021F) << "one 0.01 s wait, ended at a 4 ms frame";
}

TEST_F(AttackTest, TheStrikeCooldownFollowsTheLevel)
{
    Ref<PlayerAttack> attack = MakeHero(2);
    StrikeFrame(attack);
    // The cooldown of entry 2 is 0.15 s, so the two reads at 0.14 and 0.16 s enclose its end.
    Run(0.14F);
    EXPECT_FALSE(attack->canStrike);
    Run(0.02F);
    EXPECT_TRUE(attack->canStrike);
}

TEST_F(AttackTest, AGroundedHeroStandsStillForTheCooldown)
{
    Ref<PlayerAttack> attack = MakeHero(0);
    // The hero first has to settle on the ground, because this test is about the hold on a
    // grounded hero. The assertion keeps it from passing or failing for a hero still in the air.
    Run(0.2F);
    ASSERT_TRUE(attack->mover->state->hitBelow);
    StrikeFrame(attack);
    // Set after the strike began, so a single stop at the start of the strike would not be enough:
    // the speed has to be held at zero while the cooldown runs.
    attack->mover->velocity.x = 4.0F;
    Run(0.1F);
    EXPECT_EQ(attack->mover->velocity.x, 0.0F);
    // Brings the total to 0.4 s, past the 0.3 s cooldown. The speed was zeroed meanwhile and has
    // to be set anew before the last check.
    Run(0.3F);
    attack->mover->velocity.x = 4.0F;
    Frame();
    EXPECT_NEAR(attack->mover->velocity.x, 4.0F, 1e-4F) << "free again after the cooldown";
}

TEST_F(AttackTest, AShotSpendsAChargeAndWaitsItsCooldown)
{
    // The level starts before the hero is made, and the session it returns holds the charges that
    // the shots spend.
    Ref<LevelSession> session = StartLevel("FirstArea_1");
    Ref<PlayerAttack> attack = MakeHero(0);
    Ref<E::GameObject> prefab;
    Script([&] {
        prefab = Durnex::New<E::GameObject>(S("Shot"));
        prefab->SetActive(false);
        prefab->AddComponent<E::BoxCollider2D>();
        // The template is itself a live body in the scene, so it is kept 40 units up, out of the
        // way of the hero and the copy.
        prefab->get_transform()->set_position(E::Vector3{0, 40, 0});
        prefab->AddComponent<PhysicsBody2D>()->snapToGround = false;
        prefab->SetActive(true);
        attack->projectilePrefab = prefab;
    });
    session->charges = 1;
    // The argument is the direction, true for right. The shot turns the hero as well, hence
    // facingRight is false afterwards and the copy's facing is -1.
    Script([&] { attack->RangedAttack(false); });
    EXPECT_EQ(session->charges, 0);
    EXPECT_FALSE(attack->canShoot);
    EXPECT_FALSE(attack->facingRight);
    Script([&] {
        // Instantiating adds "(Clone)" to the name, so this finds the thrown copy and not the
        // template "Shot".
        Ref<E::GameObject> shot = E::GameObject::Find(S("Shot(Clone)"));
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->GetComponent<PhysicsBody2D>()->facing, -1) << "thrown the way the hero faced";
    });
    // Two charges are on hand, so the refusal that follows can only come from the cooldown.
    session->charges = 2;
    Run(0.5F);
    Script([&] { attack->RangedAttack(true); });
    EXPECT_EQ(session->charges, 2) << "within 0.6 s nothing happens";
    // 0.62 s after the first shot its 0.6 s cooldown is over. The refused call at 0.5 s must not
    // have started the wait again, or canShoot would still be false here.
    Run(0.12F);
    session->charges = 0;
    Script([&] { attack->RangedAttack(true); });
    EXPECT_TRUE(attack->canShoot);
    EXPECT_EQ(session->charges, 0) << "without a charge nothing happens";
    // No time passes between the refused call and this one. The shot goes through, so a call
    // without a charge does not start the cooldown.
    session->charges = 1;
    Script([&] { attack->RangedAttack(true); });
    EXPECT_EQ(session->charges, 0);
}

TEST_F(AttackTest, TwoStrikesKillATwentyPointWalkerOnABox2DColliderAndReleaseItsDrop)
{
    Ref<DropTable> table = AddComponentOnNew<DropTable>("DropTable");
    Ref<E::GameObject> coin;
    Script([&] {
        coin = Durnex::New<E::GameObject>(S("Coin"));
        coin->SetActive(false);
        coin->get_transform()->set_position(E::Vector3{300, 300, 0});
        coin->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{0.5F, 0.5F});
        Ref<DroppedItem> item = coin->AddComponent<DroppedItem>();
        item->groundMask = E::LayerMask{kSolidMask};
        item->useGravity = true;
        item->gravity = 20.0F;
        // The mover stays off in the template, and so in its copies: a drop waits without falling
        // until the walker's death switches it on.
        item->set_enabled(false);
        coin->SetActive(true);
        table->prefabA = coin;
    });
    Ref<PlayerAttack> attack = MakeHero(0);
    Ref<HitPoints> walker;
    Script([&] {
        Ref<E::GameObject> body = Durnex::New<E::GameObject>(S("Walker"));
        body->SetActive(false);
        body->set_layer(kHitTargetLayer);
        body->get_transform()->set_position(E::Vector3{1.2F, 0.5F, 0});
        body->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{0.8F, 1.0F});
        walker = body->AddComponent<HitPoints>();
        // Twenty points against the 10 damage of level 0: the first strike must leave 10 and the
        // second must kill.
        walker->hitPoints = 20;
        walker->showHealthBar = false;
        walker->flashOnHit = false;
        // Code 1 selects the table's prefabA, the only prefab set here.
        walker->dropCodes = Durnex::Array<int32_t>::New(1);
        (*walker->dropCodes)[0] = 1;
        body->SetActive(true);
    });
    // The walker prepares its drops when it starts, so the spawner's lists can be read only after
    // a frame. The drop thus exists, switched off, while the walker is still alive.
    Frame();
    Ref<E::GameObject> drop = (*walker->dropSpawner->instances)[0];
    Ref<DroppedItem> dropMover = (*walker->dropSpawner->movers)[0];
    ASSERT_TRUE(drop);
    StrikeFrame(attack);
    // Longer than the 0.3 s cooldown and the three checks, so the second strike is a new one that
    // may hit the same walker again.
    Run(0.4F);
    EXPECT_EQ(walker->hitPoints, 10);
    Script([&] { EXPECT_FALSE(dropMover->get_enabled()); });
    StrikeFrame(attack);
    // One frame is enough, because the damage of the first check goes out at the end of its own
    // frame.
    Frame();
    EXPECT_EQ(walker->hitPoints, 0);
    Script([&] {
        EXPECT_TRUE(dropMover->get_enabled()) << "released at the place of death";
        EXPECT_NEAR(drop->get_transform()->get_position().x, 1.2F, 0.05F);
    });
    Run(0.2F);
    // The script reference can outlive the engine object, as the read of hitPoints above relies
    // on, so the destruction is checked on the native side.
    EXPECT_EQ(Native(walker), nullptr) << "destroyed on death";
}
// The hit layer is looked up when the component is made: a project (or a
// moment) without that layer leaves the mask empty, never a shifted -1.
class AttackWithoutHitLayerTest : public LevelFrameTest
{
};

TEST_F(AttackWithoutHitLayerTest, TheMaskIsEmptyWhenNoLayerHasTheName)
{
    // This fixture derives from LevelFrameTest directly, since the SetUp of AttackTest would
    // register the layer. The failed lookup gives -1, which is no valid shift count, so the mask
    // must come out as 0.
    Ref<PlayerAttack> attack = AddComponentOnNew<PlayerAttack>("Hero");
    EXPECT_EQ(ScriptValue([] { return E::LayerMask::NameToLayer(S(GameNames::kHitTargetLayer)); }), -1);
    EXPECT_EQ(attack->hitMask.m_Mask, 0);
    EXPECT_EQ(attack->newHits->get_Count(), 0);
    EXPECT_TRUE(attack->canStrike);
}

// The marker as the hero makes it: a quad primitive with its 3D collider,
// the flash shader, the hero's "Graphics" child to sit under.
class StrikeAreaMarkerTest : public AttackTest
{
protected:
    void SetUp() override
    {
        AttackTest::SetUp();
        if (HasFatalFailure())
            return;
        // The shader must be in place before the marker is made, and the level must be started
        // before the hero is registered with its session further down.
        m_Tint.emplace();
        StartLevel("FirstArea_1");
        m_Attack = MakeHero(2);
        Script([&] {
            Ref<E::GameObject> graphics = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
            // With false the child keeps its local pose, so it sits exactly on the hero's origin
            // and the marker's local offsets count from there.
            graphics->get_transform()->SetParent(m_Attack->get_transform(), false);
            LevelSession::get_instance()->RegisterPlayer(m_Attack->get_transform());
        });
    }
    void TearDown() override
    {
        // The scene goes first because the marker's material still uses the shader that m_Tint
        // holds. TearDown also runs after a failed SetUp, when m_Tint may be empty; reset does
        // nothing then.
        DestroyScene();
        m_Tint.reset();
        AttackTest::TearDown();
    }

    Ref<StrikeAreaMarker> MakeMarker()
    {
        Ref<StrikeAreaMarker> marker;
        Script([&] {
            Ref<E::GameObject> quad = m_Attack->CreateAreaMarker();
            marker = quad->GetComponent<StrikeAreaMarker>();
            // Checked before the frame runs: the marker removes this collider, and once the frame
            // is over it is gone.
            EXPECT_TRUE(E::Object::op_Implicit(Ref<E::Object>(quad->GetComponent(Durnex::TypeOf<E::Collider>()).Get())))
                << "the primitive comes with its collider";
        });
        Frame();
        return marker;
    }
    static Ref<E::Renderer> RendererOf(const Ref<StrikeAreaMarker>& marker)
    {
        return ScriptValue([&] { return Durnex::Cast<E::Renderer>(marker->get_ownerGameObject()->get_renderer()); });
    }
    static E::Color Tint(const Ref<StrikeAreaMarker>& marker)
    {
        return ScriptValue([&] { return RendererOf(marker)->get_material()->get_primaryColor(); });
    }
    static void ExpectColor(const E::Color& actual, const E::Color& expected)
    {
        EXPECT_NEAR(actual.r, expected.r, 1e-5F);
        EXPECT_NEAR(actual.g, expected.g, 1e-5F);
        EXPECT_NEAR(actual.b, expected.b, 1e-5F);
        EXPECT_NEAR(actual.a, expected.a, 1e-5F);
    }

    std::optional<FlashTintShaderScope> m_Tint;
    Ref<PlayerAttack> m_Attack;
};

TEST_F(StrikeAreaMarkerTest, TheQuadSitsBeforeTheHerosBoxUnderItsSpriteHiddenAndWithoutItsCollider)
{
    Ref<StrikeAreaMarker> marker = MakeMarker();
    EXPECT_FLOAT_EQ(marker->get_Reach(), 2.0F) << "the reach of entry 2";
    EXPECT_FLOAT_EQ(marker->get_Height(), 2.0F) << "the table's area height";
    Script([&] {
        Ref<E::GameObject> quad = marker->get_ownerGameObject();
        EXPECT_EQ(Durnex::StringToUtf8(quad->get_name()), GameNames::kFlashOverlayName);
        EXPECT_FALSE(E::Object::op_Implicit(Ref<E::Object>(quad->GetComponent(Durnex::TypeOf<E::Collider>()).Get())))
            << "its 3D collider is gone";
        EXPECT_TRUE(E::Object::op_Equality(marker->get_transform()->get_parentTransform(),
                                           m_Attack->get_transform()->Find(S(GameNames::kGraphicsChild))));
        const E::Vector3 scale = marker->get_transform()->get_localScale();
        // A quad is one unit wide and high, so the scale is the marked size itself: the reach in x
        // and the area height in y.
        EXPECT_FLOAT_EQ(scale.x, 2.0F);
        EXPECT_FLOAT_EQ(scale.y, 2.0F);
        EXPECT_FLOAT_EQ(scale.z, 0.0F);
        // Half the reach beyond half the hero's width of 1.
        EXPECT_FLOAT_EQ(marker->get_transform()->get_localPosition().x, 1.5F);
        EXPECT_FALSE(RendererOf(marker)->get_enabled()) << "hidden by default";
        EXPECT_TRUE(E::Object::op_Equality(marker->mover, m_Attack->mover));
    });
    ::Material* material = Native<::Material>(ScriptValue([&] { return RendererOf(marker)->get_material(); }));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), m_Tint->Shader());
    ExpectColor(Tint(marker), E::Color{1, 0, 0, 0.1F});

    // It turns with the sprite: the hero's flip puts it behind the origin's other side.
    Script([&] { m_Attack->get_transform()->Find(S(GameNames::kGraphicsChild))->set_localEulerAngles(E::Vector3{0, 180, 0}); });
    // The marker's local x of 1.5 turns with its parent by 180 degrees about y and becomes -1.5.
    // The hero stands at x = 0, so the world position shows it directly.
    EXPECT_NEAR(ScriptValue([&] { return marker->get_transform()->get_position().x; }), -1.5F, 1e-4F);
}

TEST_F(StrikeAreaMarkerTest, EveryStrikeFlashesItForATenthOfASecondAndADisabledMarkerStaysDark)
{
    Ref<StrikeAreaMarker> marker = MakeMarker();
    StrikeFrame(m_Attack);
    Frame();
    ExpectColor(Tint(marker), StrikeAreaMarker::kFlashColor);
    // The reads fall at about 0.08 s and 0.14 s after the strike, on either side of the 0.1 s
    // flash, after which the resting colour must be back.
    Run(0.06F);
    ExpectColor(Tint(marker), StrikeAreaMarker::kFlashColor);
    Run(0.06F);
    ExpectColor(Tint(marker), E::Color{1, 0, 0, 0.1F});

    Script([&] { marker->set_enabled(false); });
    // Outlasts the 0.15 s cooldown of entry 2, so the marker stays dark because it is disabled and
    // not because the strike was held back.
    Run(0.3F);
    StrikeFrame(m_Attack);
    Frame();
    ExpectColor(Tint(marker), E::Color{1, 0, 0, 0.1F});
}
} // namespace
} // namespace GameTest::AttackTests

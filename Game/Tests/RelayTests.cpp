// Explosions and hit relays over the real 2D physics: the blast that
// catches the hero inside its circle, the stun relay with its timed marker
// and the one-shot contact relay, both reached through the physics' own
// trigger contacts; and the timed destroy they leave behind.
#include "Game/TestSupport/EnemyBench.h"
#include "Game/World/Enemies/BallisticProjectile.h"
#include "Game/World/Enemies/HitRelays.h"
#include "Game/World/Level/TimedDestroy.h"

namespace GameTest::RelayTests
{
namespace
{
// Used as a layer index when registering the layer and placing boxes, while the mask below is a
// bit set, so the two can't be swapped.
constexpr int32_t kHitTargetLayer = 12;
constexpr int32_t kHeroMask = 1 << kBodyLayer;

// Puts the hero at (0, 0.5) for each test; the helpers build blasts, relays and touchable boxes
// around him, and a test then drives them by message or physics step.
class RelayTest : public EnemyTest
{
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        // A fatal assertion inside the base SetUp returns only from that function, so without this
        // check the set-up would carry on over a half-built bench.
        if (HasFatalFailure())
            return;
        // The name must be registered before a relay is made: a relay created earlier keeps -1 as
        // its target even if the layer is named later.
        if (NamesHitLayer())
            RegisterDefaultLayer(kHitTargetLayer, GameNames::kHitTargetLayer);
        m_Hero = MakeBody({.x = 0, .y = 0.5F});
    }

    virtual bool NamesHitLayer() const { return true; }

    Ref<Explosion> MakeExplosion(float x, float y, float radius)
    {
        Ref<Explosion> explosion;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Bomb"));
            holder->get_transform()->set_position(E::Vector3{x, y, 0.0F});
            explosion = holder->AddComponent<Explosion>();
            explosion->radius = radius;
            explosion->targetMask = E::LayerMask{kHeroMask};
        });
        return explosion;
    }
    static void Explode(const Ref<Explosion>& explosion)
    {
        // The blast is set off by message name, so this also checks that Explosion answers to that
        // name.
        Script([&] { explosion->get_ownerGameObject()->SendMessage(S(GameNames::kExplodeMessage), E::SendMessageOptions::RequireReceiver); });
    }
    // A relay on a trigger box at the origin.
    template<class T>
    Ref<T> MakeRelay(float amount)
    {
        // The box is found again by its name, so call this once per test; a second relay on the
        // same trigger is added to the first one's object instead.
        MakeTrigger("Relay", 0, 0, 1, 1);
        Ref<T> relay;
        Script([&] {
            relay = E::GameObject::Find(S("Relay"))->AddComponent<T>();
            relay->amount = amount;
        });
        return relay;
    }
    // Something touchable on `layer` at the origin, with a receiver of the messages sent to it.
    Ref<MessageReceiver> MakeTouched(int32_t layer)
    {
        Ref<E::BoxCollider2D> box = MakeMovingBox("Touched", 0, 0, 0.5F, 0.5F, layer);
        return ScriptValue([&] { return box->get_ownerGameObject()->AddComponent<MessageReceiver>(); });
    }

    Ref<RaycastMover2D> m_Hero;
};

TEST_F(RelayTest, TheBlastShowsWhetherOrNotTheHeroIsCaughtAndTwoBlastsInAFrameCatchHimTwice)
{
    Ref<Explosion> far = MakeExplosion(5, 0.5F, 1.0F);
    Explode(far);
    // EffectShown gives a running count and a position. The blast at x = 5 with radius 1 spans 4
    // to 6, so it shows its effect yet misses the hero at 0.
    EXPECT_EQ(EffectShown(GameNames::kBlastEffect).first, 1);
    EXPECT_NEAR(EffectShown(GameNames::kBlastEffect).second.x, 5.0F, 1e-5F);
    EXPECT_EQ(HitSignals::Blast(), 0);

    // A centre 1.2 away with radius 1 stops 0.2 short of the hero's position, so these hits depend
    // on the circle overlapping his body, not on it containing his centre.
    Ref<Explosion> nearA = MakeExplosion(1.2F, 0.5F, 1.0F);
    Ref<Explosion> nearB = MakeExplosion(-1.2F, 0.5F, 1.0F);
    // No frame runs between the two calls, so a limit of one hit per frame would show up as a
    // count of 1.
    Explode(nearA);
    Explode(nearB);
    EXPECT_EQ(HitSignals::Blast(), 2);
    EXPECT_EQ(EffectShown(GameNames::kBlastEffect).first, 3);
}

TEST_F(RelayTest, NothingAtAllHappensWhileTheHeroIsDead)
{
    m_Session->hitPoints = 0;
    // Centred on the hero, this blast would surely reach him, so the zeros below come from his
    // having no hit points. Unlike a plain miss, even the effect is held back.
    Explode(MakeExplosion(0, 0.5F, 2.0F));
    EXPECT_EQ(EffectShown(GameNames::kBlastEffect).first, 0);
    EXPECT_EQ(HitSignals::Blast(), 0);
}

TEST_F(RelayTest, ADetonatingProjectileSetsOffItsExplosion)
{
    Ref<BallisticProjectile> shot;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Grenade"));
        holder->get_transform()->set_position(E::Vector3{0.5F, 0.5F, 0.0F});
        holder->AddComponent<E::BoxCollider2D>();
        shot = holder->AddComponent<BallisticProjectile>();
        Ref<Explosion> explosion = holder->AddComponent<Explosion>();
        explosion->radius = 1.0F;
        explosion->targetMask = E::LayerMask{kHeroMask};
    });
    Frame();
    Script([&] { shot->DetonateNow(); });
    // The blast is centred 0.5 from the hero with radius 1, well within reach.
    EXPECT_EQ(HitSignals::Blast(), 1);
}

TEST_F(RelayTest, AStunRelayStunsWhatTouchesItAndItsMarkerOutlivesTheStunnedObject)
{
    Ref<StunRelay> relay = MakeRelay<StunRelay>(2.0F);
    EXPECT_EQ(relay->targetLayer.m_Mask, kHitTargetLayer) << "the layer's index, not its bit";
    // The template's far position and long delay differ from what the copy should get, so the
    // checks below can tell values set by the relay from values merely cloned. The long delay also
    // keeps the template alive throughout.
    Script([&] {
        Ref<E::GameObject> marker = Durnex::New<E::GameObject>(S("StunMarker"));
        marker->get_transform()->set_position(E::Vector3{50, 50, 0});
        marker->AddComponent<TimedDestroy>()->delay = 1000.0F;
        relay->markerPrefab = marker;
    });
    Ref<MessageReceiver> touched = MakeTouched(kHitTargetLayer);
    PhysicsFrame();
    const std::vector<EnemyNote> stuns = NotesOf(touched.Get(), GameNames::kStunMessage);
    ASSERT_EQ(stuns.size(), 1U) << "a curve mover takes the stun by the message's name";
    EXPECT_FLOAT_EQ(stuns[0].amount, 2.0F);
    // Skips the template and returns the first other TimedDestroy; an empty Ref means no copy was
    // made and fails the assertion below.
    Ref<TimedDestroy> copy = ScriptValue([&] {
        Ref<Durnex::Array<Ref<TimedDestroy>>> all = E::Object::FindObjectsOfType<TimedDestroy>();
        for (const Ref<TimedDestroy>& each : *all)
            if (each.Get() != relay->markerPrefab->GetComponent<TimedDestroy>().Get())
                return each;
        return Ref<TimedDestroy>();
    });
    ASSERT_TRUE(copy);
    // The relay's amount serves as both the stun sent and the marker's lifetime, replacing the
    // template's 1000.
    EXPECT_FLOAT_EQ(copy->delay, 2.0F);
    EXPECT_NEAR(WhereIs(copy).x, 0.0F, 1e-5F);
    // The stunned object goes first; the marker keeps its own time.
    Script([&] { E::Object::Destroy(touched->get_ownerGameObject()); });
    // The two runs straddle the delay of 2: alive at 1.9, gone by 2.1.
    Run(1.9F);
    EXPECT_TRUE(Alive(copy));
    Run(0.2F);
    EXPECT_FALSE(Alive(copy));
}

TEST_F(RelayTest, AContactRelaySendsItsAmountShowsTheSparkAndRemovesItself)
{
    Ref<ContactRelay> relay = MakeRelay<ContactRelay>(3.0F);
    Ref<MessageReceiver> stranger;
    {
        // This box overlaps the trigger too, so its silence is due to its layer and not to
        // distance.
        Ref<E::BoxCollider2D> box = MakeMovingBox("Stranger", 0.3F, 0, 0.2F, 0.2F, kSolidLayer);
        stranger = ScriptValue([&] { return box->get_ownerGameObject()->AddComponent<MessageReceiver>(); });
    }
    Ref<MessageReceiver> touched = MakeTouched(kHitTargetLayer);
    // Moved off the origin before the physics step, so the spark's x of -0.2 shows that it appears
    // at the touched object and not at the relay.
    Script([&] { touched->get_transform()->set_position(E::Vector3{-0.2F, 0.1F, 0.0F}); });
    PhysicsFrame();
    const std::vector<EnemyNote> hits = NotesOf(touched.Get(), GameNames::kContactHit);
    ASSERT_EQ(hits.size(), 1U);
    EXPECT_FLOAT_EQ(hits[0].amount, 3.0F);
    EXPECT_TRUE(NotesOf(stranger.Get()).empty()) << "another layer is not touched";
    EXPECT_EQ(EffectShown(GameNames::kHitSparkEffect).first, 1);
    EXPECT_NEAR(EffectShown(GameNames::kHitSparkEffect).second.x, -0.2F, 1e-5F);
    EXPECT_FALSE(Alive(relay)) << "gone at the end of the frame";
}

TEST_F(RelayTest, AContactRelayTouchingTwoTargetsInOneFrameHitsOnlyOne)
{
    Ref<ContactRelay> relay = MakeRelay<ContactRelay>(1.0F);
    Ref<MessageReceiver> first = MakeTouched(kHitTargetLayer);
    Ref<MessageReceiver> second = MakeTouched(kHitTargetLayer);
    Script([&] { second->get_transform()->set_position(E::Vector3{0.2F, 0.1F, 0.0F}); });
    PhysicsFrame();
    // The hits are summed because the order of the two contacts isn't something to rely on; either
    // target may be the one hit.
    const size_t hits = NotesOf(first.Get(), GameNames::kContactHit).size() +
                        NotesOf(second.Get(), GameNames::kContactHit).size();
    EXPECT_EQ(hits, 1U) << "a projectile that hits once";
    EXPECT_EQ(EffectShown(GameNames::kHitSparkEffect).first, 1);
    EXPECT_FALSE(Alive(relay));
}

class RelayWithoutHitLayerTest : public RelayTest
{
protected:
    bool NamesHitLayer() const override { return false; }
};

TEST_F(RelayWithoutHitLayerTest, ARelayMadeWhileNoLayerIsNamedHitTargetNeverActs)
{
    Ref<StunRelay> stun = MakeRelay<StunRelay>(1.0F);
    // Shares the stun relay's object, so one trigger box serves both relays.
    Ref<ContactRelay> contact = ScriptValue([&] { return stun->get_ownerGameObject()->AddComponent<ContactRelay>(); });
    EXPECT_EQ(stun->targetLayer.m_Mask, -1);
    EXPECT_EQ(contact->targetLayer.m_Mask, -1);
    // Naming the layer now must not wake the relays, which already hold -1.
    RegisterDefaultLayer(kHitTargetLayer, GameNames::kHitTargetLayer);
    std::vector<Ref<MessageReceiver>> touched;
    // Covers the lowest index, the real target and the highest. Read as a bit mask, -1 has every
    // bit set and would match all three.
    for (int32_t layer : {0, kHitTargetLayer, 31})
        touched.push_back(MakeTouched(layer));
    RunWithPhysics(0.1F);
    for (const Ref<MessageReceiver>& each : touched)
        EXPECT_TRUE(NotesOf(each.Get()).empty());
    // A contact relay removes itself once it hits, so its survival is further proof that it never
    // acted.
    EXPECT_TRUE(Alive(contact));
}

TEST_F(RelayTest, ATimedDestroyRemovesItsObjectItsDelayAfterItStarts)
{
    Ref<TimedDestroy> timed;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Smoke"));
        timed = holder->AddComponent<TimedDestroy>();
        timed->delay = 0.5F;
    });
    // The checks fall at 0.46 and 0.56, either side of the 0.5 delay, leaving some room for whole
    // frame steps.
    Run(0.46F);
    EXPECT_TRUE(Alive(timed));
    Run(0.1F);
    EXPECT_FALSE(Alive(timed));
}
} // namespace
} // namespace GameTest::RelayTests

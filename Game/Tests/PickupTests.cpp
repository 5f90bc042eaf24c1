// Pickups touched by the hero through their trigger message: coins, keys,
// health and charge refills against the running level's state, and the
// charge respawner's one pickup at a time.
#include "Game/Core/EffectPool.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/World/Level/Pickups.h"

namespace GameTest::PickupTests
{
namespace
{
// The count lives outside the fixture because the event is bound to a plain function that carries
// no object. It outlasts a single test, so SetUp puts it back to zero.
int& KeyEvents()
{
    static int s_Count = 0;
    return s_Count;
}
void OnKey() { ++KeyEvents(); }

class PickupTest : public LevelFrameTest
{
protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the lines below would run on a half-built bench.
        if (HasFatalFailure())
            return;
        m_Session = StartLevel("FirstArea_1");
        m_Hero = MakeBody({.x = 0, .y = 10})->get_ownerGameObject()->GetComponent<E::BoxCollider2D>();
        m_Stranger = MakeBox("Rock", 5, 5, 1, 1, kSolidLayer);
        m_SoundA = MakeClip("SoundA", 0.3F);
        m_SoundB = MakeClip("SoundB", 0.3F);
        KeyEvents() = 0;
        // The level's pooled effects the coin and the key show.
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Effects"));
            m_Pool = holder->AddComponent<EffectPool>();
            m_Pool->entries = EffectPool::Entries::New(2);
            // The order here fixes the indices the tests hand to EffectShown: 0 is the coin's
            // effect, 1 the key's.
            const char* names[] = {GameNames::kCoinCollectEffect, GameNames::kKeyCollectEffect};
            for (int32_t i = 0; i < 2; ++i)
            {
                Ref<EffectPoolEntry> entry = Durnex::New<EffectPoolEntry>();
                entry->name = S(names[i]);
                entry->poolSize = 1;
                Ref<E::GameObject> prefab = Durnex::New<E::GameObject>(S(std::string(names[i]) + "Prefab"));
                prefab->AddComponent<MessageRecorder>();
                entry->prefab = prefab;
                (*m_Pool->entries)[i] = entry;
            }
        });
        Frame();
    }
    // Where the named effect was last shown, and how often.
    std::pair<int32_t, E::Vector3> EffectShown(int32_t entryIndex)
    {
        // An effect that has no current copy reports the origin as its position, so the count has
        // to be checked before the position means anything.
        std::pair<int32_t, E::Vector3> shown{0, {}};
        Script([&] {
            Ref<EffectPoolEntry> entry = (*m_Pool->entries)[entryIndex];
            shown.first = entry->counter;
            if (entry->current)
                shown.second = entry->current->get_transform()->get_position();
        });
        return shown;
    }

    // Builds an active object with a trigger box at the origin. The pickup is awake as soon as it
    // is added, so the tests assign its sounds and values afterwards, before the first touch.
    template<class T>
    Ref<T> MakePickup(const char* name)
    {
        Ref<T> pickup;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(name));
            Ref<E::BoxCollider2D> box = holder->AddComponent<E::BoxCollider2D>();
            box->set_isTrigger(true);
            pickup = holder->AddComponent<T>();
        });
        return pickup;
    }
    void Touch(const Ref<E::Component>& pickup, const Ref<E::BoxCollider2D>& other)
    {
        // Delivers the contact by hand, so no test depends on physics overlaps or on where the
        // hero stands. RequireReceiver makes a pickup without a handler for this message an error
        // instead of a touch that quietly does nothing.
        Script([&] { pickup->get_ownerGameObject()->SendMessage(S("OnTriggerEnter2D"), other, E::SendMessageOptions::RequireReceiver); });
    }
    static bool ActiveSelf(const Ref<E::Component>& component)
    {
        return ScriptValue([&] { return component->get_ownerGameObject()->get_activeSelf(); });
    }
    int32_t Plays(const Ref<E::AudioClip>& clip) { return FakeAudioSources::Get().PlaysOf(IdOf(clip)); }

    Ref<LevelSession> m_Session;
    Ref<EffectPool> m_Pool;
    Ref<E::BoxCollider2D> m_Hero;
    Ref<E::BoxCollider2D> m_Stranger;
    Ref<E::AudioClip> m_SoundA;
    Ref<E::AudioClip> m_SoundB;
};

TEST_F(PickupTest, ACoinTouchedTwiceInAFrameCountsOnceAndOnlyThePlayerTakesIt)
{
    Ref<CoinPickup> coin = MakePickup<CoinPickup>("Coin");
    Script([&] { coin->get_transform()->set_position(E::Vector3{3, 4, 0}); });
    coin->coinValue = 5;
    coin->collectSound = m_SoundA;
    const int32_t before = m_Session->sessionCoins;
    // The stranger goes first, while the coin is still there to be taken. After the hero's touch
    // the coin is off, and a refusal would prove nothing.
    Touch(coin, m_Stranger);
    EXPECT_EQ(m_Session->sessionCoins, before);
    EXPECT_TRUE(ActiveSelf(coin));
    Touch(coin, m_Hero);
    // No frame passes between the two touches, so the coin has to refuse the second by itself: 5
    // coins and one sound, not 10 and two.
    Touch(coin, m_Hero);
    EXPECT_EQ(m_Session->sessionCoins, before + 5);
    EXPECT_EQ(Plays(m_SoundA), 1);
    EXPECT_FALSE(ActiveSelf(coin));
    const auto shown = EffectShown(0);
    EXPECT_EQ(shown.first, 1);
    // The effect appears where the coin lay, at (3, 4).
    EXPECT_EQ(shown.second.x, 3.0F);
    EXPECT_EQ(shown.second.y, 4.0F);
}

TEST_F(PickupTest, AKeyRaisesItsEventOnce)
{
    // The event belongs to the class and not to one key, so the listener can be added before a key
    // exists.
    Script([&] { KeyPickup::add_Collected(Durnex::Delegate<void()>::Create<&OnKey>()); });
    Ref<KeyPickup> key = MakePickup<KeyPickup>("Key");
    key->collectSound = m_SoundA;
    Touch(key, m_Hero);
    Touch(key, m_Hero);
    EXPECT_EQ(KeyEvents(), 1);
    EXPECT_TRUE(key->collected);
    EXPECT_FALSE(ActiveSelf(key));
    EXPECT_EQ(EffectShown(1).first, 1);
}

TEST_F(PickupTest, HealthAtFullStaysAndLaterHealsWithTheSoundOfTheHealthLeft)
{
    struct Case
    {
        int32_t hitPoints;
        bool taken;
        bool healSound;
    };
    const int32_t full = m_Session->get_MaxHitPoints();
    // The sound depends on the health found at the touch: from 2 the pickup heals to 3 with the
    // heal sound, from 1 to 2 with the low health sound. A full hero leaves the pickup lying there
    // without a sound. The second case needs a maximum above 2.
    const Case cases[] = {{full, false, false}, {2, true, true}, {1, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hitPoints);
        // Clears the recorded plays, so the counts below belong to this case alone.
        FakeAudioSources::Get().Clear();
        Ref<HealthPickup> pickup = MakePickup<HealthPickup>("Heart");
        pickup->healSound = m_SoundA;
        pickup->lowHealthSound = m_SoundB;
        m_Session->hitPoints = c.hitPoints;
        Touch(pickup, m_Hero);
        EXPECT_EQ(pickup->collected, c.taken);
        EXPECT_EQ(ActiveSelf(pickup), !c.taken);
        EXPECT_EQ(m_Session->hitPoints, c.taken ? c.hitPoints + 1 : c.hitPoints);
        EXPECT_EQ(Plays(m_SoundA), c.taken && c.healSound ? 1 : 0);
        EXPECT_EQ(Plays(m_SoundB), c.taken && !c.healSound ? 1 : 0);
        // Longer than the 0.3 s clips, so a sound from this case has run out before the next one
        // starts.
        Run(0.5F);
    }
}

TEST_F(PickupTest, AChargeAtZeroPlaysTheEmptyRefillAtFullVolume)
{
    struct Case
    {
        int32_t charges;
        bool taken;
        int32_t refillPlays;
        int32_t emptyPlays;
    };
    const int32_t full = m_Session->get_MaxCharges();
    // A refill goes straight to the maximum, whatever was left. One charge plays the ordinary
    // sound and zero the empty one. A count below zero is still refilled but matches neither
    // sound, so both stay silent.
    const Case cases[] = {{full, false, 0, 0}, {1, true, 1, 0}, {0, true, 0, 1}, {-1, true, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.charges);
        FakeAudioSources::Get().Clear();
        Ref<ChargePickup> pickup = MakePickup<ChargePickup>("Charge");
        pickup->refillSound = m_SoundA;
        pickup->emptyRefillSound = m_SoundB;
        // A low value tells the two volumes apart: the ordinary refill has to follow it at 0.3,
        // while the empty refill ignores it and plays at 1.0.
        pickup->volume = 0.3F;
        m_Session->charges = c.charges;
        Touch(pickup, m_Hero);
        EXPECT_EQ(pickup->collected, c.taken);
        EXPECT_EQ(m_Session->charges, c.taken ? full : c.charges);
        EXPECT_EQ(Plays(m_SoundA), c.refillPlays);
        EXPECT_EQ(Plays(m_SoundB), c.emptyPlays);
        // The volume is looked up just for a sound this case has played, since otherwise there is
        // no latest play to ask about.
        if (c.refillPlays > 0)
        {
            EXPECT_NEAR(FakeAudioSources::Get().VolumeOfLatest(IdOf(m_SoundA)), 0.3F, 1e-5F);
        }
        if (c.emptyPlays > 0)
        {
            EXPECT_NEAR(FakeAudioSources::Get().VolumeOfLatest(IdOf(m_SoundB)), 1.0F, 1e-5F);
        }
        Run(0.5F);
    }
}

TEST_F(PickupTest, TheRespawnerKeepsOnePickupUntilItIsTaken)
{
    Ref<E::GameObject> prefab;
    Script([&] {
        prefab = Durnex::New<E::GameObject>(S("ChargeRefill"));
        prefab->get_transform()->set_position(E::Vector3{50, 50, 0});
        prefab->AddComponent<E::BoxCollider2D>()->set_isTrigger(true);
        prefab->AddComponent<ChargePickup>();
    });
    Ref<ChargeRespawner> respawner = AddComponentOnNew<ChargeRespawner>("Respawner");
    respawner->pickupPrefab = prefab;
    // A pickup refuses a hero with full charges, so the count is emptied before the touches that
    // have to succeed.
    m_Session->charges = 0;
    auto copies = [&] {
        // Counts the pickups in the scene apart from the prefab, which is itself a live object
        // here and would otherwise be found too. The search skips inactive objects, so a taken
        // pickup drops out of the count.
        return ScriptValue([&] {
            int32_t count = 0;
            for (const Ref<ChargePickup>& pickup : *E::Object::FindObjectsOfType<ChargePickup>())
                count += E::Object::op_Equality(pickup->get_ownerGameObject(), prefab) ? 0 : 1;
            return count;
        });
    };
    Script([&] {
        respawner->SetActivated(true);
        // Switching on twice must not start a second round of spawning, which would show as two
        // copies.
        respawner->SetActivated(true);
    });
    EXPECT_EQ(copies(), 1);
    Run(3.0F);
    EXPECT_EQ(copies(), 1) << "one pickup until it is taken";
    // Kept so that the replacement can be told from the one that was taken.
    Ref<ChargePickup> first = respawner->lastPickup;
    Touch(first, m_Hero);
    EXPECT_GT(m_Session->charges, 0);
    m_Session->charges = 0;
    // The replacement has to appear within 1.1 s of the touch.
    Run(1.1F);
    EXPECT_EQ(copies(), 1) << "the taken one is off; one new";
    EXPECT_FALSE(E::Object::op_Equality(respawner->lastPickup, first));
    // Switched off while a pickup is still waiting. That one can be taken as before, but nothing
    // may follow it.
    Script([&] { respawner->SetActivated(false); });
    Touch(respawner->lastPickup, m_Hero);
    // The charges are back at zero, as they were when the earlier replacement appeared, so the
    // switch is what makes the difference. The 3 s that follow are well beyond the 1.1 s that were
    // enough then.
    m_Session->charges = 0;
    Run(3.0F);
    EXPECT_FALSE(respawner->running);
    EXPECT_EQ(copies(), 0) << "switched off: nothing new";
}
} // namespace
} // namespace GameTest::PickupTests

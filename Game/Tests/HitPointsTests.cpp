// Damageable objects on the game clock: the damage rule with its events,
// sounds and effects, the material flash on a real material, the health bar
// from its resource, the death messages, and the drops released at death.
#include <cmath>
#include "Game/Core/EffectPool.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/World/Enemies/HitPoints.h"
#include "Game/World/Level/DroppedItem.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/RenderingClasses.h"

namespace GameTest::HitPointsTests
{
namespace
{
// A single float property and an empty pass are enough here: the tests read the flash amount back
// from the material and never look at drawn pixels.
constexpr const char* kFlashShaderSource =
    "Shader \"HitFlash\" { Properties { _FlashAmount (\"Flash\", Float) = 0 } SubShader { Pass { } } }";

// The delegates take their handlers as template arguments, so the handlers have to be static and
// cannot carry a pointer to the fixture. The counts therefore live in function statics, which
// outlast a test and have to be zeroed before each use.
struct EventCounts
{
    // Handing out a reference lets the same call read, raise and reset the count.
    static int& Damaged()
    {
        static int s_Count = 0;
        return s_Count;
    }
    static int& Died()
    {
        static int s_Count = 0;
        return s_Count;
    }
    static void OnDamaged() { ++Damaged(); }
    static void OnDied() { ++Died(); }
};

class HitPointsTest : public LevelFrameTest
{
protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        // A failed ASSERT in the base set-up only leaves that function, so without this check the
        // code below would run on a half-built bench.
        if (HasFatalFailure())
            return;
        EventCounts::Damaged() = 0;
        EventCounts::Died() = 0;
        Script([&] {
            HitPoints::add_Damaged(Durnex::Delegate<void()>::Create<&EventCounts::OnDamaged>());
            HitPoints::add_Died(Durnex::Delegate<void()>::Create<&EventCounts::OnDied>());
        });
        // The shader has to exist before MakeMaterial runs, since every material made there is
        // given m_Shader.
        m_Shader = static_cast<::Shader*>(CreateObjectOfClass(::Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(m_Shader->SetScriptText(kFlashShaderSource));
        m_FlashMaterial = MakeMaterial("Flash");
        m_NormalMaterial = MakeMaterial("Normal");
        m_HitClip = MakeClip("Hit", 0.2F);
        m_DeathClip = MakeClip("Death", 0.4F);
    }
    void TearDown() override
    {
        // Teardown goes from users to what they use: scene objects first, then the materials their
        // renderers hold, then the shader those materials point to, and the base bench last.
        DestroyScene();
        {
            // Freed before the engine's memory goes down with it.
            std::vector<::Object*> materials;
            // Searching by class rather than destroying the two fields also catches any material a
            // test created along the way.
            FindAllObjectsOfClass(::Material::kClassID, &materials, false);
            for (::Object* material : materials)
                DestroyObjectImmediate(material);
        }
        DestroyObjectImmediate(m_Shader);
        LevelFrameTest::TearDown();
    }

    // Builds the engine-side material and returns its script-side twin, because the component
    // fields take script references. FlashAmount goes the other way, through Native.
    Ref<E::Material> MakeMaterial(const char* name)
    {
        auto* material = static_cast<::Material*>(CreateObjectOfClass(::Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        material->SetName(name);
        material->SetShader(m_Shader);
        return Twin<E::Material>(material);
    }
    // Reads the one flash material that MakeTarget hands to each target. A flash played on a
    // private copy of it would not show up here.
    float FlashAmount() { return Native<::Material>(m_FlashMaterial)->GetFloat(FastPropertyName(GameNames::kFlashAmountProperty)); }

    // The resource the bars are cloned from: a HealthBar and its "Bar" sprite.
    void MakeHealthBarResource()
    {
        // Call this before MakeTarget with showHealthBar set: the target already has its bar when
        // MakeTarget returns, so the resource must be registered by then.
        Script([&] {
            Ref<E::GameObject> prefab = Durnex::New<E::GameObject>(S(GameNames::kHealthBarPrefab));
            // The prefab is itself a live object in the scene, so it is kept far from the target
            // at (2, 1).
            prefab->get_transform()->set_position(E::Vector3{-500, -500, 0});
            Ref<E::GameObject> bar = Durnex::New<E::GameObject>(S("Bar"));
            bar->get_transform()->SetParent(prefab->get_transform(), false);
            bar->AddComponent<E::SpriteRenderer>();
            Ref<HealthBar> healthBar = prefab->AddComponent<HealthBar>();
            healthBar->bar = bar->get_transform();
            // The table keeps the object's id under the resource name, so a load by that name
            // finds this prefab.
            FakeSceneLoads::Get().resources[GameNames::kHealthBarPrefab] = IdOf(prefab);
        });
    }

    // The tests fill this with designated initialisers, which must follow the order of
    // declaration, so reordering the fields breaks their calls. The health bar is off by default,
    // which lets a test without the bar resource use the defaults.
    struct TargetSetup
    {
        int32_t hitPoints = 3;
        float boxHeight = 1.0F;
        bool destroyOnDeath = true;
        bool showHealthBar = false;
        bool flashOnHit = true;
        std::vector<int32_t> dropCodes;
    };

    // A damageable object as a level stores it: box on the hit layer, a
    // renderer with its normal material, sounds and settings, then woken.
    Ref<HitPoints> MakeTarget(const TargetSetup& setup)
    {
        Ref<HitPoints> hitPoints;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Crate"));
            // Kept inactive while it is put together, so that the components wake only at the
            // SetActive(true) below, with all their fields filled in. Waking earlier would let
            // HitPoints read its default values instead of the ones in setup.
            holder->SetActive(false);
            holder->get_transform()->set_position(E::Vector3{2, 1, 0});
            holder->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{1, setup.boxHeight});
            holder->AddComponent<E::MeshRenderer>()->set_sharedMaterial(m_NormalMaterial);
            hitPoints = holder->AddComponent<HitPoints>();
            hitPoints->hitPoints = setup.hitPoints;
            hitPoints->destroyOnDeath = setup.destroyOnDeath;
            hitPoints->showHealthBar = setup.showHealthBar;
            hitPoints->flashOnHit = setup.flashOnHit;
            hitPoints->flashMaterial = m_FlashMaterial;
            hitPoints->hitSound = m_HitClip;
            hitPoints->deathSound = m_DeathClip;
            // With no codes given, the field stays as the component itself leaves it, rather than
            // becoming an empty array.
            if (!setup.dropCodes.empty())
            {
                hitPoints->dropCodes = Durnex::Array<int32_t>::New(static_cast<int32_t>(setup.dropCodes.size()));
                for (size_t i = 0; i < setup.dropCodes.size(); ++i)
                    (*hitPoints->dropCodes)[static_cast<int32_t>(i)] = setup.dropCodes[i];
            }
            holder->AddComponent<MessageLog>();
            holder->SetActive(true);
        });
        // One frame lets the start code of the new components run before a test looks at them.
        Frame();
        return hitPoints;
    }

    // Damage arrives as a message with a boxed integer, not as a direct call, so the message name
    // and argument type are tested too. RequireReceiver has the engine report an error if nothing
    // on the object handles it.
    static void Strike(const Ref<HitPoints>& target, int32_t amount)
    {
        Script([&] {
            target->SendMessage(S(GameNames::kApplyDamage), Durnex::Box<int32_t>(amount), E::SendMessageOptions::RequireReceiver);
        });
    }
    int32_t Plays(const Ref<E::AudioClip>& clip) { return FakeAudioSources::Get().PlaysOf(IdOf(clip)); }
    // A script reference stays non-null after its engine object is destroyed, so life is judged by
    // whether the native side still exists.
    static bool Alive(const Ref<E::Object>& object) { return Native(object) != nullptr; }

    ::Shader* m_Shader = nullptr;
    Ref<E::Material> m_FlashMaterial;
    Ref<E::Material> m_NormalMaterial;
    Ref<E::AudioClip> m_HitClip;
    Ref<E::AudioClip> m_DeathClip;
};

TEST_F(HitPointsTest, ThreeStrikesOfOneOnThreeHitPointsDamageTwiceThenKill)
{
    MakeHealthBarResource();
    // The target wakes with 30 so that the bar is set up for 30, and only then are the hit points
    // lowered to 3. The bar's maximum and the strikes needed to kill thus differ on purpose.
    Ref<HitPoints> target = MakeTarget({.hitPoints = 30, .destroyOnDeath = false, .showHealthBar = true});
    Script([&] { target->hitPoints = 3; });
    Ref<HealthBar> bar = target->healthBar;
    ASSERT_TRUE(bar);
    // Apart in time, so that the sound service does not fold repeats.
    Strike(target, 1);
    Run(0.3F);
    Strike(target, 1);
    Run(0.3F);
    EXPECT_EQ(EventCounts::Damaged(), 2);
    EXPECT_EQ(EventCounts::Died(), 0);
    EXPECT_EQ(Plays(m_HitClip), 2);
    // The third strike takes 1 to 0 and so goes down the death branch. The two events exclude each
    // other: Died rises to 1 while Damaged stays at 2.
    Strike(target, 1);
    EXPECT_EQ(EventCounts::Damaged(), 2);
    EXPECT_EQ(EventCounts::Died(), 1);
    EXPECT_EQ(Plays(m_HitClip), 2) << "the killing hit plays the death sound, not the hit sound";
    EXPECT_EQ(Plays(m_DeathClip), 1);
    // If each strike took 1/30 of the bar, three would leave nine tenths of it. The expected 0
    // pins down that the bar's step does not follow amount over maximum.
    EXPECT_NEAR(bar->scale.x, 0.0F, 1e-5F) << "a bar of 30 stepped three times";
    EXPECT_EQ(target->hitPoints, 0);
    // At 0 nothing happens at all.
    Strike(target, 1);
    EXPECT_EQ(target->hitPoints, 0);
    EXPECT_EQ(EventCounts::Died(), 1);
    EXPECT_EQ(Plays(m_DeathClip), 1);
    EXPECT_NEAR(bar->scale.x, 0.0F, 1e-5F);
}

TEST_F(HitPointsTest, AmountsAreNotCheckedAndTheBarStepsOncePerCall)
{
    // The rule is a plain subtraction with no clamp at either end. 2 - 5 gives -3, which is not
    // above 0, so the target dies; 2 - (-3) gives 5, above the starting value, and still counts as
    // a hit. A target already at 0 returns before anything is subtracted.
    struct Case
    {
        int32_t start;
        int32_t amount;
        int32_t after;
        int damaged;
        int died;
    };
    const Case cases[] = {
        {2, 5, -3, 0, 1}, // overkill kills at once
        {2, 0, 2, 1, 0},  // zero damage takes the hit branch
        {2, -3, 5, 1, 0}, // negative damage heals, still a hit
        {0, 5, 0, 0, 0},  // nothing at 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " struck for " << c.amount);
        // The counters run on across the loop, so each case starts them again from zero.
        EventCounts::Damaged() = 0;
        EventCounts::Died() = 0;
        Ref<HitPoints> target = MakeTarget({.hitPoints = c.start, .destroyOnDeath = false});
        Strike(target, c.amount);
        EXPECT_EQ(target->hitPoints, c.after);
        EXPECT_EQ(EventCounts::Damaged(), c.damaged);
        EXPECT_EQ(EventCounts::Died(), c.died);
    }
}

TEST_F(HitPointsTest, TheFlashShowsFullForAMomentFadesAndPutsTheMaterialBack)
{
    // Five hit points leave 4 after the strike, which keeps the target on the hit branch and alive
    // for the whole flash.
    Ref<HitPoints> target = MakeTarget({.hitPoints = 5});
    Ref<E::Renderer> renderer = target->flashRenderer;
    ASSERT_TRUE(renderer);
    // MakeTarget sets neither flashRenderer nor normalMaterial, so both must have been picked up
    // from the object itself on waking.
    EXPECT_TRUE(E::Object::op_Equality(target->normalMaterial, m_NormalMaterial));
    Strike(target, 1);
    Script([&] { EXPECT_TRUE(E::Object::op_Equality(renderer->get_sharedMaterial(), m_FlashMaterial)); });
    EXPECT_FLOAT_EQ(FlashAmount(), 1.0F);
    // The samples fall at 0.14, 0.20 and 0.30 s after the strike: still full, part way down, and
    // finished. The fade therefore has to start after 0.14 s and be over by 0.30 s.
    Run(0.14F);
    EXPECT_FLOAT_EQ(FlashAmount(), 1.0F) << "full for 0.15 s";
    Run(0.06F);
    const float midway = FlashAmount();
    EXPECT_GT(midway, 0.0F);
    EXPECT_LT(midway, 1.0F);
    Run(0.1F);
    EXPECT_FLOAT_EQ(FlashAmount(), 0.0F);
    // The fade ending is not enough: the renderer must also be given its own material again, or it
    // would stay on the flash material at amount 0.
    Script([&] { EXPECT_TRUE(E::Object::op_Equality(renderer->get_sharedMaterial(), m_NormalMaterial)); });
}

TEST_F(HitPointsTest, TheBarSitsAboveTheUnscaledBox)
{
    MakeHealthBarResource();
    for (const float height : {1.0F, 2.0F})
    {
        SCOPED_TRACE(height);
        Ref<HitPoints> target = MakeTarget({.hitPoints = 20, .boxHeight = height, .showHealthBar = true});
        ASSERT_TRUE(target->healthBar);
        // The prefab sets no maximum, so the 20 can only have come from the target's hit points.
        EXPECT_EQ(target->healthBar->maxHitPoints, 20);
        Script([&] {
            const E::Vector3 local = target->healthBar->get_transform()->get_localPosition();
            EXPECT_NEAR(local.x, 0.0F, 1e-5F);
            // Half the box plus a fixed margin of 0.375: a box 1 high puts the bar at 0.875, one 2
            // high at 1.375. Two heights are tried so that a constant offset cannot pass.
            EXPECT_NEAR(local.y, height * 0.5F + 0.375F, 1e-5F);
            EXPECT_TRUE(E::Object::op_Equality(target->healthBar->get_transform()->get_parentTransform(), target->get_transform()));
        });
    }
}

TEST_F(HitPointsTest, DeathMessagesAndDestruction)
{
    for (const bool destroy : {true, false})
    {
        SCOPED_TRACE(destroy);
        // The log is shared by all MessageLog components, so entries from the first round would
        // otherwise be counted in the second.
        MessageLog::Reset();
        Ref<HitPoints> target = MakeTarget({.hitPoints = 1, .destroyOnDeath = destroy});
        Ref<MessageLog> log;
        Script([&] { log = target->GetComponent<MessageLog>(); });
        Strike(target, 1);
        std::vector<std::string> names;
        // The strike is itself a message to this object and gets logged, so it is left out to keep
        // just what the death sent.
        for (const MessageLog::Entry& entry : MessageLog::All())
            if (entry.name != GameNames::kApplyDamage)
                names.push_back(entry.name);
        // Comparing whole lists demands exactly one message, so sending both, or one of them
        // twice, fails.
        EXPECT_EQ(names, std::vector<std::string>{destroy ? GameNames::kOnHitPointsDestroyed : GameNames::kOnHitPointsDepleted});
        // Destroy takes effect at the end of the frame, so the object can be checked for
        // destruction only after one has passed.
        Frame();
        EXPECT_EQ(Alive(target), !destroy);
    }
}
} // namespace
} // namespace GameTest::HitPointsTests

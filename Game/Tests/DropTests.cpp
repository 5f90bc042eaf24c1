// The health bar's steps and showing time, and the drops: the table's
// codes, the biased pick, parking and release, and the dropped item's
// launch, bounces and wall turns over the real 2D physics.
#include <cmath>
#include <map>
#include "Game/Core/PrefsStore.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/World/Enemies/HitPoints.h"
#include "Game/World/Level/DropSpawner.h"
#include "Game/World/Level/DroppedItem.h"
#include "ScriptAPI/MathValues.h"

namespace GameTest::DropTests
{
namespace
{
using Prefabs = Durnex::Array<Ref<E::GameObject>>;

// Adds the drop holder's tag and builders for prefabs, lists and codes to the level bench. The
// static helpers are called both inside a Script step and outside one, so they do their work
// through InScript.
class DropTest : public LevelFrameTest
{
protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // setup would go on with a half-built bench.
        if (HasFatalFailure())
            return;
        // Registered before any test body runs, since the holder of the parked drops is looked up
        // by this tag.
        RegisterDefaultTag(kFirstUserTag + 5, GameNames::kDropHolderTag);
    }

    // A drop prefab: a box that becomes the pickup's trigger, and a mover
    // with gravity, parked far away.
    static Ref<E::GameObject> MakeDropPrefab(const std::string& name, bool withMover = true)
    {
        Ref<E::GameObject> prefab;
        InScript([&] {
            prefab = Durnex::New<E::GameObject>(S(name));
            // Built inactive and activated last, with the mover disabled before that, so at no
            // moment is the prefab's mover enabled on an active object. Whoever releases an item
            // has to enable the mover.
            prefab->SetActive(false);
            prefab->get_transform()->set_position(E::Vector3{300, 300, 0});
            prefab->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{0.5F, 0.5F});
            if (withMover)
            {
                Ref<DroppedItem> item = prefab->AddComponent<DroppedItem>();
                item->groundMask = E::LayerMask{kSolidMask};
                item->useGravity = true;
                item->gravity = 20.0F;
                item->snapToGround = false;
                // The prefab itself stays parked.
                item->set_enabled(false);
            }
            prefab->SetActive(true);
        });
        return prefab;
    }
    static Ref<Prefabs> List(std::vector<Ref<E::GameObject>> items)
    {
        Ref<Prefabs> list;
        InScript([&] {
            list = Prefabs::New(static_cast<int32_t>(items.size()));
            for (size_t i = 0; i < items.size(); ++i)
                (*list)[static_cast<int32_t>(i)] = items[i];
        });
        return list;
    }
    static Ref<Durnex::Array<int32_t>> Codes(std::vector<int32_t> values)
    {
        Ref<Durnex::Array<int32_t>> codes;
        InScript([&] {
            codes = Durnex::Array<int32_t>::New(static_cast<int32_t>(values.size()));
            for (size_t i = 0; i < values.size(); ++i)
                (*codes)[static_cast<int32_t>(i)] = values[i];
        });
        return codes;
    }
    // A missing object gets a name of its own, so empty entries can be compared in the same lists
    // as real names.
    static std::string NameOf(const Ref<E::GameObject>& object)
    {
        std::string name;
        InScript([&] { name = object ? Durnex::StringToUtf8(object->get_name()) : std::string("<empty>"); });
        return name;
    }
    static E::Vector3 PositionOf(const Ref<E::GameObject>& object)
    {
        E::Vector3 position{};
        InScript([&] { position = object->get_transform()->get_position(); });
        return position;
    }
};

// ---- Health bar ---------------------------------------------------------------------------
TEST_F(DropTest, TheBarStepsByTenPointHitsAndNeverByAnInfiniteStep)
{
    Ref<HealthBar> bar = AddComponentOnNew<HealthBar>("Bar");
    struct Case
    {
        int32_t maxHitPoints;
        float step;
    };
    // Only whole tens count as hits: 25 / 10 gives 2, so a step of 1/2. For 9, 1 and 0 the
    // division gives 0 hits and 1 / 0 would be infinite, so the step is held at 1 and one hit
    // empties the bar.
    const Case cases[] = {{30, 1.0F / 3.0F}, {25, 0.5F}, {10, 1.0F}, {9, 1.0F}, {1, 1.0F}, {0, 1.0F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxHitPoints);
        bar->maxHitPoints = c.maxHitPoints;
        const float step = ScriptValue([&] { return bar->StepSize(); });
        EXPECT_FLOAT_EQ(step, c.step);
        EXPECT_TRUE(std::isfinite(step));
    }
}

TEST_F(DropTest, AThirtyPointBarIsAtAThirdAfterTwoStepsAndShowsTillASecondAfterTheLastHit)
{
    Ref<HealthBar> bar;
    Ref<E::SpriteRenderer> sprite;
    Ref<E::Transform> barTransform;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("HealthBar"));
        // The holder stays inactive until the bar's transform is wired, so the component does not
        // become active without it.
        holder->SetActive(false);
        Ref<E::GameObject> child = Durnex::New<E::GameObject>(S("Bar"));
        child->get_transform()->SetParent(holder->get_transform(), false);
        sprite = child->AddComponent<E::SpriteRenderer>();
        bar = holder->AddComponent<HealthBar>();
        bar->bar = child->get_transform();
        barTransform = child->get_transform();
        holder->SetActive(true);
        bar->maxHitPoints = 30;
    });
    Script([&] { EXPECT_FALSE(sprite->get_enabled()) << "hidden until a hit"; });
    // Two hits of 1/3 each leave 1 - 2/3 = 1/3 of the bar. They come half a second apart so that
    // the showing time of the first can be told from that of the second.
    Script([&] { bar->Decrease(); });
    Run(0.5F);
    Script([&] { bar->Decrease(); });
    Script([&] {
        EXPECT_NEAR(barTransform->get_localScale().x, 1.0F / 3.0F, 1e-5F);
        EXPECT_TRUE(sprite->get_enabled());
    });
    // This is 1.46 s after the first hit. Full alpha here shows that the second hit started the
    // showing time afresh.
    Run(0.96F);
    Script([&] { EXPECT_NEAR(sprite->get_color().a, 1.0F, 0.05F) << "0.96 s after the last hit, still shown"; });
    // Now 1.26 s after the last hit: past the full second but not yet at the end of the fade, so
    // the sprite is still enabled with a lower alpha. At 1.66 s it must be disabled.
    Run(0.3F);
    Script([&] {
        EXPECT_TRUE(sprite->get_enabled());
        EXPECT_LT(sprite->get_color().a, 0.9F) << "fading out";
    });
    Run(0.4F);
    Script([&] { EXPECT_FALSE(sprite->get_enabled()); });
    // The third hit takes the last third. The sprite has to come back even though the bar is now
    // empty, and rounding of the three steps is covered by the tolerance.
    Script([&] { bar->Decrease(); });
    Script([&] {
        EXPECT_TRUE(sprite->get_enabled()) << "a later hit shows it again";
        EXPECT_NEAR(barTransform->get_localScale().x, 0.0F, 1e-5F);
    });
}

// ---- Drop codes ---------------------------------------------------------------------------
TEST_F(DropTest, TheBiasedPickOverThreeEntriesComesOneToTwoToThree)
{
    std::map<int32_t, int> counts;
    const int draws = 60000;
    Script([&] {
        // A fixed seed makes the counts the same on each run.
        E::Random::set_seed(7);
        for (int i = 0; i < draws; ++i)
            ++counts[DropSpawner::BiasedIndex(3)];
    });
    // Three distinct keys together with the three shares below rule out an index outside 0 to 2: a
    // stray key would either be a fourth one or leave one of the expected shares at zero.
    ASSERT_EQ(counts.size(), 3U);
    // The weights are 1, 2 and 3 out of 6, so about 10000, 20000 and 30000 of the 60000 draws. The
    // tolerance of 0.01 is 600 draws, roughly five standard deviations for the middle of the
    // range.
    EXPECT_NEAR(counts[0] / static_cast<double>(draws), 1.0 / 6.0, 0.01);
    EXPECT_NEAR(counts[1] / static_cast<double>(draws), 2.0 / 6.0, 0.01);
    EXPECT_NEAR(counts[2] / static_cast<double>(draws), 3.0 / 6.0, 0.01);
}

TEST_F(DropTest, CodesResolveThroughTheTableAndItsUpgradesAndUnknownCodesLeaveEmptyEntries)
{
    // The spawners below are never handed this table. Prepare finds it by itself, so the table
    // must exist by then.
    Ref<DropTable> table = AddComponentOnNew<DropTable>("DropTable");
    Script([&] {
        table->prefabA = MakeDropPrefab("A");
        table->prefabB = MakeDropPrefab("B");
        // One-entry lists pin the pick.
        table->listA = List({MakeDropPrefab("ListA")});
        table->listAUpgraded = List({MakeDropPrefab("ListAUp")});
        table->listB = List({MakeDropPrefab("ListB")});
        table->listC = List({MakeDropPrefab("ListC")});
        table->listCUpgraded = List({MakeDropPrefab("ListCUp")});
        table->listD = List({MakeDropPrefab("ListD")});
        table->listDUpgraded = List({MakeDropPrefab("ListDUp")});
    });
    struct Case
    {
        bool upgrades;
        std::vector<std::string> names;
    };
    // The position in each list is the code. Codes 3 and 7 both give list A, but only 7 follows
    // the upgrade; 5 and 6 switch to their upgraded lists, and 4 has none. Codes 0 and 8 stand for
    // nothing in the table and leave an empty entry while keeping their place.
    const Case cases[] = {
        {false, {"<empty>", "A", "B", "ListA", "ListB", "ListC", "ListD", "ListA", "<empty>"}},
        {true, {"<empty>", "A", "B", "ListA", "ListB", "ListCUp", "ListDUp", "ListAUp", "<empty>"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.upgrades);
        // The round without upgrades writes zeros too, so it does not depend on what the
        // preferences held before.
        for (const char* key : {GameNames::kDropUpgradeA, GameNames::kDropUpgradeB, GameNames::kDropUpgradeC})
            PrefsStore::SetInt(key, c.upgrades ? 1 : 0, false);
        Ref<DropSpawner> spawner = Durnex::New<DropSpawner>();
        spawner->codes = Codes({0, 1, 2, 3, 4, 5, 6, 7, 8});
        Script([&] { spawner->Prepare(); });
        ASSERT_EQ(spawner->prefabs->get_Length(), 9);
        // Prepare already sizes the arrays of instances and movers like the codes, so one index
        // means the same drop in all of them. The clones themselves come later, from
        // CreateInstances.
        EXPECT_EQ(spawner->instances->get_Length(), 9);
        EXPECT_EQ(spawner->movers->get_Length(), 9);
        std::vector<std::string> names;
        for (int32_t i = 0; i < 9; ++i)
            names.push_back(NameOf((*spawner->prefabs)[i]));
        EXPECT_EQ(names, c.names);
    }
}

// Codes 5 and 6 with their upgrade draw the index over the normal list and
// take that entry of the upgraded one: with a one-entry normal list only the
// upgraded list's first entry ever drops, however long that list is.
TEST_F(DropTest, UpgradedCodesFiveAndSixDrawOverTheNormalListsLength)
{
    Ref<DropTable> table = AddComponentOnNew<DropTable>("DropTable");
    Script([&] {
        table->listC = List({MakeDropPrefab("ListC")});
        table->listCUpgraded = List({MakeDropPrefab("ListCUp0"), MakeDropPrefab("ListCUp1"), MakeDropPrefab("ListCUp2")});
        table->listD = List({MakeDropPrefab("ListD")});
        table->listDUpgraded = List({MakeDropPrefab("ListDUp0"), MakeDropPrefab("ListDUp1"), MakeDropPrefab("ListDUp2")});
    });
    // These two keys are enough for codes 5 and 6; the third is left unset.
    PrefsStore::SetInt(GameNames::kDropUpgradeA, 1, false);
    PrefsStore::SetInt(GameNames::kDropUpgradeB, 1, false);
    // Drawn over three entries, index 0 comes once in six: thirty draws
    // of it in a row would not happen.
    std::map<std::string, int> dropped;
    for (int draw = 0; draw < 30; ++draw)
    {
        Ref<DropSpawner> spawner = Durnex::New<DropSpawner>();
        spawner->codes = Codes({5, 6});
        Script([&] { spawner->Prepare(); });
        ASSERT_EQ(spawner->prefabs->get_Length(), 2);
        ++dropped[NameOf((*spawner->prefabs)[0])];
        ++dropped[NameOf((*spawner->prefabs)[1])];
    }
    // Comparing the whole map also fails on any other name, so neither the normal lists nor the
    // later upgraded entries may turn up even once.
    EXPECT_EQ(dropped, (std::map<std::string, int>{{"ListCUp0", 30}, {"ListDUp0", 30}}));
}

TEST_F(DropTest, InstancesAreParkedUnderOneHolderAndEmptyOrMoverlessEntriesDoNotStopTheOthers)
{
    Ref<DropTable> table = AddComponentOnNew<DropTable>("DropTable");
    Script([&] {
        table->prefabA = MakeDropPrefab("Coin");
        table->prefabB = MakeDropPrefab("Plain", false);
    });
    // The ground's top is at y = -0.5 + 1 / 2 = 0.
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    Ref<DropSpawner> spawner = Durnex::New<DropSpawner>();
    // The order matters: the empty entry and the one without a mover come before the full one, so
    // a loop that stopped at either would never reach the coin.
    spawner->codes = Codes({0, 2, 1});
    // Prepare turns codes into prefabs and CreateInstances clones them, so they have to run in
    // this order.
    Script([&] {
        spawner->Prepare();
        spawner->CreateInstances();
    });
    EXPECT_FALSE((*spawner->instances)[0]) << "nothing to clone for code 0";
    Ref<E::GameObject> plain = (*spawner->instances)[1];
    Ref<E::GameObject> coin = (*spawner->instances)[2];
    ASSERT_TRUE(plain);
    ASSERT_TRUE(coin);
    // An instance may exist without a mover, so a release has to test the two separately.
    EXPECT_FALSE((*spawner->movers)[1]);
    Ref<DroppedItem> mover = (*spawner->movers)[2];
    ASSERT_TRUE(mover);
    Script([&] {
        // A parked mover must be off, or gravity would pull the copy away from its parking place.
        // The prefab stands at 300, 300, so the -999, 999 below was set for the copy.
        EXPECT_FALSE(mover->get_enabled());
        EXPECT_EQ(PositionOf(coin).x, -999.0F);
        EXPECT_EQ(PositionOf(coin).y, 999.0F);
        Ref<E::GameObject> holder = E::GameObject::FindGameObjectWithTag(S(GameNames::kDropHolderTag));
        ASSERT_TRUE(holder);
        EXPECT_EQ(NameOf(holder), GameNames::kDropHolderName);
        EXPECT_TRUE(E::Object::op_Equality(coin->get_transform()->get_parentTransform(), holder->get_transform()));
        // A second spawner reuses the holder.
        Ref<DropSpawner> other = Durnex::New<DropSpawner>();
        other->codes = Codes({1});
        other->Prepare();
        other->CreateInstances();
        // Had the second spawner made a holder of its own, its copy would have a different parent
        // here.
        EXPECT_TRUE(E::Object::op_Equality((*other->instances)[0]->get_transform()->get_parentTransform(), holder->get_transform()));
    });
    EXPECT_TRUE(m_Log->Errors().empty());

    // Both copies go to the same point. Half a second later the plain one must still be at y = 2,
    // while the coin, whose mover was enabled by the release, must have left that height.
    Script([&] { spawner->SpawnAt(E::Vector3{3, 2, 0}); });
    EXPECT_EQ(PositionOf(plain).x, 3.0F) << "released where it is put, without motion";
    EXPECT_TRUE(mover->get_enabled()) << "the later drop still goes";
    EXPECT_EQ(PositionOf(coin).x, 3.0F);
    Run(0.5F);
    EXPECT_EQ(PositionOf(plain).y, 2.0F);
    EXPECT_NE(PositionOf(coin).y, 2.0F);
}

// ---- Dropped items -----------------------------------------------------------------------
class DroppedItemTest : public DropTest
{
protected:
    // Launches the prefab object itself, without a spawner. Position, spread and height are set
    // before the mover is enabled, because the launch uses them. The mover can remove itself
    // later, so a caller that runs many frames must check Native before relying on it.
    Ref<DroppedItem> Release(float x, float y, float spread, float height)
    {
        Ref<E::GameObject> item = MakeDropPrefab("Coin");
        Ref<DroppedItem> mover;
        Script([&] {
            item->get_transform()->set_position(E::Vector3{x, y, 0});
            mover = item->GetComponent<DroppedItem>();
            mover->launchSpread = spread;
            mover->launchHeight = height;
            mover->set_enabled(true);
        });
        return mover;
    }
};

TEST_F(DroppedItemTest, WithoutSpreadTheItemRisesStraightAndFacesLeft)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    // The box is 0.5 high, so at y = 0.26 its lower side hangs 0.01 above the ground's top at 0.
    Ref<DroppedItem> mover = Release(0, 0.26F, 0.0F, 1.0F);
    Frame();
    // With no spread the horizontal speed is 0, and a speed of 0 counts as facing left.
    EXPECT_EQ(mover->facing, -1);
    EXPECT_EQ(mover->velocity.x, 0.0F);
    // The speed needed to rise h under gravity 20 is sqrt(2 * h * 20): 4.47 for half the launch
    // height of 1 and 6.32 for all of it. The lower bound allows another 0.5 for what gravity
    // takes off during the first frame.
    EXPECT_GT(mover->velocity.y, std::sqrt(2.0F * 0.5F * 20.0F) - 0.5F);
    EXPECT_LT(mover->velocity.y, std::sqrt(2.0F * 1.0F * 20.0F) + 0.01F);
}

TEST_F(DroppedItemTest, ItBouncesToHalfThenAQuarterAndStopsAtTheThirdLanding)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    Ref<DroppedItem> mover = Release(0, 0.26F, 0.0F, 0.0F); // no launch height: it only bounces
    Ref<E::GameObject> item;
    // The object is kept apart from the mover, since it outlives the mover and is examined after
    // the loop.
    Script([&] { item = mover->get_ownerGameObject(); });
    std::vector<float> peaks;
    float peak = 0.0F;
    bool rising = false;
    // The frame limit ends the loop if the item never comes to rest, and the check after it then
    // fails.
    for (int frame = 0; frame < 200 && Native(mover) != nullptr; ++frame)
    {
        Frame();
        // The mover may have gone during this very frame, so it is checked again before its
        // velocity is read.
        if (Native(mover) == nullptr)
            break;
        const float y = PositionOf(item).y;
        if (mover->velocity.y > 0.0F)
            rising = true;
        // A peak is taken at the first frame that no longer rises. The variable peak still holds
        // the height of the frame before, as it is updated at the end of the loop; 0.26 is the
        // resting height.
        if (rising && mover->velocity.y <= 0.0F)
        {
            peaks.push_back(peak - 0.26F);
            rising = false;
        }
        peak = y;
    }
    EXPECT_EQ(Native(mover), nullptr) << "the mover removes itself";
    ASSERT_EQ(peaks.size(), 2U);
    // The first fall is only 0.01, so the bounce heights of 0.5 and 0.25 are set by the item and
    // are not shares of the fall. The tolerances cover peaks that lie between two frames.
    EXPECT_NEAR(peaks[0], 0.5F, 0.06F);
    EXPECT_NEAR(peaks[1], 0.25F, 0.04F);
    Script([&] {
        EXPECT_TRUE(item->GetComponent<E::BoxCollider2D>()->get_enabled()) << "the pickup's box stays on";
        EXPECT_NEAR(item->get_transform()->get_position().y, 0.26F, 1e-3F);
    });
}

TEST_F(DroppedItemTest, AWallTurnsTheItemToTheWallBounceSpeed)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    // The wall's left face is at 1.5 - 0.5 = 1, so the item, 0.25 wide on each side, meets it with
    // its centre near 0.75.
    MakeBox("Wall", 1.5F, 2.0F, 1, 4, kSolidLayer);
    Ref<DroppedItem> mover = Release(0, 0.26F, 0.0F, 1.0F);
    // The launch sets facing and velocity itself, so the test lets it happen first and then
    // overrides both; set earlier, they could be overwritten.
    Frame();
    mover->facing = 1;
    mover->velocity.x = 6.0F;
    mover->wallBounceSpeed = 1.5F;
    // Stops at the frame of the turn, so the speed below is the one the wall gave: 1.5 to the
    // left, in place of the 6 the item came with.
    for (int i = 0; i < 20 && mover->facing == 1; ++i)
        Frame();
    EXPECT_EQ(mover->facing, -1);
    EXPECT_FLOAT_EQ(mover->velocity.x, -1.5F);
}
} // namespace
} // namespace GameTest::DropTests

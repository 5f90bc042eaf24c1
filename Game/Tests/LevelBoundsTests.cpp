// The level's frame: the bounds pairs switched by teleport arrivals, the
// reward dropped once for the owned upgrade, and the ceiling stretch over
// the real 2D physics under the HUD's UI root.
#include "Game/Core/CeilingStretch.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Core/RewardSpawner.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/World/Level/TapTeleporter.h"

namespace GameTest::LevelBoundsTests
{
namespace
{
// The counter is at namespace scope because the delegate is made from a plain function with no
// object behind it. It outlives a test, so SetUp sets it back to zero.
int s_BoundsChanges = 0;
void CountBoundsChange()
{
    ++s_BoundsChanges;
}

class LevelBoundsTest : public LevelFrameTest
{
protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so this one must
        // check for it before it builds on a half-made fixture.
        if (HasFatalFailure())
            return;
        RegisterDefaultTag(kFirstUserTag, GameNames::kManagersTag);
        s_BoundsChanges = 0;
    }
    static float X(const Ref<E::Transform>& corner)
    {
        float x = 0.0F;
        // The position is read inside a script call and carried out through the captured local, so
        // callers can compare it outside.
        Script([&] { x = corner->get_position().x; });
        return x;
    }
};

TEST_F(LevelBoundsTest, ArrivalsSwitchThePairsAndDeparturesChangeNothing)
{
    // The four corners have different x values (0 and 10 for set 0, 100 and 120 for set 1), so x
    // alone tells which pair is in use. The layout must be there before the frame that runs Start,
    // which looks for it.
    MakeBoundsLayout(E::Vector3{0, 0, 0}, E::Vector3{10, 5, 0}, E::Vector3{100, 0, 0}, E::Vector3{120, 8, 0});
    Ref<LevelBounds> bounds;
    Script([&] {
        bounds = LevelBounds::get_instance();
        LevelBounds::add_BoundsChanged(Durnex::Delegate<void()>::Create<&CountBoundsChange>());
    });
    Frame();
    EXPECT_EQ(bounds->get_ActiveSet(), 0);
    EXPECT_FLOAT_EQ(X(bounds->get_Min()), 0.0F);
    EXPECT_FLOAT_EQ(X(bounds->get_Max()), 10.0F);
    Script([&] {
        EXPECT_EQ(Durnex::StringToUtf8(bounds->get_transform()->get_parentTransform()->get_ownerGameObject()->get_tag()),
                  GameNames::kManagersTag);
    });

    // False marks a departure: neither the set nor the event count may move.
    Script([&] { TapTeleporter::Teleported.Raise(false); });
    EXPECT_EQ(bounds->get_ActiveSet(), 0);
    EXPECT_EQ(s_BoundsChanges, 0);
    // Each arrival flips the set, 0 to 1 and then 1 to 0, and raises the event once, so the count
    // ends at 2.
    Script([&] { TapTeleporter::Teleported.Raise(true); });
    EXPECT_EQ(bounds->get_ActiveSet(), 1);
    EXPECT_FLOAT_EQ(X(bounds->get_Min()), 100.0F);
    EXPECT_FLOAT_EQ(X(bounds->get_Max()), 120.0F);
    Script([&] { TapTeleporter::Teleported.Raise(true); });
    EXPECT_EQ(bounds->get_ActiveSet(), 0);
    EXPECT_FLOAT_EQ(X(bounds->get_Min()), 0.0F);
    EXPECT_EQ(s_BoundsChanges, 2);

    // Another value: nothing switches, the event still comes.
    bounds->set_ActiveSet(7);
    Script([&] { TapTeleporter::Teleported.Raise(true); });
    EXPECT_EQ(bounds->get_ActiveSet(), 7);
    // The corners stay with the pair chosen last, x = 0, although the set number now reads 7.
    EXPECT_FLOAT_EQ(X(bounds->get_Min()), 0.0F);
    EXPECT_EQ(s_BoundsChanges, 3);

    // Disabled, it stops listening.
    Script([&] { bounds->set_enabled(false); });
    // Back to 0 on purpose: with 7 an arrival changes nothing anyway, so the check below would
    // pass even if the component were still listening. From 0 a heard arrival would give 1.
    bounds->set_ActiveSet(0);
    Script([&] { TapTeleporter::Teleported.Raise(true); });
    EXPECT_EQ(bounds->get_ActiveSet(), 0);
}

TEST_F(LevelBoundsTest, ASceneWithoutTheBoundsRootFailsInStartAndLeavesTheCornersEmpty)
{
    Ref<LevelBounds> bounds;
    // No layout is made here. Getting the instance still works; the failure comes in the frame
    // that runs Start and is logged instead of stopping the test.
    Script([&] { bounds = LevelBounds::get_instance(); });
    Frame();
    EXPECT_EQ(bounds->get_Min().Get(), nullptr);
    EXPECT_FALSE(m_Log->Messages().empty()) << "the null reference of Start is logged";
}

class RewardSpawnerTest : public LevelBoundsTest
{
protected:
    Ref<RewardSpawner> MakeSpawner()
    {
        Ref<RewardSpawner> spawner;
        Script([&] {
            Ref<E::GameObject> prefab = Durnex::New<E::GameObject>(S("Reward"));
            // The prefab is itself an object in the scene, at (50, 50), far from the spawner at
            // (3, 4). A copy that kept the prefab's place would therefore be noticed.
            prefab->get_transform()->set_position(E::Vector3{50, 50, 0});
            spawner = RewardSpawner::get_instance();
            spawner->prefab = prefab;
            spawner->get_transform()->set_position(E::Vector3{3, 4, 0});
        });
        m_Clip = MakeClip("RewardJingle", 1.0F);
        spawner->rewardClip = m_Clip;
        return spawner;
    }
    // Counts the game objects whose name begins with "Reward"; rfind from position 0 matches at
    // the start only. The prefab matches as well as its copies, so tests compare with a count
    // taken beforehand and not with a fixed number.
    static int32_t RewardCount()
    {
        int32_t count = 0;
        std::vector<::Object*> objects;
        FindAllObjectsOfClass(GameObject::kClassID, &objects, false);
        for (::Object* object : objects)
            count += std::string(object->GetName()).rfind("Reward", 0) == 0 ? 1 : 0;
        return count;
    }
    Ref<E::AudioClip> m_Clip;
};

TEST_F(RewardSpawnerTest, ThreeRequestsSpawnOneRewardWithItsSoundWhenTheUpgradeIsOwned)
{
    // The upgrade is stored before the spawner is made and started, so it is already there
    // whenever the spawner reads it.
    PrefsStore::SetBool(GameNames::kUpgradeRewardDropKey, true, false);
    Ref<RewardSpawner> spawner = MakeSpawner();
    Frame();
    EXPECT_TRUE(spawner->get_Enabled());
    const int32_t before = RewardCount();
    // Three requests in one script call must give one new object and one play of the clip: the
    // first does the work and the other two do nothing.
    Script([&] {
        for (int i = 0; i < 3; ++i)
            spawner->SpawnOnce();
    });
    EXPECT_EQ(RewardCount(), before + 1);
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(m_Clip)), 1);
    Script([&] {
        Ref<E::GameObject> copy = E::GameObject::Find(S("Reward(Clone)"));
        // ASSERT_TRUE leaves only this lambda when it fails, which is enough to keep the lines
        // below from using a null copy.
        ASSERT_TRUE(static_cast<bool>(copy));
        EXPECT_FLOAT_EQ(copy->get_transform()->get_position().x, 3.0F) << "at the spawner";
        EXPECT_FLOAT_EQ(copy->get_transform()->get_position().y, 4.0F);
    });
}

TEST_F(RewardSpawnerTest, WithoutTheUpgradeNothingSpawns)
{
    Ref<RewardSpawner> spawner = MakeSpawner();
    Frame();
    EXPECT_FALSE(spawner->get_Enabled());
    const int32_t before = RewardCount();
    Script([&] { spawner->SpawnOnce(); });
    EXPECT_EQ(RewardCount(), before);
    // A refused request leaves spawned false, so it is not taken for a reward already given.
    EXPECT_FALSE(spawner->spawned);
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(m_Clip)), 0);
}

class CeilingStretchTest : public LevelBoundsTest
{
protected:
    void SetUp() override
    {
        LevelBoundsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The stretches look for this root when they gather, so it has to exist before a test runs
        // its first frame.
        Script([&] { FakeMenuEvents::Get().uiRoot = Durnex::New<E::GameObject>(S("UiRoot"))->get_transform(); });
    }

    Ref<CeilingStretch> MakeStretch(float x, float y)
    {
        Ref<CeilingStretch> stretch;
        Script([&] {
            // Each stretch starts under a "Level" parent of its own, so finding two of them under
            // one container later proves that they were moved.
            Ref<E::GameObject> parent = Durnex::New<E::GameObject>(S("Level"));
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Vine"));
            holder->get_transform()->SetParent(parent->get_transform(), false);
            holder->get_transform()->set_position(E::Vector3{x, y, 0});
            stretch = holder->AddComponent<CeilingStretch>();
            // The mask is set after AddComponent has returned, so the component can rely on it
            // from its first frame but not while it is being added.
            stretch->ceilingMask = E::LayerMask{kSolidMask};
        });
        return stretch;
    }
    static E::Vector3 ScaleOf(const Ref<CeilingStretch>& stretch)
    {
        E::Vector3 scale{};
        Script([&] { scale = stretch->get_transform()->get_localScale(); });
        return scale;
    }
};

TEST_F(CeilingStretchTest, AStretchReachesTheCeilingAboveAndGathersUnderTheUiRoot)
{
    MakeBox("Ceiling", 0, 7.5F, 10, 1, kSolidLayer);
    MakeBox("OtherLayer", 4, 5.0F, 2, 1, kOneWayLayer);
    Ref<CeilingStretch> first = MakeStretch(0, 2);
    Ref<CeilingStretch> second = MakeStretch(4, 3);
    Frame();
    // The scale is the ceiling's y less the stretch's own: 7.5 - 2 = 5.5 here and 7.5 - 3 = 4.5
    // for the second. Had the second stopped at the box on the other layer, it would be 5 - 3 = 2.
    // The width stays 1.
    EXPECT_FLOAT_EQ(ScaleOf(first).y, 5.5F);
    EXPECT_FLOAT_EQ(ScaleOf(first).x, 1.0F);
    EXPECT_FLOAT_EQ(ScaleOf(second).y, 4.5F) << "the mask leaves the lower box out";
    Script([&] {
        Ref<E::Transform> container = first->get_transform()->get_parentTransform();
        ASSERT_TRUE(static_cast<bool>(container));
        EXPECT_EQ(Durnex::StringToUtf8(container->get_ownerGameObject()->get_name()), GameNames::kStretchedObjects);
        EXPECT_TRUE(E::Object::op_Equality(container->get_parentTransform(), FakeMenuEvents::Get().uiRoot));
        EXPECT_TRUE(E::Object::op_Equality(second->get_transform()->get_parentTransform(), container)) << "one container";
        // Two stretches but one child: the second reuses the container that the first one made.
        EXPECT_EQ(FakeMenuEvents::Get().uiRoot->get_childCount(), 1);
    });
}

TEST_F(CeilingStretchTest, WithoutACeilingTheStretchReachesDownToZero)
{
    Ref<CeilingStretch> stretch = MakeStretch(0, -3);
    Frame();
    // With no box above, y = 0 takes the ceiling's place: 0 - (-3) = 3.
    EXPECT_FLOAT_EQ(ScaleOf(stretch).y, 3.0F);
}
} // namespace
} // namespace GameTest::LevelBoundsTests

// A level scene setting itself up: the bootstrap's clones, the area's setup
// prefab and the music object; the effect pool's copies handed out by name.
#include "Game/Core/EffectPool.h"
#include "Game/Core/MusicPlayer.h"
#include "Game/Core/SceneBootstrap.h"
#include "Game/View/PooledEffect.h"
#include "Game/TestSupport/GameSceneFixture.h"

namespace SceneSetupTests
{
namespace
{
using namespace GameTest;
using Strings = std::vector<std::string>;

// The names come back sorted and with duplicates kept, so that CountNamed can tell one clone from
// two. Prefabs that tests have switched off do not disturb the counts, because clones are looked
// up under a name ending in "(Clone)".
std::vector<std::string> LiveNames()
{
    std::vector<::Object*> objects;
    FindAllObjectsOfClass(GameObject::kClassID, &objects, false);
    std::vector<std::string> names;
    for (::Object* object : objects)
        names.push_back(object->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

// The whole name has to match. Asking for "Manager1(Clone)" therefore counts neither
// "Manager10(Clone)" nor the prefab "Manager1" it was cloned from.
int CountNamed(const std::string& name)
{
    const std::vector<std::string> names = LiveNames();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// Builders shared by the tests below. MakeSetupResources has to run before PlaceBootstrap, whose
// activation already asks for the area's setup. Entry has to run before StartPool, which builds
// the copies from the finished entries.
class SceneSetupTest : public GameSceneFixture
{
protected:
    // An inactive object stands for a prefab: it takes part in nothing.
    static Ref<E::GameObject> Prefab(const std::string& name)
    {
        Ref<E::GameObject> prefab = Durnex::New<E::GameObject>(S(name));
        prefab->SetActive(false);
        return prefab;
    }

    void MakeSetupResources()
    {
        // Only ids are registered here, under the names the bootstrap is expected to ask for. The
        // fake also lists the names asked for in resourceRequests, which the first test compares.
        Script([&] {
            FakeSceneLoads::Get().resources["LevelSetup"] = IdOf(Prefab("LevelSetup"));
            FakeSceneLoads::Get().resources["FinalLevelSetup"] = IdOf(Prefab("FinalLevelSetup"));
        });
    }

    // A bootstrap placed in the scene with its slots filled, then woken.
    Ref<SceneBootstrap> PlaceBootstrap()
    {
        Ref<SceneBootstrap> bootstrap;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Bootstrap"));
            // The holder is switched off before the component is added, because a component added
            // to an active object wakes at once. The bootstrap would then see empty slots, the
            // case AnEmptySlotEndsTheSetUp covers on purpose.
            holder->SetActive(false);
            bootstrap = holder->AddComponent<SceneBootstrap>();
            // The ten slots are separate fields, so their addresses are gathered to fill them in a
            // loop. Index 0 receives "Manager1" and index 9 "Manager10", which keeps slot order
            // and name order the same.
            Ref<E::Object>* slots[] = {&bootstrap->managerPrefab1, &bootstrap->managerPrefab2, &bootstrap->managerPrefab3,
                                       &bootstrap->managerPrefab4, &bootstrap->managerPrefab5, &bootstrap->managerPrefab6,
                                       &bootstrap->managerPrefab7, &bootstrap->managerPrefab8, &bootstrap->managerPrefab9,
                                       &bootstrap->managerPrefab10};
            for (int i = 0; i < 10; ++i)
                *slots[i] = Prefab("Manager" + std::to_string(i + 1));
            Ref<E::GameObject> music = Prefab("MusicPrefab");
            music->AddComponent<E::AudioSource>();
            music->AddComponent<MusicPlayer>();
            bootstrap->musicPrefab = music;
            // Activation wakes the bootstrap inside this call. The clones and the area's setup are
            // there when PlaceBootstrap returns, and the tests check them without running a frame
            // first.
            holder->SetActive(true);
        });
        return bootstrap;
    }

    // A pool entry of `size` copies of a prefab that counts its spawns.
    Ref<EffectPoolEntry> Entry(const char* name, int32_t size, AreaFilter area = AreaFilter::Every)
    {
        Ref<EffectPoolEntry> entry;
        Script([&] {
            entry = Durnex::New<EffectPoolEntry>();
            entry->name = S(name);
            entry->poolSize = size;
            entry->onlyInArea = area;
            Ref<E::GameObject> prefab = Durnex::New<E::GameObject>(S(std::string(name) + "Prefab"));
            // The recorder sits on the prefab so that each copy gets its own. Its spawns count
            // then tells how often that one copy was handed out.
            prefab->AddComponent<MessageRecorder>();
            // This position matches neither the parking place at -999 nor a position the tests
            // spawn at, so a copy that was never moved would show up.
            prefab->get_transform()->set_position(E::Vector3{5, 5, 5});
            entry->prefab = prefab;
        });
        return entry;
    }

    // Creates an active pool and fills its entries in the same script call, then runs one frame.
    // The tests read each entry's instances straight after this returns, so the building has to be
    // done by the end of that frame.
    Ref<EffectPool> StartPool(const std::string& scene, std::vector<Ref<EffectPoolEntry>> entries)
    {
        // The scene is chosen before the pool exists, because the pool compares each entry's
        // onlyInArea with the current area while building.
        SetScene(scene);
        Ref<EffectPool> pool;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Effects"));
            pool = holder->AddComponent<EffectPool>();
            pool->entries = EffectPool::Entries::New(static_cast<int32_t>(entries.size()));
            for (size_t i = 0; i < entries.size(); ++i)
                (*pool->entries)[static_cast<int32_t>(i)] = entries[i];
        });
        Frame();
        return pool;
    }
};

TEST_F(SceneSetupTest, TheBootstrapClonesItsManagersAddsTheAreaSetupAndRemovesItself)
{
    struct Case
    {
        const char* scene;
        const char* setup; // null: none
    };
    // Three areas share LevelSetup and the final one has its own. FourthArea_2 and MainMenu get no
    // setup, but still get their managers and the music.
    const Case cases[] = {{"FirstArea_3", "LevelSetup"}, {"SecondArea_1", "LevelSetup"}, {"ThirdArea_10", "LevelSetup"},
                          {"FinalArea_4", "FinalLevelSetup"}, {"FourthArea_2", nullptr}, {"MainMenu", nullptr}};
    for (const Case& c : cases)
    {
        // Each case starts from an empty scene and fresh statics. Clones left by an earlier case
        // would break the counts of exactly one below.
        DestroyScene();
        ResetGameStatics();
        // The requests are compared as a whole list further down, so names recorded for the
        // previous scene have to go. The resources are registered anew for the new scene.
        FakeSceneLoads::Get().resources.clear();
        FakeSceneLoads::Get().resourceRequests.clear();
        MakeSetupResources();
        SetScene(c.scene);
        Ref<SceneBootstrap> bootstrap = PlaceBootstrap();
        for (int i = 1; i <= 10; ++i)
            EXPECT_EQ(CountNamed("Manager" + std::to_string(i) + "(Clone)"), 1) << c.scene << " slot " << i;
        // A null setup gives 0 in both checks. For FinalArea_4 this line expects 0 and the next
        // one 1, so loading both setups, or the wrong one, fails.
        EXPECT_EQ(CountNamed("LevelSetup(Clone)"), c.setup != nullptr && std::string(c.setup) == "LevelSetup" ? 1 : 0) << c.scene;
        EXPECT_EQ(CountNamed("FinalLevelSetup(Clone)"), c.setup != nullptr && std::string(c.setup) == "FinalLevelSetup" ? 1 : 0)
            << c.scene;
        // The full list is compared: one request in an area with a setup, and no request at all
        // elsewhere, not even one that finds nothing.
        EXPECT_EQ(FakeSceneLoads::Get().resourceRequests, c.setup != nullptr ? Strings{c.setup} : Strings{}) << c.scene;
        // The managers were checked right after waking, but the bootstrap's removal and the music
        // object are checked only after two frames.
        Frame();
        Frame();
        // A Ref to a destroyed engine object tests false even though the Ref itself was never
        // cleared.
        EXPECT_FALSE(bootstrap) << c.scene;
        EXPECT_EQ(CountNamed("Music"), 1) << c.scene;
    }
}

TEST_F(SceneSetupTest, TheMusicObjectIsMadeOnlyWhenNoneExists)
{
    MakeSetupResources();
    SetScene("FirstArea_2");
    Script([&] {
        // The existing player's object is deliberately not called "Music". The bootstrap has to
        // notice it by something other than its name, and a second music object would be counted
        // below.
        Ref<E::GameObject> playing = Durnex::New<E::GameObject>(S("PlayingMusic"));
        playing->AddComponent<E::AudioSource>();
        playing->AddComponent<MusicPlayer>();
    });
    PlaceBootstrap();
    Frame();
    Frame();
    EXPECT_EQ(CountNamed("Music"), 0);
    EXPECT_EQ(CountNamed("PlayingMusic"), 1);
}

TEST_F(SceneSetupTest, AnEmptySlotEndsTheSetUp)
{
    MakeSetupResources();
    SetScene("FirstArea_2");
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Bootstrap"));
        holder->SetActive(false);
        Ref<SceneBootstrap> bootstrap = holder->AddComponent<SceneBootstrap>();
        // Slots 2 to 10 stay null. The set-up clones slot 1, stops at slot 2 and so never reaches
        // the area's setup, while the clone already made stays in the scene.
        bootstrap->managerPrefab1 = Prefab("Manager1");
        holder->SetActive(true);
    });
    EXPECT_EQ(CountNamed("Manager1(Clone)"), 1);
    EXPECT_EQ(CountNamed("LevelSetup(Clone)"), 0);
}

TEST_F(SceneSetupTest, ThreeCopiesHandOutRoundRobinFromTheParkingPlace)
{
    Ref<EffectPoolEntry> sparks = Entry("Sparks", 3);
    Ref<EffectPool> pool = StartPool("FirstArea_1", {sparks});
    // These are fatal checks because the loop below dereferences the array and indexes it up to 2.
    ASSERT_NE(sparks->instances.Get(), nullptr);
    ASSERT_EQ(sparks->instances->Length(), 3);
    for (int32_t j = 0; j < 3; ++j)
    {
        Ref<E::GameObject> copy = (*sparks->instances)[j];
        Script([&] {
            const E::Vector3 at = copy->get_transform()->get_position();
            EXPECT_EQ(at.x, -999.0F);
            EXPECT_EQ(at.y, -999.0F);
            EXPECT_EQ(at.z, 0.0F);
            EXPECT_EQ(copy->get_transform()->get_parentTransform().Get(), pool->get_transform().Get());
            // A copy's name is the prefab's name, "_0" and its index, so the last one is
            // "SparksPrefab_02" and there is no "(Clone)" ending.
            EXPECT_EQ(Durnex::StringToUtf8(copy->get_name()), "SparksPrefab_0" + std::to_string(j));
        });
    }
    std::vector<int32_t> handedOut;
    for (int i = 0; i < 4; ++i)
    {
        Script([&] {
            Ref<E::GameObject> spawned = pool->Spawn(S("Sparks"), E::Vector3{static_cast<float>(i), 1, 0},
                                                     E::Quaternion::get_identityRotation());
            // The spawned object is identified by pointer among the entry's copies. An object from
            // outside the pool would add no index, and the list below would come out too short.
            for (int32_t j = 0; j < 3; ++j)
                if ((*sparks->instances)[j].Get() == spawned.Get())
                    handedOut.push_back(j);
        });
    }
    // With three copies the fourth request wraps round to copy 0, although that copy has not been
    // returned.
    EXPECT_EQ(handedOut, (std::vector<int32_t>{0, 1, 2, 0}));
    Script([&] {
        Ref<E::GameObject> first = (*sparks->instances)[0];
        EXPECT_EQ(first->get_transform()->get_position().x, 3.0F) << "the fourth spawn moved copy 0";
        // Copy 0 was handed out for i = 0 and i = 3, copy 2 only for i = 2.
        EXPECT_EQ(first->GetComponent<MessageRecorder>()->spawns, 2);
        EXPECT_EQ((*sparks->instances)[2]->GetComponent<MessageRecorder>()->spawns, 1);
    });
}

TEST_F(SceneSetupTest, AnEmptyEntryEndsTheBuildingAndUnknownNamesUseTheFirstEntry)
{
    Ref<EffectPoolEntry> coins = Entry("CoinCollectEffect", 2);
    Ref<EffectPoolEntry> empty = Entry("Nothing", 0);
    Ref<EffectPoolEntry> keys = Entry("KeyCollectEffect", 2);
    Ref<EffectPool> pool = StartPool("FirstArea_1", {coins, empty, keys});
    EXPECT_NE(coins->instances.Get(), nullptr);
    // Building stops at the entry of size 0, so the entry after it gets no array, although its own
    // size is 2.
    EXPECT_EQ(keys->instances.Get(), nullptr);
    Script([&] {
        Ref<E::GameObject> spawned = pool->Spawn(S("NoSuchEffect"), E::Vector3{}, E::Quaternion::get_identityRotation());
        EXPECT_EQ(spawned.Get(), (*coins->instances)[0].Get());
    });
    // An unbuilt entry fails its request only.
    EXPECT_NE(Raised([&] { pool->Spawn(S("KeyCollectEffect"), E::Vector3{}, E::Quaternion::get_identityRotation()); }), nullptr);
    Script([&] { pool->Spawn(S("CoinCollectEffect"), E::Vector3{}, E::Quaternion::get_identityRotation()); });
    // Two hand-outs were counted: the fallback for the unknown name, then the request by name. The
    // counter stands at 2, one past the last index, so it is not reset the moment the last copy
    // goes out.
    EXPECT_EQ(coins->counter, 2);
}

// A copy destroyed by someone else is reported and passed over: the entry
// goes on handing out its other copies; with none left a request fails alone.
TEST_F(SceneSetupTest, ADestroyedCopyIsReportedAndPassedOver)
{
    Ref<EffectPoolEntry> sparks = Entry("Sparks", 3);
    Ref<EffectPoolEntry> dust = Entry("Dust", 1);
    Ref<EffectPool> pool = StartPool("FirstArea_1", {sparks, dust});
    Script([&] { E::Object::Destroy((*sparks->instances)[1]); });
    // Destroy takes effect at the end of the frame, so the copy is really gone only after this.
    Frame();
    const auto spawn = [&](const char* name) {
        Ref<E::GameObject> spawned;
        Script([&] { spawned = pool->Spawn(S(name), E::Vector3{1, 1, 0}, E::Quaternion::get_identityRotation()); });
        return spawned;
    };
    std::vector<E::GameObject*> handedOut;
    for (int i = 0; i < 4; ++i)
        handedOut.push_back(spawn("Sparks").Get());
    // Four requests give copies 0, 2, 0, 2. The second and the fourth each come to copy 1, find it
    // destroyed and move on, which makes the two log lines expected next.
    EXPECT_EQ(handedOut, (std::vector<E::GameObject*>{(*sparks->instances)[0].Get(), (*sparks->instances)[2].Get(),
                                                      (*sparks->instances)[0].Get(), (*sparks->instances)[2].Get()}));
    EXPECT_EQ(m_Log->CountContaining("Effect 'Sparks': copy 1 is gone"), 2u);
    Script([&] { EXPECT_EQ((*sparks->instances)[2]->GetComponent<MessageRecorder>()->spawns, 2); });

    Script([&] { E::Object::Destroy((*dust->instances)[0]); });
    Frame();
    EXPECT_NE(Raised([&] { pool->Spawn(S("Dust"), E::Vector3{}, E::Quaternion::get_identityRotation()); }), nullptr);
    EXPECT_NE(spawn("Sparks").Get(), nullptr) << "other entries go on";
}

TEST_F(SceneSetupTest, AreaEntriesAreBuiltOnlyInTheirArea)
{
    for (const char* scene : {"FinalArea_2", "SecondArea_2"})
    {
        DestroyScene();
        ResetGameStatics();
        Ref<EffectPoolEntry> common = Entry("Dust", 1);
        // The restricted entry stands between two unrestricted ones, so that the last one shows
        // whether building goes on past a skipped entry.
        Ref<EffectPoolEntry> finalOnly = Entry("Embers", 2, AreaFilter::FinalArea);
        Ref<EffectPoolEntry> after = Entry("Smoke", 1);
        StartPool(scene, {common, finalOnly, after});
        const bool inFinal = std::string(scene) == "FinalArea_2";
        EXPECT_EQ(finalOnly->instances.Get() != nullptr, inFinal) << scene;
        EXPECT_NE(after->instances.Get(), nullptr) << scene << ": a skipped entry does not end the building";
    }
}
} // namespace

// The game's effect copies hide themselves: hidden in the pool from the
// start, shown for their play from each hand-out, then hidden again and back
// at the parking place; a hand-out during the play starts it afresh.
TEST_F(SceneSetupTest, PooledEffectsShowForTheirPlayAndGoBackToThePoolHidden)
{
    Ref<EffectPoolEntry> coins = Entry("CoinCollectEffect", 2);
    // The components are added before StartPool, because copies take over what the prefab has when
    // they are made.
    Script([&] {
        Ref<E::GameObject> prefab = coins->prefab;
        prefab->AddComponent<E::SpriteRenderer>();
        prefab->AddComponent<PooledEffect>();
    });
    Ref<EffectPool> pool = StartPool("FirstArea_1", {coins});
    ASSERT_NE(coins->instances.Get(), nullptr);
    // Hiding is read from the renderer's enabled flag, not from whether the object is active.
    const auto shown = [&](int32_t j) {
        return ScriptValue([&] { return (*coins->instances)[j]->GetComponent<E::SpriteRenderer>()->get_enabled(); });
    };
    const auto where = [&](int32_t j) { return ScriptValue([&] { return (*coins->instances)[j]->get_transform()->get_position(); }); };
    const auto spawn = [&](float x) {
        Script([&] { pool->Spawn(S("CoinCollectEffect"), E::Vector3{x, 1, 0}, E::Quaternion::get_identityRotation()); });
    };
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(1));

    spawn(2.0F);
    Frame();
    EXPECT_TRUE(shown(0)) << "the copy handed out plays";
    EXPECT_FALSE(shown(1));
    EXPECT_EQ(where(0).x, 2.0F);
    // Half of the play, then a whole one more: the copy is checked once inside its play and once
    // well past its end.
    Run(PooledEffect::kDefaultDuration * 0.5F);
    EXPECT_TRUE(shown(0));
    Run(PooledEffect::kDefaultDuration);
    EXPECT_FALSE(shown(0)) << "its play ended";
    EXPECT_EQ(where(0).x, -999.0F);
    EXPECT_EQ(where(0).y, -999.0F);

    // Copies 1 and 0, each handed out again during its play.
    spawn(3.0F);
    spawn(4.0F);
    Run(PooledEffect::kDefaultDuration * 0.6F);
    spawn(5.0F);
    spawn(6.0F);
    // Each copy is now 1.2 plays past its first hand-out but only 0.6 past its second. It can
    // still be shown only if the second hand-out restarted its time.
    Run(PooledEffect::kDefaultDuration * 0.6F);
    EXPECT_TRUE(shown(0)) << "the second hand-out started the play afresh";
    EXPECT_TRUE(shown(1));
    EXPECT_EQ(where(1).x, 5.0F);
    EXPECT_EQ(where(0).x, 6.0F);
    Run(PooledEffect::kDefaultDuration);
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(1));
    EXPECT_EQ(where(1).x, -999.0F);
}

} // namespace SceneSetupTests


// An effect pool entry whose size says it has no copies, although it holds
// an array of them (a script set its size after the build, or a scene gave
// copies without a size): a request for it fails alone, with an error,
// instead of dividing by the zero size and ending the program.
#include "Game/Core/EffectPool.h"
#include "Game/TestSupport/GameSceneFixture.h"

namespace EffectPoolSizeTests
{
namespace
{
using namespace GameTest;

// Builds entries, starts a pool in a level scene and requests copies, with each test free to spoil
// an entry before or after the pool's start.
class EffectPoolSizeTest : public GameSceneFixture
{
protected:
    Ref<EffectPoolEntry> Entry(const char* name, int32_t size)
    {
        Ref<EffectPoolEntry> entry;
        Script([&] {
            entry = Durnex::New<EffectPoolEntry>();
            entry->name = S(name);
            entry->poolSize = size;
            entry->prefab = Durnex::New<E::GameObject>(S(std::string(name) + "Prefab"));
        });
        return entry;
    }

    // The entries are in place before the frame in which the pool starts and builds its copies, so
    // the sizes they have at that moment decide what is built.
    Ref<EffectPool> StartPool(std::vector<Ref<EffectPoolEntry>> entries)
    {
        SetScene("FirstArea_1");
        Ref<EffectPool> pool;
        Script([&] {
            pool = Durnex::New<E::GameObject>(S("Effects"))->AddComponent<EffectPool>();
            pool->entries = EffectPool::Entries::New(static_cast<int32_t>(entries.size()));
            for (size_t i = 0; i < entries.size(); ++i)
                (*pool->entries)[static_cast<int32_t>(i)] = entries[i];
        });
        Frame();
        return pool;
    }

    // For requests that should succeed; one that should fail goes through Raised instead.
    Ref<E::GameObject> SpawnNamed(const Ref<EffectPool>& pool, const char* name)
    {
        Ref<E::GameObject> spawned;
        Script([&] { spawned = pool->Spawn(S(name), E::Vector3{1, 2, 0}, E::Quaternion::get_identityRotation()); });
        return spawned;
    }
};

TEST_F(EffectPoolSizeTest, AnEntryOfNoSizeFailsItsRequestAloneWhateverCopiesItHolds)
{
    struct Case
    {
        int32_t sizeAfterBuild;
        bool copiesHandedIn;
        const char* why;
    };
    const Case cases[] = {
        {0, false, "a built entry whose size a script set to 0"},
        {-2, false, "a built entry whose size a script set below 0"},
        {0, true, "an unbuilt entry given two copies without a size"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        // Each case gets an empty scene and fresh statics, so no pool of the case before can
        // answer the requests.
        DestroyScene();
        ResetGameStatics();
        Ref<EffectPoolEntry> dust = Entry("Dust", 2);
        Ref<EffectPoolEntry> sparks = Entry("Sparks", c.copiesHandedIn ? 0 : 2);
        if (c.copiesHandedIn)
        {
            // The entry now holds two copies while its size stays 0, so the array's length cannot
            // stand in for the size.
            Script([&] {
                sparks->instances = EffectPoolEntry::GameObjects::New(2);
                (*sparks->instances)[0] = Durnex::New<E::GameObject>(S("Given0"));
                (*sparks->instances)[1] = Durnex::New<E::GameObject>(S("Given1"));
            });
        }
        Ref<EffectPool> pool = StartPool({dust, sparks});
        if (!c.copiesHandedIn)
        {
            ASSERT_NE(sparks->instances.Get(), nullptr);
            // The array still holds the two built copies. A size of -2 would not divide by zero,
            // so this case shows that sizes below 0 are refused as well.
            sparks->poolSize = c.sizeAfterBuild;
        }

        EXPECT_NE(Raised([&] { pool->Spawn(S("Sparks"), E::Vector3{}, E::Quaternion::get_identityRotation()); }), nullptr);
        // The request must be refused before the counter moves on.
        EXPECT_EQ(sparks->counter, 0) << "nothing was handed out";
        Ref<E::GameObject> other = SpawnNamed(pool, "Dust");
        // The first request for Dust gives its copy 0, so the failed request did not disturb the
        // other entry's turn.
        Script([&] { EXPECT_EQ(other.Get(), (*dust->instances)[0].Get()) << "the other entry goes on"; });
    }
}
} // namespace
} // namespace EffectPoolSizeTests

// One cache per script class, shared by its holders through the script
// manager's registry and counted; classes whose key hashes collide keep
// caches of their own.
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldCommandCache.h"
#include "Runtime/Durnex/Tests/ScriptCacheTestFixture.h"

namespace
{
using ScriptCacheTest::CacheFixture;

// Looks into the manager's registry as well as at the caches, so that a test can tell a shared
// cache from one that merely exists.
class ScriptCacheSharing : public CacheFixture
{
protected:
    // Asks with both the hash and the class, since the hash alone cannot tell colliding classes
    // apart. Gives null when nothing is registered and adds no reference.
    DurnexScriptCache* Registered(ScriptClass klass) const
    {
        return m_Manager->FindMethodCache(DurnexScriptCache::KeyHash(klass), klass);
    }
};

TEST_F(ScriptCacheSharing, HoldersOfOneClassShareTheCacheUntilTheLastLetsGo)
{
    const ScriptClass klass = Game("UpdateTakesParameter");
    // Building this class logs exactly one problem, so the line serves as proof of a build and its
    // absence as proof of sharing.
    const std::vector<std::string> problem = {"Script error (UpdateTakesParameter): Update() can not take parameters."};

    DurnexScriptCache* first = Hold(klass);
    EXPECT_EQ(TakeProblems(), problem);
    DurnexScriptCache* second = Hold(klass);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(TakeProblems().empty());
    // Two holders and the registry.
    EXPECT_EQ(first->GetReferenceCount(), 3);
    EXPECT_EQ(Registered(klass), first);
    EXPECT_EQ(m_Manager->MethodCacheCount(), 1u);

    Drop(first);
    EXPECT_EQ(second->GetReferenceCount(), 2);
    EXPECT_EQ(Registered(klass), second);

    // With the last holder gone only the registry's own reference would be left, and the registry
    // gives that up too. The entry disappears instead of keeping the cache alive.
    Drop(second);
    EXPECT_EQ(Registered(klass), nullptr);
    EXPECT_EQ(m_Manager->MethodCacheCount(), 0u);

    // A later holder builds and checks the class again.
    DurnexScriptCache* third = Hold(klass);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(TakeProblems(), problem);
    // One holder and the registry, as for any newly held class.
    EXPECT_EQ(third->GetReferenceCount(), 2);
    EXPECT_EQ(Registered(klass), third);
    // An Update that takes parameters is reported and also left out of its slot.
    EXPECT_FALSE(third->HasMethod(kSlotUpdate));
}

TEST_F(ScriptCacheSharing, FindingARegisteredCacheLeavesItsCountAlone)
{
    DurnexScriptCache* held = Hold(Game("FullBehaviour"));
    EXPECT_EQ(DurnexScriptCache::FindOrBuild(Game("FullBehaviour"), nullptr), held);
    // The Hold and the registry make two. FindOrBuild returns a plain pointer and retains nothing
    // for its caller.
    EXPECT_EQ(held->GetReferenceCount(), 2);
}

TEST_F(ScriptCacheSharing, BehavioursWithoutAClassShareTheClassNotFoundCache)
{
    // A null class is a valid key with a cache of its own, not an error.
    DurnexScriptCache* first = Hold(nullptr);
    DurnexScriptCache* second = Hold(nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetScriptType(), kScriptTypeClassNotFound);
    EXPECT_EQ(Registered(nullptr), first);
    // Not mistaken for a class of the same hash.
    EXPECT_NE(Registered(Game("FullBehaviour")), first);
}

TEST_F(ScriptCacheSharing, ClassesWhoseKeyHashesCollideKeepCachesOfTheirOwn)
{
    const ScriptClass a = Game(ScriptCacheTest::kTwinA);
    const ScriptClass b = Game(ScriptCacheTest::kTwinB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Preconditions of the test: different keys with the same hash. If the hash function changes,
    // the twins no longer collide and a new pair has to be found.
    ASSERT_NE(DurnexScriptCache::KeyText(a), DurnexScriptCache::KeyText(b));
    ASSERT_EQ(DurnexScriptCache::KeyHash(a), DurnexScriptCache::KeyHash(b));

    DurnexScriptCache* cacheA = Hold(a);
    DurnexScriptCache* cacheB = Hold(b);
    ASSERT_NE(cacheA, cacheB);
    EXPECT_EQ(cacheA->GetClass(), a);
    EXPECT_EQ(cacheB->GetClass(), b);
    // Each twin has a method that the other lacks, so a mix-up of the two caches would show in the
    // slots.
    EXPECT_TRUE(cacheA->HasMethod(kSlotUpdate));
    EXPECT_FALSE(cacheA->HasMethod(kSlotLateUpdate));
    EXPECT_FALSE(cacheB->HasMethod(kSlotUpdate));
    EXPECT_TRUE(cacheB->HasMethod(kSlotLateUpdate));
    EXPECT_EQ(m_Manager->MethodCacheCount(), 2u);
    EXPECT_EQ(Registered(a), cacheA);
    EXPECT_EQ(Registered(b), cacheB);

    // Letting one go leaves the other registered and shared.
    Drop(cacheA);
    EXPECT_EQ(Registered(a), nullptr);
    EXPECT_EQ(Registered(b), cacheB);
    EXPECT_EQ(Hold(b), cacheB);
    // Two holds on b and the registry make three; dropping a did not touch this count.
    EXPECT_EQ(cacheB->GetReferenceCount(), 3);
}

TEST_F(ScriptCacheSharing, ACacheBuiltWhileAnotherOfItsClassWasRegisteredBelongsToItsHoldersAlone)
{
    const ScriptClass klass = Game("FullBehaviour");
    // Two builds before either holder retains.
    DurnexScriptCache* registered = DurnexScriptCache::FindOrBuild(klass, nullptr);
    // Nothing is registered until a cache is retained, so the second call finds no entry and
    // builds again.
    DurnexScriptCache* spare = DurnexScriptCache::FindOrBuild(klass, nullptr);
    ASSERT_NE(registered, spare);
    // The order of these two calls decides the outcome: the first cache retained takes the
    // registry entry, and the second finds the class taken and stays outside.
    DurnexScriptCache::Retain(registered);
    DurnexScriptCache::Retain(spare);
    EXPECT_EQ(Registered(klass), registered);
    EXPECT_EQ(registered->GetReferenceCount(), 2);
    // Only its one holder: its release frees it.
    EXPECT_EQ(spare->GetReferenceCount(), 1);
    // Must not remove the entry of the other cache, although both are for the same class.
    DurnexScriptCache::Release(spare);
    EXPECT_EQ(Registered(klass), registered);
    DurnexScriptCache::Release(registered);
    EXPECT_EQ(Registered(klass), nullptr);
    EXPECT_EQ(m_Manager->MethodCacheCount(), 0u);
}

TEST_F(ScriptCacheSharing, DestroyingTheManagerReleasesTheRegistrysReferences)
{
    DurnexScriptCache* held = Hold(Game("FullBehaviour"));
    Hold(Game("UpdateTakesParameter"));
    EXPECT_EQ(held->GetReferenceCount(), 2);
    // Drops the registry's reference on each cache, taking the held one from two to one.
    DurnexTest::RemoveDurnexManager(m_Manager);
    m_Manager = nullptr;
    // The holders' references are left; TearDown releases them.
    EXPECT_EQ(held->GetReferenceCount(), 1);
    // The cache stays usable without the manager for as long as a holder keeps it.
    EXPECT_EQ(held->GetClass(), Game("FullBehaviour"));
}

TEST_F(ScriptCacheSharing, TheLastReleaseAlsoFreesTheFieldTransferDescription)
{
    const ScriptClass klass = Game("FullBehaviour");
    DurnexScriptCache* cache = Hold(klass);
    // Compared as a difference, so descriptions that are already alive do not matter.
    const int32_t before = ScriptFieldCommandCache::LiveCount();
    uint8_t depthReported = 0;
    ScriptFieldCommandCache* description = ScriptFieldCommandCache::Build(klass, depthReported);
    ASSERT_NE(description, nullptr);
    // Hands the description over to the cache; the test never frees it itself.
    ScriptFieldCommandCache::Install(cache->TransferDescriptionSlot(), description);
    EXPECT_EQ(cache->GetTransferDescription(), description);
    EXPECT_EQ(ScriptFieldCommandCache::LiveCount(), before + 1);
    // The only holder lets go, so the cache is freed and takes the description with it.
    Drop(cache);
    EXPECT_EQ(ScriptFieldCommandCache::LiveCount(), before);
}

TEST_F(ScriptCacheSharing, NullIsIgnoredByRetainAndRelease)
{
    DurnexScriptCache::Retain(nullptr);
    DurnexScriptCache::Release(nullptr);
    EXPECT_EQ(m_Manager->MethodCacheCount(), 0u);
    // The registry's own calls accept null as well and add no entry for it.
    m_Manager->RegisterMethodCache(nullptr);
    m_Manager->ReleaseMethodCacheEntry(nullptr);
    EXPECT_EQ(m_Manager->MethodCacheCount(), 0u);
}
} // namespace

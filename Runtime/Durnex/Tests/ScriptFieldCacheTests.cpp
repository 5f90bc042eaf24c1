// The per-class command cache: built once, installed by compare-and-swap,
// found by key; and the entry points with and without it.
#include <barrier>
#include <list>
#include <thread>
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
using namespace ScriptFieldTest;

// Checks how the command lists of a script class are built, shared and freed, and that transfers
// using them act the same as transfers without. One cache holds four lists and is published
// through an atomic slot: the first request builds and installs it, later ones find their list in
// it by key. Tests take slots from the fixture, which frees the caches in them, while a cache that
// is built but not installed belongs to the test. LiveCount shows whether a cache was leaked or
// built twice. Further tests cover the serialization callbacks and the remapping of references.
class ScriptFieldCacheTest : public ScriptFieldFixture
{
protected:
    void TearDown() override
    {
        // Caches are freed while the slots still exist and before the base fixture takes down its
        // own state. A test that frees an installed cache itself would have it freed again here.
        for (std::atomic<void*>& slot : m_Slots)
            FreeScriptFieldCommandCache(slot.load());
        m_Slots.clear();
        ScriptFieldFixture::TearDown();
    }
    // A cache slot that lives as long as the test (freed with its cache).
    std::atomic<void*>& NewSlot() { return m_Slots.emplace_back(nullptr); }

    // A list, because its nodes never move: references from NewSlot stay valid when more slots are
    // added, and an atomic can be neither copied nor moved as a growing vector would need.
    std::list<std::atomic<void*>> m_Slots;
};

TEST_F(ScriptFieldCacheTest, CacheHoldsTheFourListsInSlotOrderAndFindsThemByKey)
{
    uint8_t reported = 0;
    ScriptFieldCommandCache* cache = ScriptFieldCommandCache::Build(GameClass("Shooter"), reported);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->count, 4);
    const ScriptFieldCommandKey keys[] = {kScriptFieldReadKey, kScriptFieldWriteKey, kScriptFieldTypeTreeKey, kScriptFieldRemapKey};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(cache->slots[i].key, keys[i]);
        // Find answers with a pointer into the cache, not a copy, so a list is valid only as long
        // as its cache.
        EXPECT_EQ(ScriptFieldCommandCache::Find(cache, keys[i]), &cache->slots[i].list);
        // Each slot's storage is exactly as long as its list.
        EXPECT_EQ(cache->slots[i].list.commands.Capacity(), cache->slots[i].list.Size());
    }
    EXPECT_EQ(cache->slots[0].list.Size(), 2u);
    EXPECT_EQ(cache->slots[3].list.Size(), 1u); // remap: only the reference
    // The kind matches the remap slot but the rest of the key does not, so Find must compare the
    // whole key. A null cache also answers null.
    EXPECT_EQ(ScriptFieldCommandCache::Find(cache, ScriptFieldCommandKey{kScriptFieldRemap, 0}), nullptr);
    EXPECT_EQ(ScriptFieldCommandCache::Find(nullptr, kScriptFieldReadKey), nullptr);
    // This cache never went into a slot, so TearDown does not know of it.
    ScriptFieldCommandCache::Free(cache);
}

TEST_F(ScriptFieldCacheTest, NullScriptCacheGivesNoList)
{
    uint8_t reported = 0;
    EXPECT_EQ(ScriptFieldTransfer::GetCommandList(static_cast<DurnexScriptCache*>(nullptr), kScriptFieldReadKey, reported), nullptr);
}

// The first request builds all four lists at once. The write list is therefore already there when
// it is asked for, the slot keeps its pointer, and the live count rises by one, not by one for
// each key.
TEST_F(ScriptFieldCacheTest, CacheIsBuiltOnceAndReusedForEveryKey)
{
    std::atomic<void*>& slot = NewSlot();
    const int32_t before = ScriptFieldCommandCache::LiveCount();
    uint8_t reported = 0;
    const ScriptFieldCommandList* read = ScriptFieldTransfer::GetCommandList(slot, GameClass("Packet"), kScriptFieldReadKey, reported);
    void* installed = slot.load();
    ASSERT_NE(installed, nullptr);
    const ScriptFieldCommandList* again = ScriptFieldTransfer::GetCommandList(slot, GameClass("Packet"), kScriptFieldReadKey, reported);
    const ScriptFieldCommandList* write = ScriptFieldTransfer::GetCommandList(slot, GameClass("Packet"), kScriptFieldWriteKey, reported);
    EXPECT_EQ(read, again);
    EXPECT_NE(read, write);
    EXPECT_EQ(slot.load(), installed);
    EXPECT_EQ(ScriptFieldCommandCache::LiveCount(), before + 1);
}

// The loser of the compare-and-swap frees its own cache and uses the winner's.
TEST_F(ScriptFieldCacheTest, SecondInstallFreesItsCacheAndAnswersTheFirst)
{
    std::atomic<void*>& slot = NewSlot();
    uint8_t reported = 0;
    ScriptFieldCommandCache* first = ScriptFieldCommandCache::Build(GameClass("Packet"), reported);
    ScriptFieldCommandCache* second = ScriptFieldCommandCache::Build(GameClass("Packet"), reported);
    // Counted after both builds, so the only change left to see is the loser being freed. After
    // the second Install `second` is dangling and must not be used; `first` stays in the slot for
    // TearDown.
    const int32_t bothBuilt = ScriptFieldCommandCache::LiveCount();
    EXPECT_EQ(ScriptFieldCommandCache::Install(slot, first), first);
    EXPECT_EQ(ScriptFieldCommandCache::Install(slot, second), first);
    EXPECT_EQ(ScriptFieldCommandCache::LiveCount(), bothBuilt - 1);
    EXPECT_EQ(slot.load(), first);
}

TEST_F(ScriptFieldCacheTest, TwoThreadsRacingForTheFirstTransferEndWithOneCache)
{
    ScriptClass klass = GameClass("Wide20");
    for (int round = 0; round < 20; ++round)
    {
        // Each round needs an empty slot, since a filled one leaves nothing to race for. Whether
        // or not the threads really collide in a round, the checks below must hold.
        std::atomic<void*>& slot = NewSlot();
        const int32_t before = ScriptFieldCommandCache::LiveCount();
        const ScriptFieldCommandList* seen[2] = {nullptr, nullptr};
        std::barrier start(2);
        auto race = [&](int index) {
            ScriptThread attached = AttachThreadToScriptRuntime(ScriptRuntimeDomain());
            // Both threads are attached to the runtime before they meet here, so the time that
            // takes does not pull their requests apart.
            start.arrive_and_wait();
            uint8_t reported = 0;
            seen[index] = ScriptFieldTransfer::GetCommandList(slot, klass, kScriptFieldWriteKey, reported);
            DetachThreadFromScriptRuntime(attached);
        };
        std::thread a(race, 0);
        std::thread b(race, 1);
        a.join();
        b.join();
        // The results are read only after both joins. Each thread wrote its own element, so no
        // lock is needed, and the loser has freed its cache by now.
        ASSERT_NE(seen[0], nullptr);
        EXPECT_EQ(seen[0], seen[1]) << round;
        EXPECT_EQ(seen[0], ScriptFieldCommandCache::Find(static_cast<ScriptFieldCommandCache*>(slot.load()), kScriptFieldWriteKey));
        EXPECT_EQ(ScriptFieldCommandCache::LiveCount(), before + 1) << round;
    }
}

TEST_F(ScriptFieldCacheTest, CachedAndUncachedTransfersGiveTheSameBytesAndTheUncachedLeaveNothing)
{
    Wide20* object = NewScript<Wide20>("Wide20");
    object->i3 = 33;
    object->f5 = 5.5F;
    object->b1 = true;
    object->s2 = Durnex::NewString("two");
    const int32_t before = ScriptFieldCommandCache::LiveCount();
    // Without a script cache the write may build lists for its own use but must free them before
    // it returns.
    const std::vector<uint8_t> uncached = WriteScript(object, GameClass("Wide20"));
    EXPECT_EQ(ScriptFieldCommandCache::LiveCount(), before);

    std::atomic<void*>& slot = NewSlot();
    uint8_t reported = 0;
    const ScriptFieldCommandList* list = ScriptFieldTransfer::GetCommandList(slot, GameClass("Wide20"), kScriptFieldWriteKey, reported);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Size(), 20u);
    BlockMemoryCacheWriter sink;
    BinaryWriteTransfer transfer(0, sink);
    transfer.GetWriter().Begin(sink);
    // The cursor points into the cached list, which lives in the slot until TearDown and so
    // outlasts the run.
    ScriptCommandCursor cursor = ScriptCommandCursor::Over(list->Begin(), static_cast<int32_t>(list->Size()));
    ScriptTransferTarget target;
    target.data = reinterpret_cast<uint8_t*>(object);
    target.scriptClass = GameClass("Wide20");
    target.transfer = &transfer;
    RunScriptFieldCommands(cursor, target);
    // Finish has to come before the length is taken and the blocks are read, so that what the
    // writer still holds reaches the sink.
    transfer.GetWriter().Finish();
    std::vector<uint8_t> cached(sink.GetFileLength());
    // The sink keeps its data in blocks, so they are copied into one flat vector for the
    // comparison.
    MemoryCacherReadBlocks source(sink.GetCacheBlocks(), static_cast<int32_t>(cached.size()), BlockMemoryCacheWriter::kBlockSize);
    source.ReadRange(cached.data(), 0, cached.size());
    EXPECT_EQ(cached, uncached);
}

// Reading runs only "OnAfterDeserialize", after the fields; writing only
// "OnBeforeSerialize", before them; describing runs neither.
TEST_F(ScriptFieldCacheTest, CallbacksRunOnlyOnTheirSideOfTheTransfer)
{
    // The logged values prove the order. The write logs value 1 but stores 42, so its callback ran
    // before the fields; the read logs 42 and 8, so its callback ran after them. The log is shared
    // and must be cleared before each step.
    CallbackScript* script = NewScript<CallbackScript>("CallbackScript");
    script->baseValue = 8;
    script->value = 1;
    CallbackLog().clear();
    const std::vector<uint8_t> bytes = WriteScript(script, GameClass("CallbackScript"));
    EXPECT_EQ(CallbackLog(), (std::vector<std::string>{"before value=1 base=8"}));
    std::vector<uint8_t> expected;
    AppendValue<int32_t>(expected, 8);
    AppendValue<int32_t>(expected, 42); // set by the callback before the fields were written
    EXPECT_EQ(bytes, expected);

    CallbackLog().clear();
    CallbackScript* copy = NewScript<CallbackScript>("CallbackScript");
    ReadScript(bytes, copy, GameClass("CallbackScript"));
    EXPECT_EQ(CallbackLog(), (std::vector<std::string>{"after value=42 base=8"}));

    CallbackLog().clear();
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, copy, 0, [&](TypeTreeBuilder& builder) {
        builder.BeginNode("Base", "DurnexBehaviour", nullptr, 0);
        ScriptFieldTransfer::BuildTypeTree(builder, copy, GameClass("CallbackScript"), nullptr);
        builder.EndNode();
    });
    EXPECT_TRUE(CallbackLog().empty());
    // One child for the base class field and one for the class's own.
    EXPECT_EQ(tree.m_Children.size(), 2u);
}

// Records each id and its flags at the same index and answers with a fixed id, which the transfer
// takes as the replacement.
class CountingFunctor : public GenerateIDFunctor
{
public:
    int32_t ProduceId(int32_t instanceId, FieldMetaFlags metaFlags) override
    {
        seen.push_back(instanceId);
        flags.push_back(metaFlags);
        return answer;
    }
    std::vector<int32_t> seen;
    std::vector<FieldMetaFlags> flags;
    int32_t answer = 0;
};

TEST_F(ScriptFieldCacheTest, RemapCallsAfterDeserializeOnlyWhenWritingBack)
{
    CallbackScript* script = NewScript<CallbackScript>("CallbackScript");
    for (bool writeBack : {false, true})
    {
        CallbackLog().clear();
        CountingFunctor functor;
        ReferenceRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        ScriptFieldTransfer::RemapReferences(transfer, script, GameClass("CallbackScript"), nullptr);
        ASSERT_EQ(CallbackLog().size(), writeBack ? 2u : 1u);
        // Only the start of the entry is compared, because the same script serves both passes and
        // the callback changes the value that the text shows. The functor sees nothing, as the
        // class has no reference field.
        EXPECT_EQ(CallbackLog()[0].rfind("before", 0), 0u);
        EXPECT_TRUE(functor.seen.empty());
    }
}

TEST_F(ScriptFieldCacheTest, RemapOffersTheReferenceWithItsFlagsAndStoresTheResolvedObject)
{
    Shooter* shooter = NewScript<Shooter>("Shooter");
    ScriptingObjectPtr target = NewScriptObject(GameClass("Target"));
    SetScriptObjectInstanceId(target, 77);
    shooter->target = static_cast<Target*>(target);
    CountingFunctor functor;
    functor.answer = 0;
    // Write-back is on because the last check looks at what is stored: id 77 goes in, the functor
    // answers 0, and the field must become null.
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    ScriptFieldTransfer::RemapReferences(transfer, shooter, GameClass("Shooter"), nullptr);
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{77}));
    ASSERT_EQ(functor.flags.size(), 1u);
    EXPECT_EQ(functor.flags[0] & 0x800u, 0x800u);
    // Written back as id 0: the field now holds null.
    EXPECT_EQ(shooter->target.Get(), nullptr);
}
} // namespace

namespace
{
using namespace ScriptFieldTest;

// Follows one script cache from no lists, through the first write that installs them, to its
// release. The live counts here are absolute, 1 and then 0, so they also rely on earlier tests
// having freed their caches and on the write without a cache leaving none behind.
TEST_F(ScriptFieldCacheTest, EntryPointsInstallTheListsInTheScriptCacheOnFirstUse)
{
    DurnexScriptCache* scriptCache = DurnexScriptCache::FindOrBuild(GameClass("Packet"), nullptr);
    ASSERT_NE(scriptCache, nullptr);
    ASSERT_EQ(scriptCache->GetTransferDescription(), nullptr);
    Packet* packet = NewScript<Packet>("Packet");
    packet->count = 5;
    packet->flag = true;
    packet->label = Durnex::NewString("hi");
    const std::vector<uint8_t> cached = WriteScript(packet, GameClass("Packet"), scriptCache);
    void* installed = scriptCache->GetTransferDescription();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(cached, WriteScript(packet, GameClass("Packet")));
    EXPECT_EQ(WriteScript(packet, GameClass("Packet"), scriptCache), cached);
    EXPECT_EQ(scriptCache->GetTransferDescription(), installed);
    // The lists are freed with the script cache.
    EXPECT_EQ(ScriptFieldCommandCache::LiveCount(), 1);
    // The release frees the lists too, so `installed` must not be used after this.
    DurnexScriptCache::Release(scriptCache);
    EXPECT_EQ(ScriptFieldCommandCache::LiveCount(), 0);
}
} // namespace

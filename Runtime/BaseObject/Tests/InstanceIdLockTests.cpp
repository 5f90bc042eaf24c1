// The table lock: changes and walks of the table take it, so the loading
// thread may create objects (and grow the table) at any time; lookups by id
// need it not, and stay right while other threads change the table.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/Tests/TestClasses.h"

namespace
{
class InstanceIdLocking : public EngineFixture
{
};

// Runs `lookup` on the main thread while another thread holds the table
// lock for a while; answers whether the lookup finished only after the lock
// was let go.
bool WaitsForTheLock(const std::function<void()>& lookup)
{
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::thread holder([&] {
        LockInstanceIdTable();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        released = true;
        UnlockInstanceIdTable();
    });
    while (!held)
        std::this_thread::yield();
    lookup();
    const bool waited = released;
    holder.join();
    return waited;
}
} // namespace

TEST_F(InstanceIdLocking, ChangesAndWalksTakeTheLockLookupsByIdDoNot)
{
    Object* camera = test::Create<test::Camera>();
    const InstanceID id = camera->GetInstanceID();
    struct Case
    {
        const char* name;
        bool waits;
        std::function<void()> lookup;
    };
    const Case cases[] = {
        {"FindLiveObject", false, [&] { EXPECT_EQ(FindLiveObject(id), camera); }},
        {"FindLiveObjectUnlocked", false, [&] { EXPECT_EQ(FindLiveObjectUnlocked(id), camera); }},
        {"PPtr resolution", false, [&] { EXPECT_EQ(PPtr<test::Camera>(id).Get(), camera); }},
        {"LazyRef resolution", false,
         [&] {
             LazyRef<test::Camera> link;
             link.SetInstanceIDLazy(id);
             EXPECT_EQ(link.Resolve(), camera);
         }},
        {"ObjectFromInstanceId", false, [&] { EXPECT_EQ(ObjectFromInstanceId(id), camera); }},
        {"IsObjectAvailable", false, [&] { EXPECT_TRUE(IsObjectAvailable(id)); }},
        {"an id that names nothing", false, [&] { EXPECT_EQ(FindLiveObject(id - 2000), nullptr); }},
        {"FindAllObjectsOfClass", true, [&] { EXPECT_EQ(FindAllObjectsOfClass(20, nullptr, false), 1u); }},
        {"CreateObjectOfClass", true, [&] { DeleteObject(test::Create<test::Transform>()); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaitsForTheLock(c.lookup), c.waits) << c.name;
    DeleteObject(camera);
}

// Lookups on the main thread while another thread enters and removes
// objects: an id always gives null or the object entered under it, and the
// main thread's own objects are always found.
TEST_F(InstanceIdLocking, LookupsDuringEntriesAndRemovalsGiveNullOrTheEnteredObject)
{
    std::vector<Object*> mainObjects;
    for (int i = 0; i < 16; ++i)
        mainObjects.push_back(test::Create<test::Camera>());
    constexpr int kIds = 512;
    constexpr InstanceID kFirstId = 2 * 300000;
    // The objects each id has had; only pointers are compared, never read.
    std::vector<std::atomic<Object*>> entered(kIds);
    std::atomic<bool> done{false};
    std::thread churn([&] {
        for (int round = 0; round < 40; ++round)
        {
            std::vector<Object*> batch;
            for (int i = 0; i < kIds; ++i)
            {
                Object* object = CreateObjectOfClass(4, kFirstId + 2 * i, kMemBaseObject, kCreateObjectFromNonMainThread);
                entered[static_cast<size_t>(i)].store(object);
                InstanceIdTable::InsertLocked(object);
                batch.push_back(object);
            }
            for (Object* object : batch)
                DeleteObject(object);
        }
        done = true;
    });
    size_t wrong = 0;
    while (!done)
    {
        for (int i = 0; i < kIds; ++i)
        {
            Object* expected = entered[static_cast<size_t>(i)].load();
            Object* found = FindLiveObject(kFirstId + 2 * i);
            // The id may have been entered again since `expected` was read.
            Object* latest = entered[static_cast<size_t>(i)].load();
            wrong += found != nullptr && found != expected && found != latest;
        }
        for (Object* object : mainObjects)
            wrong += FindLiveObject(object->GetInstanceID()) != object;
    }
    churn.join();
    EXPECT_EQ(wrong, 0u);
    for (int i = 0; i < kIds; ++i)
        EXPECT_EQ(FindLiveObject(kFirstId + 2 * i), nullptr);
    for (Object* object : mainObjects)
        DeleteObject(object);
}

TEST_F(InstanceIdLocking, ReferencesResolveWhileTheLoadingThreadGrowsTheTable)
{
    std::vector<Object*> mainObjects;
    for (int i = 0; i < 64; ++i)
        mainObjects.push_back(test::Create<test::Camera>());

    // The loading thread's objects: even positive ids, entered as the loader does.
    std::atomic<bool> done{false};
    std::vector<Object*> loaded;
    std::thread loader([&] {
        for (InstanceID id = 2; id <= 2 * 70000; id += 2)
        {
            Object* object = CreateObjectOfClass(4, id, kMemBaseObject, kCreateObjectFromNonMainThread);
            InstanceIdTable::InsertLocked(object);
            loaded.push_back(object);
        }
        done = true;
    });
    size_t mismatches = 0;
    while (!done)
    {
        for (Object* object : mainObjects)
            mismatches += PPtr<test::Camera>(object->GetInstanceID()).Get() != object;
    }
    loader.join();
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(InstanceIdTable::BucketCount(), 131072u) << "the table grew meanwhile";
    for (Object* object : loaded)
        EXPECT_EQ(FindLiveObject(object->GetInstanceID()), object);
    for (Object* object : loaded)
        DeleteObject(object);
    for (Object* object : mainObjects)
        DeleteObject(object);
}

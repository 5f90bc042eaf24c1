// The table lock: every lookup takes it, the main thread's included, so the
// loading thread may create objects (and grow the table) at any time.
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

TEST_F(InstanceIdLocking, MainThreadLookupsTakeTheLock)
{
    Object* camera = test::Create<test::Camera>();
    const InstanceID id = camera->GetInstanceID();
    struct Case
    {
        const char* name;
        std::function<void()> lookup;
    };
    const Case cases[] = {
        {"FindLiveObject", [&] { EXPECT_EQ(FindLiveObject(id), camera); }},
        {"PPtr resolution", [&] { EXPECT_EQ(PPtr<test::Camera>(id).Get(), camera); }},
        {"LazyRef resolution",
         [&] {
             LazyRef<test::Camera> link;
             link.SetInstanceIDLazy(id);
             EXPECT_EQ(link.Resolve(), camera);
         }},
        {"ObjectFromInstanceId", [&] { EXPECT_EQ(ObjectFromInstanceId(id), camera); }},
        {"IsObjectAvailable", [&] { EXPECT_TRUE(IsObjectAvailable(id)); }},
        {"FindAllObjectsOfClass", [&] { EXPECT_EQ(FindAllObjectsOfClass(20, nullptr, false), 1u); }},
        {"CreateObjectOfClass", [&] { DeleteObject(test::Create<test::Transform>()); }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(WaitsForTheLock(c.lookup)) << c.name;
    DeleteObject(camera);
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

// Finding objects by id across threads, loading and availability.
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include "Runtime/BaseObject/Tests/TestClasses.h"

namespace
{
// Stands for the PersistentManager: ids 40 and 42 belong to a file.
class FileLoader : public PersistentObjectLoader
{
public:
    // Installs itself for as long as it is in scope, so a test just declares one before its
    // lookups.
    FileLoader() { SetPersistentObjectLoader(this); }
    ~FileLoader() override
    {
        // Unregistered first, so no lookup can reach this loader while it deletes its objects or
        // after it has gone.
        SetPersistentObjectLoader(nullptr);
        // The loader owns what it made. Tests delete the objects they create themselves, but not
        // those they get by loading.
        for (Object* object : m_Made)
            DeleteObject(object);
    }
    Object* LoadObject(InstanceID id) override
    {
        // Noted before Make decides, so ids the file does not hold, such as 44, appear in the list
        // too.
        m_MainThreadLoads.push_back(id);
        return Make(id);
    }
    Object* LoadObjectOnLoadingThread(InstanceID id) override
    {
        m_LoadingThreadLoads.push_back(id);
        return Make(id);
    }
    bool IsObjectLoadable(InstanceID id) override
    {
        m_LoadableQueries.push_back(id);
        return InFile(id);
    }
    void DetachObjectFromFile(InstanceID, DetachMode) override {}

    // One list per entry point, so a test can tell which path a lookup took and also that it took
    // none.
    std::vector<InstanceID> m_MainThreadLoads;
    std::vector<InstanceID> m_LoadingThreadLoads;
    std::vector<InstanceID> m_LoadableQueries;

private:
    static bool InFile(InstanceID id) { return id == 40 || id == 42; }
    Object* Make(InstanceID id)
    {
        if (!InFile(id))
            return nullptr;
        // The default mode enters the object in the id table, so a later lookup of the same id
        // finds it without asking the loader again.
        Object* object = CreateObjectOfClass(4, id, kMemBaseObject, kCreateObjectDefault);
        m_Made.push_back(object);
        return object;
    }
    std::vector<Object*> m_Made;
};

class ObjectLookup : public EngineFixture
{
};

// Runs the function on a new thread and waits for its result. The result type must be default
// constructible, and an exception leaving the function would end the program.
template<class F>
auto OnOtherThread(F function)
{
    decltype(function()) result{};
    // Capturing by reference is sound because join returns before result and function go out of
    // scope.
    std::thread thread([&] { result = function(); });
    thread.join();
    return result;
}
} // namespace

TEST_F(ObjectLookup, LoadPersistentObjectOnlyAsksForIdsAboveZero)
{
    FileLoader loader;
    // Zero and negative ids are answered with null before the loader is asked; ids from the
    // run-time counter are negative.
    for (InstanceID id : {0, -12, -40})
        EXPECT_EQ(LoadPersistentObject(id), nullptr) << id;
    EXPECT_TRUE(loader.m_MainThreadLoads.empty());
    Object* loaded = LoadPersistentObject(40);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 40);
    EXPECT_EQ(LoadPersistentObject(44), nullptr);
    // The loader was asked for 44 and had nothing, whereas the three ids above never got that far.
    EXPECT_EQ(loader.m_MainThreadLoads, (std::vector<InstanceID>{40, 44}));
}

TEST_F(ObjectLookup, WithoutALoaderNothingLoads)
{
    // No FileLoader is declared here, so even 40, which one would provide, gives null or false.
    EXPECT_EQ(LoadPersistentObject(40), nullptr);
    EXPECT_EQ(ObjectFromInstanceId(40), nullptr);
    EXPECT_FALSE(IsObjectAvailable(40));
}

TEST_F(ObjectLookup, IdZeroIsNullOnEveryThread)
{
    FileLoader loader;
    EXPECT_EQ(ObjectFromInstanceId(0), nullptr);
    // The two threads take different loading paths, so zero has to be tried on both.
    EXPECT_EQ(OnOtherThread([] { return ObjectFromInstanceId(0); }), nullptr);
    EXPECT_TRUE(loader.m_MainThreadLoads.empty());
    EXPECT_TRUE(loader.m_LoadingThreadLoads.empty());
}

TEST_F(ObjectLookup, TheMainThreadLoadsThroughTheMainThreadPath)
{
    FileLoader loader;
    Object* live = test::Create<test::Camera>();
    EXPECT_EQ(ObjectFromInstanceId(live->GetInstanceID()), live);
    Object* loaded = ObjectFromInstanceId(42);
    ASSERT_NE(loaded, nullptr);
    // The second lookup is answered from the table, which is why 42 appears once in the list
    // below.
    EXPECT_EQ(ObjectFromInstanceId(42), loaded);
    EXPECT_EQ(loader.m_MainThreadLoads, (std::vector<InstanceID>{42}));
    EXPECT_TRUE(loader.m_LoadingThreadLoads.empty());
    DeleteObject(live);
}

TEST_F(ObjectLookup, OtherThreadsLoadThroughTheLoadingThreadPath)
{
    FileLoader loader;
    Object* live = test::Create<test::Camera>();
    const InstanceID liveId = live->GetInstanceID();
    // A live object is found from another thread without loading, so its id is absent from the
    // list below.
    EXPECT_EQ(OnOtherThread([&] { return ObjectFromInstanceId(liveId); }), live);
    Object* loaded = OnOtherThread([] { return ObjectFromInstanceId(40); });
    ASSERT_NE(loaded, nullptr);
    // A negative id that is not live gives null and is not passed to the loader on this path
    // either.
    EXPECT_EQ(OnOtherThread([] { return ObjectFromInstanceId(-40); }), nullptr);
    EXPECT_EQ(loader.m_LoadingThreadLoads, (std::vector<InstanceID>{40}));
    EXPECT_TRUE(loader.m_MainThreadLoads.empty());
    DeleteObject(live);
}

TEST_F(ObjectLookup, AvailabilityAsksTheLoaderOnlyForAbsentFileIds)
{
    FileLoader loader;
    Object* live = test::Create<test::Camera>();
    EXPECT_TRUE(IsObjectAvailable(live->GetInstanceID()));
    EXPECT_TRUE(IsObjectAvailable(40));
    EXPECT_FALSE(IsObjectAvailable(44));
    EXPECT_FALSE(IsObjectAvailable(-44));
    EXPECT_FALSE(IsObjectAvailable(0));
    // The live object is answered by the table, and -44 and 0 are refused outright, which leaves
    // 40 and 44 as the ids the loader is asked about.
    EXPECT_EQ(loader.m_LoadableQueries, (std::vector<InstanceID>{40, 44}));
    EXPECT_TRUE(loader.m_MainThreadLoads.empty()) << "availability never loads";
    DeleteObject(live);
}

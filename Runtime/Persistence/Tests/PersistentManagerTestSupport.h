#pragma once
// The fixture of the PersistentManager tests: the engine started with the
// reader's test classes and a recording asset, a data folder of fixture
// files, the manager created and installed, and a capture of the log.
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/BaseObject/TestSupport/LiveObjectSnapshot.h"
#include "Runtime/Persistence/TestSupport/PersistenceTestClasses.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TestSupport/TableReferenceMapper.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace persistent_test
{
// The reference to nothing: file 0, object 0.
inline const PersistentReference kNoReference{0, 0};

// Holds reads of RecordedAsset until opened; tells when a read waits at it.
class ReadGate
{
public:
    void Close()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Closed = true;
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Closed = false;
        }
        m_Changed.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> guard(m_Mutex);
        ++m_Waiting;
        m_Changed.wait(guard, [this] { return !m_Closed; });
        --m_Waiting;
    }
    int Waiting()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Waiting;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Closed = false;
    int m_Waiting = 0;
};

inline ReadGate& Gate()
{
    static ReadGate gate;
    return gate;
}

// Runs inside every read of a RecordedAsset, while its file is current.
inline std::function<void()>& DuringRead()
{
    static std::function<void()> hook;
    return hook;
}

// Reads of RecordedAsset objects, counted over all of them.
inline std::atomic<int>& ReadCount()
{
    static std::atomic<int> count{0};
    return count;
}

// Main thread: what the load did to RecordedAsset objects, in order, as
// "check <value>" and "awake <value> <mode>".
inline std::vector<std::string>& LoadEvents()
{
    static std::vector<std::string> events;
    return events;
}

// RecordedAsset objects constructed and not yet destroyed, in the instance
// id table or not: an object the manager drops without freeing stays counted.
inline std::atomic<int>& RecordedAssetsAlive()
{
    static std::atomic<int> count{0};
    return count;
}

class RecordedAsset;
// Runs inside every consistency check of a RecordedAsset.
inline std::function<void(RecordedAsset&)>& DuringCheck()
{
    static std::function<void(RecordedAsset&)> hook;
    return hook;
}

// A file object with a number and two references, only the first of which
// is followed when referenced objects are collected. It records its wake-ups.
class RecordedAsset : public EditorExtension
{
    ORVEL_OBJECT_CLASS(RecordedAsset, EditorExtension, 207)
    ORVEL_OBJECT_TRANSFERS()
public:
    RecordedAsset(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) { ++RecordedAssetsAlive(); }
    ~RecordedAsset() override { --RecordedAssetsAlive(); }
    static void RegisterClass() { RegisterObjectClass<RecordedAsset>(&ProduceObject<RecordedAsset>, false); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsReading)
        {
            ++ReadCount();
            Gate().Pass();
            if (DuringRead())
                DuringRead()();
        }
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Kept, "m_Kept", PersistentManager::kCollectedReferenceFlag);
        transfer.Transfer(m_Other, "m_Other");
    }

    void AwakeAfterLoad(AwakeMode mode) override
    {
        awakeModes.push_back(mode);
        LoadEvents().push_back("awake " + std::to_string(m_Value) + " " + std::to_string(mode));
    }
    void AfterRead() override { ++afterReads; }
    void CheckConsistency() override
    {
        ++checks;
        LoadEvents().push_back("check " + std::to_string(m_Value));
        if (DuringCheck())
            DuringCheck()(*this);
    }

    int32_t m_Value = 0;
    PPtr<Object> m_Kept;
    PPtr<Object> m_Other;
    std::vector<int> awakeModes;
    int afterReads = 0;
    int checks = 0;
};

// One object of a fixture file: its path id, a number, and the two
// references as the file stores them.
struct AssetSpec
{
    int32_t pathId;
    int32_t value;
    PersistentReference kept;
    PersistentReference other;
};

inline std::vector<uint8_t> RecordedAssetBody(const AssetSpec& spec)
{
    // The references are written through a table of made-up ids: the
    // installed mapper is put back afterwards.
    PersistentReferenceMapper* installed = GetPersistentReferenceMapper();
    std::vector<uint8_t> body;
    {
        TableReferenceMapper table({{1000002, spec.kept}, {1000004, spec.other}});
        auto* asset = static_cast<RecordedAsset*>(
            CreateObjectOfClass(RecordedAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        asset->m_Value = spec.value;
        asset->m_Kept.SetInstanceID(spec.kept.m_PathID != 0 ? 1000002 : 0);
        asset->m_Other.SetInstanceID(spec.other.m_PathID != 0 ? 1000004 : 0);
        body = WriteObjectBody(*asset);
        DeleteObject(asset);
    }
    SetPersistentReferenceMapper(installed);
    return body;
}
} // namespace persistent_test

class PersistentManagerTest : public ::testing::Test, private ShutsEngineDownAtEnd
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        persistent_test::ReadCount() = 0;
        persistence_test::InstallClassCallbacks();
        AddClassCallbacks(persistent_test::RecordedAsset::kClassID, &persistent_test::RecordedAsset::RegisterClass,
                          nullptr, nullptr, nullptr);
        CallAllClassRegistrations();
        m_LiveBefore.Take();
        persistent_test::ReadCount() = 0;
        persistent_test::LoadEvents().clear();
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
        m_Log.Clear();
    }
    void TearDown() override
    {
        persistent_test::Gate().Open();
        persistent_test::DuringRead() = nullptr;
        persistent_test::DuringCheck() = nullptr;
        DestroyPersistentManager();
        m_LiveBefore.DeleteObjectsMadeSince();
        ClearBaseDirectory();
    }

    // A file of recorded assets in the data folder, under a relative path.
    std::string WriteAssets(const std::string& name, const std::vector<persistent_test::AssetSpec>& assets,
                            const std::vector<std::string>& externals = {})
    {
        SerializedFileWriter writer;
        for (const persistent_test::AssetSpec& spec : assets)
            writer.AddObject(spec.pathId, persistent_test::RecordedAsset::kClassID, persistent_test::RecordedAssetBody(spec));
        for (const std::string& path : externals)
        {
            SerializedFileWriterExternal external;
            external.path = path;
            writer.AddExternal(external);
        }
        EXPECT_TRUE(writer.WriteFile(m_Folder.File(name)));
        return name;
    }

    persistent_test::RecordedAsset* Load(const std::string& path, int32_t pathId)
    {
        Object* object = PPtr<Object>::Dereference(m_Manager->InstanceIdFromPathAndPathId(path, pathId));
        return dynamic_cast<persistent_test::RecordedAsset*>(object);
    }

    std::vector<std::string> Errors() const { return m_Log.Errors(); }

    LiveObjectSnapshot m_LiveBefore;
    TestSupport::TempDirectory m_Folder{"persistent-manager"};
    TestSupport::LogCapture m_Log;
    PersistentManager* m_Manager = nullptr;
};

// A manager test that starts loading threads of its own: they are let through
// the read gate and joined before the manager goes.
class PersistentManagerThreadTest : public PersistentManagerTest
{
protected:
    void TearDown() override
    {
        persistent_test::Gate().Open();
        for (std::thread& thread : m_Threads)
            thread.join();
        PersistentManagerTest::TearDown();
    }

    // Another thread that waits for integration, as a loading thread does
    // after its batch; returns once the flag is up.
    void StartWaitingForIntegration()
    {
        m_Threads.emplace_back([this] { m_Manager->WaitForIntegration(); });
        ASSERT_TRUE(TestSupport::WaitUntil([this] { return m_Manager->IsIntegrationAllowed(); }));
    }

    std::vector<std::thread> m_Threads;
};

#pragma once
// Clips (and other animation assets) as the player gets them: the fixture
// writer puts them into one data file, the loading thread reads each
// through the PersistentManager and this thread takes it over.
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

class ClipLoadFixture : public SceneTest
{
    // Writes references to the objects it knows as their path ids in the
    // file being written (file 0); reads nothing back.
    class WrittenObjectMapper : public PersistentReferenceMapper
    {
    public:
        std::map<int32_t, int32_t> pathIds;
        PersistentReference InstanceIdToReference(int32_t instanceId) override
        {
            const auto found = pathIds.find(instanceId);
            return found == pathIds.end() ? PersistentReference() : PersistentReference{0, found->second};
        }
        int32_t ReferenceToInstanceId(const PersistentReference&) override { return 0; }
    };

protected:
    explicit ClipLoadFixture(const char* folder) : m_Folder(folder) {}

    void RegisterExtraClassCallbacks() override { AnimationClip::RegisterClassCallbacks(); }
    void SetUp() override
    {
        SceneTest::SetUp();
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        DestroyPersistentManager();
        ClearBaseDirectory();
        SceneTest::TearDown();
    }

    // The clips as loaded, in order; null where one did not load.
    std::vector<AnimationClip*> WriteAndLoad(const std::vector<AnimationClip*>& clips)
    {
        return WriteAndLoadAs<AnimationClip>(std::vector<Object*>(clips.begin(), clips.end()));
    }

    // Any assets written into one file and loaded as T, in order; null where
    // one did not load. With `mapReferences` a reference to one of the
    // objects is written as that object's place in the file, so it leads to
    // the loaded object.
    template<class T>
    std::vector<T*> WriteAndLoadAs(const std::vector<Object*>& objects, bool mapReferences = false)
    {
        const char* fileName = "sharedassets1.assets";
        SerializedFileWriter writer;
        WrittenObjectMapper mapper;
        for (size_t i = 0; i < objects.size(); ++i)
            mapper.pathIds[objects[i]->GetInstanceID()] = static_cast<int32_t>(i + 1);
        PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
        if (mapReferences)
            SetPersistentReferenceMapper(&mapper);
        for (size_t i = 0; i < objects.size(); ++i)
            writer.AddObject(static_cast<int64_t>(i + 1), *objects[i]);
        if (mapReferences)
            SetPersistentReferenceMapper(previous);
        EXPECT_TRUE(writer.WriteFile(m_Folder.File(fileName)));
        std::vector<InstanceID> ids;
        for (size_t i = 0; i < objects.size(); ++i)
            ids.push_back(m_Manager->InstanceIdFromPathAndPathId(fileName, static_cast<int32_t>(i + 1)));
        std::thread loading([&] {
            for (InstanceID id : ids)
                m_Manager->LoadObjectOnLoadingThread(id);
        });
        loading.join();
        std::vector<T*> loaded;
        for (InstanceID id : ids)
            loaded.push_back(dynamic_cast<T*>(m_Manager->ActivateThreadLoadedObject(id)));
        return loaded;
    }

    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
};

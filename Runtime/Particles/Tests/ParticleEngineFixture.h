#pragma once
// The engine started with the particle system and mesh classes, a data
// folder, a PersistentManager over it, and the stand-in for what particle
// systems read of physics (gravity).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/WindZone.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace particle_test
{
// The physics module as far as particles see it: a settable gravity.
class GravityOnlyPhysics : public IPhysics
{
public:
    void ApplyCapsuleHeight(CapsuleCollider&, float) override {}
    Vector3f QueryGravity() override { return gravity; }
    Vector3f gravity = Vector3f(0, -9.81F, 0);
};

class ParticleEngineFixture : public ::testing::Test, private ShutsEngineDownAtEnd
{
protected:
    ParticleEngineFixture() : m_Folder("particles") {}

    // As the player starts: classes, the message registry, the managers, the
    // class inits (which register message handlers), the handler tables.
    void StartEngine()
    {
        RuntimeInitialize();
        EditorExtension::RegisterClassCallbacks();
        ParticleSystem::RegisterClassCallbacks();
        WindZone::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        GameManager::RegisterClassCallbacks();
        GlobalGameManager::RegisterClassCallbacks();
        LevelGameManager::RegisterClassCallbacks();
        for (const manager_test::SlotClass& entry : manager_test::SlotClasses())
            entry.registerCallbacks();
        manager_test::DerivedTimeManagerStandIn::RegisterClassCallbacks();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        BuildMessageHandlerTables();
    }

    void SetUp() override
    {
        StartEngine();
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
        ResetAutomaticParticleSeeds();
    }

    void TearDown() override
    {
        IPhysics::Set(nullptr);
        DestroyPersistentManager();
        ClearBaseDirectory();
        DestroyMessageRegistry();
    }

    template<class T>
    T* Create()
    {
        return static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }

    // Writes the objects' bodies into one file (path ids from 1 in order)
    // and loads the object of `pathId` back through the PersistentManager.
    Object* WriteAndLoad(const std::vector<std::pair<int16_t, std::vector<uint8_t>>>& bodies, int32_t pathId = 1)
    {
        // Each file once: a loaded object stays the answer for its file and id.
        const std::string path = "particles" + std::to_string(++m_FileCount) + ".assets";
        SerializedFileWriter writer;
        for (size_t i = 0; i < bodies.size(); ++i)
            writer.AddObject(static_cast<int64_t>(i + 1), bodies[i].first, bodies[i].second);
        EXPECT_TRUE(writer.WriteFile(m_Folder.File(path)));
        return LoadPersistentObject(m_Manager->InstanceIdFromPathAndPathId(path, pathId));
    }

    ParticleSystem* RoundTrip(ParticleSystem& system)
    {
        return dynamic_cast<ParticleSystem*>(WriteAndLoad({{ParticleSystem::kClassID, WriteObjectBody(system)}}));
    }

    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
    int m_FileCount = 0;
};
} // namespace particle_test

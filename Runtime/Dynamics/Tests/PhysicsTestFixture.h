#pragma once
// The engine started headless with the scene classes and the 3D physics
// classes, whose start-up brings the physics module up (the kit can be made
// to fail first), and a physics manager in slot 9. The classes' clean-up at
// the end takes the module down again.
#include <gtest/gtest.h>
#include <string>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/NamedObject.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"

inline void RegisterPhysicsClassesForTest()
{
    Rigidbody::RegisterClassCallbacks();
    PhysicsManager::RegisterClassCallbacks();
    Collider::RegisterClassCallbacks();
    BoxCollider::RegisterClassCallbacks();
    PhysicMaterial::RegisterClassCallbacks();
    SphereCollider::RegisterClassCallbacks();
    CapsuleCollider::RegisterClassCallbacks();
    Mesh::RegisterClassCallbacks();
    MeshCollider::RegisterClassCallbacks();
}

class PhysicsTest : public SceneTest
{
protected:
    void SetUp() override { StartPhysics(false, false); }

    void StartPhysics(bool sdkFails, bool cookingFails)
    {
        SetPhysicsKitStartFailures(sdkFails, cookingFails);
        RuntimeInitialize();
        SceneLog().clear();
        EditorExtension::RegisterClassCallbacks();
        GameObject::RegisterClassCallbacks();
        Component::RegisterClassCallbacks();
        Transform::RegisterClassCallbacks();
        GameManager::RegisterClassCallbacks();
        GlobalGameManager::RegisterClassCallbacks();
        NamedObject::RegisterClassCallbacks();
        RecordingComponent::RegisterClassCallbacks();
        RegisterPhysicsClassesForTest();
        CallAllClassRegistrations();
        InitManagerSlots();
        BuildMessageRegistry();
        CallAllClassInits();
        CallAllClassPostInits();
        BuildMessageHandlerTables();
        SetPhysicsKitStartFailures(false, false);

        m_Manager = &Make<PhysicsManager>();
        SetManagerInContext(kPhysicsManagerSlot, m_Manager);
        m_Manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    }

    void TearDown() override
    {
        SetManagerInContext(kPhysicsManagerSlot, nullptr);
        SceneTest::TearDown();
    }

    static PhysicsKitScene& MainScene()
    {
        PhysicsKitScene* scene = GetMainPhysicsScene();
        EXPECT_NE(scene, nullptr);
        return *scene;
    }

    static GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0), GameObject* parent = nullptr)
    {
        GameObject& gameObject = MakeGameObject(name);
        if (parent != nullptr)
            TransformOf(gameObject).SetParent(&TransformOf(*parent));
        TransformOf(gameObject).SetPosition(position);
        return gameObject;
    }

    bool Logged(const std::string& message) const
    {
        for (const std::string& line : m_Log.Messages())
        {
            if (line == message)
                return true;
        }
        return false;
    }

    TestSupport::LogCapture m_Log;
    PhysicsManager* m_Manager = nullptr;
};

// The physics classes with the player's PersistentManager over a temporary
// folder, for the classes as data files give them.
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Serialize/Persistence/PersistentManager.h"

class PhysicsFileTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
    }
    void TearDown() override
    {
        DestroyPersistentManager();
        ClearBaseDirectory();
        PhysicsTest::TearDown();
    }

    template<class T>
    T* Load(const char* path, int32_t pathId)
    {
        return dynamic_cast<T*>(m_Files->LoadObject(m_Files->InstanceIdFromPathAndPathId(path, pathId)));
    }

    TestSupport::TempDirectory m_Folder{"physics3d-files"};
    PersistentManager* m_Files = nullptr;
};

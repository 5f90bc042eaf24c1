/*
 * Starts the engine with the scene and physics classes for native tests and records the physics
 * messages that reach a game object. StartPhysics adds the class callbacks, runs the registrations
 * and inits in order, then wakes a PhysicsManager; PhysicsFileTest puts a persistent manager over
 * a temporary folder on top of that. PhysicsMessageProbe is a component whose handlers, depending
 * on the message, write a line to SceneLog(), keep the data, and call a hook the test has set.
 * SceneLog() is shared between tests, so a start empties it.
 */
#pragma once
// The engine started headless with the scene classes and the 3D physics
// classes, whose start-up brings the physics module up (the kit can be made
// to fail first), and a physics manager in slot 9. The classes' clean-up at
// the end takes the module down again.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestHooks.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/CharacterController.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/Colliders/RaycastCollider.h"
#include "Runtime/Dynamics/Colliders/WheelCollider.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Joints/CharacterJoint.h"
#include "Runtime/Dynamics/Joints/ConfigurableJoint.h"
#include "Runtime/Dynamics/Joints/FixedJoint.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/Joints/SpringJoint.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsReports.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"

// Records the physics messages its game object receives into SceneLog() as
// "<label> <message> <argument's game object>" and keeps the collisions as
// their receiving side saw them.
class PhysicsMessageProbe : public Component
{
    ORVEL_OBJECT_CLASS(PhysicsMessageProbe, Component, 228)
public:
    PhysicsMessageProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<PhysicsMessageProbe>(&ProduceObject<PhysicsMessageProbe>, false); }
    static void InitializeClass()
    {
        // One handler serves the three trigger messages; the message id it is called with gives
        // the name for the log line.
        for (const MessageIdentifier* message : {&kOnTriggerEnter, &kOnTriggerStay, &kOnTriggerExit})
            RegisterMessageHandler(kClassID, *message, &ColliderMessage, Collider::kClassID);
        for (const MessageIdentifier* message : {&kOnCollisionEnter, &kOnCollisionStay, &kOnCollisionExit})
            RegisterMessageHandler(kClassID, *message, &CollisionMessage, MessageIdentifier::kCollisionParameter);
        RegisterMessageHandler(kClassID, kOnDidVelocityChange, &VelocityMessage, MessageIdentifier::kVelocityParameter);
        RegisterMessageHandler(kClassID, kOnTransformChanged, &TransformMessage, MessageIdentifier::kIntParameter);
        RegisterMessageHandler(kClassID, kOnJointBreak, &JointBreakMessage, MessageIdentifier::kFloatParameter);
        RegisterMessageHandler(kClassID, kOnControllerColliderHit, &ControllerHitMessage, MessageIdentifier::kScriptObjectParameter);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }
    uint32_t GetMessageInterestMask() override { return interest; }

    std::string label;
    // Handed out as it stands by GetMessageInterestMask. It starts at 0, so a test sets the bits
    // it wants.
    uint32_t interest = 0;
    std::vector<CollisionView> collisions;
    std::vector<Vector3f> velocities;
    // Transform-change notices heard, and what runs after each is counted.
    int transformChanges = 0;
    std::function<void()> onTransformChange;
    // Runs on every collision message, after it is recorded.
    std::function<void()> onCollision;
    // Runs on every velocity message, after it is recorded.
    std::function<void()> onVelocity;
    // The controller hits heard, and what runs after each is recorded.
    std::vector<ControllerHitRecord> controllerHits;
    std::function<void()> onControllerHit;

private:
    // Gives "null" both for a missing component and for one that is not attached to a game object,
    // so a line can be written in either case.
    static std::string NameOf(const Component* component)
    {
        return component != nullptr && component->GetGameObjectPtr() != nullptr ? component->GetGameObjectPtr()->GetName() : "null";
    }
    static void ColliderMessage(Object* receiver, int messageID, MessageData& data)
    {
        auto* self = static_cast<PhysicsMessageProbe*>(receiver);
        RecordScene(self->label + " " + GetMessageRegistry().MessageName(messageID) + " " + NameOf(data.GetPointer<Collider>()));
    }
    // The view's collider is read for the log line before the view is moved into the list. The
    // hook runs last, so it can already read the new entry with collisions.back().
    static void CollisionMessage(Object* receiver, int messageID, MessageData& data)
    {
        auto* self = static_cast<PhysicsMessageProbe*>(receiver);
        CollisionView view = MakeCollisionView(*data.GetPointer<ContactRecord>());
        RecordScene(self->label + " " + GetMessageRegistry().MessageName(messageID) + " " + NameOf(view.collider));
        self->collisions.push_back(std::move(view));
        if (self->onCollision)
            self->onCollision();
    }
    // Writes nothing to SceneLog(); only the count changes, and the hook already sees the new
    // value.
    static void TransformMessage(Object* receiver, int, MessageData&)
    {
        auto* self = static_cast<PhysicsMessageProbe*>(receiver);
        ++self->transformChanges;
        if (self->onTransformChange)
            self->onTransformChange();
    }
    static void VelocityMessage(Object* receiver, int, MessageData& data)
    {
        auto* self = static_cast<PhysicsMessageProbe*>(receiver);
        self->velocities.push_back(*data.GetPointer<Vector3f>());
        if (self->onVelocity)
            self->onVelocity();
    }
    static void ControllerHitMessage(Object* receiver, int, MessageData& data)
    {
        auto* self = static_cast<PhysicsMessageProbe*>(receiver);
        const ControllerHitRecord* hit = data.GetPointer<ControllerHitRecord>();
        // A message without a record leaves no trace: nothing is stored or logged, and the hook
        // does not run.
        if (hit == nullptr)
            return;
        self->controllerHits.push_back(*hit);
        RecordScene(self->label + " OnControllerColliderHit " + NameOf(hit->collider));
        if (self->onControllerHit)
            self->onControllerHit();
    }
    static void JointBreakMessage(Object* receiver, int, MessageData& data)
    {
        auto* self = static_cast<PhysicsMessageProbe*>(receiver);
        // The value is cut to a whole number toward zero: 12.9 is logged as "OnJointBreak 12"
        // after the label.
        RecordScene(self->label + " OnJointBreak " + std::to_string(static_cast<int>(data.GetFloat())));
    }
};

// Only adds the callbacks; the classes are registered by CallAllClassRegistrations, so a fixture
// calls this before it. Base classes such as Component and NamedObject are added by the caller.
inline void RegisterPhysicsClassesForTest()
{
    PhysicsMessageProbe::RegisterClassCallbacks();
    Joint::RegisterClassCallbacks();
    FixedJoint::RegisterClassCallbacks();
    ConstantForce::RegisterClassCallbacks();
    HingeJoint::RegisterClassCallbacks();
    SpringJoint::RegisterClassCallbacks();
    CharacterJoint::RegisterClassCallbacks();
    ConfigurableJoint::RegisterClassCallbacks();
    Rigidbody::RegisterClassCallbacks();
    PhysicsManager::RegisterClassCallbacks();
    Collider::RegisterClassCallbacks();
    BoxCollider::RegisterClassCallbacks();
    PhysicMaterial::RegisterClassCallbacks();
    SphereCollider::RegisterClassCallbacks();
    CapsuleCollider::RegisterClassCallbacks();
    RaycastCollider::RegisterClassCallbacks();
    WheelCollider::RegisterClassCallbacks();
    CharacterController::RegisterClassCallbacks();
    Mesh::RegisterClassCallbacks();
    MeshFilter::RegisterClassCallbacks();
    MeshCollider::RegisterClassCallbacks();
}

class PhysicsTest : public SceneTest
{
protected:
    // The ordinary start, with neither failure set. A derived fixture that wants a failing kit
    // calls StartPhysics with its own flags instead.
    void SetUp() override { StartPhysics(false, false); }

    // The sequence matters: callbacks are added before the registrations run, the message registry
    // exists before the inits, the inits register the message handlers, and the handler tables are
    // built after that.
    void StartPhysics(bool sdkFails, bool cookingFails)
    {
        // Set before the class inits, which bring the kit up, and cleared again after them so that
        // a later start is not made to fail too.
        SetPhysicsKitStartFailures(sdkFails, cookingFails);
        RuntimeInitialize();
        SceneLog().clear();
        EditorExtension::RegisterClassCallbacks();
        GameObject::RegisterClassCallbacks();
        Component::RegisterClassCallbacks();
        Transform::RegisterClassCallbacks();
        FakeRectTransform::RegisterClassCallbacks();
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

    // Empties the slot before the base class clears up, so that the slot does not outlive the
    // manager it points to.
    void TearDown() override
    {
        SetManagerInContext(kPhysicsManagerSlot, nullptr);
        SceneTest::TearDown();
    }

    // Call this only while a main scene exists, as the result is a reference to it.
    static PhysicsKitScene& MainScene()
    {
        PhysicsKitScene* scene = GetMainPhysicsScene();
        EXPECT_NE(scene, nullptr);
        return *scene;
    }

    // The position is a world position, set after parenting so that it holds for a child too:
    // under an unturned, unscaled parent at (5, 0, 0), a child made at (6, 0, 0) gets the local
    // position (1, 0, 0).
    static GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0), GameObject* parent = nullptr)
    {
        GameObject& gameObject = MakeGameObject(name);
        if (parent != nullptr)
            TransformOf(gameObject).SetParent(&TransformOf(*parent));
        TransformOf(gameObject).SetPosition(position);
        return gameObject;
    }

    // The whole line must match; CountLogged is the one that looks for part of a line.
    bool Logged(const std::string& message) const
    {
        for (const std::string& line : m_Log.Messages())
        {
            if (line == message)
                return true;
        }
        return false;
    }

    // Log lines that hold the text.
    int CountLogged(const std::string& text) const
    {
        // Counts lines, not occurrences: a line that holds the text twice adds 1. An empty text
        // matches every line.
        int n = 0;
        for (const std::string& line : m_Log.Messages())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    TestSupport::LogCapture m_Log;
    PhysicsManager* m_Manager = nullptr;
};

// The physics classes with the player's PersistentManager over a temporary
// folder, for the classes as data files give them.
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/TestSupport/SceneFileLoad.h"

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
    // Undoes SetUp backwards: the file manager, the base directory, then the physics.
    void TearDown() override
    {
        DestroyPersistentManager();
        ClearBaseDirectory();
        PhysicsTest::TearDown();
    }

    template<class T>
    T* Load(const char* path, int32_t pathId)
    {
        // The cast gives null when the loaded object is of another class, so a null result can
        // mean a wrong type as well as a failed load.
        return dynamic_cast<T*>(m_Files->LoadObject(m_Files->InstanceIdFromPathAndPathId(path, pathId)));
    }

    // Reads a scene file as the player's loading thread does and wakes its
    // objects on this thread; false when the read fails.
    bool LoadAndAwake(const std::string& file) { return LoadAndAwakeSceneFile(*m_Files, file); }

    // A member, so the folder is there before SetUp and goes only after TearDown has destroyed the
    // manager that works over it.
    TestSupport::TempDirectory m_Folder{"physics3d-files"};
    // Not owned through this pointer: DestroyPersistentManager ends the manager's life, and the
    // pointer must not be used after that.
    PersistentManager* m_Files = nullptr;
};

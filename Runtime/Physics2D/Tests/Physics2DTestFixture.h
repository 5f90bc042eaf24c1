/*
 * Brings up the engine's classes and a 2D physics world for each test, then lets the test step
 * that world by hand and see which messages arrive. Physics2DTest::SetUp stores the classes'
 * start-up functions, runs them in a fixed order and wakes the settings in their manager slot;
 * Step then moves the clock and calls the manager's FixedUpdate. CountingCollider2D and
 * ContactRecorder2D register message handlers like the engine's own components, which has to
 * happen before the handler tables are built. Physics2DFileFixture adds a PersistentManager over a
 * temporary folder and removes it before the rest is torn down.
 */
#pragma once
// The engine started headless with the scene classes, the 2D physics classes
// and their settings in manager slot 16 (so the module and its world exist),
// a test clock, and a test collider class whose transform-change handler
// counts its calls.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"
#include "Runtime/Physics2D/WheelJoint2D.h"
#include "Runtime/Physics2D/PolygonColliderBase2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Persistence/PersistentManager.h"

// A collider kind of the tests' own: counts its "OnTransformChanged" calls.
class CountingCollider2D : public Collider2D
{
    // The class ID, 201 here and 202 for ContactRecorder2D, must not be used by another registered
    // class.
    ORVEL_OBJECT_CLASS(CountingCollider2D, Collider2D, 201)
public:
    CountingCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    // Makes no fixtures, so this collider adds no shape to the world and serves purely to count.
    void CreateShapes(const Rigidbody2D*) override {}
    static void RegisterClass() { RegisterObjectClass<CountingCollider2D>(&ProduceObject<CountingCollider2D>, false); }
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnTransformChanged, &Changed, MessageIdentifier::kIntParameter);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    // Never reset here; a test that wants the calls of one action compares the count before and
    // after it.
    int changes = 0;

private:
    // Static because the handler is registered as a plain function. The cast holds because it is
    // registered for this class's ID.
    static void Changed(Object* receiver, int, MessageData&) { ++static_cast<CountingCollider2D*>(receiver)->changes; }
};

// Records the 2D contact messages its game object receives: the message,
// the other collider of a trigger message and a copy of a collision record
// as the receiver's side sees it. `onMessage` runs inside the delivery.
class ContactRecorder2D : public Behaviour
{
    ORVEL_OBJECT_CLASS(ContactRecorder2D, Behaviour, 202)
public:
    struct Received
    {
        std::string message;
        // Null for collision messages, whose data is in `record`; for trigger messages `record`
        // stays as default-made.
        Collider2D* other;
        ContactPair2D record;
    };

    ContactRecorder2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // Left empty because the recorder has no per-frame work; it acts only when a message is
    // handled.
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
    static void RegisterClass() { RegisterObjectClass<ContactRecorder2D>(&ProduceObject<ContactRecorder2D>, false); }
    static void InitializeClass()
    {
        // The two groups differ in parameter type: collision messages carry a contact pair,
        // trigger messages the other collider. Handle picks its branch by that type, so a message
        // added to the wrong loop would have its pointer read as the wrong class.
        for (const MessageIdentifier* message : {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D})
            RegisterMessageHandler(kClassID, *message, &Handle, MessageIdentifier::kCollision2DParameter);
        for (const MessageIdentifier* message : {&kOnTriggerEnter2D, &kOnTriggerStay2D, &kOnTriggerExit2D})
            RegisterMessageHandler(kClassID, *message, &Handle, Collider2D::kClassID);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    int Count(const char* message) const
    {
        int count = 0;
        for (const Received& r : received)
            count += r.message == message ? 1 : 0;
        return count;
    }
    // Names in order of arrival, for tests that check the sequence and not just the counts.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> names;
        for (const Received& r : received)
            names.push_back(r.message);
        return names;
    }

    std::vector<Received> received;
    // Empty unless a test sets it; with it a test can act in the middle of a delivery, for example
    // by destroying or disabling something.
    std::function<void(ContactRecorder2D&, const Received&)> onMessage;

private:
    static void Handle(Object* receiver, int messageID, MessageData& data)
    {
        ContactRecorder2D& self = *static_cast<ContactRecorder2D*>(receiver);
        // The handler gets a number, so the name is looked up in the registry; Count and Messages
        // work on these names.
        Received r{GetMessageRegistry().MessageRecord(messageID).name, nullptr, ContactPair2D()};
        if (data.type == MessageIdentifier::kCollision2DParameter)
            r.record = *data.GetPointer<ContactPair2D>();
        else
            r.other = data.GetPointer<Collider2D>();
        // Stored before the hook runs, so inside onMessage the current message is already part of
        // Count and Messages.
        self.received.push_back(r);
        if (self.onMessage)
            self.onMessage(self, self.received.back());
    }
};

class Physics2DTest : public SceneTest
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        // The scene log outlives a single test, so entries of the previous one are dropped here.
        SceneLog().clear();
        EditorExtension::RegisterClassCallbacks();
        GameObject::RegisterClassCallbacks();
        Component::RegisterClassCallbacks();
        Transform::RegisterClassCallbacks();
        GameManager::RegisterClassCallbacks();
        GlobalGameManager::RegisterClassCallbacks();
        NamedObject::RegisterClassCallbacks();
        Physics2DSettings::RegisterClassCallbacks();
        Rigidbody2D::RegisterClassCallbacks();
        PhysicsMaterial2D::RegisterClassCallbacks();
        Collider2D::RegisterClassCallbacks();
        BoxCollider2D::RegisterClassCallbacks();
        CircleCollider2D::RegisterClassCallbacks();
        EdgeCollider2D::RegisterClassCallbacks();
        PolygonColliderBase2D::RegisterClassCallbacks();
        PolygonCollider2D::RegisterClassCallbacks();
        Joint2D::RegisterClassCallbacks();
        AnchoredJoint2D::RegisterClassCallbacks();
        DistanceJoint2D::RegisterClassCallbacks();
        HingeJoint2D::RegisterClassCallbacks();
        SliderJoint2D::RegisterClassCallbacks();
        SpringJoint2D::RegisterClassCallbacks();
        WheelJoint2D::RegisterClassCallbacks();
        CountingCollider2D::RegisterClassCallbacks();
        ContactRecorder2D::RegisterClassCallbacks();
        // A derived fixture adds its classes through this hook because registration runs on the
        // next line; after SetUp it would be too late.
        RegisterMoreClasses();
        CallAllClassRegistrations();
        InitManagerSlots();
        BuildMessageRegistry();
        CallAllClassInits();
        CallAllClassPostInits();
        // Follows the class inits, since that is where InitializeClass registers the message
        // handlers the tables are built from.
        BuildMessageHandlerTables();

        m_Settings = &Make<Physics2DSettings>();
        SetManagerInContext(kPhysics2DSettingsSlot, m_Settings);
        // Waking the settings as if loaded from a file passes their gravity and tuning to the
        // physics module, so each test starts with the defaults in force.
        m_Settings->AwakeAfterLoad(kAwakeLoadedFromFile);
        m_Clock.SetFixedDeltaTime(0.02f);
    }

    void TearDown() override
    {
        // Emptied first, so the slot no longer points at the settings while the scene is taken
        // down.
        SetManagerInContext(kPhysics2DSettingsSlot, nullptr);
        SceneTest::TearDown();
    }
    // Classes of other modules a fixture needs, registered with the rest.
    virtual void RegisterMoreClasses() {}

    static b2World& World()
    {
        b2World* world = Physics2DModule::GetWorld();
        EXPECT_NE(world, nullptr);
        return *world;
    }
    static Physics2DManager& Manager() { return *Physics2DModule::GetManager(); }

    // A game object at `position` with a rigid body woken as AddComponent wakes it.
    static Rigidbody2D& AddBody(GameObject& gameObject)
    {
        Rigidbody2D& body = AddComponent<Rigidbody2D>(gameObject);
        body.AwakeAfterLoad(kAwakeFromCode);
        return body;
    }
    static GameObject& MakeBodyObject(const char* name, const Vector3f& position, Rigidbody2D** outBody)
    {
        GameObject& gameObject = MakeGameObject(name);
        // The position is set before the body is added, so the body wakes at that place instead of
        // being moved there afterwards.
        TransformOf(gameObject).SetPosition(position);
        *outBody = &AddBody(gameObject);
        return gameObject;
    }
    // A fixed step as the player runs it: the fixed clock active.
    void Step()
    {
        // The flag is on just for the update, so code between steps sees the ordinary clock. The
        // 0.02 added here matches the fixed delta time given in SetUp.
        m_Clock.SetInFixedStep(true);
        m_Clock.SetFixedTime(m_Clock.GetFixedTime() + 0.02);
        Manager().FixedUpdate();
        m_Clock.SetInFixedStep(false);
    }

    FakeTimeManager m_Clock;
    Physics2DSettings* m_Settings = nullptr;
};

// The 2D test world with the player's PersistentManager over a temporary
// folder, for the classes as data files give them.
class Physics2DFileFixture : public Physics2DTest
{
protected:
    void SetUp() override
    {
        // The base runs first because loading objects from files needs their classes registered.
        Physics2DTest::SetUp();
        // Set before the manager is made, so the paths given to Load are found under the temporary
        // folder.
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the manager goes while its folder is still the base directory
        // and the classes are still up.
        DestroyPersistentManager();
        ClearBaseDirectory();
        Physics2DTest::TearDown();
    }

    template<class T>
    T* Load(const char* path, int32_t pathId)
    {
        // Turns path and path ID into an instance ID, then loads that object. The result is null
        // when nothing was loaded or when the object isn't a T, so a test should assert on it.
        return dynamic_cast<T*>(m_Files->LoadObject(m_Files->InstanceIdFromPathAndPathId(path, pathId)));
    }

    // As a member it lives until the fixture is destroyed, which is after TearDown has removed the
    // manager working over it.
    TestSupport::TempDirectory m_Folder{"physics2d-files"};
    PersistentManager* m_Files = nullptr;
};

/*
 * Builds two script images from native C++ classes, runs them on the script runtime and steps a 2D
 * physics world beside them. Fixture::SetUp starts the runtime with both images, brings up the
 * engine classes and then wakes the settings in their manager slot, all of which must be done
 * before the first step. A test makes objects with MakeActive, equips them through Add and
 * AddCrateScript, and calls Step. Messages that reach a CrateScript land in the list behind
 * SeenMessages, which every test in the process shares, so SetUp and TearDown both empty it.
 */
#pragma once
// The engine with the script runtime and the 2D physics: an engine image
// with the 2D component classes and the 2D script classes (their fields as
// the physics writes them), a game image with a crate script that records
// the 2D messages it gets, and the world stepped by a test clock.
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DScriptCalls.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"

namespace Physics2DScriptTest
{
using DurnexTest::RaisedBy;
using DurnexTest::ScriptCallEntry;
using CommonClassesTest::EngineObjectLayout;
using Durnex::Ref;

// Registration, the Durnex manager's list and the lookup in AddCrateScript all go by this name, so
// they have to agree on it.
constexpr const char* kImageName = "Physics2DScripts.dll";

// Native layout of the script-side collision object. RegisterEngineImage binds each member to its
// script field name, so a member added here needs a Field line there too.
class Collision2DLayout : public System::Object
{
public:
    Ref<System::Object> m_Rigidbody;
    Ref<System::Object> m_Collider;
    Ref<System::Object> m_Contacts;
    Vector2f m_RelativeVelocity;
};

// One 2D message a crate script got.
struct Seen
{
    // Taken from the script's own m_InstanceID, which lets a test with several crates tell which
    // one was called.
    int32_t receiver;
    std::string message;
    // Filled by the three collision messages; the trigger message leaves it null and fills `other`
    // instead.
    Collision2DLayout* collision;
    System::Object* other;
};
inline std::vector<Seen>& SeenMessages()
{
    // A static inside an inline function gives one list for the whole program, however many test
    // sources include this header.
    static std::vector<Seen> s_Seen;
    return s_Seen;
}

class CrateScript : public EngineObjectLayout
{
public:
    void OnCollisionEnter2D(Ref<Collision2DLayout> c) { Note("OnCollisionEnter2D", c.Get(), nullptr); }
    void OnCollisionStay2D(Ref<Collision2DLayout> c) { Note("OnCollisionStay2D", c.Get(), nullptr); }
    void OnCollisionExit2D(Ref<Collision2DLayout> c) { Note("OnCollisionExit2D", c.Get(), nullptr); }
    void OnTriggerEnter2D(Ref<System::Object> other) { Note("OnTriggerEnter2D", nullptr, other.Get()); }

private:
    void Note(const char* message, Collision2DLayout* collision, System::Object* other)
    {
        SeenMessages().push_back({m_InstanceID, message, collision, other});
    }
};

inline void RegisterEngineImage(Durnex::Image* image)
{
    using namespace Durnex;
    // Has to run first: the lookups below take the parent classes from this same image.
    CommonClassesTest::RegisterEngineImage(image);
    Class* object = FindClass(image, "OrvelEngine", "Object");
    Class* component = FindClass(image, "OrvelEngine", "Component");
    Class* behaviour = FindClass(image, "OrvelEngine", "Behaviour");
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Rigidbody2D", component);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "PhysicsMaterial2D", object);
    Class* collider = CommonClassesTest::EngineClass(image, "OrvelEngine", "Collider2D", behaviour);
    // Collider2D is built before the loop because it is the parent of all three kinds.
    for (const char* name : {"BoxCollider2D", "CircleCollider2D", "EdgeCollider2D"})
        CommonClassesTest::EngineClass(image, "OrvelEngine", name, collider);
    ClassBuilder<ScriptRaycastHit2D>(image, "OrvelEngine", "RaycastHit2D").Build();
    ClassBuilder<ScriptContactPoint2D>(image, "OrvelEngine", "ContactPoint2D").Build();
    ClassBuilder<Vector2f>(image, "Physics2DTests", "Vector2Value").Build();
    ClassBuilder<Collision2DLayout>(image, "OrvelEngine", "Collision2D")
        .Field("m_Rigidbody", &Collision2DLayout::m_Rigidbody)
        .Field("m_Collider", &Collision2DLayout::m_Collider)
        .Field("m_Contacts", &Collision2DLayout::m_Contacts)
        .Field("m_RelativeVelocity", &Collision2DLayout::m_RelativeVelocity)
        .Build();
}

inline void RegisterGameImage(Durnex::Image* image)
{
    using namespace Durnex;
    // The crate's parent class lives in the engine image, so that image is opened before it is
    // looked up by name.
    OpenImage("OrvelEngine.dll");
    Class* durnexBehaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    // Four messages are bound. A crate has no method for a trigger's stay or exit, so those never
    // show up in SeenMessages.
    ClassBuilder<CrateScript>(image, "", "CrateScript")
        .Parent(durnexBehaviour)
        .Method<&CrateScript::OnCollisionEnter2D>("OnCollisionEnter2D")
        .Method<&CrateScript::OnCollisionStay2D>("OnCollisionStay2D")
        .Method<&CrateScript::OnCollisionExit2D>("OnCollisionExit2D")
        .Method<&CrateScript::OnTriggerEnter2D>("OnTriggerEnter2D")
        .Build();
}

class Fixture : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        CommonClassesTest::ResetRecords();
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineImage}, {kImageName, &RegisterGameImage}}));
        DurnexTest::RegisterFixtureClasses();
        // RegisterClassCallbacks only stores a class's start-up functions;
        // CallAllClassRegistrations and CallAllClassInits below run them, so a class added to this
        // list must stand above those calls.
        Physics2DSettings::RegisterClassCallbacks();
        Rigidbody2D::RegisterClassCallbacks();
        PhysicsMaterial2D::RegisterClassCallbacks();
        Collider2D::RegisterClassCallbacks();
        BoxCollider2D::RegisterClassCallbacks();
        CircleCollider2D::RegisterClassCallbacks();
        EdgeCollider2D::RegisterClassCallbacks();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        BuildMessageHandlerTables();
        m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", kImageName});
        ASSERT_NE(m_Manager, nullptr);
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        m_Log.emplace();
        // Exceptions recorded by an earlier test would otherwise be counted against this one.
        ScriptComponentTest::LoggedExceptions().clear();
        SeenMessages().clear();
        RegisterPhysics2DInternalCalls();

        m_Settings = Make<Physics2DSettings>();
        SetManagerInContext(kPhysics2DSettingsSlot, m_Settings);
        m_Settings->AwakeAfterLoad(kAwakeLoadedFromFile);
        // Step adds the same 0.02 to the fixed time; change both together.
        m_Clock.SetFixedDeltaTime(0.02f);
    }
    void TearDown() override
    {
        DeleteSceneObjects();
        for (Object* object : m_Assets)
            DeleteObject(object);
        // Given back while the engine's allocators still run.
        std::vector<Object*>().swap(m_Assets);
        // The slot is emptied before the settings are deleted, so it never holds a pointer to a
        // dead object.
        SetManagerInContext(kPhysics2DSettingsSlot, nullptr);
        DeleteObject(m_Settings);
        SeenMessages().clear();
        StopScripts();
    }

    // An active game object at `position`.
    GameObject& MakeActive(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& gameObject = MakeGameObject(name);
        gameObject.Activate();
        gameObject.GetTransform()->SetPosition(position);
        return gameObject;
    }
    template<class T>
    T& Add(GameObject& gameObject)
    {
        std::string error;
        Component* component = AddComponent(gameObject, T::kClassID, nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        // The component was created from T's own class ID, which is what makes the unchecked cast
        // valid.
        return *static_cast<T*>(component);
    }
    // Puts together by hand what a scene file would give: a script made for the class, then a
    // behaviour pointing at it by instance ID. Waking comes last, once the behaviour has its
    // script, is enabled and sits on the game object.
    DurnexBehaviour& AddCrateScript(GameObject& gameObject)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kImageName), "", "CrateScript");
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        EXPECT_NE(script, nullptr);
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        behaviour->SetEnabled(true);
        gameObject.AddComponentInternal(behaviour);
        behaviour->AwakeAfterLoad(kAwakeFromCode);
        return *behaviour;
    }
    // Advances the fixed time before the update, so the physics runs at the new time: three calls
    // move it on by 0.06. The fixed-step flag is on only during the update.
    void Step()
    {
        m_Clock.SetInFixedStep(true);
        m_Clock.SetFixedTime(m_Clock.GetFixedTime() + 0.02);
        Physics2DModule::GetManager()->FixedUpdate();
        m_Clock.SetInFixedStep(false);
    }

    FakeTimeManager m_Clock;
    Physics2DSettings* m_Settings = nullptr;
    // Objects a test puts here are deleted by TearDown after the scene objects, which may still
    // refer to them.
    std::vector<Object*> m_Assets;
};
} // namespace Physics2DScriptTest

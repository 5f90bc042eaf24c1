// The managed twin of an object: binding, unbinding, liveness and identity.
#include <gtest/gtest.h>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
using TestSupport::LogCapture;
#include "Runtime/BaseObject/Tests/TestClasses.h"

namespace
{
// The script side of engine objects: instance id, then native pointer.
class ScriptEngineObject : public System::Object
{
public:
    int32_t m_InstanceID;
    void* m_CachedPtr;
};

// A second engine-object class, for calls that take turns between two classes.
class ScriptEngineComponent : public ScriptEngineObject
{
};

void RegisterScripts(Durnex::Image* image)
{
    // Ties each script field name to the native member that holds it, so the engine can find the
    // id and pointer of a script object by field. Object is built first because Component needs it
    // as its parent.
    Durnex::Class* object = Durnex::ClassBuilder<ScriptEngineObject>(image, "OrvelEngine", "Object")
                                .Field("m_InstanceID", &ScriptEngineObject::m_InstanceID, {.flags = Durnex::kFieldPrivate})
                                .Field("m_CachedPtr", &ScriptEngineObject::m_CachedPtr, {.flags = Durnex::kFieldPrivate})
                                .Build();
    Durnex::ClassBuilder<ScriptEngineComponent>(image, "OrvelEngine", "Component").Parent(object).Build();
}

// Loads id 40 as a Transform, as an object that lives in a file.
class OneFileObject : public PersistentObjectLoader
{
public:
    OneFileObject() { SetPersistentObjectLoader(this); }
    ~OneFileObject() override { SetPersistentObjectLoader(nullptr); }
    // Serves id 40 and returns null for the rest. The object is remembered in m_Loaded so the test
    // can see that a load took place; the loader does not delete it, so the test has to.
    Object* LoadObject(InstanceID id) override
    {
        if (id != 40)
            return nullptr;
        m_Loaded = CreateObjectOfClass(4, 40, kMemBaseObject, kCreateObjectDefault);
        return m_Loaded;
    }
    Object* LoadObjectOnLoadingThread(InstanceID) override { return nullptr; }
    bool IsObjectLoadable(InstanceID id) override { return id == 40; }
    void DetachObjectFromFile(InstanceID, DetachMode) override {}
    Object* m_Loaded = nullptr;
};

class ScriptLink : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The runtime has to be running before an image can be declared, and the image has to be
        // declared before it can be opened. The fatal checks stop a test from running without its
        // script classes.
        ASSERT_NE(Durnex::Start("BaseObject Tests"), nullptr);
        Durnex::DeclareImage("BaseObjectScripts.dll", RegisterScripts);
        ASSERT_NE(Durnex::OpenImage("BaseObjectScripts.dll"), nullptr);
    }
    void TearDown() override
    {
        // Releases the handles taken by NewTwin and by the tests themselves, so the script objects
        // are not held beyond the test.
        for (Durnex::GCHandle handle : m_Keep)
            Durnex::FreeHandle(handle);
    }

    // A managed twin kept alive by the test itself, whatever the object does.
    ScriptEngineObject* NewTwin(InstanceID id = 0, void* native = nullptr)
    {
        auto* twin = static_cast<ScriptEngineObject*>(Durnex::NewObject(Durnex::ClassOf<ScriptEngineObject>()));
        // The handle is taken straight after the allocation, before anything else can run, because
        // the plain pointer returned to the test does not itself promise to keep the twin alive.
        m_Keep.push_back(Durnex::NewHandle(twin));
        twin->m_InstanceID = id;
        twin->m_CachedPtr = native;
        return twin;
    }
    // Binds as the bridge will: the object keeps the twin, the twin points back.
    ScriptEngineObject* Bind(Object* object)
    {
        // Fills in the twin's side by hand, id and native pointer, and then lets
        // SetScriptingObject set up the object's side.
        ScriptEngineObject* twin = NewTwin(object->GetInstanceID(), object);
        object->SetScriptingObject(twin);
        return twin;
    }

    std::vector<Durnex::GCHandle> m_Keep;
};
} // namespace

TEST_F(ScriptLink, BindingPinsTheTwinWithAHandle)
{
    Object* camera = test::Create<test::Camera>();
    ScriptEngineObject* twin = Bind(camera);
    EXPECT_EQ(camera->GetScriptingObject(), twin);
    ASSERT_NE(camera->GetScriptObjectHandle(), 0u);
    // The object's own handle leads to the twin. It is separate from the one in m_Keep, so the
    // tests can watch it being freed while the twin stays readable.
    EXPECT_EQ(Durnex::HandleTarget(camera->GetScriptObjectHandle()), twin);
    EXPECT_EQ(GetScriptObjectNativePtr(twin), camera);
    EXPECT_EQ(GetScriptObjectInstanceId(twin), camera->GetInstanceID());
    DeleteObject(camera);
}

TEST_F(ScriptLink, UnbindingClearsTheNativePointerAndFreesTheHandle)
{
    Object* camera = test::Create<test::Camera>();
    ScriptEngineObject* twin = Bind(camera);
    // Copied out first, since unbinding resets the object's handle to 0 and the old value is
    // needed to check that it was freed.
    const ScriptObjectHandle handle = camera->GetScriptObjectHandle();
    camera->SetScriptingObject(nullptr);
    // Reading the twin after unbinding is fine because m_Keep still holds it.
    EXPECT_EQ(twin->m_CachedPtr, nullptr);
    EXPECT_EQ(twin->m_InstanceID, camera->GetInstanceID()) << "the id stays for later resolution";
    EXPECT_EQ(Durnex::HandleTarget(handle), nullptr);
    EXPECT_EQ(camera->GetScriptingObject(), nullptr);
    EXPECT_EQ(camera->GetScriptObjectHandle(), 0u);
    // Unbinding an object that has no twin is allowed and does nothing.
    camera->SetScriptingObject(nullptr);
    DeleteObject(camera);
}

TEST_F(ScriptLink, BindingAnotherTwinLetsGoOfTheFirst)
{
    Object* camera = test::Create<test::Camera>();
    ScriptEngineObject* first = Bind(camera);
    const ScriptObjectHandle firstHandle = camera->GetScriptObjectHandle();
    // Binds over the first twin without unbinding it, so SetScriptingObject has to clear the first
    // twin's native pointer and free its handle by itself.
    ScriptEngineObject* second = Bind(camera);
    EXPECT_EQ(camera->GetScriptingObject(), second);
    EXPECT_EQ(first->m_CachedPtr, nullptr);
    EXPECT_EQ(Durnex::HandleTarget(firstHandle), nullptr);
    EXPECT_EQ(Durnex::HandleTarget(camera->GetScriptObjectHandle()), second);
    DeleteObject(camera);
}

TEST_F(ScriptLink, DestroyingTheObjectDetachesTheTwin)
{
    Object* camera = test::Create<test::Camera>();
    ScriptEngineObject* twin = Bind(camera);
    const ScriptObjectHandle handle = camera->GetScriptObjectHandle();
    // From here on the object is gone, so the checks use just the twin and the saved handle.
    DeleteObject(camera);
    EXPECT_EQ(twin->m_CachedPtr, nullptr);
    EXPECT_EQ(Durnex::HandleTarget(handle), nullptr);
    EXPECT_FALSE(IsScriptObjectAlive(twin));
}

TEST_F(ScriptLink, ADestroyedObjectComparesEqualToNull)
{
    Object* a = test::Create<test::Camera>();
    Object* b = test::Create<test::Camera>();
    ScriptEngineObject* twinA = Bind(a);
    ScriptEngineObject* twinB = Bind(b);
    // Made with NewTwin instead of Bind, so the object stays bound to twinA while this second twin
    // points at it as well.
    ScriptEngineObject* otherTwinOfA = NewTwin(a->GetInstanceID(), a);
    ScriptEngineObject* destroyed = NewTwin();
    {
        Object* doomed = test::Create<test::Transform>();
        // Gives the twin a real id before its object is deleted. The result is a twin that is not
        // null itself but whose native pointer is cleared and whose id no longer resolves.
        destroyed->m_InstanceID = doomed->GetInstanceID();
        doomed->SetScriptingObject(destroyed);
        DeleteObject(doomed);
    }
    struct Case
    {
        const char* name;
        ScriptingObjectPtr left;
        ScriptingObjectPtr right;
        bool equal;
    };
    // Null and destroyed are paired in both orders, as the comparison must not depend on the side.
    // The two twins of one object show that equality goes by the engine object, not by the address
    // of the twin.
    const Case cases[] = {
        {"null, null", nullptr, nullptr, true},
        {"destroyed, null", destroyed, nullptr, true},
        {"null, destroyed", nullptr, destroyed, true},
        {"destroyed, destroyed", destroyed, destroyed, true},
        {"live, null", twinA, nullptr, false},
        {"live, destroyed", twinA, destroyed, false},
        {"live, itself", twinA, twinA, true},
        {"two twins of one object", twinA, otherTwinOfA, true},
        {"different live objects", twinA, twinB, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareBaseObjects(c.left, c.right), c.equal) << c.name;
    DeleteObject(a);
    DeleteObject(b);
}

TEST_F(ScriptLink, AnUnboundTwinIsAliveWhileItsIdResolves)
{
    OneFileObject loader;
    Object* camera = test::Create<test::Camera>();
    Object* script = test::Create<test::DurnexBehaviour>();
    EXPECT_FALSE(IsScriptObjectAlive(nullptr));
    // The id is 0 here, so the native pointer alone decides.
    EXPECT_TRUE(IsScriptObjectAlive(NewTwin(0, camera))) << "bound to a native object";
    // The reverse case: no native pointer, but an id that is found in the table.
    EXPECT_TRUE(IsScriptObjectAlive(NewTwin(camera->GetInstanceID())));
    EXPECT_FALSE(IsScriptObjectAlive(NewTwin(script->GetInstanceID()))) << "a script behaviour found by id is on its way out";
    EXPECT_FALSE(IsScriptObjectAlive(NewTwin(0)));
    // No object has this id, and being negative it can't come from a file either.
    EXPECT_FALSE(IsScriptObjectAlive(NewTwin(-400)));
    // Asking whether this twin is alive has a side effect: 40 is not in the table, so the loader
    // creates the object, which the test then deletes.
    EXPECT_TRUE(IsScriptObjectAlive(NewTwin(40))) << "loaded from its file";
    EXPECT_NE(loader.m_Loaded, nullptr);
    DeleteObject(loader.m_Loaded);
    DeleteObject(camera);
    DeleteObject(script);
}

TEST_F(ScriptLink, ObjectsThatAreNoEngineObjectsAreRefused)
{
    LogCapture log;
    int32_t value = 7;
    // A boxed integer is a genuine script object, but its class is not derived from the engine's
    // Object, so it has neither an id nor a native pointer field.
    System::Object* box = Durnex::BoxValue(Durnex::ClassOf<int32_t>(), &value);
    m_Keep.push_back(Durnex::NewHandle(box));
    int marker = 0;
    // This call and the two getters below are each refused with one message, which makes the 3
    // counted further down.
    SetScriptObjectNativePtr(box, &marker);
    EXPECT_EQ(GetScriptObjectNativePtr(box), nullptr);
    EXPECT_EQ(GetScriptObjectInstanceId(box), 0);
    // The 7 is the box's whole content, so a pointer stored there by mistake would show up as a
    // changed value.
    EXPECT_EQ(*static_cast<int32_t*>(Durnex::UnboxData(box)), 7) << "nothing was written into it";
    EXPECT_EQ(log.CountContaining("is not an engine object"), 3u);

    // Calls that take turns between two engine-object classes, with the box
    // between them: the classes answer, the box is refused every time.
    int first = 0;
    // Two different targets, so an answer meant for the other class's object would be noticed.
    int second = 0;
    auto* component = static_cast<ScriptEngineComponent*>(Durnex::NewObject(Durnex::ClassOf<ScriptEngineComponent>()));
    m_Keep.push_back(Durnex::NewHandle(component));
    ScriptEngineObject* twin = NewTwin();
    // Switching classes on every call would expose a result remembered for the previous class and
    // reused for the next. Asking the component again right after the box checks that a refusal
    // does not spoil the following answer.
    for (int round = 0; round < 3; ++round)
    {
        SetScriptObjectNativePtr(twin, &first);
        SetScriptObjectNativePtr(component, &second);
        EXPECT_EQ(GetScriptObjectNativePtr(twin), &first);
        EXPECT_EQ(GetScriptObjectNativePtr(component), &second);
        EXPECT_EQ(GetScriptObjectNativePtr(box), nullptr);
        EXPECT_EQ(GetScriptObjectNativePtr(component), &second) << "after the box";
        EXPECT_EQ(GetScriptObjectNativePtr(twin), &first);
    }
    // The 3 earlier messages plus one refused box call in each of the 3 rounds make 6.
    EXPECT_EQ(log.CountContaining("is not an engine object"), 6u);
    EXPECT_EQ(*static_cast<int32_t*>(Durnex::UnboxData(box)), 7);
    // Null is handled apart from the wrong class: the setter does nothing, the getters return null
    // and 0, and the message count stays at 6.
    SetScriptObjectNativePtr(nullptr, &marker);
    EXPECT_EQ(GetScriptObjectNativePtr(nullptr), nullptr);
    EXPECT_EQ(GetScriptObjectInstanceId(nullptr), 0);
    EXPECT_EQ(log.Count(), 6u) << "null is left alone without a message";
}

// Engine objects and their script objects: made on demand, one per engine
// object, bound until the engine object dies; records with script twins.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/TestSupport/ScriptBindingTestImage.h"

namespace BindingTest
{
namespace
{
// Checks the link between engine objects and their script objects from both sides. An engine
// object gets its script object on demand and holds it through a handle, while the script object
// holds a native pointer and an instance id. Deleting the engine object clears the pointer but
// leaves the id. Plain records follow a similar scheme, with the handle kept in a
// ScriptBoundRecord and the record's address in the script object. The tests follow both kinds
// through creation, repeated requests, refusals and release.
ScriptClass EngineScriptClass(const char* name)
{
    return FindScriptClassInImage(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", name);
}

// Reads the record address straight from the script object's memory at its fixed offset. The bytes
// are copied out, so no typed pointer into the object is needed.
void* RecordAddressIn(ScriptingObjectPtr object)
{
    void* address;
    std::memcpy(&address, reinterpret_cast<const char*>(object) + kScriptNativeRecordPtrOffset, sizeof(address));
    return address;
}

using ScriptObjectBindingTest = Fixture;

TEST_F(ScriptObjectBindingTest, AnEngineObjectGetsOneScriptObjectBoundToIt)
{
    Transform* transform = Make<Transform>();
    ScriptingObjectPtr first = GetOrCreateScriptObject(transform);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetOrCreateScriptObject(transform), first);
    EXPECT_EQ(ScriptObjectFromInstanceId(transform->GetInstanceID()), first);
    EXPECT_EQ(ScriptObjectClass(first), EngineScriptClass("Transform"));
    EXPECT_EQ(GetScriptObjectNativePtr(first), transform);
    EXPECT_EQ(GetScriptObjectInstanceId(first), transform->GetInstanceID());
    EXPECT_EQ(transform->GetScriptingObject(), first);
    EXPECT_EQ(ObjectHandleTarget(transform->GetScriptObjectHandle()), first);
    // Binding a second fresh object changes nothing: the first one is kept.
    ScriptingObjectPtr fresh = NewScriptObject(EngineScriptClass("Transform"));
    // The caller gets the object already bound, not the one it passed in, and the fresh one keeps
    // a null pointer and id 0. Callers therefore have to go on with the returned object.
    EXPECT_EQ(BindScriptObject(fresh, transform), first);
    EXPECT_EQ(GetScriptObjectNativePtr(fresh), nullptr);
    EXPECT_EQ(GetScriptObjectInstanceId(fresh), 0);
}

TEST_F(ScriptObjectBindingTest, ADestroyedObjectsScriptObjectKeepsItsIdAndComparesEqualToNull)
{
    Transform* transform = Make<Transform>();
    // Taken now because the transform cannot be asked once it is deleted.
    const InstanceID id = transform->GetInstanceID();
    ScriptingObjectPtr scriptObject = GetOrCreateScriptObject(transform);
    ASSERT_NE(scriptObject, nullptr);
    // Shows that a live object does not compare equal to null, so the later true is due to the
    // deletion.
    EXPECT_FALSE(CompareBaseObjects(scriptObject, nullptr));
    DeleteObject(transform);
    EXPECT_EQ(GetScriptObjectInstanceId(scriptObject), id);
    EXPECT_EQ(GetScriptObjectNativePtr(scriptObject), nullptr);
    EXPECT_TRUE(CompareBaseObjects(scriptObject, nullptr));
    EXPECT_EQ(ScriptObjectFromInstanceId(id), nullptr);
}

TEST_F(ScriptObjectBindingTest, NullIdZeroAndScriptComponentsWithoutAnObjectGiveNull)
{
    EXPECT_EQ(GetOrCreateScriptObject(nullptr), nullptr);
    EXPECT_EQ(ScriptObjectFromInstanceId(0), nullptr);
    DurnexBehaviour* behaviour = MakeBehaviour();
    // The behaviour has no script object and none is made for it on request, unlike the Transform
    // above. This is an ordinary result, so no error is logged.
    EXPECT_EQ(GetOrCreateScriptObject(behaviour), nullptr);
    EXPECT_EQ(ScriptObjectFromInstanceId(behaviour->GetInstanceID()), nullptr);
    EXPECT_EQ(behaviour->GetScriptingObject(), nullptr) << "no script object is made for a script component";
    EXPECT_TRUE(m_Log->Errors().empty());
}

TEST_F(ScriptObjectBindingTest, EachClassGetsTheScriptClassOfItselfOrItsNearestMappedBase)
{
    // A class without a script class of its own takes the nearest one up its base chain: 33 ends
    // at Component, and 28 goes all the way to Object. A matching name is not enough, as the Light
    // row shows.
    const struct
    {
        ClassID classId;
        const char* scriptClass;
    } cases[] = {
        {4, "Transform"},    // its own
        {20, "Camera"},      // its own
        {108, "Behaviour"},  // "Light" in the image is no engine object
        {33, "Component"},   // MeshFilter has none
        {28, "Object"},      // Texture2D: nothing below the root
        {1, "GameObject"},
    };
    for (const auto& c : cases)
    {
        Object* object = Make<Object>(c.classId);
        ASSERT_NE(object, nullptr) << c.classId;
        ScriptingObjectPtr scriptObject = GetOrCreateScriptObject(object);
        ASSERT_NE(scriptObject, nullptr) << c.classId;
        EXPECT_EQ(ScriptObjectClass(scriptObject), EngineScriptClass(c.scriptClass)) << c.classId;
        EXPECT_EQ(GetScriptObjectNativePtr(scriptObject), object) << c.classId;
    }
}

TEST_F(ScriptObjectBindingTest, TwoThreadsBindingOneObjectEndWithOneScriptObject)
{
    constexpr int kRounds = 200;
    ScriptClass transformClass = EngineScriptClass("Transform");
    // One round may well run without the threads meeting, so the race is repeated with new objects
    // each time.
    for (int round = 0; round < kRounds; ++round)
    {
        Transform* transform = Make<Transform>();
        // Both candidates are made before the threads start, so that the threads compete only in
        // the binding.
        ScriptingObjectPtr fresh[2] = {NewScriptObject(transformClass), NewScriptObject(transformClass)};
        ScriptingObjectPtr results[2] = {nullptr, nullptr};
        std::atomic<int> ready{0};
        auto bind = [&](int index) {
            // Each thread has to be attached to the script runtime before it handles script
            // objects, and detached before it ends.
            AttachThreadToScriptRuntime(ScriptRuntimeDomain());
            ready.fetch_add(1);
            // Spins until both threads have arrived, so that the two binds start as close together
            // as possible.
            while (ready.load() < 2)
            {
            }
            results[index] = BindScriptObject(fresh[index], transform);
            DetachThreadFromScriptRuntime(CurrentScriptThread());
        };
        std::thread a(bind, 0), b(bind, 1);
        a.join();
        b.join();
        ScriptingObjectPtr bound = transform->GetScriptingObject();
        // Either thread may win. What must hold is that both calls return the winner and that the
        // loser is left without a native pointer.
        ASSERT_TRUE(bound == fresh[0] || bound == fresh[1]) << "round " << round;
        ASSERT_EQ(results[0], bound) << "round " << round;
        ASSERT_EQ(results[1], bound) << "round " << round;
        ScriptingObjectPtr loser = bound == fresh[0] ? fresh[1] : fresh[0];
        ASSERT_EQ(GetScriptObjectNativePtr(loser), nullptr) << "round " << round;
        ASSERT_EQ(GetScriptObjectNativePtr(bound), transform) << "round " << round;
        DeleteObject(transform);
    }
}

TEST_F(ScriptObjectBindingTest, AScriptObjectBoundToOneEngineObjectIsRefusedForAnother)
{
    Transform* first = Make<Transform>();
    Transform* second = Make<Transform>();
    ScriptingObjectPtr scriptObject = GetOrCreateScriptObject(first);
    ASSERT_NE(scriptObject, nullptr);
    EXPECT_EQ(BindScriptObject(scriptObject, second), nullptr);
    // Counted before the null calls below, so the one error belongs to the refused second binding.
    EXPECT_EQ(m_Log->Errors().size(), 1u);
    EXPECT_EQ(second->GetScriptingObject(), nullptr);
    // The refusal leaves the first binding as it was.
    EXPECT_EQ(GetScriptObjectNativePtr(scriptObject), first);
    EXPECT_EQ(BindScriptObject(nullptr, second), nullptr);
    EXPECT_EQ(BindScriptObject(scriptObject, nullptr), nullptr);
}

TEST_F(ScriptObjectBindingTest, WithoutAnyMappedScriptClassNoScriptObjectIsMade)
{
    // A table whose lookups all come back empty.
    SetScriptClassForClassIdLookup([](int32_t) -> ScriptClass { return nullptr; });
    Transform* transform = Make<Transform>();
    // The search up the base classes finds nothing, even at the root, so the result is null and
    // the transform stays unbound.
    EXPECT_EQ(GetOrCreateScriptObject(transform), nullptr);
    EXPECT_EQ(transform->GetScriptingObject(), nullptr);
}

// Stands for a native record with data of its own. The binding calls see only the link, whose
// handle of 0 means that no script object has been made yet.
struct TestRecord
{
    ScriptBoundRecord link{0};
    int payload = 5;
};

TEST_F(ScriptObjectBindingTest, ARecordGetsItsScriptObjectOnceAndKeepsIt)
{
    ScriptClass klass = EngineScriptClass("RenderTexture");
    TestRecord record;
    EXPECT_EQ(GetOrCreateRecordScriptObject(nullptr, klass), nullptr);
    ScriptingObjectPtr first = GetOrCreateRecordScriptObject(&record.link, klass);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(record.link.scriptHandle, 0u);
    EXPECT_EQ(ObjectHandleTarget(record.link.scriptHandle), first);
    EXPECT_EQ(RecordAddressIn(first), &record.link);
    const ScriptObjectHandle handle = record.link.scriptHandle;
    EXPECT_EQ(GetOrCreateRecordScriptObject(&record.link, klass), first);
    // An unchanged handle shows that the second request reused the link instead of making another
    // handle to the same object.
    EXPECT_EQ(record.link.scriptHandle, handle);

    // Cuts both directions: the record's handle returns to 0 and the script object's address is
    // cleared.
    ReleaseRecordScriptObject(&record.link);
    EXPECT_EQ(record.link.scriptHandle, 0u);
    EXPECT_EQ(ObjectHandleTarget(handle), nullptr);
    EXPECT_EQ(RecordAddressIn(first), nullptr) << "the script object must not keep a dead record's address";
    // Releasing again, now with handle 0, and releasing null both do nothing and log nothing.
    ReleaseRecordScriptObject(&record.link);
    ReleaseRecordScriptObject(nullptr);
    EXPECT_TRUE(m_Log->Errors().empty());
}

TEST_F(ScriptObjectBindingTest, ARecordWhoseHandleLostItsTargetGetsANewScriptObject)
{
    ScriptClass klass = EngineScriptClass("RenderTexture");
    TestRecord record;
    ScriptingObjectPtr first = GetOrCreateRecordScriptObject(&record.link, klass);
    ASSERT_NE(first, nullptr);
    FreeObjectHandle(record.link.scriptHandle); // the handle is gone, the record still names it
    // The record's handle is not 0 but has no target, so testing it against 0 would not be enough:
    // the target has to be looked up before the old object is reused.
    ScriptingObjectPtr second = GetOrCreateRecordScriptObject(&record.link, klass);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(ObjectHandleTarget(record.link.scriptHandle), second);
    EXPECT_EQ(RecordAddressIn(second), &record.link);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_Log->Errors().empty()) << m_Log->Errors().front();
    // The record is a local and the script object holds its address, so the link is cut before the
    // record goes out of scope.
    ReleaseRecordScriptObject(&record.link);
}

TEST_F(ScriptObjectBindingTest, ARecordClassTooSmallForTheAddressIsRefused)
{
    TestRecord record;
    EXPECT_EQ(GetOrCreateRecordScriptObject(&record.link, nullptr), nullptr);
    ScriptClass tooSmall = GameClass("", "NotAScript");
    EXPECT_EQ(GetOrCreateRecordScriptObject(&record.link, tooSmall), nullptr);
    // The handle stays 0 after both refusals, so there is nothing to release here.
    EXPECT_EQ(record.link.scriptHandle, 0u);
    // The two refusals leave a single error between them.
    EXPECT_EQ(m_Log->Errors().size(), 1u);
}
} // namespace
} // namespace BindingTest

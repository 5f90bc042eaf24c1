#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/CloneObject.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/TestSupport/CloneTestClasses.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
// Stands for a script component: its clone shell is bound through the
// script binder, which may run script code.
class BindingScriptStandIn : public Behaviour
{
    ORVEL_OBJECT_CLASS(BindingScriptStandIn, Behaviour, 114)
public:
    BindingScriptStandIn(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<BindingScriptStandIn>(&ProduceObject<BindingScriptStandIn>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
};

// While the shell of `trigger` is bound, `victim` is destroyed (once).
struct BindingDestruction
{
    InstanceID trigger = 0;
    InstanceID victim = 0;
};

BindingDestruction& PendingBindingDestruction()
{
    static BindingDestruction s_Pending;
    return s_Pending;
}

void DestroyWhileBindingShellOf(Object&, Object& source)
{
    BindingDestruction& pending = PendingBindingDestruction();
    if (pending.victim == 0 || source.GetInstanceID() != pending.trigger)
        return;
    const InstanceID victim = pending.victim;
    pending = BindingDestruction();
    DestroyObjectImmediate(FindLiveObject(victim));
}

// Run when a ReadCallbackHolder is written and at the end of reading one, as
// a script's callbacks before writing and after reading its fields would be.
std::function<void(Object&)>& CloneWriteCallback()
{
    static std::function<void(Object&)> s_Callback;
    return s_Callback;
}

std::function<void(Object&)>& CloneReadCallback()
{
    static std::function<void(Object&)> s_Callback;
    return s_Callback;
}

struct CloneReadCallbackFields
{
    virtual ~CloneReadCallbackFields() = default;
    template<class TransferFunction>
    void TransferFields(TransferFunction&)
    {
        if constexpr (TransferFunction::kIsWriting)
        {
            if (CloneWriteCallback())
                CloneWriteCallback()(*dynamic_cast<Object*>(this));
        }
        if constexpr (TransferFunction::kIsReading)
        {
            // Last: the callback may destroy this object.
            if (CloneReadCallback())
                CloneReadCallback()(*dynamic_cast<Object*>(this));
        }
    }
};

// Any live game object but the one given (the copy being made).
GameObject* OtherLiveGameObject(InstanceID except)
{
    struct Search
    {
        InstanceID except;
        GameObject* found;
    } search{except, nullptr};
    InstanceIdTableLock lock;
    InstanceIdTable::ForEach(
        [](Object* object, void* userData) {
            Search& state = *static_cast<Search*>(userData);
            if (state.found == nullptr && object->GetInstanceID() != state.except)
                state.found = dynamic_cast<GameObject*>(object);
        },
        &search);
    return search.found;
}

CLONE_TEST_HOLDER(ReadCallbackHolder, Component, CloneReadCallbackFields, 218)

class CloneScriptBindingTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        Behaviour::RegisterClassCallbacks();
        BindingScriptStandIn::RegisterClassCallbacks();
        ReadCallbackHolder::RegisterClassCallbacks();
    }

    void TearDown() override
    {
        SetCloneScriptBinder(nullptr);
        PendingBindingDestruction() = BindingDestruction();
        CloneWriteCallback() = nullptr;
        CloneReadCallback() = nullptr;
        SceneTest::TearDown();
    }
};
} // namespace

// Script code run while a component's shell is bound destroys a component
// of the same game object: the clone holds a copy of every component that
// is still there, and nothing of a dropped copy stays behind.
TEST_F(CloneScriptBindingTest, ComponentsDestroyedWhileAShellIsBoundLeaveTheRestOfTheListWhole)
{
    struct Case
    {
        const char* name;
        int trigger;  // index of the script whose binding destroys
        int victim;   // index of the script it destroys
        int scriptsInClone;
    };
    // Three scripts S0, S1, S2 after the Transform.
    const Case cases[] = {
        {"the script being bound destroys itself", 1, 1, 2},
        {"a later script destroys an earlier one", 1, 0, 3},
        {"an earlier script destroys a later one", 0, 2, 2},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const size_t objectsBefore = InstanceIdTable::Size();
        GameObject& source = MakeGameObject("A");
        const InstanceID sourceId = source.GetInstanceID();
        std::vector<InstanceID> scripts;
        for (int i = 0; i < 3; ++i)
            scripts.push_back(AddComponent<BindingScriptStandIn>(source).GetInstanceID());
        PendingBindingDestruction() = BindingDestruction{scripts[test.trigger], scripts[test.victim]};
        SetCloneScriptBinder(&DestroyWhileBindingShellOf);

        Object* clone = CloneObject(&source);
        SetCloneScriptBinder(nullptr);
        EXPECT_EQ(PendingBindingDestruction().victim, 0) << "the binder ran";
        GameObject* cloneObject = dynamic_cast<GameObject*>(clone);
        ASSERT_NE(cloneObject, nullptr);
        EXPECT_STREQ(cloneObject->GetName(), "A(Clone)");
        ASSERT_GE(cloneObject->GetComponentCount(), 1);
        EXPECT_EQ(cloneObject->GetComponentAtIndex(0)->GetClassID(), Transform::kClassID);
        int scriptsInClone = 0;
        for (int i = 0; i < cloneObject->GetComponentCount(); ++i)
        {
            Component* component = cloneObject->GetComponentAtIndex(i);
            ASSERT_NE(component, nullptr);
            EXPECT_EQ(component->GetGameObjectPtr(), cloneObject);
            scriptsInClone += component->GetClassID() == BindingScriptStandIn::kClassID ? 1 : 0;
        }
        EXPECT_EQ(scriptsInClone, test.scriptsInClone);

        DestroyObjectImmediate(cloneObject);
        DestroyObjectImmediate(FindLiveObject(sourceId));
        EXPECT_EQ(InstanceIdTable::Size(), objectsBefore) << "a dropped copy was left behind";
    }
}

// Code run while an object is written for its copy, or while the copy's
// data is read, destroys that copy or all of it: the clone goes on with
// what is left and never touches what is gone.
TEST_F(CloneScriptBindingTest, ACopyDestroyedWhileDataIsCopiedIsLeftOutOfTheClone)
{
    enum class Destroys
    {
        kItselfWhenRead,
        kItsGameObjectWhenRead,
        kTheCopyWhenTheSourceIsWritten,
    };
    struct Case
    {
        const char* name;
        Destroys destroys;
        bool cloneMade;
    };
    const Case cases[] = {
        {"the copy destroys itself", Destroys::kItselfWhenRead, true},
        {"the copy destroys its game object", Destroys::kItsGameObjectWhenRead, false},
        {"the source destroys the copy", Destroys::kTheCopyWhenTheSourceIsWritten, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const size_t objectsBefore = InstanceIdTable::Size();
        GameObject& source = MakeGameObject("A");
        const InstanceID sourceId = source.GetInstanceID();
        AddComponent<ReadCallbackHolder>(source);
        int callbacks = 0;
        const Destroys destroys = test.destroys;
        if (destroys == Destroys::kTheCopyWhenTheSourceIsWritten)
        {
            CloneWriteCallback() = [&callbacks, sourceId](Object&) {
                ++callbacks;
                DestroyObjectImmediate(OtherLiveGameObject(sourceId));
            };
        }
        else
        {
            CloneReadCallback() = [&callbacks, destroys](Object& read) {
                ++callbacks;
                Component& component = static_cast<Component&>(read);
                if (destroys == Destroys::kItsGameObjectWhenRead)
                    DestroyObjectImmediate(component.GetGameObjectPtr());
                else
                    DestroyObjectImmediate(&read);
            };
        }

        Object* clone = CloneObject(&source);
        CloneWriteCallback() = nullptr;
        CloneReadCallback() = nullptr;
        EXPECT_EQ(callbacks, 1);
        ASSERT_EQ(clone != nullptr, test.cloneMade);
        if (GameObject* cloneObject = dynamic_cast<GameObject*>(clone))
        {
            EXPECT_STREQ(cloneObject->GetName(), "A(Clone)");
            ASSERT_EQ(cloneObject->GetComponentCount(), 1);
            EXPECT_EQ(cloneObject->GetComponentAtIndex(0)->GetClassID(), Transform::kClassID);
            DestroyObjectImmediate(cloneObject);
        }
        DestroyObjectImmediate(FindLiveObject(sourceId));
        EXPECT_EQ(InstanceIdTable::Size(), objectsBefore) << "something of the copy was left behind";
    }
}

// A hierarchy being destroyed leaves its father, and a child being activated
// leaves it, with messages whose handlers run script code: they may destroy
// the father that is left or move the child elsewhere.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <string>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
// Runs its hook once, on the first message named `hookOn` among the
// hierarchy messages its game object receives.
class DetachHookProbe : public Component
{
    ORVEL_OBJECT_CLASS(DetachHookProbe, Component, 216)
public:
    DetachHookProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass() { RegisterObjectClass<DetachHookProbe>(&ProduceObject<DetachHookProbe>, false); }
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnBeforeTransformParentChanged, &Handle, 0);
        RegisterMessageHandler(kClassID, kOnTransformParentChanged, &Handle, 0);
        RegisterMessageHandler(kClassID, kOnTransformChildrenChanged, &Handle, 0);
    }
    static void RegisterClassCallbacks()
    {
        AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
    }

    std::string hookOn;
    std::function<void()> hook;

private:
    static void Handle(Object* receiver, int messageID, MessageData&)
    {
        DetachHookProbe& self = *static_cast<DetachHookProbe*>(receiver);
        if (self.hook && self.hookOn == GetMessageRegistry().MessageName(messageID))
        {
            std::function<void()> run = std::move(self.hook);
            self.hook = nullptr;
            run();
        }
    }
};

class DestroyDetachReentryTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override { DetachHookProbe::RegisterClassCallbacks(); }

    void TearDown() override
    {
        for (const auto& entry : m_Objects)
            if (Object* left = FindLiveObject(entry.second.id))
                if (left == entry.second.object)
                    DestroyObjectImmediate(left);
        SceneTest::TearDown();
    }

    GameObject& MakeHooked(const char* name)
    {
        GameObject& gameObject = MakeGameObject(name);
        DetachHookProbe& probe = Make<DetachHookProbe>();
        gameObject.AddComponentInternal(&probe);
        m_Objects[name] = {&gameObject, gameObject.GetInstanceID(), &probe};
        return gameObject;
    }
    GameObject& Named(const std::string& name) { return *m_Objects.at(name).object; }
    Transform& TransformNamed(const std::string& name) { return TransformOf(Named(name)); }
    DetachHookProbe& Probe(const std::string& name) { return *m_Objects.at(name).probe; }
    bool Alive(const std::string& name) const
    {
        const Entry& entry = m_Objects.at(name);
        return FindLiveObject(entry.id) == entry.object;
    }

    struct Entry
    {
        GameObject* object;
        InstanceID id;
        DetachHookProbe* probe;
    };
    std::map<std::string, Entry> m_Objects;
};
} // namespace

TEST_F(DestroyDetachReentryTest, AFatherThatDestroysItselfWhenLeftLeavesNoLinkToIt)
{
    // R below F is destroyed; F hears it has lost a child and destroys
    // itself. R's link to F must not be followed afterwards (only an address
    // sanitizer build sees that), whether F had other children or not.
    for (const bool withSibling : {false, true})
    {
        SCOPED_TRACE(withSibling ? "with a sibling" : "alone");
        MakeHooked("F");
        MakeHooked("R");
        MakeHooked("Below");
        MakeHooked("Sibling");
        ASSERT_TRUE(TransformNamed("R").SetParent(&TransformNamed("F")));
        ASSERT_TRUE(TransformNamed("Below").SetParent(&TransformNamed("R")));
        if (withSibling)
        {
            ASSERT_TRUE(TransformNamed("Sibling").SetParent(&TransformNamed("F")));
        }
        GameObject* father = &Named("F");
        Probe("F").hookOn = "OnTransformChildrenChanged";
        Probe("F").hook = [father] { DestroyObjectImmediate(father); };

        DestroyObjectImmediate(&Named("R"));
        EXPECT_FALSE(Alive("R"));
        EXPECT_FALSE(Alive("Below"));
        EXPECT_FALSE(Alive("F"));
        EXPECT_EQ(Alive("Sibling"), !withSibling);
        if (Alive("Sibling"))
            DestroyObjectImmediate(&Named("Sibling"));
    }
}

TEST_F(DestroyDetachReentryTest, AChildInActivationThatMovesItselfWhenLeftKeepsItsNewFather)
{
    // B, below R, is being deactivated when R is destroyed: B stays, and its
    // handler of a father change moves it below O at once, before or after
    // B left R. B is then O's child both ways, listed once, and goes with O.
    for (const char* heard : {"OnBeforeTransformParentChanged", "OnTransformParentChanged"})
    {
        SCOPED_TRACE(heard);
        MakeHooked("O");
        MakeHooked("R");
        GameObject& busy = MakeHooked("B");
        ASSERT_TRUE(TransformNamed("B").SetParent(&TransformNamed("R")));
        GameObject* root = &Named("R");
        RecordingComponent& recorder = AddRecorder(busy, "B");
        bool destroyed = false;
        recorder.onDeactivate = [root, &destroyed](RecordingComponent&, int) {
            if (!destroyed)
            {
                destroyed = true;
                DestroyObjectImmediate(root);
            }
        };
        Transform* moved = &TransformNamed("B");
        Transform* destination = &TransformNamed("O");
        Probe("B").hookOn = heard;
        Probe("B").hook = [moved, destination] { EXPECT_TRUE(moved->SetParent(destination)); };

        busy.SetActive(false);
        EXPECT_FALSE(Alive("R"));
        ASSERT_TRUE(Alive("B"));
        EXPECT_EQ(TransformNamed("B").GetParent(), &TransformNamed("O"));
        ASSERT_EQ(TransformNamed("O").GetChildrenCount(), 1);
        EXPECT_EQ(TransformNamed("O").GetChild(0), &TransformNamed("B"));

        DestroyObjectImmediate(&Named("O"));
        EXPECT_FALSE(Alive("O"));
        EXPECT_FALSE(Alive("B"));
    }
}

TEST_F(DestroyDetachReentryTest, AFatherDestroyedWhileTheHierarchyThatLeftItIsCollectedLeavesNoLinkToIt)
{
    // F over R over B. B is being deactivated when R is destroyed: R leaves
    // F, and B, which stays, is detached from R. B's handler of a father
    // change destroys F, when R leaves (the first one B hears) or when B
    // itself is detached (the second). R's link to F must not be followed
    // afterwards (only an address sanitizer build sees that).
    for (const int destroyOnChange : {1, 2})
    {
        SCOPED_TRACE(destroyOnChange);
        MakeHooked("F");
        MakeHooked("R");
        GameObject& busy = MakeHooked("B");
        ASSERT_TRUE(TransformNamed("R").SetParent(&TransformNamed("F")));
        ASSERT_TRUE(TransformNamed("B").SetParent(&TransformNamed("R")));
        GameObject* root = &Named("R");
        RecordingComponent& recorder = AddRecorder(busy, "B");
        bool destroyed = false;
        recorder.onDeactivate = [root, &destroyed](RecordingComponent&, int) {
            if (!destroyed)
            {
                destroyed = true;
                DestroyObjectImmediate(root);
            }
        };
        GameObject* father = &Named("F");
        DetachHookProbe* probe = &Probe("B");
        probe->hookOn = "OnTransformParentChanged";
        if (destroyOnChange == 1)
            probe->hook = [father] { DestroyObjectImmediate(father); };
        else
            probe->hook = [probe, father] { probe->hook = [father] { DestroyObjectImmediate(father); }; };

        busy.SetActive(false);
        EXPECT_FALSE(Alive("F"));
        EXPECT_FALSE(Alive("R"));
        ASSERT_TRUE(Alive("B"));
        EXPECT_EQ(TransformNamed("B").GetParent(), nullptr);
        DestroyObjectImmediate(&busy);
    }
}

// Handlers that run while a game object is destroyed (its components' end
// scripts, the messages of its leaving its father) may ask to switch it on
// again. The request is refused with an error: nothing of the hierarchy is
// woken while its components are being told, detached and freed, and the
// destruction goes on to its end. They may also destroy the father it is
// leaving, which no link from the hierarchy may name afterwards.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
const char kReactivationRefused[] = "Cannot activate GameObject while it is being destroyed.";

// Runs its hook once, when its game object has left its father.
class ReactivationLeaveProbe : public Component
{
    ORVEL_OBJECT_CLASS(ReactivationLeaveProbe, Component, 219)
public:
    ReactivationLeaveProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass()
    {
        RegisterObjectClass<ReactivationLeaveProbe>(&ProduceObject<ReactivationLeaveProbe>, false);
    }
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnTransformParentChanged, &Handle, 0);
    }
    static void RegisterClassCallbacks()
    {
        AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
    }

    std::function<void()> hook;

private:
    static void Handle(Object* receiver, int, MessageData&)
    {
        ReactivationLeaveProbe& self = *static_cast<ReactivationLeaveProbe*>(receiver);
        if (self.hook)
        {
            std::function<void()> run = std::move(self.hook);
            self.hook = nullptr;
            run();
        }
    }
};

// Where the handler runs, and which game object it switches on.
enum class ReactivationSource
{
    kTopEndScript,   // the top's own component, told it will be destroyed
    kChildEndScript, // a child's component, told it will be destroyed
    kTopLeftFather,  // the top's component, told the top left its father
};

enum class ReactivationTarget
{
    kTop,
    kChild,
    kSwitchedOffGrandchild, // below the top, switched off before
};

class DestroyReactivationTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override { ReactivationLeaveProbe::RegisterClassCallbacks(); }
};

// Outer (stays) > Top (destroyed) > Child > Grandchild (switched off).
TEST_F(DestroyReactivationTest, AHandlerCannotSwitchOnAGameObjectWhileItIsDestroyed)
{
    const struct
    {
        const char* name;
        ReactivationSource source;
        ReactivationTarget target;
        size_t refusals; // the error logged
    } cases[] = {
        {"top's end script switches the top on", ReactivationSource::kTopEndScript, ReactivationTarget::kTop, 1},
        {"child's end script switches the top on", ReactivationSource::kChildEndScript, ReactivationTarget::kTop, 1},
        {"child's end script switches the child on", ReactivationSource::kChildEndScript, ReactivationTarget::kChild,
         1},
        {"leaving the father switches the top on", ReactivationSource::kTopLeftFather, ReactivationTarget::kTop, 1},
        // Not destroyed yet when the top's end script runs: its flag may be
        // set, but below the top (switched off first) nothing of it wakes.
        {"top's end script switches a grandchild on", ReactivationSource::kTopEndScript,
         ReactivationTarget::kSwitchedOffGrandchild, 0},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        GameObject& outer = MakeGameObject("Outer");
        GameObject& top = MakeGameObject("Top");
        GameObject& child = MakeGameObject("Child");
        GameObject& grandchild = MakeGameObject("Grandchild", false);
        ASSERT_TRUE(TransformOf(top).SetParent(&TransformOf(outer)));
        ASSERT_TRUE(TransformOf(child).SetParent(&TransformOf(top)));
        ASSERT_TRUE(TransformOf(grandchild).SetParent(&TransformOf(child)));
        RecordingComponent& topRecorder = AddRecorder(top, "T");
        RecordingComponent& childRecorder = AddRecorder(child, "C");
        AddRecorder(grandchild, "G");
        ReactivationLeaveProbe& leaveProbe = AddComponent<ReactivationLeaveProbe>(top);
        ASSERT_TRUE(top.IsActiveInHierarchy());
        ASSERT_FALSE(grandchild.IsActiveInHierarchy());

        const std::vector<InstanceID> ids = {top.GetInstanceID(), child.GetInstanceID(), grandchild.GetInstanceID()};
        GameObject* const targets[] = {&top, &child, &grandchild};
        GameObject* target = targets[static_cast<int>(test.target)];
        bool ran = false;
        const std::function<void()> switchOn = [&ran, target] {
            if (ran)
                return;
            ran = true;
            EXPECT_FALSE(target->IsActiveInHierarchy()) << "switched off for the destruction already";
            target->SetActive(true);
        };
        if (test.source == ReactivationSource::kTopEndScript)
            topRecorder.onWillDestroy = [switchOn](RecordingComponent&) { switchOn(); };
        else if (test.source == ReactivationSource::kChildEndScript)
            childRecorder.onWillDestroy = [switchOn](RecordingComponent&) { switchOn(); };
        else
            leaveProbe.hook = switchOn;

        SceneLog().clear();
        TestSupport::LogCapture capture;
        DestroyGameObjectHierarchyImmediate(top);
        EXPECT_TRUE(ran);
        EXPECT_EQ(capture.CountMessage(kReactivationRefused), test.refusals);
        EXPECT_EQ(capture.Errors().size(), test.refusals);
        EXPECT_EQ(SceneLogStartingWith("Awake "), std::vector<std::string>()) << "woken while destroyed";
        // Each active one is switched off for its destruction, and each is told it goes.
        EXPECT_EQ(SceneLogStartingWith("Deactivate "),
                  (std::vector<std::string>{"Deactivate C " + std::to_string(kDeactivateBeforeDestroyingGameObject),
                                            "Deactivate T " + std::to_string(kDeactivateBeforeDestroyingGameObject)}));
        EXPECT_EQ(SceneLogStartingWith("WillDestroy "),
                  (std::vector<std::string>{"WillDestroy T", "WillDestroy C", "WillDestroy G"}));
        for (InstanceID id : ids)
            EXPECT_EQ(FindLiveObject(id), nullptr) << "the destruction went on to its end";
        EXPECT_EQ(TransformOf(outer).GetChildrenCount(), 0);
        EXPECT_TRUE(outer.IsActiveInHierarchy());
        DestroyGameObjectHierarchyImmediate(outer);
    }
}

// The top of a hierarchy being destroyed keeps its link to the father it
// leaves while it is told of the leaving (its walk reaches its children).
// A handler that frees the father's transform then (it destroys the father,
// or gives it a transform of another kind) must not leave the walk a link to
// freed memory: the child asking for its world place after it finds the top
// a root, or below the father's new transform.
TEST_F(DestroyReactivationTest, AFatherFreedWhileTheTopLeavesItIsNotReachedFromBelow)
{
    const struct
    {
        const char* name;
        bool destroyFather; // else it gets a canvas transform
        Vector3f childPlace;
    } cases[] = {
        {"father destroyed", true, Vector3f(0.0F, 0.0F, 0.0F)},
        {"father's transform replaced", false, Vector3f(5.0F, 0.0F, 0.0F)},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        GameObject& outer = MakeGameObject("Outer");
        GameObject& top = MakeGameObject("Top");
        GameObject& child = MakeGameObject("Child");
        ASSERT_TRUE(TransformOf(top).SetParent(&TransformOf(outer)));
        ASSERT_TRUE(TransformOf(child).SetParent(&TransformOf(top)));
        TransformOf(outer).SetPosition(Vector3f(5.0F, 0.0F, 0.0F));
        const InstanceID outerId = outer.GetInstanceID();
        const InstanceID ids[] = {top.GetInstanceID(), child.GetInstanceID()};
        ReactivationLeaveProbe& topProbe = AddComponent<ReactivationLeaveProbe>(top);
        ReactivationLeaveProbe& childProbe = AddComponent<ReactivationLeaveProbe>(child);
        const bool destroyFather = test.destroyFather;
        topProbe.hook = [&outer, destroyFather] {
            if (destroyFather)
            {
                DestroyObjectImmediate(&outer);
                return;
            }
            std::string error;
            EXPECT_NE(::AddComponent(outer, FakeRectTransform::kClassID, nullptr, &error), nullptr) << error;
        };
        bool childAsked = false;
        Vector3f childPlace(-1.0F, -1.0F, -1.0F);
        childProbe.hook = [&child, &childAsked, &childPlace] {
            childAsked = true;
            childPlace = child.GetTransform()->GetPosition();
        };

        TestSupport::LogCapture capture;
        DestroyGameObjectHierarchyImmediate(top);
        EXPECT_TRUE(childAsked);
        EXPECT_EQ(childPlace, test.childPlace);
        for (InstanceID id : ids)
            EXPECT_EQ(FindLiveObject(id), nullptr) << "the destruction went on to its end";
        EXPECT_TRUE(capture.Errors().empty());
        if (test.destroyFather)
        {
            EXPECT_EQ(FindLiveObject(outerId), nullptr) << "the handler destroyed the father";
        }
        else
        {
            ASSERT_EQ(FindLiveObject(outerId), &outer);
            EXPECT_EQ(TransformOf(outer).GetClassID(), FakeRectTransform::kClassID);
            EXPECT_EQ(TransformOf(outer).GetChildrenCount(), 0);
            DestroyGameObjectHierarchyImmediate(outer);
        }
    }
}
} // namespace

// The module's start and end as the class start-up and clean-up run them.
#include "Platform/PhysicsKit/PhysicsKitAllocator.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Dynamics/PhysicsErrorStream.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"
#include "Runtime/Serialize/FieldRenameTable.h"

// Start-up has already run when the body begins, so the first half only reads what it left behind.
// The second half runs the clean-up by hand and asks the same entry points again, which is why
// every check of a live module has to stand above that call.
TEST_F(PhysicsTest, StartEntersTheRenameInstallsTheInterfacesAndEndClearsThem)
{
    const FieldRenameTable::OldNameSet* oldNames = FindRenamedFieldOldNames("PhysicsManager", "m_BounceThreshold");
    ASSERT_NE(oldNames, nullptr);
    ASSERT_EQ(oldNames->size(), 1u);
    // The missing "h" is the point of this check. It is the old field name that the table maps to
    // the present one, so correcting the spelling here would make the test fail.
    EXPECT_STREQ(*oldNames->begin(), "m_BounceTreshold");
    ASSERT_NE(IPhysics::Get(), nullptr);
    ASSERT_NE(IRaycast::Get(), nullptr);
    EXPECT_NE(GetModuleLoopHooks().physicsFixedStep, nullptr);
    EXPECT_NE(GetPhysicsSDK(), nullptr);
    EXPECT_NE(GetInactivePhysicsScene(), nullptr);
    EXPECT_NE(GetInactivePhysicsScene(), GetMainPhysicsScene());
    // The interface answers from the manager.
    m_Manager->SetGravity(Vector3f(1.0F, 2.0F, 3.0F));
    EXPECT_EQ(IPhysics::Get()->QueryGravity(), Vector3f(1.0F, 2.0F, 3.0F));

    // A collider and a body alive at the end give their kit objects up first.
    GameObject& object = MakeObject("Body");
    AddComponent<Rigidbody>(object);
    AddComponent<BoxCollider>(object);

    SetManagerInContext(kPhysicsManagerSlot, nullptr);
    CallAllClassCleanups();
    EXPECT_EQ(IPhysics::Get(), nullptr);
    EXPECT_EQ(IRaycast::Get(), nullptr);
    EXPECT_EQ(GetModuleLoopHooks().physicsFixedStep, nullptr);
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetMainPhysicsScene(), nullptr);
    // The components outlive the module: both are still found on the object after the clean-up,
    // and what has gone is the kit pointer each one held.
    EXPECT_EQ(static_cast<BoxCollider*>(object.FindComponent(BoxCollider::kClassID))->GetShape(), nullptr);
    EXPECT_EQ(static_cast<Rigidbody*>(object.FindComponent(Rigidbody::kClassID))->GetActor(), nullptr);
    // Counted last, once the clean-ups have run. A shape, an actor or a scene still held by
    // anything would leave the count above zero.
    EXPECT_EQ(PhysicsKitLiveAllocationCount(), 0);
}

TEST_F(PhysicsTest, TheFixedStepSlotSimulatesTheMainScene)
{
    // A falling body: the slot the player loop calls moves it.
    GameObject& object = MakeObject("Falling", Vector3f(0, 10, 0));
    Rigidbody& body = AddComponent<Rigidbody>(object);
    AddComponent<SphereCollider>(object);
    ASSERT_NE(body.GetActor(), nullptr);
    // One call is enough: the body starts at rest, so a single step under gravity already gives it
    // a downward velocity, long before its position would show much.
    CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
    EXPECT_LT(body.GetActor()->GetLinearVelocity().y, 0.0F);
}

namespace
{
class PhysicsWithoutKit : public PhysicsTest
{
protected:
    // Replaces the fixture's normal start. The first flag makes the kit itself fail, which leaves
    // no SDK and no scene; the second makes the cooking fail.
    void SetUp() override { StartPhysics(true, true); }
};

class PhysicsWithoutCooking : public PhysicsTest
{
protected:
    // Cooking alone fails here, so the kit still starts and the scenes are made.
    void SetUp() override { StartPhysics(false, true); }
};
} // namespace

TEST_F(PhysicsWithoutKit, LogsAndLeavesEveryComponentDoingNothing)
{
    EXPECT_TRUE(Logged("Couldn't load physics"));
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetMainPhysicsScene(), nullptr);
    // The interfaces are there all the same, and answer.
    ASSERT_NE(IPhysics::Get(), nullptr);
    EXPECT_NE(IRaycast::Get(), nullptr);

    GameObject& object = MakeObject("Thing");
    Rigidbody& body = AddComponent<Rigidbody>(object);
    BoxCollider& box = AddComponent<BoxCollider>(object);
    PhysicMaterial& material = Make<PhysicMaterial>();
    material.AwakeAfterLoad(kAwakeFromCode);
    box.SetSize(Vector3f(2, 2, 2));
    box.SetIsTrigger(true);
    box.SetEnabled(false);
    // Switched back on so that the null shape found below comes from the absent kit and not from a
    // disabled collider.
    box.SetEnabled(true);
    body.SetMass(3.0F);
    body.SetUseGravity(false);
    EXPECT_EQ(body.GetActor(), nullptr);
    EXPECT_EQ(box.GetShape(), nullptr);
    EXPECT_EQ(material.GetKitMaterial(), nullptr);
    // The size of 2 set above does not show: without a shape the bounds have no extent at all.
    EXPECT_EQ(box.GetBounds().GetExtent(), Vector3f(0, 0, 0));
    CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
    GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks].Invoke();
}

TEST_F(PhysicsWithoutCooking, LogsWithTheTrailingBlankAndKeepsTheScenes)
{
    bool found = false;
    // Compared as a whole string, because the blank at the end is what tells this message from the
    // one logged when the kit itself fails.
    for (const std::string& message : m_Log.Errors())
        found = found || message == "Couldn't load physics ";
    EXPECT_TRUE(found);
    EXPECT_FALSE(Logged("Couldn't load physics"));
    EXPECT_NE(GetMainPhysicsScene(), nullptr);
}

TEST_F(PhysicsTest, TheKitsMessagesReachTheLogAndItsDebugWarningsDoNot)
{
    PhysicsErrorStream stream;
    m_Log.Clear();
    stream.ReportError(kKitErrorDebugWarning, "chatter", "kit.cpp", 3);
    EXPECT_EQ(m_Log.Count(), 0u);
    stream.ReportError(kKitErrorInvalidParameter, "bad value", "kit.cpp", 12);
    ASSERT_EQ(m_Log.Count(), 1u);
    const TestSupport::LoggedEntry entry = m_Log.Entries().front();
    EXPECT_EQ(entry.message, "bad value");
    EXPECT_EQ(entry.mode, kLogModeError);
    EXPECT_EQ(entry.file, "kit.cpp");
    EXPECT_EQ(entry.line, 12);
    EXPECT_EQ(stream.ReportAssertionViolation("odd", "kit.cpp", 20), 0) << "the kit goes on";
    EXPECT_EQ(m_Log.Entries().back().mode, kLogModeAssert);
    // A description the kit refuses comes through the module's sink.
    m_Log.Clear();
    PhysicsKitMaterialDesc refused;
    refused.dynamicFriction = -1.0F;
    // The negative friction makes the description invalid. This error does not pass through the
    // local stream above, so it shows that the module gave the kit a stream of its own.
    EXPECT_EQ(MainScene().CreateMaterial(refused), nullptr);
    EXPECT_EQ(m_Log.Errors().size(), 1u);
}

TEST_F(PhysicsTest, WhileTransformMessagesAreOffCollidersDoNotFollowTheirTransforms)
{
    GameObject& object = MakeObject("Static");
    BoxCollider& box = AddComponent<BoxCollider>(object);
    m_Manager->SetTransformMessageEnabled(false);
    TransformOf(object).SetPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(box.GetShape()->GetGlobalPose().position, Vector3f(0, 0, 0));
    m_Manager->SetTransformMessageEnabled(true);
    EXPECT_TRUE(m_Manager->IsTransformMessageEnabled());
    // A new position, not 5 again, so the result can only come from this move and not from the one
    // made while messages were off.
    TransformOf(object).SetPosition(Vector3f(6, 0, 0));
    EXPECT_EQ(box.GetShape()->GetGlobalPose().position, Vector3f(6, 0, 0));
}

// A component that logs an unusable value or a missing partner runs the game's
// script log handler at once, and the handler may destroy the component or
// its game object there: the component is not written to afterwards. (The
// write into the freed component shows under AddressSanitizer.)
#include <functional>
#include <limits>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Dynamics/Cloth/ClothRenderer.h"
#include "Runtime/Dynamics/Cloth/SkinnedCloth.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

namespace
{
class PhysicsLogHandlerDestroysTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        Cloth::RegisterClassCallbacks();
        InteractiveCloth::RegisterClassCallbacks();
        SkinnedCloth::RegisterClassCallbacks();
        Renderer::RegisterClassCallbacks();
        SkinnedMeshRenderer::RegisterClassCallbacks();
        ClothRenderer::RegisterClassCallbacks();
        PhysicsTest::SetUp();
        m_PreviousDevice = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        PhysicsTest::TearDown();
        SetActiveGfxDevice(m_PreviousDevice);
    }

    NullGfxDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
};
} // namespace

TEST_F(PhysicsLogHandlerDestroysTest, AComponentWhoseMessageHandlerDestroysItIsNotTouchedAgain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        const char* message;
        // Makes the component, on the game object or for it; returns it.
        std::function<Component&(GameObject&)> make;
        std::function<void(GameObject&, Component&)> act;
    };
    const auto addPush = [](GameObject& o) -> Component& { return AddComponent<ConstantForce>(o); };
    const auto addWheel = [](GameObject& o) -> Component& {
        AddComponent<Rigidbody>(o);
        WheelCollider& wheel = AddComponent<WheelCollider>(o);
        wheel.AwakeAfterLoad(kAwakeFromCode);
        return wheel;
    };
    const Case cases[] = {
        {"force", "ConstantForce force must be", addPush,
         [=](GameObject&, Component& c) { static_cast<ConstantForce&>(c).SetForce(Vector3f(nan, 0, 0)); }},
        {"relative force", "ConstantForce relative force must be", addPush,
         [=](GameObject&, Component& c) { static_cast<ConstantForce&>(c).SetRelativeForce(Vector3f(0, infinity, 0)); }},
        {"torque", "ConstantForce torque must be", addPush,
         [=](GameObject&, Component& c) { static_cast<ConstantForce&>(c).SetTorque(Vector3f(0, 0, -infinity)); }},
        {"relative torque", "ConstantForce relative torque must be", addPush,
         [=](GameObject&, Component& c) { static_cast<ConstantForce&>(c).SetRelativeTorque(Vector3f(nan, nan, nan)); }},
        {"wheel mass", "WheelCollider mass must be a finite number", addWheel,
         [=](GameObject&, Component& c) { static_cast<WheelCollider&>(c).SetMass(infinity); }},
        {"skinned cloth without renderer", "SkinnedCloth requires a SkinnedMeshRenderer",
         // Said as it joins the game object.
         [](GameObject&) -> Component& { return Make<SkinnedCloth>(); },
         [](GameObject& o, Component& c) { o.AddComponentInternal(&c); }},
        {"cloth renderer without cloth", "ClothRenderer requires an InteractiveCloth",
         [](GameObject& o) -> Component& { return AddComponent<ClothRenderer>(o); },
         [](GameObject&, Component& c) { static_cast<ClothRenderer&>(c).BecameInvisible(); }},
    };
    for (const bool wholeObject : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (wholeObject ? ", game object destroyed" : ", component destroyed"));
            GameObject& object = MakeObject(c.name);
            const InstanceID objectId = object.GetInstanceID();
            Component& component = c.make(object);
            const InstanceID componentId = component.GetInstanceID();
            m_Log.Clear();
            {
                TestSupport::LogReaction reaction(kLogKindError, c.message, [&] {
                    if (wholeObject)
                        DestroyObjectImmediate(&object);
                    else
                        DestroyObjectImmediate(&component);
                });
                c.act(object, component);
                EXPECT_TRUE(reaction.Ran());
            }
            EXPECT_EQ(CountLogged(c.message), 1);
            EXPECT_EQ(ObjectFromInstanceId(componentId), nullptr) << "the handler destroyed the component";
            if (Object* left = ObjectFromInstanceId(objectId))
            {
                EXPECT_FALSE(wholeObject);
                DestroyObjectImmediate(left);
            }
        }
    }
}

// A collider without a body sits on a static actor of its own, placed at its
// Transform's point of the centre. Where that point is past the float range
// (a centre 10 along z under a scale of 3e38) the kit refuses the place and
// says so, and the handler may destroy the collider or its game object there:
// as the scale changes, and as the shape is made.
TEST_F(PhysicsLogHandlerDestroysTest, AStaticColliderWhosePlaceTheKitRefusesIsNotTouchedAfterTheHandlerDestroysIt)
{
    struct StaticKind
    {
        const char* name;
        // A new collider of the kind, centred 10 along z, on no game object yet.
        Collider& (*make)();
    };
    const StaticKind kinds[] = {
        {"BoxCollider",
         []() -> Collider& {
             BoxCollider& box = Make<BoxCollider>();
             box.SetCenter(Vector3f(0, 0, 10));
             return box;
         }},
        {"SphereCollider",
         []() -> Collider& {
             SphereCollider& sphere = Make<SphereCollider>();
             sphere.SetCenter(Vector3f(0, 0, 10));
             return sphere;
         }},
        {"CapsuleCollider",
         []() -> Collider& {
             CapsuleCollider& capsule = Make<CapsuleCollider>();
             capsule.SetCenter(Vector3f(0, 0, 10));
             return capsule;
         }},
    };
    const Vector3f farScale(1, 1, 3e38F);
    for (const bool wholeObject : {false, true})
    {
        for (const bool atCreation : {false, true})
        {
            for (const StaticKind& kind : kinds)
            {
                SCOPED_TRACE(std::string(kind.name) + (atCreation ? ", made" : ", scaled") +
                             (wholeObject ? ", game object destroyed" : ", collider destroyed"));
                GameObject& object = MakeObject(kind.name);
                const InstanceID objectId = object.GetInstanceID();
                Collider& collider = kind.make();
                const InstanceID colliderId = collider.GetInstanceID();
                if (atCreation)
                {
                    TransformOf(object).SetLocalScale(farScale);
                }
                else
                {
                    object.AddComponentInternal(&collider);
                    ASSERT_NE(collider.GetShape(), nullptr);
                }
                m_Log.Clear();
                {
                    TestSupport::LogReaction reaction(kLogKindError, "actor pose is not valid", [&] {
                        if (wholeObject)
                            DestroyObjectImmediate(&object);
                        else
                            DestroyObjectImmediate(&collider);
                    });
                    if (atCreation)
                        object.AddComponentInternal(&collider);
                    else
                        TransformOf(object).SetLocalScale(farScale);
                    EXPECT_TRUE(reaction.Ran());
                }
                EXPECT_EQ(CountLogged("actor pose is not valid"), 1);
                EXPECT_EQ(ObjectFromInstanceId(colliderId), nullptr) << "the handler destroyed the collider";
                EXPECT_EQ(ObjectFromInstanceId(objectId) == nullptr, wholeObject);
                if (Object* left = ObjectFromInstanceId(objectId))
                    DestroyObjectImmediate(left);
            }
        }
    }
}

// A collider below a body takes its place relative to the body. A turn
// whose quaternion is too long to be normalised (parts of 1e20) is refused
// by the kit with a message, as the shape moves and as it is made again, and
// the handler may destroy the collider or its game object there: the
// collider does not go on to its shape or the body's mass.
TEST_F(PhysicsLogHandlerDestroysTest, AColliderBelowABodyWhosePoseTheKitRefusesIsNotTouchedAfterTheHandlerDestroysIt)
{
    const Quaternionf tooLong(1e20F, 0, 0, 1e20F);
    const struct
    {
        const char* name;
        const char* message;
        bool turnedBefore;
    } ways[] = {
        {"turned", "shape pose is not valid", false},
        {"made again", "invalid shape description", true},
    };
    for (const bool wholeObject : {false, true})
    {
        for (const auto& way : ways)
        {
            SCOPED_TRACE(std::string(way.name) + (wholeObject ? ", game object destroyed" : ", collider destroyed"));
            GameObject& root = MakeObject("Cart");
            Rigidbody& body = AddComponent<Rigidbody>(root);
            GameObject& child = MakeObject("Wheel", Vector3f(0, 1, 0), &root);
            CapsuleCollider& collider = AddComponent<CapsuleCollider>(child);
            ASSERT_NE(collider.GetShape(), nullptr);
            if (way.turnedBefore)
                TransformOf(child).SetLocalRotation(tooLong);
            const InstanceID childId = child.GetInstanceID();
            const InstanceID colliderId = collider.GetInstanceID();
            m_Log.Clear();
            {
                TestSupport::LogReaction reaction(kLogKindError, way.message, [&] {
                    if (wholeObject)
                        DestroyObjectImmediate(&child);
                    else
                        DestroyObjectImmediate(&collider);
                });
                if (way.turnedBefore)
                    body.SetCollisionDetectionMode(1);
                else
                    TransformOf(child).SetLocalRotation(tooLong);
                EXPECT_TRUE(reaction.Ran());
            }
            EXPECT_EQ(ObjectFromInstanceId(colliderId), nullptr) << "the handler destroyed the collider";
            EXPECT_EQ(ObjectFromInstanceId(childId) == nullptr, wholeObject);
            CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
            DestroyObjectImmediate(&root);
        }
    }
}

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

// Kinematic triggers against static colliders are pairs the library never
// makes itself; a joint that keeps its bodies from colliding keeps such a
// pair from touching as well, as it does for the library's own pairs.
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Physics2D/KinematicPairTracker2D.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"

namespace
{
using KinematicJointPair2DTest = Physics2DTest;

std::vector<std::string> KinematicJointPairMessagesWithoutStay(const ContactRecorder2D& recorder)
{
    std::vector<std::string> names = recorder.Messages();
    names.erase(std::remove(names.begin(), names.end(), std::string("OnTriggerStay2D")), names.end());
    return names;
}
} // namespace

TEST_F(KinematicJointPair2DTest, AJointToTheGroundDecidesWhetherAKinematicTriggerMeetsStaticColliders)
{
    const struct
    {
        const char* name;
        bool collideConnected;
        std::vector<std::string> heard;
    } cases[] = {
        {"the joint keeps the bodies apart", false, {}},
        {"the joint lets the bodies collide", true, {"OnTriggerEnter2D", "OnTriggerExit2D"}},
    };
    float y = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Static: its shape sits on the ground body, which a joint without a
        // connected body holds to.
        GameObject& wall = MakeGameObject("Wall");
        TransformOf(wall).SetPosition(Vector3f(0.0f, y, 0.0f));
        AddCollider<BoxCollider2D>(wall);
        ContactRecorder2D& wallRecorder = AddComponent<ContactRecorder2D>(wall);

        Rigidbody2D* sensorBody = nullptr;
        GameObject& sensor = MakeBodyObject("Sensor", Vector3f(-5.0f, y, 0.0f), &sensorBody);
        sensorBody->SetIsKinematic(true);
        BoxCollider2D& sensorBox = AddCollider<BoxCollider2D>(sensor);
        sensorBox.SetIsTrigger(true);
        ContactRecorder2D& sensorRecorder = AddComponent<ContactRecorder2D>(sensor);
        HingeJoint2D& hinge = AddCollider<HingeJoint2D>(sensor);
        hinge.SetCollideConnected(c.collideConnected);
        // Made again with the flag.
        hinge.SetEnabled(false);
        hinge.SetEnabled(true);
        ASSERT_NE(hinge.GetJoint(), nullptr);
        ASSERT_EQ(hinge.GetJoint()->GetCollideConnected(), c.collideConnected);

        for (int i = 0; i <= 20; ++i)
        {
            TransformOf(sensor).SetPosition(Vector3f(-5.0f + 0.5f * static_cast<float>(i), y, 0.0f));
            Step();
        }
        EXPECT_EQ(KinematicJointPairMessagesWithoutStay(sensorRecorder), c.heard);
        EXPECT_EQ(KinematicJointPairMessagesWithoutStay(wallRecorder), c.heard);
        EXPECT_EQ(physics2d_module::GetKinematicTracker().GetPairCount(), 0u);
        y += 10.0f;
    }
}

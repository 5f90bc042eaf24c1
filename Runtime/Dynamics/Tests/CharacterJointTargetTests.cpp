// The character joint's drive target against rotations that do not normalise
// in plain float: non-finite parts are refused and leave the target and the
// kit's drive as they were; very large parts still give a unit target.
#include <cmath>
#include <limits>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
const char kCharacterJointNotFinite[] = "Invalid parameter because it was infinity or nan.";

class CharacterJointTargetTest : public PhysicsTest
{
protected:
    // A limb body turned about y, with its character joint made.
    CharacterJoint& MadeLimbJoint()
    {
        GameObject& limb = MakeObject("Limb");
        AddComponent<BoxCollider>(limb).SetSize(Vector3f(1, 1, 1));
        AddComponent<Rigidbody>(limb).AwakeAfterLoad(kAwakeFromCode);
        TransformOf(limb).SetRotation(Quaternionf(0, 0.38268343F, 0, 0.92387953F));
        CharacterJoint& joint = AddComponent<CharacterJoint>(limb);
        joint.AwakeAfterLoad(kAwakeFromCode);
        return joint;
    }

    static Quaternionf KitDriveOrientation(const CharacterJoint& joint)
    {
        PhysicsKitJointDesc desc(kKitJointD6);
        joint.GetKitJoint()->SaveToDesc(desc);
        return desc.driveOrientation;
    }
};

bool SameCharacterJointParts(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

TEST_F(CharacterJointTargetTest, ANonFiniteTargetIsRefusedAndALargeOneStillNormalises)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Quaternionf rotation;
        bool refused;
        Quaternionf expected; // the unit target when taken
    };
    const Case cases[] = {
        {"NaN part", Quaternionf(nan, 0, 0, 1), true, Quaternionf()},
        {"infinite part", Quaternionf(0, 0, 0, infinity), true, Quaternionf()},
        {"parts whose squares overflow a float", Quaternionf(1e20F, 0, 0, 1e20F), false,
         Quaternionf(0.70710678F, 0, 0, 0.70710678F)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CharacterJoint& joint = MadeLimbJoint();
        ASSERT_NE(joint.GetKitJoint(), nullptr);
        const Quaternionf targetBefore = joint.GetTargetRotation();
        const Quaternionf driveBefore = KitDriveOrientation(joint);
        m_Log.Clear();

        joint.SetTargetRotation(c.rotation);

        const Quaternionf target = joint.GetTargetRotation();
        if (c.refused)
        {
            EXPECT_TRUE(m_Log.HasError(kCharacterJointNotFinite));
            EXPECT_TRUE(SameCharacterJointParts(target, targetBefore)) << "the previous target stays";
            EXPECT_TRUE(SameCharacterJointParts(KitDriveOrientation(joint), driveBefore));
        }
        else
        {
            EXPECT_FALSE(m_Log.HasError(kCharacterJointNotFinite));
            EXPECT_TRUE(CompareApproximately(target, c.expected, 1e-5F));
            const Quaternionf q = joint.GetJointFrameRotation();
            // Either sign is the same rotation.
            EXPECT_TRUE(CompareApproximately(KitDriveOrientation(joint), q * Conjugate(target) * Conjugate(q), 1e-4F));
        }
        DestroyObjectImmediate(joint.GetGameObjectPtr());
    }
}

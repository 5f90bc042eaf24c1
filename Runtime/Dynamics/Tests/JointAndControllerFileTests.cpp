// The joints, the wheel, the ray collider, the character controller and the
// constant force as data files hold them: their type trees name the fields in
// order with their flags, and each written by its own transfer comes back
// through the PersistentManager with the same bytes.
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The names of the tree's direct children, in order.
std::vector<std::string> FieldOrderOf(Object& object)
{
    // Only the direct children are listed, so a nested struct such as m_Limits counts as one name
    // here and its own fields have to be read from that child.
    const TypeTree tree = BuildObjectTree(object, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    return names;
}
} // namespace

TEST_F(PhysicsTest, TheNewClassesNameTheirFieldsInOrder)
{
    // Whole lists are compared, so a field that is missing, added or moved fails its case. The
    // order matters because the data is written field after field.
    const struct
    {
        Object* object;
        std::vector<std::string> fields;
    } cases[] = {
        {&Make<HingeJoint>(),
         {"m_GameObject", "m_ConnectedBody", "m_Anchor", "m_Axis", "m_AutoConfigureConnectedAnchor", "m_ConnectedAnchor", "m_UseSpring",
          "m_Spring", "m_UseMotor", "m_Motor", "m_UseLimits", "m_Limits", "m_BreakForce", "m_BreakTorque", "m_EnableCollision"}},
        {&Make<FixedJoint>(), {"m_GameObject", "m_ConnectedBody", "m_BreakForce", "m_BreakTorque", "m_EnableCollision"}},
        {&Make<SpringJoint>(),
         {"m_GameObject", "m_ConnectedBody", "m_Anchor", "m_AutoConfigureConnectedAnchor", "m_ConnectedAnchor", "m_Spring", "m_Damper",
          "m_MinDistance", "m_MaxDistance", "m_BreakForce", "m_BreakTorque", "m_EnableCollision"}},
        {&Make<CharacterJoint>(),
         {"m_GameObject", "m_ConnectedBody", "m_Anchor", "m_Axis", "m_AutoConfigureConnectedAnchor", "m_ConnectedAnchor", "m_SwingAxis",
          "m_LowTwistLimit", "m_HighTwistLimit", "m_Swing1Limit", "m_Swing2Limit", "m_BreakForce", "m_BreakTorque", "m_EnableCollision"}},
        {&Make<ConfigurableJoint>(),
         {"m_GameObject", "m_ConnectedBody", "m_Anchor", "m_Axis", "m_AutoConfigureConnectedAnchor", "m_ConnectedAnchor",
          "m_SecondaryAxis", "m_XMotion", "m_YMotion", "m_ZMotion", "m_AngularXMotion", "m_AngularYMotion", "m_AngularZMotion",
          "m_LinearLimit", "m_LowAngularXLimit", "m_HighAngularXLimit", "m_AngularYLimit", "m_AngularZLimit", "m_TargetPosition",
          "m_TargetVelocity", "m_XDrive", "m_YDrive", "m_ZDrive", "m_TargetRotation", "m_TargetAngularVelocity", "m_RotationDriveMode",
          "m_AngularXDrive", "m_AngularYZDrive", "m_SlerpDrive", "m_ProjectionMode", "m_ProjectionDistance", "m_ProjectionAngle",
          "m_ConfiguredInWorldSpace", "m_SwapBodies", "m_BreakForce", "m_BreakTorque", "m_EnableCollision"}},
        {&Make<WheelCollider>(),
         {"m_GameObject", "m_Center", "m_Radius", "m_SuspensionDistance", "m_SuspensionSpring", "m_Mass", "m_ForwardFriction",
          "m_SidewaysFriction", "m_Enabled"}},
        {&Make<RaycastCollider>(), {"m_GameObject", "m_Material", "m_IsTrigger", "m_Enabled", "m_Center", "m_Length"}},
        {&Make<CharacterController>(),
         {"m_GameObject", "m_Height", "m_Radius", "m_SlopeLimit", "m_StepOffset", "m_SkinWidth", "m_MinMoveDistance", "m_Center"}},
        {&Make<ConstantForce>(), {"m_GameObject", "m_Enabled", "m_Force", "m_RelativeForce", "m_Torque", "m_RelativeTorque"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldOrderOf(*c.object), c.fields) << c.object->GetClassName();

    HingeJoint& hinge = Make<HingeJoint>();
    const TypeTree tree = BuildObjectTree(hinge, 0);
    // The mask picks out one bit of the flags, so the check holds whatever the other bits are. The
    // reference to the connected body carries it, and the plain float m_BreakForce below does not.
    EXPECT_EQ(tree.FindChild("m_ConnectedBody")->m_MetaFlag & 0x800, 0x800);
    EXPECT_EQ(std::string(tree.FindChild("m_ConnectedBody")->m_Type.c_str()), "PPtr<Rigidbody>");
    EXPECT_EQ(tree.FindChild("m_BreakForce")->m_MetaFlag & 0x800, 0);
    EXPECT_EQ(std::string(tree.FindChild("m_Limits")->m_Type.c_str()), "JointLimits");
    std::vector<std::string> limitFields;
    for (const TypeTree& child : tree.FindChild("m_Limits")->m_Children)
        limitFields.push_back(child.m_Name.c_str());
    // Four fields and no hardness: a hinge's two hardness values have no place in the data, which
    // is why the round trip in the next test expects them back as 0.
    EXPECT_EQ(limitFields, (std::vector<std::string>{"min", "max", "minBounce", "maxBounce"}));
    CharacterController& controller = Make<CharacterController>();
    EXPECT_EQ(BuildObjectTree(controller, 0).m_Version, 2);
}

TEST_F(PhysicsFileTest, TheNewClassesComeBackFromAFileWithTheirBytes)
{
    HingeJoint& hinge = Make<HingeJoint>();
    JointLimits limits;
    limits.min = -15.0F;
    limits.max = 75.0F;
    limits.maxBounce = 0.5F;
    // These two are given values other than 0 on purpose. The reload below must show 0 for both,
    // which would prove nothing if they had started at 0.
    limits.minLimitHardness = 0.7F;
    limits.maxLimitHardness = 0.3F;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    hinge.SetBreakForce(120.0F);
    hinge.SetAxis(Vector3f(0, 1, 0));
    SpringJoint& spring = Make<SpringJoint>();
    spring.SetMaxDistance(3.0F);
    spring.SetEnableCollision(true);
    CharacterJoint& character = Make<CharacterJoint>();
    character.SetSwing1Limit(SoftJointLimit{25.0F, 0.1F, 2.0F, 3.0F});
    ConfigurableJoint& configurable = Make<ConfigurableJoint>();
    configurable.SetSwapBodies(true);
    // The three motion values differ within each group of three, so a mix-up between neighbouring
    // axes would change the bytes.
    configurable.SetMotions(ConfigurableJoint::Motions{0, 1, 2, 0, 1, 2});
    configurable.SetSlerpDrive(JointDrive{3, 10.0F, 1.0F, 50.0F});
    WheelCollider& wheel = Make<WheelCollider>();
    wheel.SetRadius(0.35F);
    wheel.SetSidewaysFriction(WheelFrictionCurve{0.5F, 2.0F, 1.0F, 1.0F, 0.8F});
    RaycastCollider& ray = Make<RaycastCollider>();
    ray.SetLength(2.5F);
    CharacterController& controller = Make<CharacterController>();
    controller.SetStepOffset(0.45F);
    controller.SetCenter(Vector3f(0, 1, 0));
    ConstantForce& push = Make<ConstantForce>();
    push.SetRelativeTorque(Vector3f(1, 2, 3));
    // The position in this list decides the id in the file, index plus one: the hinge is object 1
    // and the controller, seventh in the list, is object 7. The loads at the end of the test use
    // those numbers, so a new entry belongs at the end.
    std::vector<Object*> written = {&hinge, &spring, &character, &configurable, &wheel, &ray, &controller, &push};
    SerializedFileWriter writer;
    for (size_t i = 0; i < written.size(); ++i)
        writer.AddObject(static_cast<int32_t>(i + 1), *written[i]);
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("joints.assets")));
    for (size_t i = 0; i < written.size(); ++i)
    {
        // Loaded as a plain Object, so the class comes from the file and not from the caller; the
        // class id is then compared with that of the object written.
        Object* loaded = Load<Object>("joints.assets", static_cast<int32_t>(i + 1));
        ASSERT_NE(loaded, nullptr) << written[i]->GetClassName();
        EXPECT_EQ(loaded->GetClassID(), written[i]->GetClassID());
        // Writing both objects again compares every stored field at once, without naming them. It
        // cannot notice a value that is never written, so the hardness is looked at separately
        // below.
        EXPECT_EQ(WriteObjectBody(*loaded), WriteObjectBody(*written[i])) << written[i]->GetClassName();
    }
    auto* loadedHinge = Load<HingeJoint>("joints.assets", 1);
    ASSERT_NE(loadedHinge, nullptr);
    // The bytes only show that the two objects agree. Reading some values through their getters
    // also shows that what was set above is what came back.
    EXPECT_EQ(loadedHinge->GetLimits().max, 75.0F);
    EXPECT_EQ(loadedHinge->GetLimits().maxBounce, 0.5F);
    EXPECT_EQ(loadedHinge->GetLimits().minLimitHardness, 0.0F) << "the hardness is never stored";
    EXPECT_EQ(loadedHinge->GetLimits().maxLimitHardness, 0.0F);
    EXPECT_EQ(loadedHinge->GetBreakForce(), 120.0F);
    EXPECT_EQ(Load<CharacterController>("joints.assets", 7)->GetStepOffset(), 0.45F);
}

// Settings data whose layer matrix holds fewer than 32 rows: the missing
// layers collide with every layer, and a controller on one of them still
// asks the manager for its row when it moves.
TEST_F(PhysicsFileTest, AShortLayerMatrixFromDataLetsTheMissingLayersCollideWithAll)
{
    // The bytes start as a complete, valid body of the fixture's manager, so everything ahead of
    // the matrix stays readable and only the matrix is cut.
    std::vector<uint8_t> bytes = WriteObjectBody(*m_Manager);
    constexpr size_t kRows = PhysicsManager::kLayerCount;
    // Makes sure that the cut below leaves at least the row count in place; with fewer bytes the
    // unsigned subtraction would wrap round.
    ASSERT_GT(bytes.size(), kRows * 4 + 4);
    bytes.resize(bytes.size() - kRows * 4); // the matrix is written last: its count, then its rows
    const int32_t noRows = 0;
    // After the cut the last four bytes are the old row count. It is set to 0 to match the rows
    // that are gone; left as it was, it would announce rows that the data no longer holds.
    std::memcpy(bytes.data() + bytes.size() - 4, &noRows, 4);
    SerializedFileWriter writer;
    writer.AddObject(1, static_cast<int16_t>(PhysicsManager::kClassID), bytes);
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("settings.assets")));
    auto* loaded = Load<PhysicsManager>("settings.assets", 1);
    ASSERT_NE(loaded, nullptr);
    // From here on the loaded manager is the one found in the context, so the controller made
    // below gets its layer row from the short data.
    SetManagerInContext(kPhysicsManagerSlot, loaded);
    EXPECT_EQ(loaded->GetLayerCollisionMatrix(), std::vector<uint32_t>(kRows, 0xFFFFFFFFu));

    // The floor is one unit high with its centre at -0.5, so its top lies at y = 0.
    GameObject& floor = MakeObject("Floor", Vector3f(0, -0.5F, 0));
    AddComponent<BoxCollider>(floor).SetSize(Vector3f(10, 1, 10));
    floor.SetLayer(4);
    GameObject& hero = MakeObject("Hero", Vector3f(0, 1.5F, 0));
    hero.SetLayer(9);
    CharacterController& controller = AddComponent<CharacterController>(hero);
    controller.AwakeAfterLoad(kAwakeFromCode);
    ASSERT_NE(controller.GetKitController(), nullptr);
    // A move of 2 down from 1.5 would end at -0.5 if nothing were hit. The hero instead stops near
    // 1.0 with the collision-down bit set, so the two layers do collide although neither had a row
    // in the data.
    EXPECT_NE(controller.Move(Vector3f(0, -2, 0)) & kKitControllerCollisionDown, 0u) << "layer 9 meets layer 4";
    EXPECT_NEAR(TransformOf(hero).GetPosition().y, 1.0F, 0.1F);
}

// Settings data whose gravity is not finite: the kit would refuse it and keep
// its own while the manager reported (and the cloth and controllers used)
// the bad one; the manager takes the default instead, and says so.
TEST_F(PhysicsFileTest, GravityThatIsNotFiniteFromDataIsReplacedByTheDefault)
{
    // Each value lands in a different component through i % 3: NaN in x, positive infinity in y,
    // negative infinity in z. So each round has exactly one bad component, and all three are
    // covered.
    const float kUnusable[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    for (size_t i = 0; i < std::size(kUnusable); ++i)
    {
        std::vector<uint8_t> bytes = WriteObjectBody(*m_Manager);
        ASSERT_GE(bytes.size(), 12u);
        // The gravity comes first: x, y, z.
        std::memcpy(bytes.data() + 4 * (i % 3), &kUnusable[i], 4);
        const std::string file = "gravity" + std::to_string(i) + ".assets";
        SerializedFileWriter writer;
        writer.AddObject(1, static_cast<int16_t>(PhysicsManager::kClassID), bytes);
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(file)));
        // Cleared just before the load, so the count of 1 below belongs to this round alone.
        m_Log.Clear();
        auto* loaded = Load<PhysicsManager>(file.c_str(), 1);
        ASSERT_NE(loaded, nullptr) << i;
        const Vector3f gravity = loaded->GetGravity();
        EXPECT_EQ(gravity.x, 0.0F) << i;
        EXPECT_FLOAT_EQ(gravity.y, -9.81F) << i;
        EXPECT_EQ(gravity.z, 0.0F) << i;
        EXPECT_EQ(CountLogged("Physics gravity must be finite"), 1) << i;
    }
}

// The 3D physics components and materials as the player gets them: written by
// their own write transfer, loaded through the PersistentManager (repaired on
// the way) and written again.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace physics_file_tests
{
// Writes a scene of one falling crate with a box and a body whose streamed
// float at `offset` (after the game object reference: mass, drag, angular
// drag) is `value`; false when it cannot.
bool WriteCrateWithBodyFloat(const std::string& path, size_t offset, float value)
{
    SceneFileBuilder scene;
    GameObject& crate = scene.MakeGameObject("Crate", Vector3f(0, 10, 0));
    scene.AddComponent<BoxCollider>(crate).SetSize(Vector3f(1, 1, 1));
    // The body is attached to the crate by hand instead of through the builder's AddComponent,
    // because its bytes are to be changed before they go into the scene.
    auto* body = SceneFileBuilder::Make<Rigidbody>();
    crate.AddComponentInternal(body);
    // The body's reference to its crate has to be written with the identifiers of this scene, so
    // the scene stands in as the mapper during the write. The mapper is global; it is put back
    // before the size check, so both ways out of the function leave it as it was.
    PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
    SetPersistentReferenceMapper(&scene);
    std::vector<uint8_t> bytes = WriteObjectBody(*body);
    SetPersistentReferenceMapper(previous);
    // The float needs 4 whole bytes: for offset 16 the body must have at least 20.
    if (bytes.size() < offset + 4)
        return false;
    // Overwriting the bytes goes round the setters, so NaN, infinity and negative values reach the
    // file exactly as given.
    std::memcpy(bytes.data() + offset, &value, 4);
    scene.AddWithBody(*body, bytes);
    return scene.Write(path);
}
} // namespace physics_file_tests

TEST_F(PhysicsFileTest, ATooSmallMassIsRaisedOnTheWayIn)
{
    Rigidbody& body = Make<Rigidbody>();
    std::vector<uint8_t> bytes = WriteObjectBody(body);
    // After the game object reference: the mass.
    const float tiny = 1e-9F;
    // The reference takes the first 8 bytes, which puts the mass at 8, the drag at 12 and the
    // angular drag at 16. The value is placed in the bytes so that the load is what has to raise
    // it.
    std::memcpy(bytes.data() + 8, &tiny, 4);
    SerializedFileWriter writer;
    writer.AddObject(1, Rigidbody::kClassID, bytes);
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("bodies.assets")));
    Rigidbody* loaded = Load<Rigidbody>("bodies.assets", 1);
    ASSERT_NE(loaded, nullptr);
    // 1e-9 comes back as 1e-7, the smallest mass the load lets through.
    EXPECT_EQ(loaded->GetMass(), 1e-7F);
}

// A damping or mass the kit refuses would leave a loaded body without its
// actor: its box would stand still as a static shape.
TEST_F(PhysicsFileTest, ABodyWithAnUnusableDragOrMassFromItsFileStillFalls)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const char* const dragMessage = "Rigidbody drag must be a finite number of 0 or more; 0 is used.";
    const char* const angularMessage = "Rigidbody angular drag must be a finite number of 0 or more; 0 is used.";
    const struct
    {
        size_t offset; // after the game object reference: mass, drag, angular drag
        float value;
        // Unusable drags fall back to 0, but an infinite mass falls back to 1.
        float kept;
        const char* message;
    } cases[] = {{12, -1.0F, 0.0F, dragMessage},
                 {12, nan, 0.0F, dragMessage},
                 {16, -0.5F, 0.0F, angularMessage},
                 {16, infinity, 0.0F, angularMessage},
                 {8, infinity, 1.0F, "Rigidbody mass must be a finite number; 1 is used."}};
    int fileIndex = 0;
    for (const auto& c : cases)
    {
        const std::string file = "bodies" + std::to_string(fileIndex++) + ".scene";
        ASSERT_TRUE(physics_file_tests::WriteCrateWithBodyFloat(m_Folder.File(file), c.offset, c.value));
        m_Log.Clear();
        ASSERT_TRUE(LoadAndAwake(file));
        std::vector<Object*> bodies;
        FindAllObjectsOfClass(Rigidbody::kClassID, &bodies, false);
        // Searches everything that is loaded, so a crate left over from an earlier case would make
        // this 2.
        ASSERT_EQ(bodies.size(), 1u) << c.offset << " " << c.value;
        auto& body = *static_cast<Rigidbody*>(bodies[0]);
        ASSERT_NE(body.GetActor(), nullptr) << c.offset << " " << c.value;
        EXPECT_TRUE(body.IsInMainScene());
        const PhysicsKitActor& actor = *body.GetActor();
        // Picks the field that the offset stands for, once from the component and once from the
        // kit's actor. Comparing both catches a repair that mends the stored value but still hands
        // the broken one to the simulation.
        const float stored = c.offset == 8 ? body.GetMass() : c.offset == 12 ? body.GetDrag() : body.GetAngularDrag();
        const float simulated = c.offset == 8    ? actor.GetMass()
                                : c.offset == 12 ? actor.GetLinearDamping()
                                                 : actor.GetAngularDamping();
        EXPECT_EQ(stored, c.kept) << c.offset << " " << c.value;
        EXPECT_FLOAT_EQ(simulated, c.kept) << c.offset << " " << c.value;
        EXPECT_EQ(CountLogged(c.message), 1) << c.offset << " " << c.value;
        // The crate starts at y = 10 and has to lose more than 0.1 in ten steps. A box left
        // standing as a static shape would stay at 10.
        for (int step = 0; step < 10; ++step)
            CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        EXPECT_LT(TransformOf(body.GetGameObject()).GetPosition().y, 9.9F) << "the body falls";
        // Both are needed before the next case: the file is let go, and the crate is destroyed
        // together with its body and box.
        m_Files->UnloadFile(file);
        DestroyObjectImmediate(&body.GetGameObject());
    }
}

// The repair of a loaded body logs each unusable value; a log handler that
// destroys the body there leaves the load with the rest of the scene. (Shows
// under AddressSanitizer.)
TEST_F(PhysicsFileTest, ABodyALogHandlerDestroysAtItsRepairMessageIsNotWrittenTo)
{
    const float infinity = std::numeric_limits<float>::infinity();
    // Infinity is unusable for all three fields, so only the offset and the message to react to
    // change from case to case.
    const struct
    {
        size_t offset; // after the game object reference: mass, drag, angular drag
        const char* text;
    } cases[] = {{8, "mass must be a finite number"}, {12, "Rigidbody drag must be"}, {16, "angular drag must be"}};
    int fileIndex = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string file = "repaired" + std::to_string(fileIndex++) + ".scene";
        ASSERT_TRUE(physics_file_tests::WriteCrateWithBodyFloat(m_Folder.File(file), c.offset, infinity));
        {
            // Lives only for this block, so the handler is gone before the checks and the
            // clean-up.
            TestSupport::LogReaction reaction(kLogKindError, c.text, [] {
                // The load has not returned yet and the test has no pointer to the body, so the
                // handler finds it by its class.
                std::vector<Object*> bodies;
                FindAllObjectsOfClass(Rigidbody::kClassID, &bodies, false);
                for (Object* body : bodies)
                    DestroyObjectImmediate(body);
            });
            ASSERT_TRUE(LoadAndAwake(file));
            // Shows that the body went during the load, at the message, and not for some other
            // reason.
            EXPECT_TRUE(reaction.Ran());
        }
        std::vector<Object*> left;
        FindAllObjectsOfClass(Rigidbody::kClassID, &left, false);
        EXPECT_TRUE(left.empty());
        std::vector<Object*> boxes;
        FindAllObjectsOfClass(BoxCollider::kClassID, &boxes, false);
        // The box must outlive its body. Its shape shows that the rest of the crate was still
        // woken after the body had gone.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(static_cast<BoxCollider*>(boxes[0])->GetShape(), nullptr) << "the crate stands as a static box";
        m_Files->UnloadFile(file);
        // The body can no longer lead to the crate, so the box is used to reach it.
        DestroyObjectImmediate(&static_cast<BoxCollider*>(boxes[0])->GetGameObject());
    }
}

TEST_F(PhysicsFileTest, MaterialsAndCollidersKeepTheirBytesAndMaterialsGetAKitMaterial)
{
    PhysicMaterial& material = Make<PhysicMaterial>();
    material.SetName("Rubber");
    material.SetBounciness(0.75F);
    // The length is deliberately not 1. The kit gets the normalised (0, 0.6, 0.8), but the
    // component has to keep (0, 3, 4), or the byte comparison below would fail.
    material.SetFrictionDirection2(Vector3f(0, 3, 4));
    BoxCollider& box = Make<BoxCollider>();
    box.SetSize(Vector3f(1, 2, 3));
    box.SetCenter(Vector3f(4, 5, 6));
    box.SetIsTrigger(true);
    CapsuleCollider& capsule = Make<CapsuleCollider>();
    capsule.SetDirection(2);
    capsule.SetHeight(7.0F);
    SerializedFileWriter writer;
    writer.AddObject(1, material);
    writer.AddObject(2, box);
    writer.AddObject(3, capsule);
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("level.assets")));

    PhysicMaterial* rubber = Load<PhysicMaterial>("level.assets", 1);
    ASSERT_NE(rubber, nullptr);
    EXPECT_STREQ(rubber->GetName(), "Rubber");
    // Writing the loaded object again and comparing whole bodies covers fields that have no check
    // of their own here.
    EXPECT_EQ(WriteObjectBody(*rubber), WriteObjectBody(material));
    ASSERT_NE(rubber->GetKitMaterial(), nullptr) << "woken after loading";
    BoxCollider* loadedBox = Load<BoxCollider>("level.assets", 2);
    ASSERT_NE(loadedBox, nullptr);
    EXPECT_EQ(loadedBox->GetSize(), Vector3f(1, 2, 3));
    EXPECT_TRUE(loadedBox->GetIsTrigger());
    EXPECT_EQ(WriteObjectBody(*loadedBox), WriteObjectBody(box));
    CapsuleCollider* loadedCapsule = Load<CapsuleCollider>("level.assets", 3);
    ASSERT_NE(loadedCapsule, nullptr);
    EXPECT_EQ(loadedCapsule->GetDirection(), 2);
    EXPECT_EQ(WriteObjectBody(*loadedCapsule), WriteObjectBody(capsule));
}

// Needs no file: the trees are built from objects in memory.
TEST_F(PhysicsTest, TheTypeTreesNameTheFieldsWithTheirFlags)
{
    BoxCollider& box = Make<BoxCollider>();
    const TypeTree tree = BuildObjectTree(box, 0);
    const struct
    {
        const char* name;
        const char* type;
        FieldMetaFlags flags;
    } fields[] = {{"m_Material", "PPtr<PhysicMaterial>", 2048}, {"m_IsTrigger", "bool", 2048}, {"m_Enabled", "bool", 257},
                  {"m_Size", "Vector3f", 2048},                {"m_Center", "Vector3f", 0}};
    for (const auto& field : fields)
    {
        // Asserted, since the node is dereferenced right after.
        const TypeTree* node = tree.FindChild(field.name);
        ASSERT_NE(node, nullptr) << field.name;
        EXPECT_EQ(std::string(node->m_Type.c_str()), field.type) << field.name;
        // Only the listed bits have to be set; a node may carry more. The 0 given for m_Center
        // therefore passes with any flags, and that row really checks just the name and the type.
        EXPECT_EQ(node->m_MetaFlag & field.flags, field.flags) << field.name;
    }
    PhysicsManager& manager = Make<PhysicsManager>();
    const TypeTree managerTree = BuildObjectTree(manager, 0);
    // For the manager the presence of the names is enough; only the layer matrix has its type
    // checked as well.
    for (const char* name : {"m_Gravity", "m_DefaultMaterial", "m_BounceThreshold", "m_SleepVelocity", "m_SleepAngularVelocity",
                             "m_MaxAngularVelocity", "m_MinPenetrationForPenalty", "m_SolverIterationCount", "m_RaycastsHitTriggers",
                             "m_LayerCollisionMatrix"})
        EXPECT_NE(managerTree.FindChild(name), nullptr) << name;
    EXPECT_EQ(std::string(managerTree.FindChild("m_LayerCollisionMatrix")->m_Type.c_str()), "vector");
    PhysicMaterial& material = Make<PhysicMaterial>();
    const TypeTree materialTree = BuildObjectTree(material, 0);
    EXPECT_NE(materialTree.FindChild("bounciness"), nullptr);
    EXPECT_NE(materialTree.FindChild("frictionDirection2"), nullptr);
}

TEST_F(PhysicsFileTest, AMeshColliderKeepsItsFlagsThroughAFile)
{
    // No mesh is set, so the reference has to come back as 0 next to the two flags.
    MeshCollider& collider = Make<MeshCollider>();
    collider.SetConvex(true);
    collider.SetSmoothSphereCollisions(true);
    SerializedFileWriter writer;
    writer.AddObject(2, collider);
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("meshes.assets")));

    MeshCollider* loaded = Load<MeshCollider>("meshes.assets", 2);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->GetConvex());
    EXPECT_TRUE(loaded->GetSmoothSphereCollisions());
    EXPECT_EQ(loaded->GetSharedMesh(), 0);
    EXPECT_EQ(WriteObjectBody(*loaded), WriteObjectBody(collider));

    const TypeTree tree = BuildObjectTree(collider, 0);
    for (const char* name : {"m_Material", "m_IsTrigger", "m_Enabled", "m_SmoothSphereCollisions", "m_Convex", "m_Mesh"})
        EXPECT_NE(tree.FindChild(name), nullptr) << name;
    EXPECT_EQ(std::string(tree.FindChild("m_Mesh")->m_Type.c_str()), "PPtr<Mesh>");
    // The two flags are bytes side by side, padded to 4 before the reference.
    MeshCollider& plain = Make<MeshCollider>();
    const std::vector<uint8_t> flagged = WriteObjectBody(collider);
    const std::vector<uint8_t> unflagged = WriteObjectBody(plain);
    // The loop below indexes both arrays by the size of the first.
    ASSERT_EQ(flagged.size(), unflagged.size());
    // Collects the offsets at which the two bodies differ. The colliders differ only in the two
    // flags, so these offsets are where the flags are stored, found without assuming a fixed
    // position.
    std::vector<size_t> differing;
    for (size_t i = 0; i < flagged.size(); ++i)
    {
        if (flagged[i] != unflagged[i])
            differing.push_back(i);
    }
    ASSERT_EQ(differing.size(), 2u);
    EXPECT_EQ(differing[1], differing[0] + 1);
    // If the first flag is at offset k, k is a multiple of 4, the second is at k + 1, and k + 2
    // and k + 3 are zero padding, so whatever follows starts at k + 4.
    EXPECT_EQ(differing[0] % 4, 0u);
    EXPECT_EQ(flagged[differing[0] + 2], 0);
    EXPECT_EQ(flagged[differing[0] + 3], 0);
    EXPECT_EQ(tree.m_Version, 2);
}

// The 2D classes as the player gets them: written into a data file by their
// own write transfer, loaded through the PersistentManager (repaired on the
// way), and written again.
#include <limits>
#include <vector>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using Physics2DFileTest = Physics2DFileFixture;
} // namespace

// The body goes in as a live object and the material as edited bytes, so both forms the writer
// accepts are covered. Each loaded object is then written once more and compared byte for byte,
// which also covers fields that have no getter check here.
TEST_F(Physics2DFileTest, RigidbodiesAndMaterialsWrittenLoadedAndWrittenAgainKeepTheirBytes)
{
    Rigidbody2D& body = Make<Rigidbody2D>();
    body.SetMass(3.5f);
    body.SetLinearDrag(0.5f);
    body.SetGravityScale(-2.0f);
    body.SetInterpolation(Rigidbody2D::kExtrapolate);
    body.SetSleepingMode(Rigidbody2D::kStartAsleep);
    body.SetCollisionDetection(Rigidbody2D::kContinuous);
    body.SetIsKinematic(true);
    PhysicsMaterial2D& material = Make<PhysicsMaterial2D>();
    material.SetName("Ice");
    std::vector<uint8_t> materialBytes = WriteObjectBody(material);
    // The material's data ends with two floats, friction and then bounciness, so eight bytes
    // before the end is the friction. The object itself keeps its old value; only the bytes passed
    // to the writer carry 0.05.
    SetFloatAt(materialBytes, materialBytes.size() - 8, 0.05f);

    SerializedFileWriter writer;
    writer.AddObject(1, body);
    writer.AddObject(2, PhysicsMaterial2D::kClassID, materialBytes);
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("level.assets")));
    const std::vector<uint8_t> bodyBytes = WriteObjectBody(body);

    Rigidbody2D* loaded = Load<Rigidbody2D>("level.assets", 1);
    ASSERT_NE(loaded, nullptr);
    // Loading must build a second object. If it handed back the original, the comparisons below
    // would only compare the body with itself.
    EXPECT_NE(loaded, &body);
    EXPECT_EQ(loaded->GetMass(), 3.5f);
    EXPECT_EQ(loaded->GetInterpolation(), Rigidbody2D::kExtrapolate);
    EXPECT_TRUE(loaded->GetIsKinematic());
    EXPECT_EQ(WriteObjectBody(*loaded), bodyBytes);

    PhysicsMaterial2D* ice = Load<PhysicsMaterial2D>("level.assets", 2);
    ASSERT_NE(ice, nullptr);
    EXPECT_STREQ(ice->GetName(), "Ice");
    EXPECT_FLOAT_EQ(ice->GetFriction(), 0.05f);
    EXPECT_EQ(WriteObjectBody(*ice), materialBytes);
}

TEST_F(Physics2DFileTest, OutOfRangeAndNonFiniteValuesAreRepairedOnTheWayIn)
{
    Rigidbody2D& body = Make<Rigidbody2D>();
    std::vector<uint8_t> bodyBytes = WriteObjectBody(body);
    // After the game object reference: mass, drags, gravity scale, then the bytes.
    SetFloatAt(bodyBytes, 8, 0.0f);
    SetFloatAt(bodyBytes, 12, std::numeric_limits<float>::quiet_NaN());
    // The reference takes 8 bytes and the four floats 16, so the single-byte fields start at
    // offset 24 and these three sit at 26, 27 and 28. A new serialized field before them shifts
    // every offset here.
    bodyBytes[8 + 16 + 2] = 7;  // interpolation
    bodyBytes[8 + 16 + 3] = 9;  // sleeping mode
    bodyBytes[8 + 16 + 4] = 5;  // collision detection
    PhysicsMaterial2D& material = Make<PhysicsMaterial2D>();
    std::vector<uint8_t> materialBytes = WriteObjectBody(material);
    SetFloatAt(materialBytes, materialBytes.size() - 8, -1.0f);
    SetFloatAt(materialBytes, materialBytes.size() - 4, 250000.0f);

    SerializedFileWriter writer;
    writer.AddObject(1, Rigidbody2D::kClassID, bodyBytes);
    writer.AddObject(2, PhysicsMaterial2D::kClassID, materialBytes);
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("odd.assets")));

    Rigidbody2D* loaded = Load<Rigidbody2D>("odd.assets", 1);
    ASSERT_NE(loaded, nullptr);
    // A mass of zero is raised to the smallest allowed one, 0.0001.
    EXPECT_FLOAT_EQ(loaded->GetMass(), 0.0001f);
    EXPECT_EQ(loaded->GetLinearDrag(), 0.0f) << "NaN passes every clamp; it takes the default";
    EXPECT_EQ(loaded->GetInterpolation(), 0);
    // Invalid choices are not all repaired to the same value: 7 and 5 come back as 0, but the
    // sleeping mode 9 comes back as 1.
    EXPECT_EQ(loaded->GetSleepingMode(), 1);
    EXPECT_EQ(loaded->GetCollisionDetection(), 0);
    PhysicsMaterial2D* loadedMaterial = Load<PhysicsMaterial2D>("odd.assets", 2);
    ASSERT_NE(loadedMaterial, nullptr);
    EXPECT_EQ(loadedMaterial->GetFriction(), 0.0f);
    // Friction and bounciness are clamped to the nearer bound: -1 rises to 0 and 250000 drops to
    // 100000.
    EXPECT_EQ(loadedMaterial->GetBounciness(), 100000.0f);
}

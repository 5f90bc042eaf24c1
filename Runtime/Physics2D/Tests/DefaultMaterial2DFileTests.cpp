// The settings' default material as the player gets it: the settings and a
// material loaded from one data file, then colliders built with and without
// a material of their own.
#include <cstring>
#include <vector>
#include "Runtime/Core/Files.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using DefaultMaterial2DFileTest = Physics2DFileFixture;

constexpr int32_t kDefaultMaterial2DPathId = 2;
constexpr int32_t kOwnMaterial2DPathId = 3;
constexpr int32_t kMissingMaterial2DPathId = 9;

// A material's body with the given values (an empty name first).
std::vector<uint8_t> DefaultMaterial2DBytes(float friction, float bounciness)
{
    std::vector<uint8_t> bytes(12, 0);
    std::memcpy(bytes.data() + 4, &friction, 4);
    std::memcpy(bytes.data() + 8, &bounciness, 4);
    return bytes;
}

// The settings' body with its default material pointing at `pathId` of the
// same file (file id 0); it follows the gravity.
std::vector<uint8_t> Settings2DBytesReferring(Physics2DSettings& settings, int32_t pathId)
{
    std::vector<uint8_t> bytes = WriteObjectBody(settings);
    const int32_t reference[2] = {0, pathId};
    std::memcpy(bytes.data() + 8, reference, sizeof(reference));
    return bytes;
}
} // namespace

TEST_F(DefaultMaterial2DFileTest, CollidersWithoutAMaterialTakeTheLoadedSettingsDefaultOne)
{
    const struct
    {
        const char* name;
        int32_t defaultPathId;
        bool ownMaterial;
        float friction;
        float restitution;
    } cases[] = {
        {"the settings' default material", kDefaultMaterial2DPathId, false, 0.1f, 0.7f},
        {"an own material wins over the default", kDefaultMaterial2DPathId, true, 0.25f, 0.5f},
        {"a default that is not in the file", kMissingMaterial2DPathId, false, 0.4f, 0.0f},
    };
    int fileIndex = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = "settings" + std::to_string(fileIndex++) + ".assets";
        SerializedFileWriter writer;
        writer.AddObject(1, Physics2DSettings::kClassID, Settings2DBytesReferring(*m_Settings, c.defaultPathId));
        writer.AddObject(kDefaultMaterial2DPathId, PhysicsMaterial2D::kClassID, DefaultMaterial2DBytes(0.1f, 0.7f));
        writer.AddObject(kOwnMaterial2DPathId, PhysicsMaterial2D::kClassID, DefaultMaterial2DBytes(0.25f, 0.5f));
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(file)));

        Physics2DSettings* loaded = Load<Physics2DSettings>(file.c_str(), 1);
        ASSERT_NE(loaded, nullptr);
        SetManagerInContext(kPhysics2DSettingsSlot, loaded);
        ASSERT_EQ(Physics2DSettings::Get(), loaded);

        GameObject& gameObject = MakeGameObject("Crate");
        BoxCollider2D& box = AddCollider<BoxCollider2D>(gameObject);
        if (c.ownMaterial)
        {
            PhysicsMaterial2D* own = Load<PhysicsMaterial2D>(file.c_str(), kOwnMaterial2DPathId);
            ASSERT_NE(own, nullptr);
            box.SetMaterial(own->GetInstanceID());
            // A new material shows from the next rebuild.
            box.SetSize(Vector2f(2.0f, 2.0f));
        }
        const b2Fixture* fixture = OnlyFixture(box);
        ASSERT_NE(fixture, nullptr);
        EXPECT_FLOAT_EQ(fixture->GetFriction(), c.friction);
        EXPECT_FLOAT_EQ(fixture->GetRestitution(), c.restitution);
        SetManagerInContext(kPhysics2DSettingsSlot, m_Settings);
    }
}

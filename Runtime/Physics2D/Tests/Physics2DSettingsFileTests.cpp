// Physics2DSettings as the player gets them: read with the other global
// managers from the global managers file; their class start-up brings the
// module's world up, and waking the loaded settings hands it their gravity.
#include <box2d/box2d.h>
#include <cstring>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Persistence/TestSupport/GlobalManagersFileFixture.h"

namespace
{
class Physics2DSettingsLoadedFromFile : public GlobalManagersFileFixture
{
protected:
    Physics2DSettingsLoadedFromFile() : GlobalManagersFileFixture("physics2d-settings-from-file") {}
    void SetUp() override { StartWithManager(kPhysics2DSettingsSlot, &Physics2DSettings::RegisterClassCallbacks); }
};
} // namespace

TEST_F(Physics2DSettingsLoadedFromFile, GiveTheWorldTheirGravityAndKeepTheirValues)
{
    ASSERT_NE(Physics2DModule::GetWorld(), nullptr) << "the class start-up made the world";
    EXPECT_FLOAT_EQ(Physics2DModule::GetWorld()->GetGravity().y, -9.81f);

    Physics2DSettings& written = *static_cast<Physics2DSettings*>(manager_test::Create(Physics2DSettings::kClassID));
    std::vector<uint8_t> bytes = WriteObjectBody(written);
    DeleteObject(&written);
    const float gravity[2] = {2.0f, -3.0f};
    std::memcpy(bytes.data(), gravity, sizeof(gravity));
    const int32_t iterations[2] = {0, 6};  // the first is repaired to 1
    std::memcpy(bytes.data() + 16, iterations, sizeof(iterations));
    LoadGlobalManagers(Physics2DSettings::kClassID, bytes);

    const Physics2DSettings* settings = Physics2DSettings::Get();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetGravity(), Vector2f(2.0f, -3.0f));
    EXPECT_EQ(settings->GetVelocityIterations(), 1);
    EXPECT_EQ(settings->GetPositionIterations(), 6);
    const b2Vec2 worldGravity = Physics2DModule::GetWorld()->GetGravity();
    EXPECT_EQ(worldGravity.x, 2.0f);
    EXPECT_EQ(worldGravity.y, -3.0f);
}

TEST_F(Physics2DSettingsLoadedFromFile, HoldAHugeSolverIterationCountToAHundred)
{
    Physics2DSettings& written = *static_cast<Physics2DSettings*>(manager_test::Create(Physics2DSettings::kClassID));
    std::vector<uint8_t> bytes = WriteObjectBody(written);
    DeleteObject(&written);
    // Left as read, every fixed step would run the solver two billion times.
    const int32_t iterations[2] = {2000000000, 7};
    std::memcpy(bytes.data() + 16, iterations, sizeof(iterations));
    const TestSupport::LogCapture log;
    LoadGlobalManagers(Physics2DSettings::kClassID, bytes);

    const Physics2DSettings* settings = Physics2DSettings::Get();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetVelocityIterations(), 100);
    EXPECT_EQ(settings->GetPositionIterations(), 7);
    EXPECT_EQ(log.CountContaining("m_VelocityIterations"), 1u);
    EXPECT_EQ(log.CountContaining("m_PositionIterations"), 0u);
}

// The physics settings as the player gets them: read with the other global
// managers from the global managers file. The class start-up of the manager
// starts the module; the fields the kit holds go through its SDK parameters.
#include <cmath>
#include <cstring>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestHooks.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Persistence/TestSupport/GlobalManagersFileFixture.h"

namespace
{
void RegisterManagerAndMaterial()
{
    PhysicsManager::RegisterClassCallbacks();
    PhysicMaterial::RegisterClassCallbacks();
}

// The kit-held floats follow each other in the data: bounce threshold, the
// two sleep speeds, the maximum angular speed and the skin width, then the
// solver iterations.
size_t KitFieldsOffset(const std::vector<uint8_t>& bytes, float bounce, float sleep)
{
    for (size_t i = 0; i + 8 <= bytes.size(); i += 4)
    {
        float a;
        float b;
        std::memcpy(&a, bytes.data() + i, 4);
        std::memcpy(&b, bytes.data() + i + 4, 4);
        if (std::fabs(a - bounce) < 1e-6F && std::fabs(b - sleep) < 1e-6F)
            return i;
    }
    ADD_FAILURE() << "the kit fields were not found";
    return 0;
}

float FloatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    float value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

class PhysicsSettingsFromFile : public GlobalManagersFileFixture
{
protected:
    PhysicsSettingsFromFile() : GlobalManagersFileFixture("physics-settings-from-file") {}
    void SetUp() override { StartWithManager(kPhysicsManagerSlot, &RegisterManagerAndMaterial); }
    void TearDown() override
    {
        GlobalManagersFileFixture::TearDown();
        CallAllClassCleanups();
    }

    // A manager written with the SDK parameters set as the data should hold
    // them, with `edit` applied to its bytes.
    std::vector<uint8_t> WrittenManager(const std::function<void(PhysicsManager&)>& setUp = {})
    {
        PhysicsKitSDK& sdk = *GetPhysicsSDK();
        sdk.SetParameter(kKitParameterBounceThreshold, -2.0F);
        sdk.SetParameter(kKitParameterDefaultSleepLinearVelocitySquared, 0.15F * 0.15F);
        auto& written = *static_cast<PhysicsManager*>(manager_test::Create(PhysicsManager::kClassID));
        if (setUp)
            setUp(written);
        std::vector<uint8_t> bytes = WriteObjectBody(written);
        DeleteObject(&written);
        // The loading must put them back.
        sdk.SetParameter(kKitParameterBounceThreshold, -5.0F);
        sdk.SetParameter(kKitParameterDefaultSleepLinearVelocitySquared, 1.0F);
        return bytes;
    }

    int32_t LoadedSolverIterations(int32_t stored)
    {
        std::vector<uint8_t> bytes = WrittenManager();
        const size_t offset = KitFieldsOffset(bytes, 2.0F, 0.15F);
        std::memcpy(bytes.data() + offset + 20, &stored, 4);
        LoadGlobalManagers(PhysicsManager::kClassID, bytes);
        return GetPhysicsManager() != nullptr ? GetPhysicsManager()->GetSolverIterationCount() : -1;
    }
};
} // namespace

TEST_F(PhysicsSettingsFromFile, KitHeldFieldsGoThroughTheSdkParameters)
{
    ASSERT_NE(GetPhysicsSDK(), nullptr) << "the class start-up started the kit";
    LoadGlobalManagers(PhysicsManager::kClassID, WrittenManager());
    PhysicsManager* manager = GetPhysicsManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_FLOAT_EQ(GetPhysicsSDK()->GetParameter(kKitParameterBounceThreshold), -2.0F);
    EXPECT_NEAR(GetPhysicsSDK()->GetParameter(kKitParameterDefaultSleepLinearVelocitySquared), 0.0225F, 1e-7F);
    const std::vector<uint8_t> again = WriteObjectBody(*manager);
    const size_t offset = KitFieldsOffset(again, 2.0F, 0.15F);
    EXPECT_FLOAT_EQ(FloatAt(again, offset), 2.0F) << "written back as it was read";
}

// One load per engine run: the file's objects stay loaded.
TEST_F(PhysicsSettingsFromFile, NoSolverIterationsLoadAsOne)
{
    EXPECT_EQ(LoadedSolverIterations(0), 1);
}

TEST_F(PhysicsSettingsFromFile, FiveHundredSolverIterationsLoadAsAHundred)
{
    EXPECT_EQ(LoadedSolverIterations(500), 100);
}

TEST_F(PhysicsSettingsFromFile, SolverIterationsInRangeLoadUnchanged)
{
    EXPECT_EQ(LoadedSolverIterations(12), 12);
}

TEST_F(PhysicsSettingsFromFile, OnlyTheUpperTriangleOfTheLayerMatrixCounts)
{
    LoadGlobalManagers(PhysicsManager::kClassID, WrittenManager([](PhysicsManager& manager) {
        manager.SetLayerCollisionRow(0, ~(1u << 5));  // 0 and 5 apart, whatever row 5 says
        manager.SetLayerCollisionRow(3, 0xFFFFFFFFu); // 3 and 7 collide, whatever row 7 says
        manager.SetLayerCollisionRow(7, ~(1u << 3));
    }));
    PhysicsKitScene& scene = *GetMainPhysicsScene();
    EXPECT_FALSE(scene.GetGroupCollisionFlag(0, 5));
    EXPECT_FALSE(scene.GetGroupCollisionFlag(5, 0));
    EXPECT_TRUE(scene.GetGroupCollisionFlag(3, 7));
    EXPECT_TRUE(scene.GetGroupCollisionFlag(7, 3));
    EXPECT_TRUE(scene.GetGroupCollisionFlag(5, 5));
}

namespace
{
class PhysicsSettingsWithoutKit : public PhysicsSettingsFromFile
{
protected:
    void SetUp() override
    {
        SetPhysicsKitStartFailures(true, false);
        PhysicsSettingsFromFile::SetUp();
        SetPhysicsKitStartFailures(false, false);
    }
};
} // namespace

TEST_F(PhysicsSettingsWithoutKit, TheSkinWidthIsWrittenAsOne)
{
    ASSERT_EQ(GetPhysicsSDK(), nullptr);
    auto& manager = *static_cast<PhysicsManager*>(manager_test::Create(PhysicsManager::kClassID));
    const std::vector<uint8_t> bytes = WriteObjectBody(manager);
    DeleteObject(&manager);
    const size_t offset = KitFieldsOffset(bytes, 2.0F, 0.15F);
    EXPECT_EQ(FloatAt(bytes, offset + 16), 1.0F);
    // Read back without a kit: nothing to hand the values to, nothing breaks.
    LoadGlobalManagers(PhysicsManager::kClassID, bytes);
    ASSERT_NE(GetPhysicsManager(), nullptr);
    EXPECT_EQ(GetPhysicsManager()->GetSolverIterationCount(), 6);
}

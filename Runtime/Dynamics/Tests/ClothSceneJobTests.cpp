// Cloth scenes stepped as jobs on worker threads give exactly the vertices
// the same scenes give stepped one after another.
#include <gtest/gtest.h>
#include "Runtime/Dynamics/TestSupport/ClothSceneSet.h"

namespace
{
// Steps two equal sets of cloth scenes for 20 frames, one set in turn and the other as jobs on a
// scheduler with four workers, and then compares their written vertices pair by pair. The sink
// drops the kit's reports and is declared before the SDK that is given its address, so it outlives
// it. Both sets sit in an inner block, so they are gone before cooking is closed and the SDK
// released.
class ClothSceneJobSink final : public PhysicsKitErrorSink
{
public:
    void ReportError(int, const char*, const char*, int) override {}
    int ReportAssertionViolation(const char*, const char*, int) override { return 0; }
    void Print(const char*) override {}
};

TEST(ClothSceneJobs, EightScenesOnFourWorkersMatchTheSerialSteps)
{
    ClothSceneJobSink sink;
    PhysicsKitSDK* sdk = CreatePhysicsKitSDK(&sink);
    ASSERT_NE(sdk, nullptr);
    ASSERT_TRUE(InitPhysicsKitCooking(&sink));
    {
        ClothSceneSet serial(*sdk, 8, 8);
        ClothSceneSet parallel(*sdk, 8, 8);
        JobScheduler scheduler(4, JobScheduler::kDefaultGroupCount, -1);
        for (int frame = 0; frame < 20; ++frame)
        {
            serial.StepSerially(1.0F / 60.0F);
            parallel.StepAsJobs(scheduler, 1.0F / 60.0F);
        }
        for (size_t s = 0; s < 8; ++s)
        {
            const auto& a = *serial.Sheets()[s];
            const auto& b = *parallel.Sheets()[s];
            ASSERT_EQ(a.written, 81u);
            ASSERT_EQ(a.written, b.written);
            // The comparison is exact, without a tolerance: a result that depended on the order in
            // which workers finish would differ in the last bits first.
            for (size_t i = 0; i < a.positions.size(); ++i)
                ASSERT_EQ(a.positions[i], b.positions[i]) << "scene " << s << " vertex " << i;
            EXPECT_LT(a.positions[80].y, -0.5F) << "the sheets hang and move";
        }
    }
    ClosePhysicsKitCooking();
    ReleasePhysicsKitSDK(sdk);
}
} // namespace

// The particle system renderer's stretch factors as a damaged file gives
// them: each one that is no finite number is taken as 0 and named in an error.
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using ParticleRendererScaleFileTest = particle_test::ParticleSceneTest;

// Each row drives one scale through a write and a read into a second renderer, so the value
// reaches CheckConsistency the way stored data does.
TEST_F(ParticleRendererScaleFileTest, EachStretchScaleThatIsNoFiniteNumberIsNamedInAnErrorAndTakenAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const char* const names[3] = {"m_CameraVelocityScale", "m_VelocityScale", "m_LengthScale"};
    // The scale number indexes both names and read, so those two arrays must keep the same order.
    struct Case
    {
        int scale;
        float stored, expected;
        size_t errors;
    };
    // The last three rows hold finite values, one of them negative: sign alone must not trigger
    // the replacement or an error.
    const Case cases[] = {{0, nan, 0.0F, 1}, {0, inf, 0.0F, 1}, {1, -inf, 0.0F, 1}, {1, nan, 0.0F, 1}, {2, inf, 0.0F, 1},
                          {2, -inf, 0.0F, 1}, {0, 0.5F, 0.5F, 0}, {1, -0.25F, -0.25F, 0}, {2, 3.5F, 3.5F, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << names[c.scale] << " stored " << c.stored);
        ParticleSystemRenderer& written = Make<ParticleSystemRenderer>();
        // The two scales not under test must be finite, or they would add errors of their own to
        // the count.
        written.ResetToDefaults();
        if (c.scale == 0)
        {
            written.SetCameraVelocityScale(c.stored);
        }
        else if (c.scale == 1)
        {
            written.SetVelocityScale(c.stored);
        }
        else
        {
            written.SetLengthScale(c.stored);
        }
        ParticleSystemRenderer& loaded = Make<ParticleSystemRenderer>();
        const std::vector<uint8_t> bytes = WriteObjectBytes(written, 0);
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { loaded.ReadObjectData(transfer); }));
        {
            // Capturing starts after the read, so only messages from CheckConsistency count. Equal
            // total and named counts mean that no other message was logged.
            TestSupport::LogCapture log;
            loaded.CheckConsistency();
            EXPECT_EQ(log.Count(), c.errors);
            EXPECT_EQ(log.CountContaining(std::string("ParticleSystemRenderer: ") + names[c.scale]), c.errors);
        }
        const float read[3] = {loaded.GetCameraVelocityScale(), loaded.GetVelocityScale(), loaded.GetLengthScale()};
        // A NaN left in place would fail here, since NaN compares unequal to everything.
        EXPECT_EQ(read[c.scale], c.expected);
        DestroyObjectImmediate(&written);
        DestroyObjectImmediate(&loaded);
    }
}
} // namespace

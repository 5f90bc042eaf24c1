// The velocity limit read from a data file: limits that are not numbers take
// the lower bound, as negative ones do, so that no clamped velocity is NaN.
#include <gtest/gtest.h>
#include <limits>
#include "Runtime/Particles/Modules/VelocityModules.h"
#include "Runtime/Particles/Tests/ParticleEngineFixture.h"

namespace
{
using VelocityLimitFileTest = particle_test::ParticleEngineFixture;

TEST_F(VelocityLimitFileTest, EachLimitThatIsNotANumberReadsBackAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* what;
        MinMaxCurve ClampVelocityModule::*curve;
    } cases[] = {
        {"x", &ClampVelocityModule::x},
        {"y", &ClampVelocityModule::y},
        {"z", &ClampVelocityModule::z},
        {"magnitude", &ClampVelocityModule::magnitude},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem* source = Create<ParticleSystem>();
        ClampVelocityModule& written = source->GetClampVelocityModule();
        (written.*c.curve).scalar = nan;
        (written.*c.curve).minMaxState = MinMaxCurve::kScalar;
        ParticleSystem* loaded = RoundTrip(*source);
        ASSERT_NE(loaded, nullptr);
        const ClampVelocityModule& read = loaded->GetClampVelocityModule();
        EXPECT_EQ((read.*c.curve).scalar, 0.0F);
        for (const MinMaxCurve* other : {&read.x, &read.y, &read.z, &read.magnitude})
        {
            if (other != &(read.*c.curve))
            {
                EXPECT_EQ(other->scalar, 1.0F) << "the others keep their value";
            }
        }
    }
}
} // namespace

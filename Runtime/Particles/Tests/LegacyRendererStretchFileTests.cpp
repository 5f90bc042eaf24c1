// The legacy particle renderer's stretch factors as a damaged file gives
// them: read back, checked as after loading, then drawn stretched backward.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Particles/Tests/LegacySceneFixture.h"

namespace
{
using legacy_test::LegacySceneTest;

// Rejects NaN as well as both infinities, which a plain range comparison on NaN could let slip by.
bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Lets one loop treat the renderer's three stretch scales alike, by number instead of by name. The
// enumerators run from 0 to 2 and also index the tables of names and defaults in the test, so
// their order must match those tables.
class LegacyStretchFileTest : public LegacySceneTest
{
protected:
    enum Scale
    {
        kCameraVelocity,
        kVelocity,
        kLength
    };

    // Any number other than the first two reads the length scale, and SetScale below falls through
    // in the same way.
    static float ScaleOf(const ParticleRenderer& renderer, int scale)
    {
        return scale == kCameraVelocity ? renderer.GetCameraVelocityScale()
                                        : scale == kVelocity ? renderer.GetVelocityScale() : renderer.GetLengthScale();
    }
    static void SetScale(ParticleRenderer& renderer, int scale, float value)
    {
        if (scale == kCameraVelocity)
        {
            renderer.SetCameraVelocityScale(value);
        }
        else if (scale == kVelocity)
        {
            renderer.SetVelocityScale(value);
        }
        else
        {
            renderer.SetLengthScale(value);
        }
    }
};

// Takes one scale at a time through the whole path: stored, written out, read back, checked, drawn
// and measured for bounds. The last two steps matter because a single NaN would spread through the
// arithmetic to the vertices and the box.
TEST_F(LegacyStretchFileTest, StretchScalesThatAreNoFiniteNumberAreTakenAsZeroWithAnError)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int scale;
        float stored, expected;
        size_t errors;
    };
    // Each scale gets NaN and both infinities, which must become 0 with one error. The last three
    // rows are finite and must pass unchanged without an error, among them -0.25, so a negative
    // scale is not clamped.
    const Case cases[] = {{kCameraVelocity, nan, 0.0F, 1}, {kCameraVelocity, inf, 0.0F, 1}, {kCameraVelocity, -inf, 0.0F, 1},
                          {kVelocity, nan, 0.0F, 1},       {kVelocity, inf, 0.0F, 1},       {kVelocity, -inf, 0.0F, 1},
                          {kLength, nan, 0.0F, 1},         {kLength, inf, 0.0F, 1},         {kLength, -inf, 0.0F, 1},
                          {kCameraVelocity, 0.5F, 0.5F, 0}, {kVelocity, -0.25F, -0.25F, 0}, {kLength, 3.0F, 3.0F, 0}};
    GameObject& object = MakeWith<EllipsoidParticleEmitter, ParticleRenderer>("Stretched");
    auto& emitter = Get<EllipsoidParticleEmitter>(object);
    emitter.GetSettings().emit = false;
    auto& renderer = Get<ParticleRenderer>(object);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " stored " << c.stored);
        // One renderer serves all the cases, so the previous case is wiped first; the size cap and
        // mode are set after the reset, which could otherwise undo them.
        renderer.ResetToDefaults();
        renderer.SetMaxParticleSize(100.0F);
        renderer.SetRenderMode(kLegacyStretchedBackward);
        float defaults[3];
        for (int k = 0; k < 3; ++k)
            defaults[k] = ScaleOf(renderer, k);
        SetScale(renderer, c.scale, c.stored);

        // Read back as from a file, then checked as the loader checks it.
        const std::vector<uint8_t> bytes = WriteObjectBytes(renderer, 0);
        // Reading must succeed even with a NaN in the bytes: the value is put right by
        // CheckConsistency and does not make the read fail.
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { renderer.ReadObjectData(transfer); }));
        {
            TestSupport::LogCapture log;
            renderer.CheckConsistency();
            const char* const names[3] = {"m_CameraVelocityScale", "m_VelocityScale", "m_LengthScale"};
            EXPECT_EQ(log.Count(), c.errors);
            // The single error must also name the damaged field, so a message about another scale
            // would not pass.
            EXPECT_EQ(log.CountContaining(std::string("ParticleRenderer: ") + names[c.scale]), c.errors);
        }
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(ScaleOf(renderer, k), k == c.scale ? c.expected : defaults[k]) << "scale " << k;
        }

        LegacyParticleArray& particles = emitter.GetParticles();
        particles.Clear();
        LegacyParticle p{};
        p.position = Vector3f(0, 0, 10);
        // A moving particle brings the velocity scale into the quad; at rest, the stretch would
        // have no direction to follow.
        p.velocity = Vector3f(2, 0, 0);
        p.size = 1.0F;
        p.energy = p.startEnergy = 1.0F;
        p.color = PackedColorRGBA(255, 255, 255, 255);
        particles.Append(p);
        emitter.GetInfo().Encapsulate(p.position);

        // Drops the draw of the previous case, so that index 0 below is this one's.
        m_Device.vbo.drawn.clear();
        Draw(renderer);
        ASSERT_EQ(m_Device.vbo.drawn.size(), 1u);
        const std::vector<LegacyParticleVertex> v = m_Device.vbo.Vertices<LegacyParticleVertex>(0);
        ASSERT_EQ(v.size(), 4u);
        for (const LegacyParticleVertex& vertex : v)
        {
            EXPECT_TRUE(IsFiniteVector(vertex.position)) << vertex.position.x << ", " << vertex.position.y << ", " << vertex.position.z;
        }
        // The backward stretch widens the bounds by the tail.
        renderer.MarkBoundsDirty();
        // The box has its own check because the tail is added to it apart from the vertices, so
        // finite corners do not prove finite bounds.
        AABB bounds;
        renderer.GetWorldBounds(bounds);
        EXPECT_TRUE(IsFiniteVector(bounds.GetCenter()) && IsFiniteVector(bounds.GetExtent()));
    }
}
} // namespace

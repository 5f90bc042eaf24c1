// A script log handler runs inside the engine's logging and may destroy the
// particle object that logged: nothing of it is touched afterwards.
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using ParticleLogHandlerDestroyTest = particle_test::ParticleSceneTest;

// Each case round-trips its bad values through bytes, so CheckConsistency meets them in a freshly
// loaded renderer. The handler then destroys that renderer while CheckConsistency is still running
// on it.
TEST_F(ParticleLogHandlerDestroyTest, ARendererDestroyedByTheHandlerOfItsStretchScaleErrorIsNotTouchedAgain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float cameraVelocity, velocity, length;
        const char* destroyOn;
    };
    // Each row names the message that triggers the destruction. In the middle row m_LengthScale is
    // bad as well, so the check still has a second bad field ahead of it when the renderer goes.
    const Case cases[] = {
        {nan, 0.0F, 2.0F, "m_CameraVelocityScale"},
        {0.0F, inf, -inf, "m_VelocityScale"}, // the first of two
        {0.0F, 0.0F, nan, "m_LengthScale"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.destroyOn);
        ParticleSystemRenderer& written = Make<ParticleSystemRenderer>();
        written.ResetToDefaults();
        written.SetCameraVelocityScale(c.cameraVelocity);
        written.SetVelocityScale(c.velocity);
        written.SetLengthScale(c.length);
        const std::vector<uint8_t> bytes = WriteObjectBytes(written, 0);
        // The bytes are held in their own vector, so the writer can go before they are read back.
        DestroyObjectImmediate(&written);
        ParticleSystemRenderer& loaded = Make<ParticleSystemRenderer>();
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { loaded.ReadObjectData(transfer); }));
        // The id is taken while the renderer is alive. Afterwards the reference dangles, and only
        // a lookup by id can tell that the object is gone.
        const InstanceID id = loaded.GetInstanceID();
        TestSupport::LogCapture log;
        {
            TestSupport::LogReaction reaction(kLogKindError, c.destroyOn, [&loaded] { DestroyObjectImmediate(&loaded); });
            loaded.CheckConsistency();
            // Without this a message that never matched would leave the renderer alive and the
            // destruction path untried.
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(id), nullptr);
        EXPECT_EQ(log.CountContaining(std::string("ParticleSystemRenderer: ") + c.destroyOn), 1u);
    }
}

// A prewarm that cannot walk back to its cycle's start (a lifetime of years)
// logs from inside Play: the handler may destroy the system or its game object.
TEST_F(ParticleLogHandlerDestroyTest, ASystemDestroyedByTheHandlerOfItsPrewarmErrorIsNotTouchedAgain)
{
    const char* const prewarmError = "Precision issue while prewarming particle system";
    // The first pass destroys the system alone and leaves its game object standing; the second
    // destroys the game object and the system with it.
    for (const bool wholeGameObject : {false, true})
    {
        SCOPED_TRACE(wholeGameObject ? "game object" : "system");
        particle_test::SystemSpec spec;
        // Floats near 1.0e9 lie 64 apart, so a time of that size cannot register steps of a
        // fraction of a second.
        spec.lifetime = 1.0e9F;
        spec.rate = 10.0F;
        spec.prewarm = true;
        spec.looping = true;
        ParticleSystem& system = MakeSystem("Prewarmed", spec);
        // Pointer, id and address are all taken before Play, because the system reference must not
        // be used once the handler has run.
        GameObject* gameObject = &system.GetGameObject();
        const InstanceID systemId = system.GetInstanceID();
        const ParticleSystem* const systemAddress = &system;
        TestSupport::LogCapture log;
        {
            TestSupport::LogReaction reaction(kLogKindError, prewarmError, [&] {
                if (wholeGameObject)
                {
                    // MakeSystem listed this object in m_Made, and TearDown dereferences every
                    // entry, so it has to leave the list before it is destroyed. In the other pass
                    // the game object survives and stays listed for TearDown.
                    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), gameObject));
                    DestroyObjectImmediate(gameObject);
                }
                else
                {
                    DestroyObjectImmediate(&system);
                }
            });
            system.Play(true);
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(systemId), nullptr);
        EXPECT_EQ(log.CountContaining(prewarmError), 1u);
        // Compared by address only: the system is gone.
        const DynamicArray<ParticleSystem*>& active = ParticleSystem::GetActiveSystems();
        EXPECT_EQ(std::find(active.begin(), active.end(), systemAddress), active.end()) << "not left on the active list";
    }
}
} // namespace

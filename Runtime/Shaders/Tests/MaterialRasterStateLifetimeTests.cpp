// A script that animates a pass's Offset makes a new raster state per
// value. Drawn on the real ES devices, frame after frame, the device keeps
// a bounded number of raster state objects, every draw sets the offset of
// its own value, and the object a material's kept resolution still holds
// survives the sweeps that free the others.
#include <gtest/gtest.h>
#include <algorithm>
#include "Runtime/GfxDevice/RasterStatePool.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Shaders/ShaderPassState.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

using namespace materialtest;

namespace
{
const char kAnimatedOffsetShaderText[] =
    "Shader \"AnimatedOffset\" {\n"
    " Properties { _LifeUnits (\"Units\", Float) = 0 _LifeFactor (\"Factor\", Float) = 0 }\n"
    " SubShader { Pass { Cull Off ZTest Always Offset [_LifeFactor], [_LifeUnits] Color (0, 1, 0, 1) } }\n"
    "}";

class MaterialRasterStateLifetimeTest : public MaterialTest
{
protected:
    // The offset GL holds after the material's pass was set, in one frame.
    void SetPassInFrame(Material& material, float out[2])
    {
        GfxDeviceGLES20& device = *m_Scope.Device();
        device.BeginFrame();
        material.SetPass(0, 0);
        GetGL().GetFloatv(GL_POLYGON_OFFSET_FACTOR, &out[0]);
        GetGL().GetFloatv(GL_POLYGON_OFFSET_UNITS, &out[1]);
        device.EndFrame();
    }
    void TearDown() override
    {
        // A failed check left the real device up: what was made on it goes first.
        if (m_Scope.Device() != nullptr)
        {
            TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID});
            m_Scope.Stop(m_Device.get());
        }
        MaterialTest::TearDown();
    }
    static size_t LiveRasterStates() { return GetCurrentDeviceStateGLES()->rasterStates.Count(); }

    GLESDeviceScope m_Scope;
};

// Levels 2 and 3: the two devices end their frames apart.
TEST_F(MaterialRasterStateLifetimeTest, AnAnimatedOffsetKeepsTheDeviceBoundedAndHeldStatesAlive)
{
    const size_t bound = static_cast<size_t>(Teolin::ShaderPassState::kMaxDeviceStateEntries) +
                         static_cast<size_t>(RasterStatePool::kUnheldKept) + 8;
    const int frames = static_cast<int>(bound) * 3;
    for (int level : {2, 3})
    {
        SCOPED_TRACE(level);
        ASSERT_NO_FATAL_FAILURE(m_Scope.Start(16, level));
        const FastPropertyName units("_LifeUnits");
        const FastPropertyName factor("_LifeFactor");
        Shader& shader = MakeShader(kAnimatedOffsetShaderText);
        ASSERT_NE(shader.GetParsedShader(), nullptr);
        Material& steady = MakeMaterial(shader);
        Material& moving = MakeMaterial(shader);

        // Drawn once: then only its kept resolution holds its raster state.
        steady.SetFloat(units, -7.0F);
        steady.SetFloat(factor, 0.25F);
        float offset[2] = {};
        SetPassInFrame(steady, offset);
        EXPECT_EQ(offset[0], 0.25F);
        EXPECT_EQ(offset[1], -7.0F);

        size_t most = 0;
        int wrong = 0;
        for (int frame = 0; frame < frames; ++frame)
        {
            moving.SetFloat(units, static_cast<float>(frame + 1));
            moving.SetFloat(factor, 0.5F * static_cast<float>(frame));
            SetPassInFrame(moving, offset);
            if (offset[0] != 0.5F * static_cast<float>(frame) || offset[1] != static_cast<float>(frame + 1))
                ++wrong;
            most = std::max(most, LiveRasterStates());
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_LE(most, bound);

        // Its entry left the pass's cache long ago; the state is the same.
        SetPassInFrame(steady, offset);
        EXPECT_EQ(offset[0], 0.25F);
        EXPECT_EQ(offset[1], -7.0F);
        // And the moving one's value of long ago is made again.
        moving.SetFloat(units, 1.0F);
        moving.SetFloat(factor, 0.0F);
        SetPassInFrame(moving, offset);
        EXPECT_EQ(offset[0], 0.0F);
        EXPECT_EQ(offset[1], 1.0F);

        DestroyObjectImmediate(&moving);
        DestroyObjectImmediate(&steady);
        DestroyObjectImmediate(&shader);
        m_Scope.Stop(m_Device.get());
    }
}
} // namespace

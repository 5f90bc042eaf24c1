// Binding the programs of a pass: layouts by fog mode, fog variants asked
// for on first use, and the values buffers handed to the device.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TestSupport/FakePropertySheet.h"

namespace
{
// A concrete program with an empty apply step. The tests compare its address, so nothing it would
// do to a device matters.
class TestProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// Records what the pass binding hands over.
class PassBindingDevice : public NullGfxDevice
{
public:
    // One recorded bind, with the stage as the index into all four arrays. The values are copied
    // out during the call, so a check made later does not depend on how long the caller keeps its
    // buffers.
    struct Bound
    {
        GpuProgram* programs[6];
        const GpuProgramParameters* params[6];
        bool hasValues[6];
        std::vector<float> values[6];
    };
    struct PatchRequest
    {
        GpuProgram* program;
        int fogMode;
        GpuProgramParameters* params;
    };

    // Sets the two inputs of the layout choice on the base device: which renderer it claims to be
    // and the fog mode currently set.
    PassBindingDevice(int renderer, int fogMode)
    {
        m_Renderer = renderer;
        m_FogParams.mode = fogMode;
    }
    // Turns off the flag that a device built here otherwise keeps, so that GraphicsHelper takes
    // its other branch.
    void MakeMainThreadOnly() { m_IsThreadable = false; }

    using NullGfxDevice::PatchFogIntoProgram;
    // Notes the request and returns 0 without touching the layout. A layout found ready at the
    // next bind was therefore not made ready here.
    int PatchFogIntoProgram(GpuProgram& program, int fogMode, GpuProgramParameters& params, ChannelAssigns&) override
    {
        patches.push_back({&program, fogMode, &params});
        return 0;
    }
    void SetShadersRenderThread(const GpuShaderPrograms& programs) override
    {
        // Value-initialised, so a stage without a program or layout is recorded as null and not as
        // leftover memory.
        Bound record{};
        for (int stage = 0; stage < 6; ++stage)
        {
            record.programs[stage] = programs.programs[stage];
            record.params[stage] = programs.params[stage];
            record.hasValues[stage] = programs.values[stage] != nullptr;
            // The byte count comes from the layout, so values without a layout are noted in
            // hasValues but not copied. One four-float vector gives 16 bytes, hence 4 floats.
            if (programs.values[stage] != nullptr && programs.params[stage] != nullptr)
            {
                record.values[stage].resize(static_cast<size_t>(programs.params[stage]->GetValuesSize()) / 4);
                std::memcpy(record.values[stage].data(), programs.values[stage], record.values[stage].size() * 4);
            }
        }
        bound.push_back(record);
    }

    std::vector<Bound> bound;
    std::vector<PatchRequest> patches;
};

// A vertex-stage program whose four fog layouts each read one vector.
struct StageFixture
{
    TestProgram program;
    GpuProgramParameters layouts[4];
    ChannelAssigns channels;
    PassStageProgram stage;

    // Leaves all four layouts not ready, which is what makes a first bind ask for a fog variant.
    // Tests tell the layouts apart by address.
    StageFixture()
    {
        stage.program = &program;
        for (int mode = 0; mode < 4; ++mode)
        {
            layouts[mode].AddVectorParam(mode, GpuProgramParameters::kValueFloat, 4, "_Color", -1, nullptr);
            stage.parameters[mode] = &layouts[mode];
        }
        stage.channels = &channels;
    }
};

class GraphicsHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakePropertySheet::Install();
        m_Sheet.SetVector(FastPropertyName("_Color"), Vector4f(1.0F, 2.0F, 3.0F, 4.0F));
    }
    // The property access is global, so it is cleared here and does not reach into the next test.
    void TearDown() override { SetShaderPropertyAccess(nullptr); }

    // The vertex program sits at stage 1. The initialiser names two entries, and the language sets
    // the remaining ones to null.
    void Bind(PassBindingDevice& device, const PassStageProgram* vertex)
    {
        const PassStageProgram* stages[GraphicsHelper::kShaderStageCount] = {nullptr, vertex};
        GraphicsHelper::SetShaders(device, stages, m_Sheet.AsSheet());
    }

    FakePropertySheet m_Sheet;
    StageFixture m_Stage;
};
} // namespace

TEST_F(GraphicsHelperTest, AVertexOnlyPassFillsOneBufferAndLeavesTheOtherStagesEmpty)
{
    PassBindingDevice device(kGfxRendererGLES20, 0);
    Bind(device, &m_Stage.stage);
    ASSERT_EQ(device.bound.size(), 1u);
    const PassBindingDevice::Bound& bound = device.bound[0];
    for (int stage = 0; stage < 6; ++stage)
    {
        if (stage == 1)
            continue;
        EXPECT_EQ(bound.programs[stage], nullptr) << stage;
        EXPECT_EQ(bound.params[stage], nullptr) << stage;
        EXPECT_FALSE(bound.hasValues[stage]) << stage;
    }
    EXPECT_EQ(bound.programs[1], &m_Stage.program);
    EXPECT_EQ(bound.params[1], &m_Stage.layouts[0]);
    ASSERT_TRUE(bound.hasValues[1]);
    EXPECT_EQ(bound.values[1], (std::vector<float>{1.0F, 2.0F, 3.0F, 4.0F})) << "filled from the sheet";

    // The layout was not ready: the device was asked for the mode's variant once.
    ASSERT_EQ(device.patches.size(), 1u);
    EXPECT_EQ(device.patches[0].fogMode, 0);
    EXPECT_EQ(device.patches[0].params, &m_Stage.layouts[0]);
    Bind(device, &m_Stage.stage);
    EXPECT_EQ(device.patches.size(), 1u) << "a ready layout is used as it is";
}

TEST_F(GraphicsHelperTest, TheLayoutFollowsTheFogModeOfRenderersWithFogVariants)
{
    // The layout and the mode asked for are separate columns because they can differ: fog mode -1
    // falls back to layout 0, yet the device is still asked for -1. The Null and Metal rows take
    // layout 0 and mode 0 whatever the fog is.
    const struct
    {
        int renderer, fogMode;
        int layout, askedMode;
    } cases[] = {
        {kGfxRendererGLES20, 2, 2, 2},
        {kGfxRendererGLES30, 3, 3, 3},
        {kGfxRendererGLES20, -1, 0, -1}, // after a state reset
        {kGfxRendererNull, 2, 0, 0},
        {kGfxRendererMetal, 1, 0, 0},
    };
    for (const auto& c : cases)
    {
        // A fresh fixture for each row, since a bind leaves its layout ready and a ready layout
        // would produce no request to check.
        StageFixture fixture;
        PassBindingDevice device(c.renderer, c.fogMode);
        Bind(device, &fixture.stage);
        ASSERT_EQ(device.bound.size(), 1u);
        EXPECT_EQ(device.bound[0].params[1], &fixture.layouts[c.layout]) << c.renderer << " fog " << c.fogMode;
        ASSERT_EQ(device.patches.size(), 1u);
        EXPECT_EQ(device.patches[0].fogMode, c.askedMode) << c.renderer << " fog " << c.fogMode;
        EXPECT_EQ(device.patches[0].params, &fixture.layouts[c.layout]);
    }
}

TEST_F(GraphicsHelperTest, AnEmptyLayoutGetsNoBuffer)
{
    StageFixture fixture;
    // The layout is replaced by one without parameters and made ready by hand. With a size of 0
    // the stage still gets its program but no values pointer, and no variant is requested.
    fixture.layouts[0] = GpuProgramParameters();
    fixture.layouts[0].MakeReady();
    ASSERT_EQ(fixture.layouts[0].GetValuesSize(), 0);
    PassBindingDevice device(kGfxRendererGLES20, 0);
    Bind(device, &fixture.stage);
    ASSERT_EQ(device.bound.size(), 1u);
    EXPECT_EQ(device.bound[0].programs[1], &fixture.program);
    EXPECT_FALSE(device.bound[0].hasValues[1]);
    EXPECT_TRUE(device.patches.empty());
}

TEST_F(GraphicsHelperTest, ADeviceThatIsNotThreadableBindsOnTheMainThread)
{
    PassBindingDevice device(kGfxRendererGLES20, 0);
    device.MakeMainThreadOnly();
    TestSupport::LogCapture log;
    // With the flag off, the helper calls the main-thread form, which the null device answers with
    // an error. Neither recording override runs, so both lists stay empty.
    Bind(device, &m_Stage.stage);
    EXPECT_TRUE(device.bound.empty());
    EXPECT_TRUE(device.patches.empty());
    EXPECT_TRUE(log.HasError("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"))
        << "the main-thread form was called";
}

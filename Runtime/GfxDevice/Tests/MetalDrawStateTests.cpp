// The Metal draw state: pipelines and depth-stencil states made once per
// key, blending and stencil through the value tables, raster settings after
// their change marks, the fog buffer for passes with their own programs,
// and the per-draw built-in matrices written into the constant block.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RasterStatePool.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/metal/FixedFunctionMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

namespace
{
// Translated programs in the shape the shader compiler writes.
const char kDrawStateVertexProgram[] = "metal_vs\n"
                              "struct xlatMtlShaderUniform {\n"
                              "  float4x4 glstate_matrix_mvp;\n"
                              "};\n"
                              "struct xlatMtlShaderOutput {\n"
                              "  float4 gl_Position [[position]];\n"
                              "};\n"
                              "vertex xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], "
                              "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n"
                              "{\n"
                              "  xlatMtlShaderOutput _mtl_o;\n"
                              "  return _mtl_o;\n"
                              "}\n";
// CreateGpuProgramMetal is handed nothing but the text, so the stage has to be readable from it:
// the first line is metal_fs here and metal_vs in the vertex program. An edit to either text has
// to keep that line first.
const char kDrawStateFragmentProgram[] = "metal_fs\n"
                                "struct xlatMtlShaderInput {\n"
                                "  float2 uv;\n"
                                "};\n"
                                "struct xlatMtlShaderOutput {\n"
                                "  half4 _glesFragData_0 [[color(0)]];\n"
                                "};\n"
                                "fragment xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], "
                                "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n"
                                "{\n"
                                "  xlatMtlShaderOutput _mtl_o;\n"
                                "  return _mtl_o;\n"
                                "}\n";

// Adds one shared quad mesh and a set of readers over the recorded calls of the current pass to
// the device fixture. The usual course of a test is StartFrame, state setters, DrawQuad, then a
// look at what the pass recorded. The readers take the last pass without checking that there is
// one, so they belong after StartFrame and, mostly, after a draw.
class MetalDrawStateTest : public MetalDeviceTest
{
protected:
    // The mesh goes back through m_Device, so this has to happen before the base class takes its
    // turn at tearing down.
    void TearDown() override
    {
        // Still null in a test that never draws, such as the one of depth-stencil states.
        if (m_Vbo != nullptr)
            m_Device->DeleteVBO(m_Vbo);
        MetalDeviceTest::TearDown();
    }

    // One quad of the mesh, positions only; true when a draw was recorded.
    bool DrawQuad()
    {
        // The mesh is made at the first draw and reused by every later one of the test. Pipeline
        // counts rest on this: two draws differ in the state the test changed between them, not in
        // their vertex layout.
        if (m_Vbo == nullptr)
            m_Vbo = MakeQuadMesh(1, false);
        // The two counts are compared within the pass that is last at the time, so the result
        // holds as long as the draw does not move on to another pass. A draw the device skips
        // leaves the count as it was and gives false.
        const size_t before = DrawCount();
        // Quads are recorded as an indexed draw, which is why DrawCount looks at
        // DrawIndexedPrimitives. The immediate triangles of the last test are found under
        // DrawPrimitives instead.
        m_Vbo->DrawVBO(PositionChannels(), 0, 4, kPrimitiveQuads, 0, 4);
        return DrawCount() == before + 1;
    }

    // Zero while there is no pass yet, so DrawQuad can ask before the first draw.
    size_t DrawCount() { return CurrentPasses().empty() ? 0 : CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives).size(); }

    // The vector is made anew on each call and keeps the order of recording, so back() is the
    // latest call and a size taken earlier does not grow with later draws.
    std::vector<const MetalRecordedCall*> Calls(MetalCallKind kind) { return CurrentPasses().back()->CallsOf(kind); }

    // The descriptor of the pipeline the pass set last. An unchanged pipeline is not set again, so
    // it may stem from an earlier draw than the latest one and still be the one in force.
    const MTLRenderPipelineDescriptor& LastPipeline()
    {
        // At least one pipeline must have been set in this pass, since back() is taken unchecked.
        // After a failed pipeline the list is empty, and that test therefore asks Calls directly.
        const auto set = Calls(MetalCallKind::SetRenderPipelineState);
        return static_cast<const MTLRenderPipelineState*>(set.back()->object)->Descriptor();
    }

    // The pass's last binding of the vertex constant block (buffer 0), or null.
    const MetalRecordedCall* LastVertexBlockBinding()
    {
        // Vertex buffers at other indices are passed over, the fog buffer at 6 among them. A draw
        // that changes nothing binds nothing, so the result may be the binding an earlier draw
        // made.
        const MetalRecordedCall* last = nullptr;
        for (const MetalRecordedCall* call : Calls(MetalCallKind::SetVertexBuffer))
            if (call->index == 0)
                last = call;
        return last;
    }

    // A pointer into the buffer itself, not a copy: it shows what the memory holds when it is
    // read. Tests use this to read a block after later draws and find out whether those wrote over
    // it.
    static const uint8_t* BoundBytes(const MetalRecordedCall& call)
    {
        return static_cast<const uint8_t*>(static_cast<const MTLBuffer*>(call.object)->Contents()) + call.offset;
    }

    // Parameters and values go to the vertex stage alone; the test that needs both stages fills
    // GpuShaderPrograms itself. The values are passed as a bare pointer, so callers keep the
    // vector behind it alive over their draws. Two null programs select the fixed-function path.
    void SetPrograms(GpuProgram* vertex, GpuProgram* fragment, GpuProgramParameters* vertexParams = nullptr,
                     const uint8_t* vertexValues = nullptr)
    {
        GpuShaderPrograms programs;
        programs.programs[kShaderVertex] = vertex;
        programs.programs[kShaderFragment] = fragment;
        programs.params[kShaderVertex] = vertexParams;
        programs.values[kShaderVertex] = vertexValues;
        m_Device->SetShadersRenderThread(programs);
    }

    // A vertex block of the MVP matrix and two vectors after it, at 64 and
    // 80, of the given types.
    static void AddMatrixAndTwoVectors(GpuProgramParameters& params, const char* first, int firstType,
                                       const char* second, int secondType)
    {
        // 96 bytes are the matrix's 64 and two vectors of 16 each, so the second one, at 80, ends
        // exactly at the buffer's end. MakeReady comes last, after every parameter has been added.
        const int cb = params.AddConstantBuffer("xlatMtlShaderUniform", 96, 0);
        params.AddMatrixParam(0, 0, "glstate_matrix_mvp", 4, 4, cb, nullptr);
        params.AddVectorParam(64, firstType, 4, first, cb, nullptr);
        params.AddVectorParam(80, secondType, 4, second, cb, nullptr);
        params.MakeReady();
    }

    // The pass's values of the two vectors in the order the parameters keep
    // them (the built-in matrix has none).
    static std::vector<uint8_t> TwoVectorValues(const GpuProgramParameters& params, const char* first,
                                                const float* firstValue, const float* secondValue)
    {
        std::vector<uint8_t> values;
        // The values are laid out by walking the parameters as they are stored, which need not be
        // the order they were added in. Writing first and second straight into the vector would
        // depend on that order.
        for (const GpuProgramParameters::ValueParameter& param : params.GetConstantBuffers()[0].valueParams)
        {
            // Whatever is not the first name gets the second value, so this fits parameters with
            // exactly two value entries. Callers check that the result is 32 bytes, 2 times 16,
            // before they use it.
            const float* value = param.name.index == FastPropertyName(first).index ? firstValue : secondValue;
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(value);
            values.insert(values.end(), bytes, bytes + 4 * sizeof(float));
        }
        return values;
    }

    // Equal descriptions have to lead to equal pipeline keys for the tests here: Depth(true) asked
    // for a second time must find the pipeline of the first.
    const DeviceDepthState* Depth(bool write)
    {
        GfxDepthState state;
        state.depthWrite = write ? 1 : 0;
        return m_Device->CreateDepthState(state);
    }

    // Colour and alpha get the same factors and the same operation, so one expected number per row
    // serves for both halves of the attachment.
    const DeviceBlendState* Blend(int src, int dst, int op, uint32_t mask)
    {
        GfxBlendState state;
        state.srcBlend = state.srcBlendAlpha = src;
        state.dstBlend = state.dstBlendAlpha = dst;
        state.blendOp = state.blendOpAlpha = op;
        state.renderTargetWriteMask = mask;
        return m_Device->CreateBlendState(state);
    }

    // Owned by the fixture: made by the first DrawQuad, deleted in TearDown, null in between if
    // nothing was drawn.
    MetalVBO* m_Vbo = nullptr;
};

// Depth write is part of the pipeline key as well as of the depth-stencil state. The draws go
// write, write, no write, write: the first and third make a pipeline, the second sets nothing, and
// the fourth finds the first one again, leaving the count at 2.
TEST_F(MetalDrawStateTest, EqualKeysShareOnePipelineAndAChangedDepthWriteMakesASecond)
{
    StartFrame(1);
    m_Device->SetDepthState(Depth(true));
    ASSERT_TRUE(DrawQuad());
    ASSERT_TRUE(DrawQuad());
    EXPECT_EQ(m_Device->PipelineStateCount(), 1u);
    EXPECT_EQ(Calls(MetalCallKind::SetRenderPipelineState).size(), 1u) << "an unchanged pipeline is not set again";
    m_Device->SetDepthState(Depth(false));
    ASSERT_TRUE(DrawQuad());
    EXPECT_EQ(m_Device->PipelineStateCount(), 2u);
    EXPECT_EQ(Calls(MetalCallKind::SetRenderPipelineState).size(), 2u);
    m_Device->SetDepthState(Depth(true));
    ASSERT_TRUE(DrawQuad());
    EXPECT_EQ(m_Device->PipelineStateCount(), 2u) << "the first key is found again";
    // Of the four draws the second kept its depth state and sent nothing, so the first, third and
    // fourth account for the 3.
    EXPECT_EQ(Calls(MetalCallKind::SetDepthStencilState).size(), 3u) << "each depth change is sent";
    EXPECT_EQ(LastPipeline().colorAttachments[0].pixelFormat, uint32_t(MTLPixelFormatBGRA8Unorm));
    EXPECT_EQ(LastPipeline().depthAttachmentPixelFormat, uint32_t(MTLPixelFormatDepth32Float));
    EndFrame(1);
    ReleaseCommitted();
}

// Each row becomes one draw, and the pipeline in force after it is compared with the numbers Metal
// should receive. For example kBlendSrcAlpha must arrive as 4 and kBlendOneMinusSrcAlpha as 5.
TEST_F(MetalDrawStateTest, BlendStatesGoThroughTheFactorAndOperationTables)
{
    struct Case
    {
        // Plain ints, so that a row can hold an operation by its raw number. The last two rows use
        // 11 and 20, the two ends of the range that falls back to adding.
        int src, dst, op;
        uint32_t mask;
        // One and zero with add and a full mask just replaces the target, so blending stays off in
        // the first row. The second row differs in its mask alone, 7 instead of 15, and that turns
        // blending on with the same factors.
        bool enabled;
        // Factors and operations are numbered separately: in the reverse-subtract row the
        // destination factor 2 and the operation 2 have nothing to do with each other.
        uint32_t metalSrc, metalDst, metalOp;
    } cases[] = {
        {kBlendOne, kBlendZero, kBlendOpAdd, 15, false, 1, 0, 0},
        {kBlendOne, kBlendZero, kBlendOpAdd, 7, true, 1, 0, 0},
        {kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOpAdd, 15, true, 4, 5, 0},
        {kBlendDstColor, kBlendSrcColor, kBlendOpRevSub, 15, true, 6, 2, 2},
        {kBlendOneMinusDstColor, kBlendOneMinusSrcColor, kBlendOpMax, 15, true, 7, 3, 4},
        {kBlendDstAlpha, kBlendOneMinusDstAlpha, 11, 15, true, 8, 9, 0},
        {kBlendSrcAlphaSaturate, kBlendOne, 20, 15, true, 10, 1, 0},
    };
    StartFrame(1);
    for (const Case& c : cases)
    {
        m_Device->SetBlendState(Blend(c.src, c.dst, c.op, c.mask), 0.0F);
        // The pipeline is read from the recorded calls, so there has to be a draw between setting
        // the blend state and looking at the attachment.
        ASSERT_TRUE(DrawQuad());
        const MTLRenderPipelineColorAttachmentDescriptor& color = LastPipeline().colorAttachments[0];
        EXPECT_EQ(color.blendingEnabled, c.enabled) << c.src << " " << c.dst << " " << c.mask;
        EXPECT_EQ(color.writeMask, c.mask);
        EXPECT_EQ(color.sourceRGBBlendFactor, c.metalSrc);
        EXPECT_EQ(color.sourceAlphaBlendFactor, c.metalSrc);
        EXPECT_EQ(color.destinationRGBBlendFactor, c.metalDst);
        EXPECT_EQ(color.rgbBlendOperation, c.metalOp) << "operations 11 to 20 add";
        EXPECT_EQ(color.alphaBlendOperation, c.metalOp);
    }
    EndFrame(1);
    ReleaseCommitted();
}

TEST_F(MetalDrawStateTest, AFailedPipelineIsReportedOnceAndItsDrawsAreSkipped)
{
    // The first line, metal_vs and its line break, is 9 characters long, so the #error lands right
    // after it. The text still begins with its stage line and fails in the compiler, not before
    // it.
    const std::string broken = std::string(kDrawStateVertexProgram).insert(9, "#error no compiler today\n");
    TestSupport::LogCapture log;
    std::unique_ptr<GpuProgramMetal> vertex(CreateGpuProgramMetal(broken.c_str()));
    std::unique_ptr<GpuProgramMetal> fragment(CreateGpuProgramMetal(kDrawStateFragmentProgram));
    // A program that does not compile is still an object that can be set; the failure surfaces at
    // the draw, when a pipeline is needed.
    ASSERT_FALSE(vertex->IsSupported());
    StartFrame(1);
    SetPrograms(vertex.get(), fragment.get());
    // Creating the broken program may print messages of its own. Counting starts behind them, so
    // that only what the draws print is looked at.
    const size_t printedBefore = log.Console().size();
    EXPECT_FALSE(DrawQuad());
    EXPECT_FALSE(DrawQuad());
    // The whole text is compared, line breaks included, not just its beginning. A second report by
    // the second draw would raise this to 2.
    int reports = 0;
    for (size_t i = printedBefore; i < log.Console().size(); ++i)
        if (log.Console()[i].text == "Metal: Error creating pipeline state: Pipeline creation failed\nno vertex function\n")
            ++reports;
    EXPECT_EQ(reports, 1) << "the failure is cached";
    // The failed pipeline takes up an entry like a good one. That entry is what the second draw
    // finds, so it neither tries again nor reports again.
    EXPECT_EQ(m_Device->PipelineStateCount(), 1u);
    EXPECT_TRUE(Calls(MetalCallKind::SetRenderPipelineState).empty());
    EndFrame(1);
    ReleaseCommitted();
}

TEST_F(MetalDrawStateTest, DepthStencilStatesAreLabelledInOrderAndTheirStencilFacesFollowTheSystem)
{
    // Front is disabled while back has a different operation for each outcome and two different
    // masks. An exchange of pass, fail and depth-fail, or of the read and write mask, therefore
    // shows up in the numbers below.
    GfxStencilState backOnly;
    backOnly.stencilFuncFront = kFuncDisabled;
    backOnly.stencilFuncBack = kFuncEqual;
    backOnly.stencilPassOpBack = kStencilOpIncrWrap;
    backOnly.stencilFailOpBack = kStencilOpInvert;
    backOnly.stencilZFailOpBack = kStencilOpReplace;
    backOnly.readMask = 0x0F;
    backOnly.writeMask = 0xF0;
    GfxStencilState both;
    both.stencilFuncFront = kFuncEqual;
    both.stencilFuncBack = kFuncGreater;
    GfxDepthState depth;
    depth.depthFunc = kFuncLEqual;
    depth.depthWrite = 0;

    // The third field is the flipped flag, the one the cases further down vary; here it is 0. No
    // frame is needed, as the state is asked for directly and not through a draw.
    MetalDepthStencilKey first = {m_Device->CreateDepthState(depth), m_Device->CreateStencilState(backOnly), 0, {}};
    const MTLDepthStencilDescriptor& a = m_Device->GetDepthStencilState(first)->Descriptor();
    // Labels count up from 0 in the order states are made, not in the order they are asked for.
    EXPECT_EQ(a.label, "DepthState_#0");
    EXPECT_EQ(a.depthCompareFunction, 3u);
    EXPECT_FALSE(a.depthWriteEnabled);
    EXPECT_FALSE(a.hasFrontFaceStencil) << "front function 0: no front descriptor";
    ASSERT_TRUE(a.hasBackFaceStencil);
    // Each operation has its own expected number: kStencilOpIncrWrap gives 6 for pass,
    // kStencilOpInvert 5 for stencil failure and kStencilOpReplace 2 for depth failure.
    EXPECT_EQ(a.backFaceStencil.stencilCompareFunction, 2u) << "equal";
    EXPECT_EQ(a.backFaceStencil.depthStencilPassOperation, 6u);
    EXPECT_EQ(a.backFaceStencil.stencilFailureOperation, 5u);
    EXPECT_EQ(a.backFaceStencil.depthFailureOperation, 2u);
    EXPECT_EQ(a.backFaceStencil.readMask, 0x0Fu);
    EXPECT_EQ(a.backFaceStencil.writeMask, 0xF0u);
    // Equal keys give the same object. These two further lookups use up no label either, which the
    // numbering of the cases below depends on.
    EXPECT_EQ(m_Device->GetDepthStencilState(first), m_Device->GetDepthStencilState(first));

    // The stencil state compares equal (2) in front and greater (4) behind. The faces change
    // places in one row, the one where the system is older than 8.1 and the key is flipped. From
    // 8.1 on a flipped key keeps them as they are.
    struct Case
    {
        bool atLeast81;
        uint8_t flipped;
        uint32_t front, back;
    } cases[] = {{true, 1, 2, 4}, {false, 0, 2, 4}, {false, 1, 4, 2}};
    // Number 0 went to the state made above, so the three cases get 1, 2 and 3.
    int label = 1;
    for (const Case& c : cases)
    {
        // This has to come before the lookup: the system flag takes effect when a state is made,
        // and one already made would come back with the faces it got then.
        FakeShell::Instance().SetSystemAtLeast81(c.atLeast81);
        // The depth state given here is replaced at once. The replacement takes the running label
        // as one of its values, {1, 1}, then {1, 2}, then {1, 3}, which gives every round a key of
        // its own.
        MetalDepthStencilKey key = {m_Device->CreateDepthState(GfxDepthState()), m_Device->CreateStencilState(both),
                                    c.flipped, {}};
        // Each case differs from the last (the 8.1 flag is not part of the key).
        key.depthState = m_Device->CreateDepthState(GfxDepthState{1, label});
        const MTLDepthStencilDescriptor& d = m_Device->GetDepthStencilState(key)->Descriptor();
        EXPECT_EQ(d.label, "DepthState_#" + std::to_string(label++));
        EXPECT_EQ(d.frontFaceStencil.stencilCompareFunction, c.front) << c.atLeast81 << " " << int(c.flipped);
        EXPECT_EQ(d.backFaceStencil.stencilCompareFunction, c.back);
    }
    // One state from the first key and one from each of the three cases; the repeated lookups of
    // the first key added nothing.
    EXPECT_EQ(m_Device->DepthStencilStateCount(), 4u);
}

TEST_F(MetalDrawStateTest, RasterSettingsAreSentAfterAChangeOnly)
{
    GfxRasterState raster;
    raster.cullMode = kCullFront;
    raster.depthBias = 3.0F;
    raster.slopeScaledDepthBias = 1.5F;
    StartFrame(1);
    m_Device->SetRasterState(m_Device->CreateRasterState(raster));
    ASSERT_TRUE(DrawQuad());
    ASSERT_TRUE(DrawQuad());
    // Two draws and one cull-mode call: the second draw found no change mark and sent nothing.
    ASSERT_EQ(Calls(MetalCallKind::SetCullMode).size(), 1u);
    // The front-cull setting arrives as 1. With no mirroring, inversion or flip, winding is 0, and
    // without wireframe the fill mode is 0; both serve as starting points for the rows below.
    EXPECT_EQ(Calls(MetalCallKind::SetCullMode)[0]->index, 1u);
    EXPECT_EQ(Calls(MetalCallKind::SetFrontFacingWinding)[0]->index, 0u);
    EXPECT_EQ(Calls(MetalCallKind::SetTriangleFillMode)[0]->index, 0u);
    // Mirrored and flipped together: counter-clockwise again.
    struct Case
    {
        // In these rows an odd number of true flags gives winding 1 and an even number gives 0:
        // mirrored alone is 1, mirrored and inverted together are 0 again. The expected values run
        // 1, 0, 1, 0 after the initial 0, so every row needs a new call and a leftover one cannot
        // pass for it.
        bool mirrored, invert, flipped;
        uint32_t winding;
    } cases[] = {{true, false, false, 1}, {true, true, false, 0}, {false, false, true, 1}, {false, true, true, 0}};
    for (const Case& c : cases)
    {
        // All three flags are set in every round, so no row inherits a value from the one before.
        m_Device->SetNormalizationAndWinding(0, c.mirrored);
        m_Device->SetInvertCulling(c.invert);
        m_Device->SetProjectionFlipped(c.flipped);
        m_Device->SetRasterState(m_Device->CreateRasterState(raster));
        m_Device->SetWireframe(true);
        ASSERT_TRUE(DrawQuad());
        EXPECT_EQ(Calls(MetalCallKind::SetFrontFacingWinding).back()->index, c.winding)
            << c.mirrored << c.invert << c.flipped;
        EXPECT_EQ(Calls(MetalCallKind::SetTriangleFillMode).back()->index, 1u);
    }
    EndFrame(1);
    ReleaseCommitted();
}

// A pass whose offset a script animates asks for a new raster state every
// frame: the device keeps a bounded number of them. Held ones (and the ones
// asked for without a hold) keep their address for their description and
// still send their values; a frame still in flight when its state is freed
// keeps the values it was encoded with; and the record of the state set
// last goes with its object, so that the next one set is sent.
TEST_F(MetalDrawStateTest, RasterStatesAskedForHeldStayBoundedWhileTheHeldOnesStay)
{
    // The slope factor comes first and the units second here, while lastBias returns units first.
    // Comparisons below have to swap them, as in frame + 10 before 0.25 times frame.
    const auto offset = [](float factor, float units) {
        GfxRasterState description;
        description.cullMode = kCullOff;
        description.slopeScaledDepthBias = factor;
        description.depthBias = units;
        return description;
    };
    // The (units, slope) the pass's last depth bias call sent.
    const auto lastBias = [](const MetalRecordedPass& pass) {
        // Without a recorded bias call the result is (-1, -1), a pair that none of the states
        // drawn in this test has, so a missing call cannot be taken for a right one.
        const auto calls = pass.CallsOf(MetalCallKind::SetDepthBias);
        if (calls.empty())
            return std::make_pair(-1.0F, -1.0F);
        // The recorder keeps the two numbers of a bias call in its viewport fields: units in
        // originX, slope in originY.
        return std::make_pair(static_cast<float>(calls.back()->viewport.originX),
                              static_cast<float>(calls.back()->viewport.originY));
    };
    const GfxRasterState heldDescription = offset(1.5F, -3.0F);
    const GfxRasterState keptDescription = offset(2.5F, 4.0F);
    // Two ways of keeping a state, side by side: this one lives through the hold that lasts to the
    // end of the test, the next one through having been asked for without a hold.
    const HeldRasterState held(m_Device->CreateHeldRasterState(heldDescription));
    const DeviceRasterState* kept = m_Device->CreateRasterState(keptDescription);
    // NaN is unequal to itself, so comparing the fields as floats would miss the existing state
    // and make another one at each request. Comparing the bytes finds it.
    const GfxRasterState notANumber = offset(std::numeric_limits<float>::quiet_NaN(), 0.0F);
    const HeldRasterState nan(m_Device->CreateHeldRasterState(notANumber));
    EXPECT_EQ(m_Device->CreateHeldRasterState(notANumber), nan.Get()) << "bytes decide";

    // The count after each frame must stay within this bound. The loop runs four times as many
    // frames, each with a new description, so a device that kept them all would go past it long
    // before the end.
    const size_t bound = RasterStatePool::kUnheldKept + 4;
    const int frames = static_cast<int>(bound) * 4;
    // By this frame more passing states have been asked for than the pool keeps without a holder,
    // so a sweep must have taken place while the first frame is still uncompleted.
    const int inFlight = RasterStatePool::kUnheldKept + 2;
    // The first frames stay uncompleted past the first sweep, as frames a
    // GPU is behind on.
    m_Queue->SetCompletionsHeld(true);
    MTLCommandBuffer* firstFrame = nullptr;
    size_t most = 0;
    int wrong = 0;
    for (int frame = 1; frame <= frames; ++frame)
    {
        StartFrame(frame);
        {
            // Frame 1 gets slope 0.25 and units 11, the pair looked for later in its command
            // buffer. Multiples of a quarter are exact in a float at this size, so the comparisons
            // can be exact too.
            const GfxRasterState description = offset(0.25F * frame, frame + 10.0F);
            // The hold ends with this inner block, before EndFrame is called. From then on nothing
            // but the pool keeps the state, although the frame's command buffer still refers to
            // its values.
            const HeldRasterState passing(m_Device->CreateHeldRasterState(description));
            m_Device->SetRasterState(passing);
            ASSERT_TRUE(DrawQuad());
            if (lastBias(*CurrentPasses().back()) != std::make_pair(frame + 10.0F, 0.25F * frame))
                ++wrong;
            // While the state is held, asking for the same description must find it again and not
            // make a second one.
            if (m_Device->CreateHeldRasterState(description) != passing.Get())
                ++wrong;
        }
        MTLCommandBuffer* buffer = EndFrame(frame);
        // Only the first frame's buffer is remembered: it is the oldest, so its state has had the
        // longest time to be swept.
        if (frame == 1)
            firstFrame = buffer;
        most = std::max(most, m_Device->RasterStateCount());
        if (frame == inFlight)
        {
            ASSERT_NE(firstFrame, nullptr);
            // One passing state per frame would already make inFlight of them, without the
            // long-lived ones. A count below that shows that some were freed.
            EXPECT_LT(m_Device->RasterStateCount(), static_cast<size_t>(inFlight)) << "swept";
            EXPECT_EQ(lastBias(*firstFrame->Passes().back()), std::make_pair(11.0F, 0.25F))
                << "the uncompleted frame keeps what it was encoded with";
            // The work is done in the condition: each call completes one held buffer, until there
            // are none left. After that, completions are no longer held back for the remaining
            // frames.
            while (m_Queue->CompleteOneHeld())
            {
            }
            m_Queue->SetCompletionsHeld(false);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(most, bound);

    // After all the sweeps both long-lived states must still be found at their old addresses, the
    // held one and the one merely asked for.
    EXPECT_EQ(m_Device->CreateHeldRasterState(heldDescription), held.Get());
    EXPECT_EQ(m_Device->CreateRasterState(keptDescription), kept);
    EXPECT_EQ(m_Device->CreateRasterState(heldDescription), held.Get()) << "now kept for the device's life";

    // A frame that ends without a present: the state set last goes in the
    // sweep, and so does the device's record of it.
    StartFrame(frames + 1);
    // The loop runs to kUnheldKept inclusive, which makes one state more than may stay without a
    // holder, and so forces a sweep.
    for (int extra = 0; extra <= RasterStatePool::kUnheldKept; ++extra)
        m_Device->CreateHeldRasterState(offset(-1.0F, extra + 0.5F));
    // The description of round 0 of the loop above, asked for again. Nobody holds it, though it is
    // the state set last, so being set does not protect it.
    m_Device->SetRasterState(m_Device->CreateHeldRasterState(offset(-1.0F, 0.5F)));
    ASSERT_TRUE(DrawQuad());
    m_Device->EndFrame();
    // Had the record stayed, it would be the address of a freed object. A new state could be given
    // the same address and be taken for one already set, and its values would not be sent.
    EXPECT_EQ(m_Device->CurrentRasterState(), nullptr);
    // The cast gives both entries one type, since held is a holder and kept a plain pointer. Each
    // is then drawn with and compared with its own description: (-3, 1.5) for the first and (4,
    // 2.5) for the second.
    for (const DeviceRasterState* state : {static_cast<const DeviceRasterState*>(held), kept})
    {
        m_Device->SetRasterState(state);
        ASSERT_TRUE(DrawQuad());
        EXPECT_EQ(lastBias(*CurrentPasses().back()),
                  std::make_pair(state->sourceState.depthBias, state->sourceState.slopeScaledDepthBias));
    }
    EndFrame(frames + 1);
    ReleaseCommitted();
}

TEST_F(MetalDrawStateTest, TheFogBufferIsBoundOnlyForPassesWithTheirOwnPrograms)
{
    GfxFogParams fog;
    fog.mode = 2;
    fog.density = 0.5F;
    fog.color = ColorRGBA(0.25F, 0.5F, 0.75F, 1.0F);
    StartFrame(1);
    m_Device->SetFog(fog);
    ASSERT_TRUE(DrawQuad());
    // Counts vertex-stage bindings by the buffer object and not by index, so it would also notice
    // the fog buffer at an unexpected index.
    auto fogBinds = [this] {
        int binds = 0;
        for (const MetalRecordedCall* call : Calls(MetalCallKind::SetVertexBuffer))
            if (call->object == m_Device->FogBuffer())
                ++binds;
        return binds;
    };
    EXPECT_EQ(fogBinds(), 0) << "fixed-function programs carry fog themselves";

    std::unique_ptr<GpuProgramMetal> vertex(CreateGpuProgramMetal(kDrawStateVertexProgram));
    std::unique_ptr<GpuProgramMetal> fragment(CreateGpuProgramMetal(kDrawStateFragmentProgram));
    SetPrograms(vertex.get(), fragment.get());
    // Taken after both programs exist, so that compiling done at creation is left out and the
    // difference is what the two draws caused.
    const int compiles = m_Metal->LibraryCompiles();
    ASSERT_TRUE(DrawQuad());
    ASSERT_TRUE(DrawQuad());
    EXPECT_EQ(m_Metal->LibraryCompiles(), compiles + 2) << "one variant of each program, compiled once";
    // The 2 passed to GetFunction is the fog mode set at the top of the test. Changing the mode
    // there means changing it here as well.
    EXPECT_EQ(LastPipeline().vertexFunction, vertex->GetFunction(2));
    EXPECT_EQ(LastPipeline().fragmentFunction, fragment->GetFunction(2));
    // One vertex binding for each of the two draws with programs; the earlier fixed-function draw
    // added none.
    EXPECT_EQ(fogBinds(), 2);
    const MetalRecordedCall* vertexBind = nullptr;
    for (const MetalRecordedCall* call : Calls(MetalCallKind::SetVertexBuffer))
        if (call->object == m_Device->FogBuffer())
            vertexBind = call;
    ASSERT_NE(vertexBind, nullptr);
    // Both stages read the same buffer at different places: the vertex stage at index 6 from
    // FogOffset, the fragment stage at index 1 from 16 bytes further on.
    EXPECT_EQ(vertexBind->index, 6u);
    EXPECT_EQ(vertexBind->offset, m_Device->FogOffset());
    const MetalRecordedCall* fragmentBind = nullptr;
    for (const MetalRecordedCall* call : Calls(MetalCallKind::SetFragmentBuffer))
        if (call->object == m_Device->FogBuffer())
            fragmentBind = call;
    ASSERT_NE(fragmentBind, nullptr);
    EXPECT_EQ(fragmentBind->index, 1u);
    EXPECT_EQ(fragmentBind->offset, m_Device->FogOffset() + 16);
    EndFrame(1);
    ReleaseCommitted();
}

TEST_F(MetalDrawStateTest, TheBuiltinMatricesOfEachDrawAreWrittenWhereTheProgramReadsThem)
{
    std::unique_ptr<GpuProgramMetal> vertex(CreateGpuProgramMetal(kDrawStateVertexProgram));
    std::unique_ptr<GpuProgramMetal> fragment(CreateGpuProgramMetal(kDrawStateFragmentProgram));
    GpuProgramParameters params;
    // The seven matrices take 7 times 64, or 448 bytes. The two vectors follow at 448 and 464 and
    // end at 480, inside the 512.
    const int cb = params.AddConstantBuffer("xlatMtlShaderUniform", 512, 0);
    // The order matters: name i is placed at 64 times i, and read(i) below fetches that slot. A
    // new name in the middle shifts every expectation after it.
    const char* const names[] = {"glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "_World2Object",
                                 "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
                                 "_glesNormalMatrix"};
    for (int i = 0; i < 7; ++i)
        params.AddMatrixParam(64 * i, 0, names[i], 4, 4, cb, nullptr);
    params.AddVectorParam(448, 0, 4, "orvel_Scale", cb, nullptr);
    params.AddVectorParam(464, 0, 4, "_Color", cb, nullptr);
    params.MakeReady();
    // Makes sure that the matrix was recognised as a built-in and is to be written at offset 0;
    // without that the comparisons below would have nothing to stand on.
    ASSERT_EQ(params.GetBuiltinParams().mat[0].gpuIndex, 0);

    Matrix4x4f world, view, projection;
    // The uniform scale of 2 goes with the inverse scale of 0.5 set below. The two have to be
    // changed together, as the expected matrices are worked out from both.
    world.MakePositionRotationScale(Vector3f(1, 2, 3), Quaternionf(0.0F, 0.0F, 0.0F, 1.0F), Vector3f(2, 2, 2));
    view.MakeTranslation(Vector3f(0, 0, -10));
    projection.MakePerspective(60.0F, 2.0F, 0.5F, 100.0F);
    StartFrame(1);
    m_Device->SetProjectionMatrix(projection);
    m_Device->SetViewMatrix(view);
    m_Device->SetWorldMatrix(world);
    m_Device->SetNormalizationAndWinding(1, false);
    m_Device->SetInverseScale(0.5F);
    // All zero, so that the pass's own _Color differs from the per-draw colour set later on.
    std::vector<uint8_t> values(16 * 4, 0);
    SetPrograms(vertex.get(), fragment.get(), &params, values.data());
    ASSERT_TRUE(DrawQuad());

    const MetalRecordedCall* block = LastVertexBlockBinding();
    ASSERT_NE(block, nullptr);
    // Copied out now, to be compared with the offset of the next draw's block.
    const uint64_t firstOffset = block->offset;
    const uint8_t* bytes = BoundBytes(*block);
    auto read = [bytes](int slot) { return Matrix4x4f(reinterpret_cast<const float*>(bytes + 64 * slot)); };
    const Matrix4x4f worldView = view * world;
    // The inverse matrices are expected without the object's scale. Multiplying the upper 3 by 3
    // part by 0.5 turns the 2 on the diagonal back into 1 and leaves the translation alone. So
    // _World2Object is not the exact inverse of _Object2World here: one has 1 on its diagonal, the
    // other 2.
    Matrix4x4f unscaledWorld = world;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            unscaledWorld.Get(row, column) *= 0.5F;
    Matrix4x4f worldToObject, inverseWorldView;
    ASSERT_TRUE(unscaledWorld.InvertGeneral(worldToObject));
    Matrix4x4f unscaledWorldView = view * unscaledWorld;
    ASSERT_TRUE(unscaledWorldView.InvertGeneral(inverseWorldView));
    // The plain transpose is taken from the scaled world-view matrix, unlike the inverse transpose
    // below, which starts from the unscaled one.
    Matrix4x4f transposed = worldView;
    transposed.Transpose();
    Matrix4x4f invTrans = inverseWorldView;
    invTrans.Transpose();
    // The normal matrix is world-view without its translation and with the scale taken out, 2
    // times 0.5 being 1, so that normals keep their length.
    Matrix4x4f normal = worldView;
    normal.Get(0, 3) = normal.Get(1, 3) = normal.Get(2, 3) = 0.0F;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            normal.Get(row, column) *= 0.5F;
    // Compared with the device's own projection and not the matrix passed in, since the device may
    // hold it in a converted form. Products with the projection and inverses get the wider
    // tolerance for rounding.
    EXPECT_TRUE(CompareApproximately(read(0), m_Device->GetDeviceProjectionMatrix() * worldView, 1e-4F));
    EXPECT_TRUE(CompareApproximately(read(1), worldView));
    EXPECT_TRUE(CompareApproximately(read(2), world));
    EXPECT_TRUE(CompareApproximately(read(3), worldToObject, 1e-4F));
    EXPECT_TRUE(CompareApproximately(read(4), transposed));
    EXPECT_TRUE(CompareApproximately(read(5), invTrans, 1e-4F));
    EXPECT_TRUE(CompareApproximately(read(6), normal));
    EXPECT_FALSE(CompareApproximately(read(0), worldView)) << "the projection is in";
    float scale[4];
    // 448 is the first byte behind the seven matrices. The inverse scale is expected in the fourth
    // component, with the first one at 0.
    std::memcpy(scale, bytes + 448, 16);
    EXPECT_EQ(scale[3], 0.5F);
    EXPECT_EQ(scale[0], 0.0F);

    // A per-draw colour goes into this draw's block only.
    DevicePropertyBlock properties;
    // An entry names the property, and its four floats lie in the block's value array. The offset
    // keeps its default, as this is the sole entry.
    MaterialPropertyEntry entry;
    entry.nameIndex = FastPropertyName("_Color").index;
    entry.kind = 1;
    entry.columns = 4;
    properties.entries.push_back(entry);
    properties.values = {0.125F, 0.25F, 0.5F, 1.0F};
    m_Device->SetMaterialProperties(properties);
    ASSERT_TRUE(DrawQuad());
    const MetalRecordedCall* second = LastVertexBlockBinding();
    ASSERT_NE(second, nullptr);
    const uint8_t* secondBytes = BoundBytes(*second);
    EXPECT_NE(second->offset, firstOffset) << "every draw has its own block";
    EXPECT_EQ(std::memcmp(secondBytes + 464, properties.values.data(), 16), 0);
    EXPECT_TRUE(m_Device->GetMaterialProperties().entries.empty()) << "for one draw only";

    // Between draws of one pass: unchanged values travel with the block, a
    // new world matrix is written again.
    auto lastBlock = [this] { return BoundBytes(*LastVertexBlockBinding()); };
    // The draw before had its own colour, so this one still has to bring the pass's value back.
    // The block to compare with is therefore taken after it, when the next draw has nothing left
    // to change.
    ASSERT_TRUE(DrawQuad());
    const uint8_t* kept = lastBlock();
    const size_t binds = Calls(MetalCallKind::SetVertexBuffer).size();
    ASSERT_TRUE(DrawQuad());
    EXPECT_EQ(Calls(MetalCallKind::SetVertexBuffer).size(), binds) << "nothing changed: the block stays bound";
    // 128 is slot 2, _Object2World. It must be present although only the colour changed since it
    // was first written.
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(reinterpret_cast<const float*>(kept + 128)), world));
    Matrix4x4f moved;
    moved.MakeTranslation(Vector3f(5, 0, 0));
    m_Device->SetWorldMatrix(moved);
    ASSERT_TRUE(DrawQuad());
    const uint8_t* movedBytes = lastBlock();
    // A changed matrix needs a new block, since the GPU reads the earlier draws' blocks after all
    // of them have been encoded.
    EXPECT_NE(movedBytes, kept);
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(reinterpret_cast<const float*>(kept + 128)), world))
        << "the earlier draws' block is not written over";
    // Just the slots of the world matrix and the MVP are looked at. Neither involves the inverse
    // scale, which is still 0.5 although the new matrix has no scale.
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(reinterpret_cast<const float*>(movedBytes + 128)), moved));
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(reinterpret_cast<const float*>(movedBytes)),
                                     m_Device->GetDeviceProjectionMatrix() * view * moved, 1e-4F));
    EndFrame(1);
    ReleaseCommitted();
}

// Draws of one pass, each with its own per-draw values: a draw sees the
// pass's value of every property it does not override, whatever the draw
// before it overrode.
TEST_F(MetalDrawStateTest, EachDrawOfAPassSeesOnlyItsOwnPerDrawValues)
{
    std::unique_ptr<GpuProgramMetal> vertex(CreateGpuProgramMetal(kDrawStateVertexProgram));
    std::unique_ptr<GpuProgramMetal> fragment(CreateGpuProgramMetal(kDrawStateFragmentProgram));
    GpuProgramParameters params;
    AddMatrixAndTwoVectors(params, "_Color", 0, "_Tint", 0);
    const float passColor[4] = {0.75F, 0.5F, 0.25F, 1.0F};
    const float passTint[4] = {0.1F, 0.2F, 0.3F, 0.4F};
    const std::vector<uint8_t> values = TwoVectorValues(params, "_Color", passColor, passTint);
    // Two vectors of 16 bytes; a larger size would mean that the built-in matrix had been given a
    // place among the pass values.
    ASSERT_EQ(values.size(), 32u);

    StartFrame(1);
    Matrix4x4f world;
    world.MakeTranslation(Vector3f(1, 2, 3));
    m_Device->SetWorldMatrix(world);
    SetPrograms(vertex.get(), fragment.get(), &params, values.data());

    const float overrideColor[4] = {0.0F, 1.0F, 0.0F, 1.0F};
    const float overrideTint[4] = {0.9F, 0.8F, 0.7F, 0.6F};
    struct Case
    {
        const char* name;
        const float* color; // null: no override
        const float* tint;
    };
    // The order of the rows is what is being tested: rows leave out what the row before overrode.
    // The tint row, for instance, follows a colour row and must show the pass's colour again. The
    // last two are also looked up by index, 5 and 6, so new rows belong before them or those
    // indices change.
    const Case cases[] = {
        {"colour overridden", overrideColor, nullptr},
        {"nothing overridden after a colour", nullptr, nullptr},
        {"colour overridden again", overrideColor, nullptr},
        {"tint overridden after a colour", nullptr, overrideTint},
        {"both overridden", overrideColor, overrideTint},
        {"nothing overridden after both", nullptr, nullptr},
        {"nothing overridden twice", nullptr, nullptr},
    };
    std::vector<const uint8_t*> blocks;
    for (const Case& draw : cases)
    {
        DevicePropertyBlock properties;
        // The offset counts floats, not bytes, and is taken before the values are appended. With
        // both properties overridden the colour gets 0 and the tint 4.
        auto add = [&properties](const char* name, const float* value) {
            MaterialPropertyEntry entry;
            entry.nameIndex = FastPropertyName(name).index;
            entry.kind = 1;
            entry.columns = 4;
            entry.valueOffset = static_cast<int32_t>(properties.values.size());
            properties.entries.push_back(entry);
            properties.values.insert(properties.values.end(), value, value + 4);
        };
        if (draw.color != nullptr)
            add("_Color", draw.color);
        if (draw.tint != nullptr)
            add("_Tint", draw.tint);
        // A draw without overrides makes no call at all, so it depends on the device having
        // dropped the properties of the draw before.
        if (!properties.entries.empty())
            m_Device->SetMaterialProperties(properties);
        ASSERT_TRUE(DrawQuad()) << draw.name;
        const MetalRecordedCall* bound = LastVertexBlockBinding();
        ASSERT_NE(bound, nullptr);
        // One pointer per draw, also when the draw bound nothing new; it then repeats the block of
        // the draw before.
        blocks.push_back(BoundBytes(*bound));
    }
    // Every block is read after the whole pass, as the GPU reads them.
    for (size_t n = 0; n < blocks.size(); ++n)
    {
        const Case& draw = cases[n];
        const uint8_t* bytes = blocks[n];
        EXPECT_EQ(std::memcmp(bytes + 64, draw.color != nullptr ? draw.color : passColor, 16), 0) << draw.name;
        EXPECT_EQ(std::memcmp(bytes + 80, draw.tint != nullptr ? draw.tint : passTint, 16), 0) << draw.name;
        // Every block needs the matrix too, although the world was set once before the first draw:
        // a block that got new values for the colour alone would leave the shader without its MVP.
        EXPECT_TRUE(CompareApproximately(Matrix4x4f(reinterpret_cast<const float*>(bytes)),
                                         m_Device->GetDeviceProjectionMatrix() * m_Device->GetViewMatrix() * world,
                                         1e-4F))
            << draw.name;
    }
    EXPECT_EQ(blocks[5], blocks[6]) << "a draw changing nothing keeps the block bound";
    EndFrame(1);
    ReleaseCommitted();
}

// Integer uniforms take property values, which are floats of any size.
// Uniform offsets come from the shader's text: one that does not lie inside
// its constant buffer (past the ring's buffer, before the block, or across
// the buffer's end) is reported once and written neither by the pass, nor
// as a built-in matrix, nor by a per-draw override; the others still are.
TEST_F(MetalDrawStateTest, UniformsOutsideTheirConstantBufferAreReportedOnceAndNotWritten)
{
    std::unique_ptr<GpuProgramMetal> vertex(CreateGpuProgramMetal(kDrawStateVertexProgram));
    std::unique_ptr<GpuProgramMetal> fragment(CreateGpuProgramMetal(kDrawStateFragmentProgram));
    GpuProgramParameters params;
    const int cb = params.AddConstantBuffer("xlatMtlShaderUniform", 96, 0);
    params.AddMatrixParam(0, 0, "glstate_matrix_mvp", 4, 4, cb, nullptr);
    // A built-in matrix far past the 96 bytes, to cover the path that writes matrices; the vectors
    // below cover the pass's values and the per-draw ones.
    params.AddMatrixParam(600000, 0, "glstate_matrix_modelview0", 4, 4, cb, nullptr);
    params.AddVectorParam(64, 0, 4, "_Color", cb, nullptr);
    // One offset for each way of lying outside. The third starts inside, but 88 plus 16 is 104 and
    // the buffer ends at 96, so checking the start alone would let it through.
    const struct
    {
        const char* name;
        int offset;
    } outside[] = {{"_PastTheBuffer", 1 << 20}, {"_BeforeTheBlock", -64}, {"_AcrossTheEnd", 88}};
    for (const auto& uniform : outside)
        params.AddVectorParam(uniform.offset, 0, 4, uniform.name, cb, nullptr);
    params.MakeReady();
    const float value[4] = {1.0F, 2.0F, 3.0F, 4.0F};
    std::vector<uint8_t> values;
    const uint8_t* valueBytes = reinterpret_cast<const uint8_t*>(value);
    // Each value parameter gets the same four floats, so the order in which the parameters are
    // stored does not matter here.
    for (size_t i = 0; i < params.GetConstantBuffers()[0].valueParams.size(); ++i)
        values.insert(values.end(), valueBytes, valueBytes + sizeof(value));

    TestSupport::LogCapture log;
    StartFrame(1);
    SetPrograms(vertex.get(), fragment.get(), &params, values.data());
    // Set a second time on purpose: one error must cover both calls, and all of the outlying
    // uniforms together.
    SetPrograms(vertex.get(), fragment.get(), &params, values.data());
    EXPECT_EQ(log.CountErrorsStartingWith("Metal: uniform '"), 1u) << "reported once for the program";
    // Overrides of the same three outlying vectors, so that the per-draw path meets the offsets
    // the pass has already refused.
    DevicePropertyBlock properties;
    for (const auto& uniform : outside)
    {
        MaterialPropertyEntry entry;
        entry.nameIndex = FastPropertyName(uniform.name).index;
        entry.kind = 1;
        entry.columns = 4;
        entry.valueOffset = static_cast<int32_t>(properties.values.size());
        properties.entries.push_back(entry);
        properties.values.insert(properties.values.end(), value, value + 4);
    }
    m_Device->SetMaterialProperties(properties);
    ASSERT_TRUE(DrawQuad()) << "the uniforms inside still draw";

    const MetalRecordedCall* block = LastVertexBlockBinding();
    ASSERT_NE(block, nullptr);
    const uint8_t* bytes = BoundBytes(*block);
    EXPECT_EQ(std::memcmp(bytes + 64, value, 16), 0) << "_Color lies inside";
    const uint8_t zeros[32] = {};
    // Had the uniform at 88 been written whole, its last 8 bytes would lie at 96 to 103, at the
    // start of the range compared here.
    EXPECT_EQ(std::memcmp(bytes + 96, zeros, sizeof(zeros)), 0) << "nothing past the buffer's 96 bytes";
    EndFrame(1);
    ReleaseCommitted();
}

// A program whose constant buffer no ring buffer holds (more than 512 KB for
// both stages) has its block refused with one error per size: nothing of it
// is written or bound, and the draw still goes. A negative size reserves
// nothing and leaves the other stage's block where it belongs.
TEST_F(MetalDrawStateTest, ConstantBlocksLargerThanABufferOrOfNegativeSizeWriteNothingOutsideTheirBuffer)
{
    std::unique_ptr<GpuProgramMetal> vertex(CreateGpuProgramMetal(kDrawStateVertexProgram));
    std::unique_ptr<GpuProgramMetal> fragment(CreateGpuProgramMetal(kDrawStateFragmentProgram));
    const float value[4] = {1.0F, 2.0F, 3.0F, 4.0F};
    const std::vector<uint8_t> values(reinterpret_cast<const uint8_t*>(value),
                                      reinterpret_cast<const uint8_t*>(value) + sizeof(value));
    // The fragment stage stays the same in every row: 16 bytes with one vector at the start. What
    // varies is the vertex block next to it.
    GpuProgramParameters fragmentParams;
    const int fragmentBuffer = fragmentParams.AddConstantBuffer("xlatMtlShaderUniform", 16, 0);
    fragmentParams.AddVectorParam(0, 0, 4, "_Color", fragmentBuffer, nullptr);
    fragmentParams.MakeReady();
    struct Case
    {
        const char* what;
        int vertexSize;
        // In the two oversized rows the uniform lies in the last 16 bytes of its own buffer, as
        // 600000 less 16 is 599984. Its offset is therefore valid, and the size alone is the
        // reason for the refusal.
        int uniformOffset;
        // The second row fits a buffer exactly by its vertex block and goes over through the
        // fragment's 16 bytes, so it is the sum of both stages that counts. The negative size is
        // passed over without this error.
        size_t errors;
    } cases[] = {
        {"a block past one buffer", 600000, 599984, 1},
        {"a vertex block filling a buffer, and the fragment's 16 bytes", MetalConstantBufferRing::kBufferBytes,
         MetalConstantBufferRing::kBufferBytes - 16, 1},
        {"a negative size", -16, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GpuProgramParameters vertexParams;
        const int cb = vertexParams.AddConstantBuffer("xlatMtlShaderUniform", c.vertexSize, 0);
        vertexParams.AddVectorParam(c.uniformOffset, 0, 4, "_Far", cb, nullptr);
        vertexParams.MakeReady();
        TestSupport::LogCapture log;
        StartFrame(1);
        // Filled by hand, because SetPrograms has no parameters for the fragment stage.
        GpuShaderPrograms programs;
        programs.programs[kShaderVertex] = vertex.get();
        programs.programs[kShaderFragment] = fragment.get();
        programs.params[kShaderVertex] = &vertexParams;
        programs.params[kShaderFragment] = &fragmentParams;
        programs.values[kShaderVertex] = values.data();
        programs.values[kShaderFragment] = values.data();
        // The same programs twice, so that a second error for the same size would be counted.
        for (int pass = 0; pass < 2; ++pass)
        {
            m_Device->SetShadersRenderThread(programs);
            EXPECT_TRUE(DrawQuad()) << "the draw goes";
        }
        EXPECT_EQ(log.CountErrorsStartingWith("Metal: a constant block of"), c.errors) << "once for the size";
        const MetalConstantBufferRing& ring = m_Device->GetConstantBuffers();
        if (c.errors != 0)
        {
            // The whole block is refused, the fragment's small part included, and not just the
            // stage that is too large.
            EXPECT_EQ(ring.BlockSize(), 0u) << "the block is left empty";
        }
        else
        {
            EXPECT_EQ(ring.BlockSize(), 64u) << "the fragment's 16 bytes, padded";
            // Offset 0 shows that the vertex stage's -16 was not added up; otherwise the
            // fragment's values would start before the block.
            EXPECT_EQ(ring.StageOffset(kShaderFragment), 0u);
            EXPECT_EQ(std::memcmp(m_Device->GetConstantBuffers().StageValues(kShaderFragment), value, 16), 0);
        }
        EndFrame(1);
        ReleaseCommitted();
    }
}

TEST_F(MetalDrawStateTest, IntegerUniformsOfNaNOrHugeValuesStopAtTheirRangesEnds)
{
    std::unique_ptr<GpuProgramMetal> vertex(CreateGpuProgramMetal(kDrawStateVertexProgram));
    std::unique_ptr<GpuProgramMetal> fragment(CreateGpuProgramMetal(kDrawStateFragmentProgram));
    GpuProgramParameters params;
    // Both uniforms are integers, the first of 32 bits and the second of 16, while their property
    // values remain four floats each. That is why the values still come to 32 bytes.
    AddMatrixAndTwoVectors(params, "_Modes", GpuProgramMetal::kTypeInt, "_Steps", GpuProgramMetal::kTypeShort);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Converting a NaN or an out-of-range float to an integer is undefined in C++, so the limits
    // have to be applied before the cast. NaN becomes 0, 1e30 the largest int and 2.9 becomes 2.
    const float modes[4] = {nan, 1e30F, -1e30F, 2.9F};
    // 40000 would fit an int but not a short, whose range ends at 32767. The -2.9 becomes -2 and
    // not -3: fractions are cut towards zero.
    const float steps[4] = {nan, 40000.0F, -40000.0F, -2.9F};
    const std::vector<uint8_t> values = TwoVectorValues(params, "_Modes", modes, steps);
    ASSERT_EQ(values.size(), 32u);

    StartFrame(1);
    SetPrograms(vertex.get(), fragment.get(), &params, values.data());
    ASSERT_TRUE(DrawQuad());
    const MetalRecordedCall* bound = LastVertexBlockBinding();
    ASSERT_NE(bound, nullptr);
    const uint8_t* bytes = BoundBytes(*bound);
    int32_t ints[4];
    std::memcpy(ints, bytes + 64, sizeof(ints));
    EXPECT_EQ(std::vector<int32_t>(ints, ints + 4),
              (std::vector<int32_t>{0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 2}));
    // The shorts are packed, two bytes each, so the four of them take the first 8 bytes at offset
    // 80.
    int16_t shorts[4];
    std::memcpy(shorts, bytes + 80, sizeof(shorts));
    EXPECT_EQ(std::vector<int16_t>(shorts, shorts + 4), (std::vector<int16_t>{0, 32767, -32768, -2}));
    EndFrame(1);
    ReleaseCommitted();
}
} // namespace

namespace
{
TEST_F(MetalDrawStateTest, TextureMatricesFollowTheirStagesGenerationMode)
{
    std::unique_ptr<GpuProgramMetal> vertex(CreateGpuProgramMetal(kDrawStateVertexProgram));
    std::unique_ptr<GpuProgramMetal> fragment(CreateGpuProgramMetal(kDrawStateFragmentProgram));
    GpuProgramParameters params;
    // Four matrices of 64 bytes for units 0 to 3, one unit more than the pass has stages.
    const int cb = params.AddConstantBuffer("xlatMtlShaderUniform", 256, 0);
    for (int unit = 0; unit < 4; ++unit)
        params.AddMatrixParam(64 * unit, 0, ("glstate_matrix_texture" + std::to_string(unit)).c_str(), 4, 4, cb,
                              nullptr);
    params.MakeReady();
    Matrix4x4f view;
    // No world matrix is set in this test, so the world-view expected below is this view alone.
    // Its shift of -4 along z is what tells the eye-linear result from the plain stage matrix.
    view.MakeTranslation(Vector3f(0, 0, -4));
    Matrix4x4f stageMatrix;
    stageMatrix.MakeScale(Vector3f(2, 3, 1));
    StartFrame(1);
    m_Device->SetViewMatrix(view);
    std::vector<uint8_t> values(64 * 4 + 16, 0);
    SetPrograms(vertex.get(), fragment.get(), &params, values.data());
    // Three stages: a plain matrix, eye-linear generation, an unknown mode.
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(3, nullptr, nullptr, false, false);
    // Each stage's binding takes 88 bytes, and the stages lie one behind the other.
    std::vector<uint8_t> bindings(88 * 3, 0);
    const int modes[3] = {0, 3, 7};
    // The generation mode sits above the texture dimension in the same 16-bit value, from bit 4
    // on: mode 3 adds 48 to the dimension.
    for (int stage = 0; stage < 3; ++stage)
        WriteTextureBindingBytes(bindings.data() + 88 * stage, 0, -1, 0.0F,
                                 static_cast<uint16_t>(kTexDim2D | (modes[stage] << 4)), stageMatrix.GetPtr());
    const std::vector<Vector4f> colors(3, Vector4f(1, 1, 1, 1));
    m_Device->ApplyPassTexturesThreadable(combiners, bindings.data(), colors.data());
    // Capturing starts after the textures were applied, so the error about mode 7 has to come from
    // the draw, when the matrices are worked out.
    TestSupport::LogCapture log;
    ASSERT_TRUE(DrawQuad());
    EXPECT_TRUE(log.HasError("Unknown TexGen mode 7"));
    const MetalRecordedCall* block = LastVertexBlockBinding();
    ASSERT_NE(block, nullptr);
    // From here on the steps are in floats: 16 of them make one matrix, so unit 2 starts at 32.
    const float* floats = reinterpret_cast<const float*>(BoundBytes(*block));
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(floats), stageMatrix));
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(floats + 16), stageMatrix * view)) << "eye linear: times world-view";
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(floats + 32), Matrix4x4f::Identity())) << "an unknown mode";
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(floats + 48), Matrix4x4f::Identity())) << "beyond the stage count";
    m_Device->DeleteTextureCombiners(combiners);
    EndFrame(1);
    ReleaseCommitted();
}
// Immediate geometry of a pass without programs of its own draws through
// the generated fixed-function programs; every batch of it, the ones a full
// array flushes included, carries the active stages' texture coordinates.
TEST_F(MetalDrawStateTest, EveryImmediateBatchOfAFixedFunctionPassKeepsItsTextureCoordinates)
{
    StartFrame(1);
    // Null programs rather than no call, so that the pass is explicitly one without programs of
    // its own.
    SetPrograms(nullptr, nullptr);
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, nullptr, nullptr, false, false);
    std::vector<uint8_t> bindings(88, 0);
    const Matrix4x4f identity = Matrix4x4f::Identity();
    WriteTextureBindingBytes(bindings.data(), 0, -1, 0.0F, static_cast<uint16_t>(kTexDim2D), identity.GetPtr());
    const Vector4f color(1, 1, 1, 1);
    m_Device->ApplyPassTexturesThreadable(combiners, bindings.data(), &color);
    m_Device->ImmediateBegin(kPrimitiveTriangles);
    // 2100 vertices are 700 triangles: more than the immediate array takes at once, yet few enough
    // for a single flush before the end. A different array size may call for a different number
    // here.
    for (int i = 0; i < 2100; ++i)
        m_Device->ImmediateVertex(float(i % 3), float(i % 2), 0);
    m_Device->ImmediateEnd();
    EXPECT_EQ(Calls(MetalCallKind::DrawPrimitives).size(), 2u) << "a flush and the end";
    const auto pipelines = Calls(MetalCallKind::SetRenderPipelineState);
    ASSERT_FALSE(pipelines.empty());
    // Every pipeline set in the pass is looked at, not just the last. A batch that lost its
    // coordinate would need a layout with fewer attributes and show up as a pipeline of its own.
    for (const MetalRecordedCall* call : pipelines)
    {
        const MTLRenderPipelineDescriptor& pipeline = static_cast<const MTLRenderPipelineState*>(call->object)->Descriptor();
        ASSERT_NE(pipeline.vertexDescriptor, nullptr);
        EXPECT_EQ(pipeline.vertexDescriptor->AttributeCount(), 4) << "position, normal, colour and one coordinate";
    }
    EXPECT_EQ(pipelines.size(), 1u) << "both batches share one pipeline";
    m_Device->DeleteTextureCombiners(combiners);
    EndFrame(1);
    ReleaseCommitted();
}
} // namespace

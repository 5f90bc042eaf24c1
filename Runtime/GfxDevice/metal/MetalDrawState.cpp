// Every Metal draw's state step: the cached render pipeline and
// depth-stencil states, raster settings, the fog buffer, and the per-draw
// built-in matrices and property overrides in the constant block.
#include <cmath>
#include <cstring>
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/FixedFunctionMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

namespace
{
// Engine values to Metal enumerations.
const uint32_t kMetalBlendFactors[] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
const uint32_t kMetalBlendOps[] = {0, 1, 2, 3, 4};
// Indexed by the engine's compare value. Indices 0 and 8 both give 7, which is also the fallback
// FillStencil and GetDepthStencilState pass for values outside the table.
const uint32_t kMetalCompare[] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
const uint32_t kMetalStencilOps[] = {0, 1, 2, 3, 4, 5, 6, 7, 0};
const uint32_t kMetalCullModes[] = {0, 1, 2};

// The sign is tested before the cast, so a negative value cannot turn into a huge index. With the
// 11 blend factors, value 10 gives the last entry, 5, while 11 or -1 gives the fallback.
uint32_t FromTable(const uint32_t* table, size_t size, int value, uint32_t fallback)
{
    return value >= 0 && static_cast<size_t>(value) < size ? table[value] : fallback;
}
// Takes the size from the array type itself, so a table can grow or shrink without a separate
// count to keep in step.
template <size_t N>
uint32_t FromTable(const uint32_t (&table)[N], int value, uint32_t fallback)
{
    return FromTable(table, N, value, fallback);
}

// The implementation type is checked before the downcast. Null, or a program of another
// implementation, gives null, and the pipeline is then described without that function.
GpuProgramMetal* AsMetalProgram(GpuProgram* program)
{
    return program != nullptr && program->GetImplType() == GpuProgramMetal::kGpuProgramMetal
               ? static_cast<GpuProgramMetal*>(program)
               : nullptr;
}

// Returns 0 for an attachment that is not there, also when the surface is marked as having no
// texture although a texture pointer was passed. GetPipelineState skips the blend setup of a color
// slot whose format is 0.
uint64_t SurfaceFormat(const MetalRenderSurface* surface, const MTLTexture* texture)
{
    if (surface == nullptr || texture == nullptr || IsMetalSurfaceWithoutTexture(surface))
        return 0;
    return texture->PixelFormat();
}

// Compare function and operations are given per face, but both faces share the one read mask and
// write mask of the state.
void FillStencil(MTLStencilDescriptor& out, int compare, int pass, int fail, int depthFail, const GfxStencilState& s)
{
    out.stencilCompareFunction = FromTable(kMetalCompare, compare, 7);
    out.depthStencilPassOperation = FromTable(kMetalStencilOps, pass, 0);
    out.stencilFailureOperation = FromTable(kMetalStencilOps, fail, 0);
    out.depthFailureOperation = FromTable(kMetalStencilOps, depthFail, 0);
    out.readMask = s.readMask;
    out.writeMask = s.writeMask;
}

// Scales the upper 3 x 3 part.
Matrix4x4f ScaledUpper(Matrix4x4f m, float scale)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m.Get(row, column) *= scale;
    return m;
}

// A matrix that cannot be inverted, such as one that scales an axis to zero, gives the identity,
// so the shader still receives defined numbers.
Matrix4x4f Inverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    if (!m.InvertGeneral(out))
        out.MakeIdentity();
    return out;
}

Matrix4x4f Transposed(Matrix4x4f m)
{
    m.Transpose();
    return m;
}

Matrix4x4f WithoutTranslation(Matrix4x4f m)
{
    m.Get(0, 3) = 0.0F;
    m.Get(1, 3) = 0.0F;
    m.Get(2, 3) = 0.0F;
    return m;
}

// gpuIndex is a byte offset from the stage's values. A 3 x 3 slot gets 12 bytes at +0, +16 and
// +32, and the fourth float of each column is left as it was. Any other shape takes the full 64
// bytes, so the caller must have checked that the slot fits.
void WriteMatrix(uint8_t* dest, const BuiltinParamIndices::MatrixParamData& slot, const Matrix4x4f& m)
{
    if (slot.rows == 3 && slot.cols == 3)
    {
        // Three columns of four floats.
        for (int column = 0; column < 3; ++column)
            std::memcpy(dest + slot.gpuIndex + 16 * column, m.GetPtr() + 4 * column, 12);
        return;
    }
    std::memcpy(dest + slot.gpuIndex, m.GetPtr(), 64);
}
} // namespace

// ---- Pipelines ------------------------------------------------------------------------
void GfxDeviceMetal::BuildPipelineKey(MetalPipelineKey& key, const MetalVertexLayoutEntry* layout) const
{
    // Clears the whole struct, so color slots without a surface and a missing depth surface read
    // as format 0, and bytes between the fields start out equal for each key.
    std::memset(&key, 0, sizeof(key));
    key.vertexProgram = AsMetalProgram(m_Programs[kShaderVertex]);
    key.fragmentProgram = AsMetalProgram(m_Programs[kShaderFragment]);
    key.vertexLayout = layout;
    key.blendState = m_BlendState;
    const MetalRenderTargetSet& targets = GetMetalFrameState().targets;
    for (int n = 0; n < targets.colorCount && n < 4; ++n)
        if (const MetalRenderSurface* color = targets.colors[n])
            key.colorFormats[n] = SurfaceFormat(color, color->metalTexture);
    if (const MetalRenderSurface* depth = targets.depth)
    {
        key.depthFormat = SurfaceFormat(depth, depth->metalTexture);
        key.stencilFormat = SurfaceFormat(depth, depth->stencilTexture);
        // Taken from the stencil texture pointer alone, so it can be 1 while stencilFormat is 0
        // for a surface marked as having no texture.
        key.stencilPresent = depth->stencilTexture != nullptr ? 1 : 0;
    }
    // Fog selects a function variant only for programs set by a shader; fixed-function programs
    // carry the fog mode in their own key (BuildFixedFunctionState). Negative modes count as 0, no
    // fog.
    key.fogMode = !m_FixedFunctionActive && key.vertexProgram != nullptr ? std::max(m_FogParams.mode, 0) : 0;
    // The first color surface decides for the whole pass; with none there the count is 1.
    key.sampleCount = targets.colorCount > 0 && targets.colors[0] != nullptr ? targets.colors[0]->samples : 1;
    key.depthWrite = m_DepthState != nullptr ? m_DepthState->sourceState.depthWrite : 0;
}

// Looks the key up and builds the pipeline on a miss. The cache keeps the reference until
// ReleaseStateCaches, so callers must not release what they get.
MTLRenderPipelineState* GfxDeviceMetal::GetPipelineState(const MetalPipelineKey& key)
{
    auto found = m_Pipelines.find(key);
    if (found != m_Pipelines.end())
        return found->second;
    MTLRenderPipelineDescriptor descriptor;
    descriptor.depthAttachmentPixelFormat = static_cast<uint32_t>(key.depthFormat);
    descriptor.stencilAttachmentPixelFormat = static_cast<uint32_t>(key.stencilFormat);
    descriptor.sampleCount = static_cast<uint32_t>(std::max(key.sampleCount, 1));
    // The number of attachments comes from the current targets while their formats come from the
    // key, so the key has to be built for the targets in effect now, as ApplyDrawState does just
    // before the call.
    const MetalRenderTargetSet& targets = GetMetalFrameState().targets;
    for (int n = 0; n < targets.colorCount && n < 4; ++n)
    {
        MTLRenderPipelineColorAttachmentDescriptor& attachment = descriptor.colorAttachments[n];
        attachment.pixelFormat = static_cast<uint32_t>(key.colorFormats[n]);
        if (key.blendState == nullptr || key.colorFormats[n] == 0)
            continue;
        const GfxBlendState& blend = key.blendState->sourceState;
        // Source times one plus destination times zero with all channels written equals no
        // blending, so the attachment keeps its defaults. A mask of 14 with the same factors is
        // not identity: it goes on below so that the write mask gets set.
        const bool identity = blend.srcBlend == kBlendOne && blend.srcBlendAlpha == kBlendOne &&
                              blend.dstBlend == kBlendZero && blend.dstBlendAlpha == kBlendZero &&
                              blend.blendOp == kBlendOpAdd && blend.blendOpAlpha == kBlendOpAdd &&
                              blend.renderTargetWriteMask == 15;
        if (identity)
            continue;
        attachment.blendingEnabled = true;
        // Operations 11 to 20 (and anything unknown) add.
        attachment.rgbBlendOperation = FromTable(kMetalBlendOps, blend.blendOp, 0);
        attachment.alphaBlendOperation = FromTable(kMetalBlendOps, blend.blendOpAlpha, 0);
        // Unknown factors fall back to 1 for the source and 0 for the destination, which with the
        // add operation simply replaces the destination.
        attachment.sourceRGBBlendFactor = FromTable(kMetalBlendFactors, blend.srcBlend, 1);
        attachment.destinationRGBBlendFactor = FromTable(kMetalBlendFactors, blend.dstBlend, 0);
        attachment.sourceAlphaBlendFactor = FromTable(kMetalBlendFactors, blend.srcBlendAlpha, 1);
        attachment.destinationAlphaBlendFactor = FromTable(kMetalBlendFactors, blend.dstBlendAlpha, 0);
        attachment.writeMask = blend.renderTargetWriteMask;
    }
    auto* vertex = const_cast<GpuProgramMetal*>(key.vertexProgram);
    auto* fragment = const_cast<GpuProgramMetal*>(key.fragmentProgram);
    // The fog mode picks the function variant, which is why it has to be part of the key.
    descriptor.vertexFunction = vertex != nullptr ? vertex->GetFunctionForFog(key.fogMode) : nullptr;
    descriptor.fragmentFunction = fragment != nullptr ? fragment->GetFunctionForFog(key.fogMode) : nullptr;
    descriptor.vertexDescriptor = key.vertexLayout != nullptr ? key.vertexLayout->descriptor : nullptr;
    MetalError* error = nullptr;
    MTLRenderPipelineState* state = MetalNewRenderPipelineState(GetMetalFrameState().device, descriptor, &error);
    if (error != nullptr)
    {
        ConsolePrint("Metal: Error creating pipeline state: %s\n%s\n", error->LocalizedDescription().c_str(),
                     error->LocalizedFailureReason().c_str());
        MetalRelease(error);
    }
    // A failed build is stored as null too: later draws with this key find it at once, build
    // nothing and print nothing more, and ApplyDrawState turns them down.
    m_Pipelines.emplace(key, state);
    return state;
}

MTLDepthStencilState* GfxDeviceMetal::GetDepthStencilState(const MetalDepthStencilKey& key)
{
    auto found = m_DepthStencilStates.find(key);
    if (found != m_DepthStencilStates.end())
        return found->second;
    MTLDepthStencilDescriptor descriptor;
    MTLStencilDescriptor front, back;
    bool hasFront = false, hasBack = false;
    if (key.stencilState != nullptr)
    {
        const GfxStencilState& s = key.stencilState->sourceState;
        // Each face has its own test switch; without a stencil state both stay off.
        hasFront = s.stencilFuncFront != kFuncDisabled;
        hasBack = s.stencilFuncBack != kFuncDisabled;
        if (hasFront)
            FillStencil(front, s.stencilFuncFront, s.stencilPassOpFront, s.stencilFailOpFront, s.stencilZFailOpFront, s);
        if (hasBack)
            FillStencil(back, s.stencilFuncBack, s.stencilPassOpBack, s.stencilFailOpBack, s.stencilZFailOpBack, s);
    }
    // Without a depth state the defaults of GfxDepthState apply.
    const GfxDepthState depth = key.depthState != nullptr ? key.depthState->sourceState : GfxDepthState();
    descriptor.depthCompareFunction = FromTable(kMetalCompare, depth.depthFunc, 7);
    descriptor.depthWriteEnabled = depth.depthWrite != 0;
    // Before 8.1 a flipped projection turned the faces the other way.
    const bool swap = OrvelIsSystemAtLeast81() == 0 && key.projectionFlipped != 0;
    // The enable flags change places together with the descriptors. Swapping only the descriptors
    // would, with one face in use, enable a face that holds unfilled settings.
    descriptor.hasFrontFaceStencil = swap ? hasBack : hasFront;
    descriptor.frontFaceStencil = swap ? back : front;
    descriptor.hasBackFaceStencil = swap ? hasFront : hasBack;
    descriptor.backFaceStencil = swap ? front : back;
    // Numbered by the cache size before insertion: the first state is #0, and numbering restarts
    // after ReleaseStateCaches.
    descriptor.label = FormatString("DepthState_#%i", static_cast<int>(m_DepthStencilStates.size()));
    MTLDepthStencilState* state = MetalNewDepthStencilState(GetMetalFrameState().device, descriptor);
    m_DepthStencilStates.emplace(key, state);
    return state;
}

void GfxDeviceMetal::ReleaseStateCaches()
{
    for (auto& entry : m_Pipelines)
        MetalRelease(entry.second);
    m_Pipelines.clear();
    for (auto& entry : m_DepthStencilStates)
        MetalRelease(entry.second);
    m_DepthStencilStates.clear();
    for (auto& entry : m_Samplers)
        MetalRelease(entry.second);
    m_Samplers.clear();
    // The remembered pipeline was just released. If the pointer stayed, a new pipeline at the same
    // address would look already set. Dropping the last encoder also makes the next draw set
    // pipeline, depth-stencil and raster state again.
    m_LastPipeline = nullptr;
    MetalRelease(m_LastEncoder);
    m_LastEncoder = nullptr;
    MetalRelease(m_BoundBlockEncoder);
    m_BoundBlockEncoder = nullptr;
}

// ---- The draw ---------------------------------------------------------------------------
bool GfxDeviceMetal::ApplyDrawState(const MetalVertexLayoutEntry* layout, const ChannelAssigns& channels,
                                    bool immediateMode)
{
    if (layout == nullptr || layout->descriptor == nullptr)
        return false;
    // Comes before the program choice, because SelectFixedFunctionPrograms already lays out a
    // constant block and writes values into it.
    EnsureFrameRingsOpen();
    m_ColorFromChannel = channels.GetSourceForTarget(kVertexCompColor) == kShaderChannelColor;
    if (m_Programs[kShaderVertex] == nullptr || m_Programs[kShaderFragment] == nullptr)
        SelectFixedFunctionPrograms(channels);
    MetalPipelineKey key;
    BuildPipelineKey(key, layout);
    // Looked up before BeforeDrawCall, so a draw without a usable pipeline leaves here without
    // opening a pass or touching the constant block.
    MTLRenderPipelineState* pipeline = GetPipelineState(key);
    if (pipeline == nullptr)
        return false;
    BeforeDrawCall(immediateMode);
    // Read only after BeforeDrawCall, which may have begun a new render pass and with it a new
    // encoder.
    MTLRenderCommandEncoder* encoder = GetMetalFrameState().encoder;
    if (encoder == nullptr)
        return false;
    if (encoder != m_LastEncoder)
    {
        // A new pass starts without any state set.
        MetalRetain(encoder);
        // The encoder is held while it is remembered, so its address cannot be reused by another
        // one and the pointer comparison stays reliable. The new one is retained before the old
        // one is released.
        MetalRelease(m_LastEncoder);
        m_LastEncoder = encoder;
        m_LastPipeline = nullptr;
        m_DepthStencilDirty = true;
        m_RasterDirty = true;
    }
    if (pipeline != m_LastPipeline)
    {
        encoder->SetRenderPipelineState(pipeline);
        m_LastPipeline = pipeline;
    }
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        MetalDepthStencilKey depthKey;
        std::memset(&depthKey, 0, sizeof(depthKey));
        depthKey.depthState = m_DepthState;
        depthKey.stencilState = m_StencilState;
        depthKey.projectionFlipped = m_ProjectionFlipped ? 1 : 0;
        encoder->SetDepthStencilState(GetDepthStencilState(depthKey));
        // A negative reference would become a huge number in the unsigned cast, so it is raised to
        // 0 first.
        encoder->SetStencilReferenceValue(static_cast<uint32_t>(std::max(m_StencilRef, 0)));
    }
    if (m_RasterDirty && m_RasterState != nullptr)
    {
        // Cleared only when a raster state exists; until then the flag stays set and the first
        // draw that has one applies it.
        m_RasterDirty = false;
        const GfxRasterState& raster = m_RasterState->sourceState;
        encoder->SetCullMode(FromTable(kMetalCullModes, raster.cullMode, 0));
        const bool culling = raster.cullMode != kCullOff;
        // Each of the three inputs can turn the winding round. If m_Winding equals m_InvertCulling
        // and the projection is flipped, the result is true; the same without the flip gives
        // false; unequal without the flip gives true again. With culling off it is false.
        const bool counterClockwise = culling && ((m_Winding == m_InvertCulling) == m_ProjectionFlipped);
        encoder->SetFrontFacingWinding(counterClockwise ? 1 : 0);
        encoder->SetDepthBias(raster.depthBias, raster.slopeScaledDepthBias, 0.0F);
        encoder->SetTriangleFillMode(m_Wireframe ? 1 : 0);
    }
    if (key.fogMode > 0 && m_FogBuffer != nullptr)
    {
        // Set again on each draw with a fog mode, so a moved m_FogOffset needs no dirty flag. The
        // fragment function's view starts 16 bytes into the data the vertex function sees.
        encoder->SetVertexBuffer(m_FogBuffer, m_FogOffset, 6);
        encoder->SetFragmentBuffer(m_FogBuffer, m_FogOffset + 16, 1);
    }
    return true;
}

// Writes straight into the current constant block, so BeforeDrawCall must first have brought
// m_WorldView up to date and made sure that no earlier draw reads this block.
void GfxDeviceMetal::WriteBuiltinMatrices(int stage, const GpuProgramParameters& params)
{
    const BuiltinParamIndices& slots = params.GetBuiltinParams();
    uint8_t* dest = m_ConstantBuffers.StageValues(stage);
    const float inverseScale = m_BuiltinParamValues.GetScale().w;
    const bool scaled = m_Normalization == 1;
    for (int index = 0; index < kBuiltinStateMatrixCount; ++index)
    {
        const BuiltinParamIndices::MatrixParamData& slot = slots.mat[index];
        // A negative index marks a matrix the program does not use. The size check keeps a slot
        // from running past the stage's own constants into those of the next.
        if (slot.gpuIndex < 0 ||
            !MetalUniformFits(params, slot.gpuIndex, MetalBuiltinMatrixBytes(slot.rows, slot.cols)))
            continue;
        Matrix4x4f m;
        switch (index)
        {
        case 0:
            m = m_DeviceProjection * m_WorldView;
            break;
        case 1:
            m = m_WorldView;
            break;
        case 2:
            m = m_World;
            break;
        case 3:
            // With normalization 1 the scale is taken out before inverting. If the world matrix
            // scales by 2 and inverseScale is 0.5, the upper part becomes a pure rotation and so
            // does its inverse.
            m = Inverse(scaled ? ScaledUpper(m_World, inverseScale) : m_World);
            break;
        case 4:
            m = Transposed(m_WorldView);
            break;
        case 5:
            // The inverse transpose keeps normals perpendicular to their surface under uneven
            // scaling; with normalization 1 the scale is removed beforehand.
            m = Transposed(Inverse(scaled ? ScaledUpper(m_WorldView, inverseScale) : m_WorldView));
            break;
        case 14:
            m = WithoutTranslation(m_WorldView);
            if (scaled)
                m = ScaledUpper(m, inverseScale);
            break;
        default:
        {
            // Indices 6 to 13 belong to texture units 0 to 7, so index 9 is unit 3; 14 has its own
            // case above.
            const int unit = index - 6;
            if (unit >= m_ActiveTextureStages)
                break;
            const MetalTextureStage& textureStage = m_TextureStages[unit];
            // 255 is treated as mode 0, here and in BuildFixedFunctionState, so matrix and program
            // choice agree.
            const int mode = textureStage.texGen == 255 ? 0 : textureStage.texGen;
            if (mode == 3)
                m = textureStage.matrix * m_WorldView;
            else if (mode == 4 || mode == 5)
            {
                const Vector4f axis = m_World.GetColumn(0);
                // The length of the first world axis stands for the whole scale, which fits
                // uniformly scaled objects. An axis of (0, 2, 0) gives 2, and the matrix is scaled
                // by 0.5; a zero axis keeps the factor 1 and avoids a division by zero.
                const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
                m = WithoutTranslation(ScaledUpper(m_WorldView, length > 0.0F ? 1.0F / length : 1.0F));
            }
            else if (mode <= 2)
            {
                if (!textureStage.identity)
                    m = textureStage.matrix;
            }
            else
                ErrorString(FormatString("Unknown TexGen mode %d", mode));
            break;
        }
        }
        WriteMatrix(dest, slot, m);
    }
    const BuiltinParamIndices::VectorParamData& scale = slots.vec;
    // A dimension below 1 counts as 1 and one above 4 as 4, so between 4 and 16 bytes are copied.
    // The inverse scale sits in the last component and arrives only in a four-component slot.
    const size_t scaleBytes = static_cast<size_t>(std::clamp<int>(scale.dim, 1, 4)) * 4;
    if (scale.gpuIndex >= 0 && MetalUniformFits(params, scale.gpuIndex, scaleBytes))
    {
        const float values[4] = {0.0F, 0.0F, 0.0F, inverseScale};
        std::memcpy(dest + scale.gpuIndex, values, scaleBytes);
    }
}

// Brings the constant block up to date for one draw without changing bytes an earlier draw reads.
// Say draw A has overrides, B and C have none. A saves the pass's values and writes its overrides.
// B moves to a copy of the block, puts the saved values back and rewrites the built-ins. C, with
// nothing changed, copies nothing and shares B's block and binding.
void GfxDeviceMetal::BeforeDrawCall(bool)
{
    EnsureFrameRingsOpen();
    if (m_WorldDirty || m_ViewDirty)
    {
        // Must precede WriteBuiltinMatrices, which derives several matrices from this product.
        m_WorldView = m_View * m_World;
        m_WorldDirty = false;
        m_ViewDirty = false;
    }
    EnsureMetalRenderPass();
    MTLRenderCommandEncoder* encoder = GetMetalFrameState().encoder;
    const bool haveBlock = m_ConstantBuffers.CurrentBuffer() != nullptr && m_ConstantBuffers.BlockSize() > 0;
    const uint32_t layout = m_ConstantBuffers.LayoutSerial();
    // The block holds the values written for it, and those of the block it
    // was copied from.
    const bool rewrite = m_BuiltinsDirty || layout != m_BuiltinsLayout;
    const bool overrides = !m_MaterialProperties.entries.empty();
    if (haveBlock && (rewrite || overrides) && m_BlockInUse && m_BlockInUseLayout == layout)
    {
        // An earlier draw reads this block: write into a copy of it.
        m_ConstantBuffers.CommitBlock();
        // The copy has no reader yet. The flag is set again below once this draw uses it.
        m_BlockInUse = false;
    }
    // The last draw's overrides are in the block: put the pass's values back
    // (the built-ins are written again, the last draw having overrides).
    if (haveBlock && m_RestorePassBlock && m_PassBlockLayout == layout &&
        m_PassBlockValues.size() == m_ConstantBuffers.BlockSize())
        std::memcpy(m_ConstantBuffers.BlockValues(), m_PassBlockValues.data(), m_PassBlockValues.size());
    // Cleared even when nothing was put back: a block laid out anew has other offsets, and the
    // saved bytes do not belong to it.
    m_RestorePassBlock = false;
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] != nullptr && m_Parameters[stage] != nullptr && haveBlock && rewrite)
            WriteBuiltinMatrices(stage, *m_Parameters[stage]);
    if (haveBlock && overrides)
    {
        if (m_PassBlockLayout != layout)
        {
            // Saved once per layout, after the built-ins and before the first overrides go in. The
            // built-ins in it may be old by the time it is put back, but a draw following
            // overrides has m_BuiltinsDirty set and writes them again.
            const uint8_t* block = m_ConstantBuffers.BlockValues();
            m_PassBlockValues.assign(block, block + m_ConstantBuffers.BlockSize());
            m_PassBlockLayout = layout;
        }
        for (int stage = 1; stage < kShaderTypeCount; ++stage)
            if (m_Programs[stage] != nullptr)
                ApplyPerDrawProperties(m_MaterialProperties, m_Parameters[stage], stage, *this);
        m_RestorePassBlock = true;
    }
    // All four are compared because none is enough alone: different buffers can have a block at
    // the same offset, a new layout can move the stages inside it, and a new encoder starts with
    // nothing bound.
    if (haveBlock && encoder != nullptr &&
        (m_ConstantBuffers.CurrentBuffer() != m_BoundBlockBuffer || m_ConstantBuffers.BlockOffset() != m_BoundBlockOffset ||
         layout != m_BoundBlockLayout || encoder != m_BoundBlockEncoder))
    {
        for (int stage = 1; stage < kShaderTypeCount; ++stage)
            if (m_Programs[stage] != nullptr && m_Parameters[stage] != nullptr)
                m_ConstantBuffers.BindStage(stage, encoder);
        m_BoundBlockBuffer = m_ConstantBuffers.CurrentBuffer();
        m_BoundBlockOffset = m_ConstantBuffers.BlockOffset();
        m_BoundBlockLayout = layout;
        if (encoder != m_BoundBlockEncoder)
        {
            // Held for the same reason as m_LastEncoder: a freed encoder's address could come back
            // and make a new pass look already bound.
            MetalRetain(encoder);
            MetalRelease(m_BoundBlockEncoder);
            m_BoundBlockEncoder = encoder;
        }
    }
    if (haveBlock)
    {
        m_BlockInUse = true;
        // Stored with the flag so that a freshly laid out block, which has a new serial and no
        // reader, is not copied needlessly.
        m_BlockInUseLayout = layout;
    }
    // Overrides may have written over built-in slots: the next draw writes them again.
    m_BuiltinsDirty = overrides;
    m_BuiltinsLayout = layout;
    // Overrides last for one draw; left in place they would be applied to the next one too.
    m_MaterialProperties.entries.clear();
    m_MaterialProperties.values.clear();
}

// ---- Fixed-function programs ---------------------------------------------------------------
void GfxDeviceMetal::BuildFixedFunctionState(FixedFunctionStateMetal& key, const ChannelAssigns& channels) const
{
    key.Clear();
    key.flags = m_Lighting ? FixedFunctionStateMetal::kLighting : 0;
    if (m_Lighting)
    {
        // Eight is the limit because each light takes four bits of the 32-bit lightTypes. Type 1
        // for light 0 and type 2 for light 1 give 0x21.
        key.lightCount = static_cast<uint8_t>(std::clamp(m_EnabledLights, 0, 8));
        bool allDirectional = true;
        for (int light = 0; light < key.lightCount; ++light)
        {
            key.lightTypes |= (static_cast<uint32_t>(m_LightTypes[light]) & 15u) << (4 * light);
            allDirectional = allDirectional && m_LightTypes[light] == 1;
        }
        // Also true when lighting is on with no light enabled, as the loop then finds nothing to
        // the contrary.
        if (allDirectional)
            key.flags |= FixedFunctionStateMetal::kAllLightsDirectional;
        if (m_SeparateSpecular)
            key.flags |= FixedFunctionStateMetal::kSeparateSpecular;
        if (m_ColorMaterial == 1)
            key.flags |= FixedFunctionStateMetal::kColorMaterialEmission;
        else if (m_ColorMaterial == 2)
            key.flags |= FixedFunctionStateMetal::kColorMaterialAmbientDiffuse;
        else if (m_ColorMaterial != 0)
            ErrorString("Unsupported color material mode");
    }
    key.stageCount = static_cast<uint8_t>(std::clamp(m_ActiveTextureStages, 0, 8));
    for (int n = 0; n < key.stageCount; ++n)
    {
        const MetalTextureStage& stage = m_TextureStages[n];
        if (stage.dimension == kTexDimCube)
            key.cubeStages |= static_cast<uint8_t>(1u << n);
        key.colorCombiners[n] = static_cast<uint32_t>(stage.colorCombiner);
        key.alphaCombiners[n] = static_cast<uint32_t>(stage.alphaCombiner);
        key.texGen[n] = stage.texGen == 255 ? 0 : stage.texGen;
        // Two bits per stage: the even one says a matrix is needed, the odd one that the
        // coordinates are projective. Stage 2 uses bits 4 and 5.
        if (key.texGen[n] != 0 || !stage.identity)
            key.textureMatrixBits |= 1u << (2 * n);
        if (stage.projective)
            key.textureMatrixBits |= 1u << (2 * n + 1);
    }
    key.fogMode = static_cast<int8_t>(std::clamp(m_FogParams.mode, 0, 3));
    const int alphaTest = m_BlendState != nullptr ? m_BlendState->sourceState.alphaTest : -1;
    // Only 1 to 7 reach the key. Other values, and the -1 standing for a missing blend state,
    // become 0.
    key.alphaTest = alphaTest >= 1 && alphaTest <= 7 ? static_cast<uint8_t>(alphaTest) : 0;
    if (channels.GetSourceForTarget(kVertexCompColor) != kShaderChannelColor)
        key.flags |= FixedFunctionStateMetal::kNoVertexColor;
    if ((channels.GetSourceMap() & (1u << kShaderChannelNormal)) != 0)
        key.flags |= FixedFunctionStateMetal::kHasNormals;
}

// Replaces both programs with a pair chosen by the current state and gives them a constant block
// of their own. The new layout serial makes BeforeDrawCall write the built-in matrices and bind
// the block again.
void GfxDeviceMetal::SelectFixedFunctionPrograms(const ChannelAssigns& channels)
{
    FixedFunctionStateMetal key;
    BuildFixedFunctionState(key, channels);
    const FixedFunctionProgramsMetal programs = GetFixedFunctionProgramsMetal(key);
    m_Programs[kShaderVertex] = programs.vertex;
    m_Programs[kShaderFragment] = programs.fragment;
    m_FixedFunctionActive = true;
    GpuProgramParameters* vertexLayout = nullptr;
    GpuProgramParameters* fragmentLayout = nullptr;
    RegisterFixedFunctionUniformLayouts(vertexLayout, fragmentLayout);
    m_Parameters[kShaderVertex] = vertexLayout;
    m_Parameters[kShaderFragment] = fragmentLayout;
    m_ConstantBuffers.BeginBlock();
    // The sizes come from the first constant buffer of each layout, so each must have one. Both
    // stages are reserved before FinishLayout, and only then are values written.
    m_ConstantBuffers.ReserveStage(kShaderVertex, static_cast<uint32_t>(vertexLayout->GetConstantBuffers()[0].size));
    m_ConstantBuffers.ReserveStage(kShaderFragment, static_cast<uint32_t>(fragmentLayout->GetConstantBuffers()[0].size));
    m_ConstantBuffers.FinishLayout();
    for (int n = 0; n < m_ActiveTextureStages && n < kMaxTextureStages; ++n)
    {
        const float* color = m_TextureStages[n].constantColor;
        // Stage n's constant color goes to vector 102 + n, so stage 2 uses 104. Stage 7 would use
        // 109, just below the material's vectors 110 to 114.
        m_BuiltinParamValues.GetVector(102 + n) = Vector4f(color[0], color[1], color[2], color[3]);
    }
    if (m_Lighting)
    {
        auto copy = [this](int index, const float* value) {
            m_BuiltinParamValues.GetVector(index) = Vector4f(value[0], value[1], value[2], value[3]);
        };
        copy(110, m_MaterialEmission);
        copy(111, m_MaterialAmbient);
        copy(112, m_MaterialDiffuse);
        copy(113, m_MaterialSpecular);
        // The one shininess value fills all four components, so any of them can be read.
        m_BuiltinParamValues.GetVector(114) =
            Vector4f(m_MaterialShininess, m_MaterialShininess, m_MaterialShininess, m_MaterialShininess);
    }
    // Hands the vectors over as one run of floats in which vector n starts at float 4n, 408 for
    // vector 102. Taken last, once the colors and material values above are stored.
    const float* block = reinterpret_cast<const float*>(&m_BuiltinParamValues.GetVector(0));
    if (programs.vertex != nullptr)
        programs.vertex->ApplyBuiltinValues(*vertexLayout, block);
    if (programs.fragment != nullptr)
        programs.fragment->ApplyBuiltinValues(*fragmentLayout, block);
}

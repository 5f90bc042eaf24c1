/*
 * Implements the ES 2.0 device by turning state descriptions, textures, render targets and clears
 * into GL calls. The Create functions intern descriptions, so the Set functions can compare
 * against m_State and leave out GL work that would change nothing. Most state reaches GL through
 * the state shadow; InvalidateState resets both the shadow and m_State when GL's contents are no
 * longer known, then sets defaults. A newly set render target stays pending until something that
 * needs it, such as a clear or a read-back, binds it. The factory at the end prepares the platform
 * and the capabilities before it constructs the device.
 */
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionCacheGLES.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include "Runtime/GfxDevice/opengles20/DynamicGLES2VBO.h"
#include "Runtime/GfxDevice/opengles20/GLES20Capabilities.h"
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"
#include "Runtime/GfxDevice/opengles/ReadRectGLES.h"
#include "Runtime/GfxDevice/opengles20/GLES2VBO.h"
#include "Runtime/GfxDevice/opengles20/RenderSurfacesGLES20.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/GfxDevice/opengles20/VertexAttributesGLES20.h"
#include "Runtime/Graphics/Image/PixelImage.h"

namespace
{
// Points at the live device's own record, not at a copy, so it must not outlive that device.
DeviceStateGLES* g_CurrentState = nullptr;

// These tables are indexed directly by the engine's enum values, so their order must follow those
// enums.
const GLenum kCompareFunctions[] = {GL_ALWAYS, GL_NEVER,    GL_LESS,     GL_EQUAL, GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kBlendFactors[] = {GL_ZERO,
                                GL_ONE,
                                GL_DST_COLOR,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_COLOR,
                                GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_SRC_ALPHA_SATURATE,
                                GL_ONE_MINUS_SRC_ALPHA};
// GL_MIN_EXT and GL_MAX_EXT come from an extension; SetBlendState checks for support before it
// sends them.
const GLenum kBlendOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN_EXT, GL_MAX_EXT};

// Clamping makes an out-of-range value read the nearest end of the table: in the eight-entry
// stencil table 12 gives entry 7 and -1 gives entry 0. The table comes by reference because sizeof
// on a pointer would not give the entry count.
template <typename Table>
GLenum Lookup(const Table& table, int value)
{
    const int count = static_cast<int>(sizeof(table) / sizeof(table[0]));
    return table[std::clamp(value, 0, count - 1)];
}

// The order matters: SetTextureParams uses these values as indices into its mip filter table.
enum { kFilterPoint = 0, kFilterBilinear, kFilterTrilinear };

// The interned entry of a description: found, or appended.
template <typename Entry, typename Description>
Entry& Intern(std::deque<Entry>& entries, const Description& description, bool& created)
{
    // A linear search, run when a state is created rather than when it is set. The container is a
    // deque because appending to one leaves references to its existing elements valid, and callers
    // hold these entries as state handles.
    for (Entry& entry : entries)
    {
        if (entry.sourceState == description)
        {
            created = false;
            return entry;
        }
    }
    created = true;
    entries.emplace_back();
    entries.back().sourceState = description;
    return entries.back();
}

void SetFloat4(float out[4], float value)
{
    std::fill(out, out + 4, value);
}
} // namespace

// Fills the cached values with marks that ordinary requests do not match, such as -1 for flags and
// all bits set for GL enums, so that the next Set call reaches GL. The interned states stay,
// because callers still hold pointers to them.
void DeviceStateGLES::ResetCaches()
{
    // A new world matrix sets bit 1, a new view bits 1 and 2, a new projection bit 4; 7 marks them
    // all as changed.
    matrixDirty = 7;
    for (TextureUnitStateGLES& unit : textures)
        unit.Reset();
    unitsInUse = 0;
    glProgram = -1;
    // Defeats the early return in SetBlendState even when the same state pointer is set again. The
    // stencil reference of -1 below does the same for SetStencilState.
    alphaRef = -1.0F;
    alphaFunc = 255;
    blendEnabled = -1;
    std::fill(blendFactors, blendFactors + 4, ~0U);
    std::fill(blendEquations, blendEquations + 2, ~0U);
    cullMode = -1;
    windingFlip = false;
    invertCulling = false;
    normalization = -1;
    scissorEnabled = -1;
    for (float* entry : material)
        SetFloat4(entry, -1.0F);
    SetFloat4(ambient, -1.0F);
    shininess = -1.0F;
    // An offset of 0 or -1 is an ordinary value, so the mark for "unknown" lies far outside the
    // usual range.
    polygonOffset[0] = polygonOffset[1] = -1000.0F;
    colorMask = -1;
    SetFloat4(color, -1.0F);
    activeTextureUnit = -1;
    texGenPositionUnits = 0;
    texGenNormalUnits = 0;
    lightingOn = false;
    separateSpecular = false;
    colorMaterial = 255;
    vertexColorBound = true;
    std::fill(lightTypes, lightTypes + 8, 1);
    enabledLights = 0;
    viewport = GfxIntRect();
    scissor = GfxIntRect();
    stencilRef = -1;
}

// Null before a device registers its record and after that device is destroyed.
DeviceStateGLES* GetCurrentDeviceStateGLES()
{
    return g_CurrentState;
}

GfxDeviceGLES20::GfxDeviceGLES20()
{
    g_CurrentState = &m_State;
    // The view starts as the identity, as the world and projection do.
    m_BuiltinParamValues.GetMatrix(kShaderMatView) = Matrix4x4f();
    ConsolePrint("Creating OpenGLES2.0 graphics device\n");
    // The render-target records exist before the state reset binds the pending set.
    InitRenderTargetsGLES20(m_BackBufferColor, m_BackBufferDepth);
    InvalidateState();
    m_Renderer = kGfxRendererGLES20;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    // GL windows count pixels from the bottom left as the cameras do: their
    // rectangles only turn over when the projection is flipped.
    m_FlipRectsOnlyWithFlippedProjection = true;
    // The current depth state is not cleared here, because InvalidateState has just set it through
    // ResetDepthState.
    m_State.currentBlend = nullptr;
    m_State.currentStencil = nullptr;
    m_State.currentRaster = nullptr;
}

// Registers the state record and sets the identity view, nothing more: the render-target records,
// the state reset and the renderer fields of the default constructor are not set up on this path.
GfxDeviceGLES20::GfxDeviceGLES20(SharedCoreTag)
{
    g_CurrentState = &m_State;
    m_BuiltinParamValues.GetMatrix(kShaderMatView) = Matrix4x4f();
}

GfxDeviceGLES20::~GfxDeviceGLES20()
{
    // The generated programs belong to this device's context.
    GetFixedFunctionCacheGLES().Clear();
    m_DynamicVBO.reset();
    ResetImmediate();
    ShutdownRenderTargetsGLES20();
    // Another device may have registered its record since, so only this device's own is withdrawn.
    if (g_CurrentState == &m_State)
        g_CurrentState = nullptr;
}

// Brings the device back to known defaults. The shadow and the caches are forgotten before
// anything is set; otherwise the calls that follow could be dropped as repeats of values GL no
// longer holds.
void GfxDeviceGLES20::InvalidateState()
{
    // Mode -1 is not the "off" value 0, so the next DisableFog call still writes its values.
    m_FogParams.mode = -1;
    m_FogParams.color = ColorRGBA(-1.0F, -1.0F, -1.0F, -1.0F);
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0F;
    // What GL holds is no longer known either: every state is set again.
    GetGLESStateShadow().Invalidate();
    m_State.ResetCaches();
    ApplyFrontFace();
    ResetImmediate();
    GLES2ResetVertexAttributes();
    m_State.program = nullptr;
    m_State.programParams = nullptr;
    m_State.matrixDirty = 7;
    // The constructor also comes through here, before the factory has returned the new device, so
    // a global device may not exist yet.
    if (GfxDeviceExists())
        BindPendingTarget();
    ResetDepthState(false);
    BuiltinShaderParams& builtins = m_BuiltinParamValues;
    builtins.GetVector(kShaderVecFFColor) = Vector4f(1, 1, 1, 1);
    for (int unit = 0; unit < 8; ++unit)
        builtins.GetVector(kShaderVecTextureEnvColor0 + unit) = Vector4f(0, 0, 0, 0);
    // Relies on the material vectors having consecutive indices from emission to shininess; a
    // vector inserted between them would be set to one as well.
    for (int index = kShaderVecFrontMaterialEmission; index <= kShaderVecFrontMaterialShininess; ++index)
        builtins.GetVector(index) = Vector4f(1, 1, 1, 1);
    builtins.GetVector(kShaderVecAlphaTestReference) = Vector4f(0, 0, 0, 0);
    builtins.GetVector(kShaderVecFogColor) = Vector4f(0, 0, 0, 0);
    builtins.GetVector(kShaderVecFogParams) = Vector4f(0, 0, 0, 0);
}

// Turns the depth test off, sets the write mask, and records an interned description that says the
// same, so that SetDepthState compares the next state with what GL really holds. Clear passes
// true, because GL clears depth only while depth writes are on.
void GfxDeviceGLES20::ResetDepthState(bool write)
{
    GfxDepthState description;
    description.depthWrite = write ? 1 : 0;
    description.depthFunc = kFuncDisabled;
    m_State.currentDepth = static_cast<const DeviceDepthStateGLES*>(CreateDepthState(description));
    GLESStateShadow& shadow = GetGLESStateShadow();
    // GL does not consult the function while the test is off, and SetDepthState sends the real one
    // when it turns the test on again.
    shadow.DepthFunc(GL_NEVER);
    shadow.SetEnabled(GL_DEPTH_TEST, false);
    shadow.DepthMask(write);
}

// The two flips cancel out: with neither or both set the front faces are clockwise, with exactly
// one they are counter-clockwise.
void GfxDeviceGLES20::ApplyFrontFace()
{
    GetGLESStateShadow().FrontFace(m_State.windingFlip == m_State.invertCulling ? GL_CW : GL_CCW);
}

void GfxDeviceGLES20::BindPendingTarget()
{
    BindPendingRenderTargetsGLES20();
}

bool GfxDeviceGLES20::CanWriteColorToTarget() const
{
    return CanWriteColorGLES20();
}

void GfxDeviceGLES20::PrepareTargetForClear()
{
    CaptureDefaultFramebufferGLES20();
    BindPendingTarget();
}

void GfxDeviceGLES20::ApplyViewport(const GfxIntRect& rect)
{
    SetViewportGLES20(rect);
}

void GfxDeviceGLES20::ApplyScissor(const GfxIntRect& rect)
{
    SetScissorGLES20(rect);
}

FixedFunctionCacheGLES& GfxDeviceGLES20::GetFixedFunctionCache()
{
    return GetFixedFunctionCacheGLES();
}

// Flag 1 is colour, 2 depth and 4 stencil, so 7 clears everything. GL applies write masks to
// clears, hence each part opens its mask first and updates or forgets the cached state it
// overrides. An enabled scissor test still limits the area.
void GfxDeviceGLES20::Clear(uint32_t clearFlags, const ColorRGBA& color, float depth, int stencil)
{
    PrepareTargetForClear();
    // When colour cannot be written the colour flag is dropped: 7 becomes 6, and depth and stencil
    // are still cleared.
    if (!CanWriteColorToTarget())
        clearFlags &= ~1U;
    GLESFunctions& gl = GetGL();
    GLbitfield bits = 0;
    if ((clearFlags & 1U) != 0)
    {
        if (m_State.colorMask != 15)
        {
            GetGLESStateShadow().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_State.colorMask = 15;
            // The full mask may not be the one the current blend state asked for. Forgetting that
            // state makes the next SetBlendState run and put its own mask back, even for the same
            // pointer.
            m_State.currentBlend = nullptr;
        }
        GetGLESStateShadow().ClearColor(color.r, color.g, color.b, color.a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((clearFlags & 2U) != 0)
    {
        ResetDepthState(true);
        bits |= GL_DEPTH_BUFFER_BIT;
        GetGLESStateShadow().ClearDepth(depth);
    }
    if ((clearFlags & 4U) != 0)
    {
        // The test and the write mask are overridden below, so the cached state and reference are
        // forgotten and the next SetStencilState applies everything again.
        m_State.currentStencil = nullptr;
        m_State.stencilRef = -1;
        GetGLESStateShadow().SetEnabled(GL_STENCIL_TEST, false);
        GetGLESStateShadow().StencilMask(255);
        bits |= GL_STENCIL_BUFFER_BIT;
        GetGLESStateShadow().ClearStencil(stencil);
    }
    gl.Clear(bits);
}

// The GL values are not stored in the entry; SetBlendState looks them up when the state is
// applied.
DeviceBlendState* GfxDeviceGLES20::CreateBlendState(const GfxBlendState& state)
{
    bool created = false;
    return &Intern(m_State.blendStates, state, created);
}

// The GL function is filled in again for an entry that was found, which is harmless: equal
// descriptions give equal values.
DeviceDepthState* GfxDeviceGLES20::CreateDepthState(const GfxDepthState& state)
{
    bool created = false;
    DeviceDepthStateGLES& entry = Intern(m_State.depthStates, state, created);
    entry.glFunc = Lookup(kCompareFunctions, state.depthFunc);
    return &entry;
}

DeviceStencilState* GfxDeviceGLES20::CreateStencilState(const GfxStencilState& state)
{
    bool created = false;
    DeviceStencilStateGLES& entry = Intern(m_State.stencilStates, state, created);
    entry.glFuncFront = Lookup(kCompareFunctions, state.stencilFuncFront);
    entry.glFuncBack = Lookup(kCompareFunctions, state.stencilFuncBack);
    entry.glFailFront = Lookup(kStencilOps, state.stencilFailOpFront);
    entry.glZFailFront = Lookup(kStencilOps, state.stencilZFailOpFront);
    entry.glPassFront = Lookup(kStencilOps, state.stencilPassOpFront);
    entry.glFailBack = Lookup(kStencilOps, state.stencilFailOpBack);
    entry.glZFailBack = Lookup(kStencilOps, state.stencilZFailOpBack);
    entry.glPassBack = Lookup(kStencilOps, state.stencilPassOpBack);
    return &entry;
}

// Raster states come from a store of their own, which EndFrame sweeps, unlike the blend, depth and
// stencil lists.
DeviceRasterState* GfxDeviceGLES20::CreateRasterState(const GfxRasterState& state)
{
    return m_State.rasterStates.Intern(state);
}

DeviceRasterState* GfxDeviceGLES20::CreateHeldRasterState(const GfxRasterState& state)
{
    return m_State.rasterStates.InternHeld(state);
}

// Applies the colour mask, blending and the alpha test, each compared with m_State on its own, so
// that going from one state to another sends only the differences. A null state forgets the
// current one and leaves GL as it is.
void GfxDeviceGLES20::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (state == m_State.currentBlend && alphaRef == m_State.alphaRef)
        return;
    m_State.currentBlend = state;
    if (state == nullptr)
        return;
    const GfxBlendState& desc = state->sourceState;
    GLESStateShadow& shadow = GetGLESStateShadow();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // With the add operation, factors of one and zero give the source unchanged, so blending can
    // stay off. Colour and alpha must both have these factors.
    const bool blendOff = desc.srcBlend == kBlendOne && desc.dstBlend == kBlendZero &&
                          desc.srcBlendAlpha == kBlendOne && desc.dstBlendAlpha == kBlendZero;
    int mask = static_cast<int>(desc.renderTargetWriteMask);
    if (!CanWriteColorToTarget())
        mask = 0;
    // Under this workaround a partial mask on a multisampled target is widened while blending is
    // on: 14 becomes 15. A mask of 0 stays 0, so a state that writes no colour still writes none.
    if (caps.partialColorMaskWorkaround && !blendOff && mask != 0 && mask != 15 && IsColorTargetMultisampledGLES20())
        mask = 15;
    if (mask != m_State.colorMask)
    {
        // Bit 8 is red, 4 green, 2 blue and 1 alpha: a mask of 14 writes colour without alpha.
        shadow.ColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        m_State.colorMask = mask;
    }
    if (blendOff)
    {
        if (m_State.blendEnabled != 0)
        {
            shadow.SetEnabled(GL_BLEND, false);
            m_State.blendEnabled = 0;
        }
    }
    else
    {
        const unsigned factors[4] = {Lookup(kBlendFactors, desc.srcBlend), Lookup(kBlendFactors, desc.dstBlend),
                                     Lookup(kBlendFactors, desc.srcBlendAlpha), Lookup(kBlendFactors, desc.dstBlendAlpha)};
        // Factors and equations stay cached while blending is off, so turning it on again with the
        // same ones sends only the enable.
        if (!std::equal(factors, factors + 4, m_State.blendFactors))
        {
            shadow.BlendFuncSeparate(factors[0], factors[1], factors[2], factors[3]);
            std::copy(factors, factors + 4, m_State.blendFactors);
        }
        const unsigned equations[2] = {Lookup(kBlendOps, desc.blendOp), Lookup(kBlendOps, desc.blendOpAlpha)};
        // Without support for min and max neither equation is sent, and the cache is left alone so
        // that it still describes what GL holds.
        const bool minMax = desc.blendOp >= kBlendOpMin || desc.blendOpAlpha >= kBlendOpMin;
        if (!std::equal(equations, equations + 2, m_State.blendEquations) && (!minMax || caps.hasBlendMinMax))
        {
            shadow.BlendEquationSeparate(equations[0], equations[1]);
            std::copy(equations, equations + 2, m_State.blendEquations);
        }
        if (m_State.blendEnabled != 1)
        {
            shadow.SetEnabled(GL_BLEND, true);
            m_State.blendEnabled = 1;
        }
    }
    int alphaFunc = desc.alphaTest;
    // Under this workaround "greater than 0.005" counts as no alpha test, while "greater than
    // 0.02" keeps it.
    if (caps.smallAlphaRefWorkaround && alphaFunc == kFuncGreater && alphaRef <= 0.01F)
        alphaFunc = kFuncDisabled;
    // The entry point alone says nothing: a driver hands one out for any
    // name it is asked for. Without the extension the fixed-function
    // programs test alpha themselves.
    const GLExtensionTable* table = GetCurrentGLExtensionTable();
    if (caps.hasAlphaTestQCOM && table != nullptr && table->alphaFuncQCOM != nullptr &&
        (alphaFunc != m_State.alphaFunc || alphaRef != m_State.alphaRef))
    {
        if (alphaFunc != kFuncDisabled)
        {
            table->alphaFuncQCOM(Lookup(kCompareFunctions, alphaFunc), alphaRef);
            shadow.SetEnabled(GL_ALPHA_TEST_QCOM, true);
        }
        else
        {
            shadow.SetEnabled(GL_ALPHA_TEST_QCOM, false);
        }
    }
    // Recorded even when GL has no alpha test of its own, because the early return at the top
    // compares the reference.
    m_State.alphaFunc = alphaFunc;
    m_State.alphaRef = alphaRef;
}

// There is no early return for an unchanged pointer: the fields are compared instead, so culling
// and offset go out again after ResetCaches even for the same state.
void GfxDeviceGLES20::SetRasterState(const DeviceRasterState* state)
{
    m_State.currentRaster = state;
    if (state == nullptr)
        return;
    const GfxRasterState& desc = state->sourceState;
    GLESStateShadow& shadow = GetGLESStateShadow();
    if (desc.cullMode != m_State.cullMode)
    {
        if (desc.cullMode == kCullBack || desc.cullMode == kCullFront)
        {
            shadow.CullFace(desc.cullMode == kCullBack ? GL_BACK : GL_FRONT);
            shadow.SetEnabled(GL_CULL_FACE, true);
        }
        else if (desc.cullMode == kCullOff)
        {
            shadow.SetEnabled(GL_CULL_FACE, false);
        }
        m_State.cullMode = desc.cullMode;
    }
    const float slope = desc.slopeScaledDepthBias;
    // Whole units; truncated as a float, since 2^31 does not fit in an int.
    const float bias = std::trunc(desc.depthBias);
    // Compared after truncation: a bias of 1.2 followed by 1.9 counts as 1 both times and sends
    // nothing. The offset is enabled as soon as either value is nonzero.
    if (slope != m_State.polygonOffset[0] || bias != m_State.polygonOffset[1])
    {
        shadow.PolygonOffset(slope, bias);
        if (slope == 0.0F && bias == 0.0F)
            shadow.SetEnabled(GL_POLYGON_OFFSET_FILL, false);
        else
            shadow.SetEnabled(GL_POLYGON_OFFSET_FILL, true);
        m_State.polygonOffset[0] = slope;
        m_State.polygonOffset[1] = bias;
    }
}

// Sends only what differs between the previous and the next state. Null is ignored here, whereas
// the blend, raster and stencil setters take it as "forget the current state".
void GfxDeviceGLES20::SetDepthState(const DeviceDepthState* state)
{
    const auto* next = static_cast<const DeviceDepthStateGLES*>(state);
    if (next == m_State.currentDepth || next == nullptr)
        return;
    const DeviceDepthStateGLES* previous = m_State.currentDepth;
    GLESStateShadow& shadow = GetGLESStateShadow();
    const int previousFunc = previous != nullptr ? previous->sourceState.depthFunc : -1;
    const int nextFunc = next->sourceState.depthFunc;
    if (previousFunc != nextFunc)
    {
        if (nextFunc != kFuncDisabled)
        {
            // The test needs enabling only when it was off or unknown; between two active
            // functions it is already on.
            if (previousFunc == kFuncDisabled || previous == nullptr)
                shadow.SetEnabled(GL_DEPTH_TEST, true);
            shadow.DepthFunc(next->glFunc);
        }
        else
        {
            shadow.SetEnabled(GL_DEPTH_TEST, false);
        }
    }
    // Kept apart from the test: GL writes no depth while the test is off, but a depth clear still
    // obeys this mask.
    if (previous == nullptr || previous->sourceState.depthWrite != next->sourceState.depthWrite)
        shadow.DepthMask(next->sourceState.depthWrite != 0);
    m_State.currentDepth = next;
}

// Pointer and reference must both match to skip the work; the same state with another reference is
// applied again in full.
void GfxDeviceGLES20::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const auto* next = static_cast<const DeviceStencilStateGLES*>(state);
    if (next == m_State.currentStencil && stencilRef == m_State.stencilRef)
        return;
    m_State.currentStencil = next;
    if (next == nullptr)
        return;
    const GfxStencilState& desc = next->sourceState;
    GLESStateShadow& shadow = GetGLESStateShadow();
    if (desc.stencilEnable != 0)
        shadow.SetEnabled(GL_STENCIL_TEST, true);
    else
        shadow.SetEnabled(GL_STENCIL_TEST, false);
    // Without two-sided stencil only the front settings are sent, and GL uses them for both faces.
    if (GetGraphicsCaps().hasTwoSidedStencil)
    {
        shadow.StencilFuncSeparate(GL_FRONT, next->glFuncFront, stencilRef, desc.readMask);
        shadow.StencilOpSeparate(GL_FRONT, next->glFailFront, next->glZFailFront, next->glPassFront);
        shadow.StencilFuncSeparate(GL_BACK, next->glFuncBack, stencilRef, desc.readMask);
        shadow.StencilOpSeparate(GL_BACK, next->glFailBack, next->glZFailBack, next->glPassBack);
    }
    else
    {
        shadow.StencilFunc(next->glFuncFront, stencilRef, desc.readMask);
        shadow.StencilOp(next->glFailFront, next->glZFailFront, next->glPassFront);
    }
    shadow.StencilMask(desc.writeMask);
    m_State.stencilRef = stencilRef;
}

void GfxDeviceGLES20::SetInvertCulling(bool invert)
{
    if (invert == m_State.invertCulling)
        return;
    m_State.invertCulling = invert;
    ApplyFrontFace();
}

// The normalization is only recorded. The front face changes only when the sign of the scale does,
// so a run of objects without mirroring costs no GL call.
void GfxDeviceGLES20::SetNormalizationAndWinding(int normalization, bool oddNegativeScale)
{
    m_State.normalization = normalization;
    if (oddNegativeScale == m_State.windingFlip)
        return;
    m_State.windingFlip = oddNegativeScale;
    ApplyFrontFace();
}

// ES 2.0 has no matrix state of its own, so the matrix is only stored and marked;
// GetWorldViewMatrix derives the product when asked.
void GfxDeviceGLES20::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_State.worldMatrix = matrix;
    m_State.matrixDirty |= 1;
}

// Resets the world matrix to the identity, so a world matrix must be set after the view, not
// before it.
void GfxDeviceGLES20::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_State.matrixDirty |= 3;
    m_BuiltinParamValues.GetMatrix(kShaderMatView) = matrix;
    // The product uses the projection stored at this moment, and SetProjectionMatrix does not
    // refresh it: for a new camera the projection has to be set first, then the view.
    int viewProjection = -1;
    if (BuiltinParamTablesExist() && FindBuiltinMatrixParam("orvel_MatrixVP", &viewProjection))
        m_BuiltinParamValues.GetMatrix(viewProjection) = m_BuiltinParamValues.GetMatrix(kShaderMatProj) * matrix;
    m_State.worldMatrix = Matrix4x4f();
}

void GfxDeviceGLES20::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_State.projectionMatrix = matrix;
    m_BuiltinParamValues.GetMatrix(kShaderMatProj) = matrix;
    m_State.matrixDirty |= 4;
}

void GfxDeviceGLES20::GetWorldViewMatrix(Matrix4x4f& out) const
{
    // Derived lazily; the record is the device's own cache.
    auto& state = const_cast<DeviceStateGLES&>(m_State);
    // Bits 1 and 2 cover world and view. Clearing only these leaves the projection bit for others
    // to see: 7 becomes 4.
    if ((state.matrixDirty & 3) != 0)
    {
        state.worldViewMatrix = GetViewMatrix() * state.worldMatrix;
        state.matrixDirty &= ~3;
    }
    out = state.worldViewMatrix;
}

void GfxDeviceGLES20::SetViewport(const GfxIntRect& rect)
{
    m_State.viewport = rect;
    ApplyViewport(rect);
}

void GfxDeviceGLES20::SetScissorRect(const GfxIntRect& rect)
{
    if (m_State.scissorEnabled != 1)
    {
        GetGLESStateShadow().SetEnabled(GL_SCISSOR_TEST, true);
        m_State.scissorEnabled = 1;
    }
    m_State.scissor = rect;
    ApplyScissor(rect);
}

void GfxDeviceGLES20::DisableScissor()
{
    // The unknown value -1 differs from 0 as well, so the first call after a reset does reach GL.
    if (m_State.scissorEnabled != 0)
    {
        GetGLESStateShadow().SetEnabled(GL_SCISSOR_TEST, false);
        m_State.scissorEnabled = 0;
    }
}

// Stored as diffuse, ambient, specular, emissive, which is not the parameter order. Only diffuse
// keeps its alpha; the others get 1. Shininess is clamped to 0 to 1 and scaled to 128: 0.25 gives
// 32, 3 gives 128 and -1 gives 0.
void GfxDeviceGLES20::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    float(&material)[4][4] = m_State.material;
    std::copy(diffuse, diffuse + 4, material[0]);
    std::copy(ambient, ambient + 3, material[1]);
    std::copy(specular, specular + 3, material[2]);
    std::copy(emissive, emissive + 3, material[3]);
    material[1][3] = material[2][3] = material[3][3] = 1.0F;
    m_State.shininess = shininess < 0.0F ? 0.0F : std::min(shininess, 1.0F) * 128.0F;
}

void GfxDeviceGLES20::SetColor(const float color[4])
{
    std::copy(color, color + 4, m_State.color);
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES20::DisableFog()
{
    if (m_FogParams.mode != 0)
    {
        m_FogParams.mode = 0;
        m_FogParams.density = 0.0F;
    }
}

TextureCombinersHandle GfxDeviceGLES20::CreateTextureCombiners(int count, const void* texEnvs,
                                                              const Teolin::PropertySheet*, bool, bool)
{
    TextureCombinersHandle handle;
    // The stages must leave room among the vertex attributes: with 8 attributes, 4 stages are
    // accepted and 5 are refused. A refused request gets the untouched handle.
    if (count < 0 || count + 3 >= GetGraphicsCaps().maxVertexAttribs)
        return handle;
    handle.object = new TextureCombinersGLES{count, texEnvs};
    return handle;
}

// The handle stores an untyped pointer, so the cast must name the type that CreateTextureCombiners
// allocated. Deleting null does nothing, and clearing the pointer makes a second call harmless.
void GfxDeviceGLES20::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    delete static_cast<TextureCombinersGLES*>(combiners.object);
    combiners.object = nullptr;
}

// Binds a texture to a unit and keeps the unit's record and the texture generation masks in step.
// A unit outside the record array is ignored.
void GfxDeviceGLES20::SetTexture(int, int unit, int, TextureID texture, int dimension, float)
{
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
        return;
    const int name = static_cast<int>(TextureIdMap::Lookup(texture));
    GLESStateShadow& shadow = GetGLESStateShadow();
    // The unit becomes active even if the texture is already bound there, because callers such as
    // SetTextureParams go on to change the texture on the active unit.
    shadow.ActiveTexture(unit);
    m_State.activeTextureUnit = unit;
    TextureUnitStateGLES& record = m_State.textures[unit];
    // A unit at or above unitsInUse has not been bound since the last reset, so its record does
    // not show what GL holds and the bind must go out.
    if (unit < m_State.unitsInUse && record.texture == name)
        return;
    if (dimension == kTexDimCube)
        shadow.BindTexture(GL_TEXTURE_CUBE_MAP, static_cast<GLuint>(name));
    else if (dimension == kTexDim2D)
        shadow.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    // This is the highest unit plus one, not a count of bindings: binding only unit 3 gives 4.
    m_State.unitsInUse = std::max(m_State.unitsInUse, unit + 1);
    record.texture = name;
    record.dimension = dimension;
    if (record.texGenMode == -1)
        record.texGenMode = 0;
    // One bit per unit: unit 2 owns bit 4, which is set in a mask when the unit needs that input
    // and cleared otherwise, leaving the other units alone.
    const uint32_t bit = 1U << unit;
    m_State.texGenPositionUnits = record.needsPosition ? (m_State.texGenPositionUnits | bit)
                                                       : (m_State.texGenPositionUnits & ~bit);
    m_State.texGenNormalUnits =
        record.needsNormal ? (m_State.texGenNormalUnits | bit) : (m_State.texGenNormalUnits & ~bit);
}

// Creates the GL name on first use, binds the texture to unit 0 to set its parameters and unbinds
// it again. What unit 0 held before is not restored, so a caller must set it again before drawing.
void GfxDeviceGLES20::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                       bool hasMipMaps, bool)
{
    GLESFunctions& gl = GetGL();
    if (TextureIdMap::Lookup(texture) == 0)
    {
        GLuint name = 0;
        gl.GenTextures(1, &name);
        TextureIdMap::Register(texture, name);
    }
    SetTexture(kShaderFragment, 0, 0, texture, dimension, INFINITY);
    const GLenum target = dimension == kTexDimCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // The request is cut to what the hardware offers: 16 with a maximum of 8 gives 8.
    if (caps.hasAnisoFilter)
        gl.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(std::min(caps.maxAnisoLevel, anisoLevel)));
    const GLint wrapMode = wrap == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl.TexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.TexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    // Trilinear filtering blends between mip levels, so without mip maps it drops to bilinear.
    if (filter == kFilterTrilinear && !hasMipMaps)
        filter = kFilterBilinear;
    const GLint magFilter = filter == kFilterPoint ? GL_NEAREST : GL_LINEAR;
    static const GLint kMipFilters[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
    // A minifying filter that uses mip maps makes a texture without them incomplete in GL, and it
    // would sample as black; such a texture gets the plain filter instead.
    gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMaps ? kMipFilters[std::clamp(filter, 0, 2)] : magFilter);
    SetTexture(kShaderFragment, 0, 0, TextureID(), kTexDim2D, INFINITY);
}

void GfxDeviceGLES20::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
        return;
    TextureUnitStateGLES& record = m_State.textures[unit];
    SetTexGenModeGLES(record, texGen);
    // A missing matrix is stored as the identity, so the record always holds a usable one.
    if (identity || matrix == nullptr)
        record.textureMatrix = Matrix4x4f();
    else
        std::copy(matrix, matrix + 16, record.textureMatrix.m_Data);
    record.identityMatrix = identity;
    // In a column-major matrix elements 3, 7, 11 and 15 form the bottom row. Anything other than
    // 0, 0, 0, 1 there lets the last coordinate vary, so a 2D lookup needs a divide.
    record.projected = dimension == kTexDim2D && !identity && matrix != nullptr &&
                       (matrix[3] != 0.0F || matrix[7] != 0.0F || matrix[11] != 0.0F || matrix[15] != 1.0F);
    const uint32_t bit = 1U << unit;
    // The generation mode set above can change what the unit needs, so the masks are updated here
    // as well as in SetTexture.
    m_State.texGenPositionUnits = record.needsPosition ? (m_State.texGenPositionUnits | bit)
                                                       : (m_State.texGenPositionUnits & ~bit);
    m_State.texGenNormalUnits =
        record.needsNormal ? (m_State.texGenNormalUnits | bit) : (m_State.texGenNormalUnits & ~bit);
}

void GfxDeviceGLES20::DeleteTexture(TextureID texture)
{
    const GLuint name = static_cast<GLuint>(TextureIdMap::Lookup(texture));
    if (name == 0)
        return;
    GetGLESStateShadow().DeleteTextures(1, &name);
    const int limit = std::min(GetGraphicsCaps().maxTexUnits, static_cast<int>(DeviceStateGLES::kMaxTextureUnits));
    // GL may hand the same name out again. A record still carrying it would make SetTexture take
    // the new texture for the old one and skip the bind.
    for (int unit = 0; unit < limit; ++unit)
    {
        if (m_State.textures[unit].texture == static_cast<int>(name))
            m_State.textures[unit].Reset();
    }
    TextureIdMap::Erase(texture);
}

// The pointer is the GL name as an integer: it is to be cast back, not dereferenced.
void* GfxDeviceGLES20::GetNativeTexture(TextureID texture)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(TextureIdMap::Lookup(texture)));
}

void GfxDeviceGLES20::BeginFrame()
{
    m_InsideFrame = true;
    // The back buffer becomes the pending target, cleared when first bound.
    BeginFrameRenderTargetsGLES20(true);
}

void GfxDeviceGLES20::EndFrame()
{
    EndFrameRenderTargetsGLES20();
    if (GetGraphicsCaps().reuploadSyncWorkaround)
        m_ReuploadSynced = false;
    // The sweep is given the current raster state because m_State still points at it after the
    // frame.
    m_State.rasterStates.Sweep(m_State.currentRaster);
    m_InsideFrame = false;
}

void GfxDeviceGLES20::PresentToScreen()
{
    PlatformPresentFrame();
}

bool GfxDeviceGLES20::CanBeginFrame() const
{
    return PlatformCanBeginFrame();
}

void GfxDeviceGLES20::AcquireThreadOwnership()
{
    PlatformMakeGLContextCurrent();
}

void GfxDeviceGLES20::ReleaseThreadOwnership()
{
    PlatformClearGLContext();
}

// A failed platform check returns false and leaves the device alone. Otherwise the state is always
// reset, while the device objects are rebuilt only when the platform asks for it.
bool GfxDeviceGLES20::RecoverFromInvalidState()
{
    bool rebuild = false;
    if (!PlatformCheckFramebufferRebuild(&rebuild))
        return false;
    if (rebuild)
        ResetDeviceObjects();
    InvalidateState();
    return true;
}

void GfxDeviceGLES20::ResetDeviceObjects()
{
    // The GL objects went with the lost context: owners re-create them on
    // next use, and no cached name may be deleted or bound again.
    MarkAllVBOsLost(*this);
    // Only its buffers are released; the object stays, so references from GetDynamicVBO remain
    // valid.
    if (m_DynamicVBO != nullptr)
        m_DynamicVBO->ReleaseBuffers();
    ReloadGraphicsResources(7);
    GetFixedFunctionCacheGLES().Clear();
    ClearFramebufferCacheGLES20();
    // Comes last because it binds the pending target again, which must not pick up a framebuffer
    // cached for the old context.
    InvalidateState();
}

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                              int, int dimension, int format, uint32_t flags)
{
    return CreateColorSurfaceGLES20(texture, 0, width, height, dimension, flags, format, samples);
}

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                              int, int depthFormat, uint32_t flags)
{
    return CreateDepthSurfaceGLES20(texture, 0, width, height, flags, depthFormat, samples);
}

// Deleting GL objects also drops their bindings, so the cached state can no longer be relied on
// and is reset.
void GfxDeviceGLES20::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    if (surface == nullptr)
        return;
    DestroyRenderSurfaceGLES20(surface);
    InvalidateState();
}

// SetBlendState works out its colour mask from the bound target, so the same blend state may need
// another mask on a new one.
void GfxDeviceGLES20::SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                       int mipLevel, int cubeFace)
{
    // A new target takes the blend state's colour mask again.
    if (SetRenderTargetsGLES20(count, colors, depth, mipLevel, cubeFace))
        m_State.currentBlend = nullptr;
}

void GfxDeviceGLES20::DiscardContents(RenderSurfaceHandle& surface)
{
    DiscardContentsGLES20(surface);
}

void GfxDeviceGLES20::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    ResolveColorSurfaceGLES20(source, destination);
}

void GfxDeviceGLES20::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                                            int height)
{
    // The copy reads the current target: bind it first.
    BindPendingTarget();
    GrabIntoRenderTextureGLES20(color, x, y, width, height);
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderColorSurface(int) const
{
    return GetActiveColorSurfaceGLES20();
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderDepthSurface() const
{
    return GetActiveDepthSurfaceGLES20();
}

// Zero when no colour surface is active; the height below follows the same rule.
int GfxDeviceGLES20::GetCurrentTargetWidth() const
{
    const RenderSurfaceBase* color = GetActiveColorSurfaceGLES20();
    return color != nullptr ? color->width : 0;
}

int GfxDeviceGLES20::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* color = GetActiveColorSurfaceGLES20();
    return color != nullptr ? color->height : 0;
}

void GfxDeviceGLES20::FinishRendering()
{
    GetGL().Finish();
}

// The caller's array must hold width * height * 4 bytes, so 100 by 50 pixels need 20000. Rows
// arrive bottom first, as GL orders them. A null array, an empty rectangle or one whose ends
// overflow is refused before GL is touched.
bool GfxDeviceGLES20::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba)
{
    if (rgba == nullptr || width <= 0 || height <= 0 || !ReadRectEndsInRangeGLES(x, y, width, height))
        return false;
    BindPendingTarget();
    GLESFunctions& gl = GetGL();
    GetGLESStateShadow().PixelStore(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return true;
}

// The image formats a read-back can fill.
static bool IsReadableFormatGLES20(TextureFormat format)
{
    return format == Alpha8 || format == RGB24 || format == RGBA32 || format == ARGB32 || format == RGB565;
}

// Copies a rectangle of the current target into an image, either directly in the image's own
// layout or through an RGBA buffer that BlitAt converts. Both the refusal and the success path
// bind the saved framebuffer again.
bool GfxDeviceGLES20::ReadbackImage(void* image, int x, int y, int width, int height, int destX, int destY)
{
    BindPendingTarget();
    GLESFunctions& gl = GetGL();
    GLint savedFramebuffer = 0;
    // Asked after the pending target is bound, so that this target is what gets restored, not the
    // framebuffer before it.
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
    auto* target = static_cast<PixelImage*>(image);
    // A negative destination is refused before the clipping subtracts it from the image size.
    const bool readable = target != nullptr && target->HasPixels() && IsReadableFormatGLES20(target->GetFormat()) &&
                          destX >= 0 && destY >= 0;
    // Reads outside the image are cut to what fits.
    if (readable)
    {
        // For an image 100 wide, a read of 50 at destX 80 is cut to 20. At destX 120 the result is
        // -20, which the next test refuses.
        width = std::min(width, target->GetWidth() - destX);
        height = std::min(height, target->GetHeight() - destY);
    }
    if (!readable || width <= 0 || height <= 0 || !ReadRectEndsInRangeGLES(x, y, width, height))
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
        return false;
    }
    // A multisampled target is read through a resolved single-sample copy.
    RenderSurfaceBase* resolved = CreateResolvedCopyGLES20();
    // The default pack alignment of 4 would pad the rows: three RGB24 pixels take 9 bytes but
    // would be written 12 apart.
    GetGLESStateShadow().PixelStore(GL_PACK_ALIGNMENT, 1);
    // The layout the image's format goes up in is the one it reads back in.
    const GLES20FormatRow& row = GetGLES20FormatRow(target->GetFormat());
    // Zero marks a layout without a direct GL format and sends the read through the RGBA buffer.
    const GLenum format = row.glFormat > 0 ? static_cast<GLenum>(row.glFormat) : 0;
    const GLenum type = static_cast<GLenum>(row.glType);
    GLint readFormat = 0;
    GLint readType = 0;
    // Besides RGBA bytes, ES 2.0 accepts only one more format and type pair for reading, chosen by
    // the driver for the bound framebuffer, so it must be queried while that one is bound.
    gl.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
    gl.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
    // GL packs the rows tightly: only an image whose rows lie back to back takes them as they come.
    if (format != 0 && static_cast<GLenum>(readFormat) == format && static_cast<GLenum>(readType) == type &&
        target->GetWidth() == width && target->GetRowBytes() == ComputeRowBytes(width, target->GetFormat()))
    {
        // No destX is added because it must be 0 here: the width was cut to the image width minus
        // destX and still equals the full image width.
        uint8_t* destination = target->GetPixels() + static_cast<size_t>(destY) * target->GetRowBytes();
        gl.ReadPixels(x, y, width, height, format, type, destination);
    }
    else
    {
        // Converting width to size_t first carries the whole product out in that type, so a large
        // rectangle does not overflow an int.
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        gl.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const PixelImage source(width, height, width * 4, RGBA32, rgba.data());
        target->BlitAt(destX, destY, source);
    }
    DestroyResolvedCopyGLES20(static_cast<GLuint>(savedFramebuffer), resolved);
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
    return true;
}

int GfxDeviceGLES20::GetDefaultRenderTextureFormat() const
{
    int candidate = GetCurrentColorFormatGLES20();
    // A depth or shadow-map target's stand-in colour surface says nothing of
    // colour: the back buffer's format counts while one is bound.
    constexpr int kDepthFormat = 1;
    constexpr int kShadowMapFormat = 3;
    if (candidate == kDepthFormat || candidate == kShadowMapFormat)
    {
        const RenderSurfaceHandle back = GetBackBufferColorSurface();
        candidate = back != nullptr ? back->format : GetRenderSurfaceFormatGLES20(nullptr);
    }
    // The range test comes before the table lookup, so an unknown format cannot index outside it.
    // An unknown or unsupported format gives 0.
    const bool known = candidate >= 0 && candidate < GraphicsCapabilities::kRenderTextureFormatCount;
    return known && GetGraphicsCaps().supportsRenderTextureFormat[candidate] ? candidate : 0;
}

int GfxDeviceGLES20::GetDefaultHDRRenderTextureFormat() const
{
    return GetGraphicsCaps().supportsRenderTextureFormat[2] ? 2 : GetDefaultRenderTextureFormat();
}

// The caller must give the result back through DeleteVBO, which unlinks it before freeing, so that
// the device keeps no link to a freed object.
VBO* GfxDeviceGLES20::CreateVBO()
{
    auto* vbo = new GLES2VBO();
    LinkVBO(*vbo);
    return vbo;
}

void GfxDeviceGLES20::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    UnlinkVBO(*vbo);
    delete vbo;
}

// Created on first use and kept until the device is destroyed.
DynamicVBO& GfxDeviceGLES20::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = std::make_unique<DynamicGLES2VBO>();
    return *m_DynamicVBO;
}

// The order is fixed: the platform must have GL ready before the capabilities are filled, and the
// constructor already issues state calls. A platform failure returns null and creates no device;
// otherwise the caller owns the result.
GfxDevice* CreateGfxDeviceGLES20(int)
{
    if (!PlatformInitGLES())
        return nullptr;
    InitGLES20Capabilities(GetGraphicsCaps());
    return new GfxDeviceGLES20();
}

// Only registers the factory; no device or GL context is created until the factory is called.
void RegisterGfxDeviceGLES20()
{
    SetGfxDeviceFactory(kGfxRendererGLES20, &CreateGfxDeviceGLES20);
}

// The per-draw work of the ES 2.0 device: the pass's GLSL program with the
// built-in uniforms it expects, fixed-function vectors, and immediate mode.
#include <algorithm>
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <cmath>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/FogShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLESState.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles20/DynamicGLES2VBO.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/TextureStageRecord.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionCacheGLES.h"
#include "Runtime/GfxDevice/opengles/FogPatchingGLES.h"
#include "Runtime/GfxDevice/opengles20/VertexAttributesGLES20.h"

namespace
{
const int kMaxFixedFunctionLights = 4;
// 2044 is a multiple of 4, so quads (511) and lines (1022) flush right there, while triangles run
// on to 2046, the next multiple of 3.
const size_t kImmediateFlushAt = 2044;
const int kImmediateQuadTableQuads = 2048;
// 1024 quads index 4096 vertices, more than a batch of quads reaches before ImmediateVertex
// flushes it.
const int kImmediateQuadBufferQuads = 1024;

uint8_t PackColorChannel(float value)
{
    // NaN packs as 0 too: converting it to a byte is undefined.
    if (!(value >= 0.0F))
        return 0;
    if (value > 1.0F)
        return 255;
    // The fraction is cut off, not rounded: 0.5 gives 127.5 and packs as 127.
    return static_cast<uint8_t>(value * 255.0F);
}

Vector4f ToVector(const float values[4])
{
    return Vector4f(values[0], values[1], values[2], values[3]);
}

// Touches the first three rows and columns only, so the translation in the last column keeps its
// length.
void ScaleUpper3x3(Matrix4x4f& matrix, float scale)
{
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            matrix.Get(row, column) *= scale;
    }
}

} // namespace

void GfxDeviceGLES20::UploadBuiltinMatrix(const GpuProgramParameters&, const BuiltinParamIndices::MatrixParamData& param,
                                          const float* values, int floats)
{
    // A negative index means the program has no such uniform, so callers may pass each matrix
    // without checking.
    if (param.gpuIndex < 0)
        return;
    // Values are sent column by column as stored; OpenGL ES 2.0 accepts only GL_FALSE for the
    // transpose argument. A count other than 9 is taken as a 4x4 matrix.
    if (floats == 9)
        GetGL().UniformMatrix3fv(param.gpuIndex, 1, GL_FALSE, values);
    else
        GetGL().UniformMatrix4fv(param.gpuIndex, 1, GL_FALSE, values);
}

// Drops the GL index buffer and any pending vertices and puts the current normal, colour and
// texture coordinates back to their defaults. The CPU index table stays, so the next quad batch
// only has to upload it again.
void GfxDeviceGLES20::ResetImmediate()
{
    if (m_State.immediateQuadBuffer != 0)
    {
        // The tracking key is made from the buffer name, exactly as ImmediateEnd makes it, so it
        // must be computed before the name is set to 0. That 0 is also what tells ImmediateEnd to
        // create the buffer again.
        UntrackGpuAllocation(reinterpret_cast<const void*>(static_cast<uintptr_t>(m_State.immediateQuadBuffer | 0xC0000000U)));
        GetGLESStateShadow().DeleteBuffers(1, &m_State.immediateQuadBuffer);
        m_State.immediateQuadBuffer = 0;
    }
    m_State.immediateVertices.clear();
    m_State.immediateCurrent = ImmediateVertexGLES{};
}

// Selects what BeforeDrawCall will use. Only the vertex slot is looked at; anything but a GLSL ES
// program with parameters there selects the fixed-function path. The values are copied, but the
// program and its parameters are kept as pointers and have to outlive the draws that use them.
void GfxDeviceGLES20::SetShadersRenderThread(const GpuShaderPrograms& programs)
{
    GpuProgram* vertex = programs.programs[kShaderVertex];
    if (vertex != nullptr && vertex->GetImplType() == GpuProgram::kGpuProgramGLSLES &&
        programs.params[kShaderVertex] != nullptr)
    {
        m_State.program = static_cast<GlslGpuProgramGLES*>(vertex);
        m_State.programParams = programs.params[kShaderVertex];
        const size_t size = static_cast<size_t>(std::max(m_State.programParams->GetValuesSize(), 0));
        // The buffer only grows, so bytes past size may be left from an earlier program; only the
        // first size bytes belong to this one.
        if (m_State.programValues.size() < size)
            m_State.programValues.resize(size);
        // Without values the range is zeroed, since otherwise the previous program's values would
        // be uploaded for this one.
        if (programs.values[kShaderVertex] != nullptr && size > 0)
            std::memcpy(m_State.programValues.data(), programs.values[kShaderVertex], size);
        else
            std::fill(m_State.programValues.begin(), m_State.programValues.begin() + static_cast<long>(size), 0);
    }
    else
    {
        m_State.program = nullptr;
        m_State.programParams = nullptr;
    }
}

// Copies device state into the built-in vectors before each draw, for both kinds of pass. With
// lighting or fog off, the matching vectors keep their last values.
void GfxDeviceGLES20::UpdateFixedFunctionVectors()
{
    BuiltinShaderParams& builtins = m_BuiltinParamValues;
    if (m_State.lightingOn)
    {
        // The material array is ordered diffuse, ambient, specular, emission, which is not the
        // order of the lines here.
        builtins.GetVector(kShaderVecFrontMaterialEmission) = ToVector(m_State.material[3]);
        builtins.GetVector(kShaderVecFrontMaterialAmbient) = ToVector(m_State.material[1]);
        builtins.GetVector(kShaderVecFrontMaterialDiffuse) = ToVector(m_State.material[0]);
        builtins.GetVector(kShaderVecFrontMaterialSpecular) = ToVector(m_State.material[2]);
        const float shininess = m_State.shininess;
        builtins.GetVector(kShaderVecFrontMaterialShininess) = Vector4f(shininess, shininess, shininess, shininess);
    }
    const GfxFogParams& fog = m_FogParams;
    if (fog.mode > 0)
    {
        builtins.GetVector(kShaderVecFogColor) = Vector4f(fog.color.r, fog.color.g, fog.color.b, fog.color.a);
        builtins.GetVector(kShaderVecFogParams) = FogShaderParams(fog, fog.mode);
    }
    const float ref = m_State.alphaRef;
    builtins.GetVector(kShaderVecAlphaTestReference) = Vector4f(ref, ref, ref, ref);
}

// Sends the matrices the given program has locations for. It reads the cached world-view matrix,
// so BeforeDrawCall must have refreshed that first, and glUniform calls act on the program in use,
// so the program must be current too.
void GfxDeviceGLES20::UploadBuiltinMatrices(const GpuProgramParameters& params)
{
    const BuiltinParamIndices& indices = params.GetBuiltinParams();
    const Matrix4x4f& worldView = m_State.worldViewMatrix;
    const Matrix4x4f& world = m_State.worldMatrix;
    // With normalization 1, the 3x3 parts of the inverse and normal matrices below are also
    // multiplied by the w of the scale vector; other modes leave them as computed.
    const bool uniformScale = m_State.normalization == 1;
    const float inverseScale = m_BuiltinParamValues.GetScale().w;

    auto upload = [&](int index, const Matrix4x4f& matrix) {
        UploadBuiltinMatrix(params, indices.mat[index], matrix.m_Data, 16);
    };
    upload(kStateMatrixMVP, m_State.projectionMatrix * worldView);
    upload(kStateMatrixModelView, worldView);
    // The upload would skip an unused matrix anyway; testing first saves the copy, and for the
    // matrices below the inversion.
    if (indices.mat[kStateMatrixTransposeModelView].gpuIndex >= 0)
    {
        Matrix4x4f transposed = worldView;
        upload(kStateMatrixTransposeModelView, transposed.Transpose());
    }
    if (indices.mat[kStateMatrixInvTransModelView].gpuIndex >= 0)
    {
        Matrix4x4f inverse;
        worldView.InvertAffine(inverse);
        if (uniformScale)
            ScaleUpper3x3(inverse, inverseScale);
        upload(kStateMatrixInvTransModelView, inverse.Transpose());
    }
    upload(kStateMatrixObject2World, world);
    if (indices.mat[kStateMatrixWorld2Object].gpuIndex >= 0)
    {
        Matrix4x4f inverse;
        world.InvertAffine(inverse);
        if (uniformScale)
            ScaleUpper3x3(inverse, inverseScale);
        upload(kStateMatrixWorld2Object, inverse);
    }
    if (indices.mat[kStateMatrixNormal].gpuIndex >= 0)
    {
        float normal[9];
        for (int column = 0; column < 3; ++column)
        {
            // Packed column by column into 9 floats: row 1 of column 2 lands at index 2 * 3 + 1 =
            // 7.
            for (int row = 0; row < 3; ++row)
                normal[column * 3 + row] = worldView.Get(row, column) * (uniformScale ? inverseScale : 1.0F);
        }
        UploadBuiltinMatrix(params, indices.mat[kStateMatrixNormal], normal, 9);
    }
    for (int unit = 0; unit < 8; ++unit)
    {
        const int location = indices.mat[kStateMatrixTexture0 + unit].gpuIndex;
        if (location < 0)
            continue;
        const TextureUnitStateGLES& record = m_State.textures[unit];
        // A unit beyond those in use, or one flagged as identity, sends this matrix just as it was
        // constructed.
        Matrix4x4f matrix;
        if (unit < m_State.unitsInUse)
        {
            switch (record.texGenMode)
            {
            // The world-view matrix is applied first, so the texture matrix works on eye-space
            // coordinates.
            case 3: matrix = record.textureMatrix * worldView; break;
            case 4:
            case 5:
            {
                matrix = worldView;
                // The length of the world matrix's first column stands for the scale of the whole
                // object. A world matrix scaled by 2 gives 2, and a factor of 0.5 takes the scale
                // out again; a zero column gives factor 0 instead of a division by zero.
                const float length = std::sqrt(world.m_Data[0] * world.m_Data[0] + world.m_Data[1] * world.m_Data[1] +
                                               world.m_Data[2] * world.m_Data[2]);
                const float scale = length > 0.0F ? 1.0F / length : 0.0F;
                // The first 12 floats are the three axis columns. Clearing 12 to 14 afterwards
                // removes the translation, so only the rotation part affects the generated
                // coordinates.
                for (int i = 0; i < 12; ++i)
                    matrix.m_Data[i] *= scale;
                matrix.m_Data[12] = matrix.m_Data[13] = matrix.m_Data[14] = 0.0F;
                break;
            }
            case 0:
            case 1:
            case 2:
                if (!record.identityMatrix)
                    matrix = record.textureMatrix;
                break;
            default: ErrorString(("Unknown TexGen mode " + std::to_string(record.texGenMode)).c_str()); break;
            }
        }
        upload(kStateMatrixTexture0 + unit, matrix);
    }
}

// Brings GL up to date right before a draw: target, matrices, built-in vectors, then the program
// with its uniforms. A GLSL program set by SetShadersRenderThread is taken first; without one, a
// program is looked up for the fixed-function state.
void GfxDeviceGLES20::BeforeDrawCall(bool)
{
    // A frame's back buffer is cleared when first bound, which may be here,
    // at the frame's first draw, after its pass set blending, depth and
    // stencil: the clear resets those, so they are set again for the draw.
    const DeviceBlendState* blend = m_State.currentBlend;
    const float alphaRef = m_State.alphaRef;
    const DeviceDepthStateGLES* depth = m_State.currentDepth;
    const DeviceStencilStateGLES* stencil = m_State.currentStencil;
    const int stencilRef = m_State.stencilRef;
    BindPendingTarget();
    // The pointers saved before binding show whether the clear replaced a state. The reference
    // values are saved too, because the setters take them together with the state.
    if (m_State.currentBlend != blend)
        SetBlendState(blend, alphaRef);
    if (m_State.currentDepth != depth)
        SetDepthState(depth);
    if (m_State.currentStencil != stencil)
        SetStencilState(stencil, stencilRef);
    // Either of the two low bits makes the product stale. Only these are cleared, so other dirty
    // bits survive.
    if ((m_State.matrixDirty & 3) != 0)
    {
        m_State.worldViewMatrix = GetViewMatrix() * m_State.worldMatrix;
        m_State.matrixDirty &= ~3;
    }
    UpdateFixedFunctionVectors();
    if (m_State.program != nullptr && m_State.programParams != nullptr)
    {
        // This comes first because the later uniform writes need its program. The fog mode it
        // returns selects the value cache in ApplyMaterialProperties, which runs after the pass
        // values so that the property block overrides them.
        const int fogMode = ApplyGLSLProgram(*m_State.program, *m_State.programParams,
                                             m_State.programValues.empty() ? nullptr : m_State.programValues.data());
        UploadBuiltinMatrices(*m_State.programParams);
        ApplyMaterialProperties(*m_State.program, fogMode, *m_State.programParams);
        AfterMaterialProperties();
        return;
    }
    // Fixed-function passes take no property block; left in place, its entries would be applied to
    // the next draw that has a program.
    m_MaterialProperties.entries.clear();
    m_MaterialProperties.values.clear();

    // A fixed-function pass: the program generated for the current state.
    BuiltinShaderParams& builtins = m_BuiltinParamValues;
    builtins.GetVector(kShaderVecFFColor) = ToVector(m_State.color);
    // Units in use can exceed the 8 handled here, so the count is capped before it indexes the
    // texture colour vectors.
    const int units = std::min(m_State.unitsInUse, 8);
    for (int unit = 0; unit < units; ++unit)
        builtins.GetVector(kShaderVecTextureEnvColor0 + unit) = ToVector(m_State.textures[unit].constantColor);
    const FixedFunctionStateGLES key = BuildFixedFunctionStateGLES(m_State, m_FogParams.mode);
    FixedFunctionProgramGLES& program = GetFixedFunctionCache().GetProgram(key, GetFixedFunctionVersion());
    // With no GL program for this state, 0 is bound so that the program of an earlier draw is not
    // used by mistake, and the uploads are skipped.
    if (program.GetGLProgram() == 0)
    {
        UseProgramGLES(GetGLESCurrentObjects(), 0);
        return;
    }
    program.Apply(builtins, nullptr);
    UploadBuiltinMatrices(program.GetParams());
    AfterMaterialProperties();
}

// Works out the stage values from the property sheet, then passes them to
// ApplyPassTexturesThreadable, which needs no property sheet of its own.
void GfxDeviceGLES20::SetTextureCombiners(TextureCombinersHandle combiners, const Teolin::PropertySheet* props)
{
    const auto* record = static_cast<const TextureCombinersGLES*>(combiners.object);
    if (record == nullptr)
        return;
    const int count = record->count;
    const int units = std::min(count, GetGraphicsCaps().maxTexUnits);
    const auto* stages = static_cast<const uint8_t*>(record->stages);
    // Scratch arrays: on the stack while small, else temporary memory.
    const size_t bindingBytes = static_cast<size_t>(std::max(units, 0)) * sizeof(TextureBindingRecord);
    const size_t colorBytes = static_cast<size_t>(std::max(count, 0)) * sizeof(Vector4f);
    // At 16 bytes a colour, 124 stages (1984 bytes) stay on the stack and 125 (2000 bytes) move to
    // the vector.
    const size_t kStackLimit = 1999;
    alignas(16) uint8_t bindingStack[kStackLimit];
    alignas(16) uint8_t colorStack[kStackLimit];
    std::vector<uint8_t> bindingHeap, colorHeap;
    uint8_t* bindings = bindingStack;
    uint8_t* colorBuffer = colorStack;
    if (bindingBytes > kStackLimit)
    {
        bindingHeap.resize(bindingBytes);
        bindings = bindingHeap.data();
    }
    if (colorBytes > kStackLimit)
    {
        colorHeap.resize(colorBytes);
        colorBuffer = colorHeap.data();
    }
    auto* colors = reinterpret_cast<Vector4f*>(colorBuffer);

    WriteTextureStageValues(stages, count, units, props, bindings, colors);
    ApplyPassTexturesThreadable(combiners, bindings, colors);
}

// Sets textures, transforms and combiner state for each unit from records already worked out, then
// makes the pass a fixed-function one. Both arrays must hold an entry for each unit up to the
// clamped count.
void GfxDeviceGLES20::ApplyPassTexturesThreadable(TextureCombinersHandle combiners, const uint8_t* bindingRecords,
                                                  const Vector4f* colors)
{
    const auto* record = static_cast<const TextureCombinersGLES*>(combiners.object);
    if (record == nullptr)
        return;
    const auto* stages = static_cast<const uint8_t*>(record->stages);
    const int limit = std::clamp(GetGraphicsCaps().maxTexUnits, 0, static_cast<int>(DeviceStateGLES::kMaxTextureUnits));
    const int units = std::clamp(record->count, 0, limit);
    m_State.unitsInUse = units;
    for (int unit = 0; unit < units; ++unit)
    {
        TextureBindingRecord binding;
        // The records arrive as plain bytes, so each is copied into a local instead of being read
        // through a cast pointer.
        std::memcpy(&binding, bindingRecords + static_cast<size_t>(unit) * sizeof(TextureBindingRecord), sizeof(binding));
        // The low 4 bits hold the dimension, the next 4 the third argument of SetTextureTransform,
        // and bit 8 a flag: 0x132 splits into 2, 3 and true.
        const int dimension = binding.flags & 0xF;
        SetTexture(kShaderFragment, unit, unit, TextureID(static_cast<uint32_t>(binding.textureID)), dimension,
                   binding.mipBias);
        // UploadBuiltinMatrices sends texture matrices for 8 units, so later units get no
        // transform.
        if (unit < 8)
            SetTextureTransform(unit, dimension, (binding.flags >> 4) & 0xF, (binding.flags & 0x100) != 0, binding.matrix);
        TextureStageRecord stage;
        std::memcpy(&stage, stages + static_cast<size_t>(unit) * sizeof(TextureStageRecord), sizeof(stage));
        TextureUnitStateGLES& state = m_State.textures[unit];
        state.colorCombiner = static_cast<int>(stage.colorCombiner);
        state.alphaCombiner = static_cast<int>(stage.alphaCombiner);
        state.constantColor[0] = colors[unit].x;
        state.constantColor[1] = colors[unit].y;
        state.constantColor[2] = colors[unit].z;
        state.constantColor[3] = colors[unit].w;
    }
    // Drops the texgen bits of units this pass does not use: 2 units give mask 3. Shifting a
    // 32-bit value by 32 is undefined, hence the separate case.
    const uint32_t kept = units >= 32 ? ~0U : (1U << units) - 1U;
    m_State.texGenPositionUnits &= kept;
    m_State.texGenNormalUnits &= kept;
    // Whichever of this method and SetShadersRenderThread runs last decides the kind of pass for
    // the next draw.
    m_State.program = nullptr;
    m_State.programParams = nullptr;
    // Setting textures can leave another unit active, so GL's shadow and the device's own record
    // are both put back to unit 0.
    GetGLESStateShadow().ActiveTexture(0);
    m_State.activeTextureUnit = 0;
}

// Keeps the lights below startLight and sets the count of enabled ones; SetLight itself does not
// touch that count. With startLight 2, lights 0 and 1 stay and 2 and 3 are reset.
void GfxDeviceGLES20::DisableLights(int startLight)
{
    const int first = std::clamp(startLight, 0, kMaxFixedFunctionLights);
    m_State.enabledLights = first;
    for (int light = first; light < kMaxFixedFunctionLights; ++light)
    {
        // A w of 0 makes this a direction rather than a point, and the black colour means the
        // light adds nothing.
        m_BuiltinParamValues.GetVector(kShaderVecLightPosition0 + light) = Vector4f(0, 0, 1, 0);
        m_BuiltinParamValues.GetVector(kShaderVecLightColor0 + light) = Vector4f(0, 0, 0, 0);
    }
}

void GfxDeviceGLES20::SetLight(int light, const GfxVertexLight& data)
{
    // Lights past the fourth are ignored, as there are no slots for them.
    if (light < 0 || light >= kMaxFixedFunctionLights)
        return;
    m_State.lightTypes[light] = data.type;
    StoreVertexLightParams(*this, light, data);
}

void GfxDeviceGLES20::SetAmbient(const float ambient[4])
{
    std::copy(ambient, ambient + 4, m_State.ambient);
    // UpdateFixedFunctionVectors does not refresh the ambient colour, so it has to be written here
    // as well.
    m_BuiltinParamValues.GetVector(kShaderVecLightModelAmbient) = ToVector(ambient);
}

bool GfxDeviceGLES20::IsPositionRequiredForTexGen(int unit) const
{
    // The range test comes first because it guards the array access. Generated coordinates matter
    // only without a GLSL program.
    return unit >= 0 && unit < m_State.unitsInUse && m_State.program == nullptr && m_State.textures[unit].needsPosition;
}

bool GfxDeviceGLES20::IsNormalRequiredForTexGen(int unit) const
{
    return unit >= 0 && unit < m_State.unitsInUse && m_State.program == nullptr && m_State.textures[unit].needsNormal;
}

bool GfxDeviceGLES20::IsPositionRequiredForTexGenAnyUnit() const
{
    // ApplyPassTexturesThreadable trims the mask to the units in use, so a plain test against 0 is
    // enough.
    return m_State.texGenPositionUnits != 0 && m_State.program == nullptr;
}

bool GfxDeviceGLES20::IsNormalRequiredForTexGenAnyUnit() const
{
    return m_State.texGenNormalUnits != 0 && m_State.program == nullptr;
}

// The primitive type is 0 for triangles, 1 for a strip, 2 for quads and 3 for lines. The current
// normal, colour and texture coordinates carry over from before.
void GfxDeviceGLES20::ImmediateBegin(int primitiveType)
{
    m_State.immediateMode = primitiveType;
    m_State.immediateVertices.clear();
}

// Adds a copy of the current vertex with this position, so normal, colour and texture coordinates
// must be set before the call and hold for later vertices until changed.
void GfxDeviceGLES20::ImmediateVertex(float x, float y, float z)
{
    const size_t count = m_State.immediateVertices.size();
    if (count >= kImmediateFlushAt)
    {
        // A full batch is drawn only between primitives, as a triangle or quad split over two
        // draws would be lost. The mode is handed on to the new batch.
        const bool boundary = m_State.immediateMode == 0 ? count % 3 == 0 : count % 4 == 0;
        if (boundary)
        {
            const int mode = m_State.immediateMode;
            ImmediateEnd();
            ImmediateBegin(mode);
        }
    }
    ImmediateVertexGLES& current = m_State.immediateCurrent;
    current.position[0] = x;
    current.position[1] = y;
    current.position[2] = z;
    m_State.immediateVertices.push_back(current);
}

void GfxDeviceGLES20::ImmediateNormal(float x, float y, float z)
{
    ImmediateVertexGLES& current = m_State.immediateCurrent;
    current.normal[0] = x;
    current.normal[1] = y;
    current.normal[2] = z;
}

void GfxDeviceGLES20::ImmediateColor(float r, float g, float b, float a)
{
    uint8_t* color = m_State.immediateCurrent.color;
    color[0] = PackColorChannel(r);
    color[1] = PackColorChannel(g);
    color[2] = PackColorChannel(b);
    color[3] = PackColorChannel(a);
}

void GfxDeviceGLES20::ImmediateTexCoordAll(float x, float y, float z)
{
    for (float* coords : m_State.immediateCurrent.texCoords)
    {
        coords[0] = x;
        coords[1] = y;
        coords[2] = z;
    }
}

void GfxDeviceGLES20::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // Units 0 to 7 are valid, one for each stored coordinate set.
    ORVEL_GUARD(!(unit < 0 || unit >= 8), "Invalid unit for texcoord");
    float* coords = m_State.immediateCurrent.texCoords[unit];
    coords[0] = x;
    coords[1] = y;
    coords[2] = z;
}

// Draws the collected vertices: copies them to the dynamic buffer, points the attributes at them,
// brings the state up to date and issues the draw. With no vertices it returns without touching
// GL.
void GfxDeviceGLES20::ImmediateEnd()
{
    const size_t count = m_State.immediateVertices.size();
    if (count == 0)
        return;
    GLESFunctions& gl = GetGL();
    // Arrays enabled by an earlier draw would still be read from their old pointers, so they are
    // switched off before the ones needed here are enabled.
    GLES2DisableVertexAttributes();
    const size_t bytes = count * sizeof(ImmediateVertexGLES);
    auto& dynamic = static_cast<DynamicGLES2VBO&>(GetDynamicVBO());
    auto* data = static_cast<uint8_t*>(dynamic.GetScratchVertices(bytes));
    std::memcpy(data, m_State.immediateVertices.data(), bytes);

    const bool quads = m_State.immediateMode == 2;
    // The index buffer is made at the first quad batch and reused until ResetImmediate deletes it.
    if (quads && m_State.immediateQuadBuffer == 0)
    {
        if (m_State.immediateQuadTable.empty())
        {
            m_State.immediateQuadTable.reserve(kImmediateQuadTableQuads * 6);
            for (int q = 0; q < kImmediateQuadTableQuads * 4; q += 4)
            {
                // Two triangles per quad: the second quad, with q = 4, gives 5, 6, 4 and 6, 7, 4.
                for (int offset : {1, 2, 0, 2, 3, 0})
                    m_State.immediateQuadTable.push_back(static_cast<uint16_t>(q + offset));
            }
        }
        // 1024 * 6 indices of 2 bytes make 12288 bytes, taken from the start of the table.
        const size_t tableBytes = kImmediateQuadBufferQuads * 6 * sizeof(uint16_t);
        gl.GenBuffers(1, &m_State.immediateQuadBuffer);
        GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_State.immediateQuadBuffer);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(tableBytes), m_State.immediateQuadTable.data(),
                      GL_STATIC_DRAW);
        TrackGpuAllocation(reinterpret_cast<const void*>(static_cast<uintptr_t>(m_State.immediateQuadBuffer | 0xC0000000U)),
                           tableBytes, nullptr, "", __LINE__);
    }
    // This ends the writing begun with GetScratchVertices, so the copy has to be complete. A
    // result of 0 means the vertices stay in client memory.
    const unsigned arrayBuffer = FinishDynamicGLES2Data();
    GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
    GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quads ? m_State.immediateQuadBuffer : 0);
    // With a buffer bound, GL takes the pointers as offsets from its start, hence the null base.
    // glVertexAttribPointer records the buffer bound at that moment, so binding must come before
    // the calls below.
    const uint8_t* base = arrayBuffer != 0 ? nullptr : data;
    const GLsizei stride = sizeof(ImmediateVertexGLES);
    GLES2EnableVertexAttribute(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ImmediateVertexGLES, position));
    GLES2EnableVertexAttribute(2);
    gl.VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ImmediateVertexGLES, normal));
    GLES2EnableVertexAttribute(1);
    // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
    gl.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(ImmediateVertexGLES, color));
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const int units = std::min(caps.maxTexUnits, 8);
    // Locations 0 to 2 are position, colour and normal, and texture coordinates follow from 3.
    // With 8 attributes available, units 0 to 4 fit.
    for (int unit = 0; unit < units && 3 + unit < caps.maxVertexAttribs; ++unit)
    {
        const GLuint location = static_cast<GLuint>(3 + unit);
        GLES2EnableVertexAttribute(location);
        gl.VertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, stride,
                               base + offsetof(ImmediateVertexGLES, texCoords) + 12 * unit);
    }
    // Set before BeforeDrawCall, because the fixed-function program is chosen from m_State.
    m_State.vertexColorBound = true;
    BeforeDrawCall(true);

    const GLsizei n = static_cast<GLsizei>(count);
    int primitives = 0;
    switch (m_State.immediateMode)
    {
    case 0: gl.DrawArrays(GL_TRIANGLES, 0, n); primitives = n / 3; break;
    case 1: gl.DrawArrays(GL_TRIANGLE_STRIP, 0, n); primitives = n - 2; break;
    // Four vertices become six indices: 8 vertices draw 3 * (8 / 2) = 12 indices, counted as 4
    // triangles.
    case 2: gl.DrawElements(GL_TRIANGLES, 3 * (n / 2), GL_UNSIGNED_SHORT, nullptr); primitives = n / 2; break;
    case 3: gl.DrawArrays(GL_LINES, 0, n); primitives = n / 2; break;
    default: break;
    }
    m_Stats.AddDrawCall(primitives, n);
    // A buffer left bound would make later client-memory pointers count as offsets into it.
    GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, 0);
    GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GLES2DisableVertexAttributes();
    m_State.immediateVertices.clear();
}

// Programs that are not GLSL report fog mode 0 and stay unchanged; a negative mode is treated as
// 0.
int GfxDeviceGLES20::PatchFogIntoProgram(GpuProgram& program, int fogMode, GpuProgramParameters& params,
                                         ChannelAssigns& channels)
{
    auto* glsl = dynamic_cast<GlslGpuProgramGLES*>(&program);
    if (glsl == nullptr)
        return 0;
    return PatchFogIntoProgramGLES(*glsl, fogMode < 0 ? 0 : fogMode, params, channels);
}

// Writes the property block into the current program, textures by sampler and the rest as
// uniforms, and then empties it. Entries the program has no matching parameter for are skipped.
void GfxDeviceGLES20::ApplyMaterialProperties(GlslGpuProgramGLES& program, int fogMode,
                                              const GpuProgramParameters& params)
{
    DevicePropertyBlock& block = m_MaterialProperties;
    const int valueCount = static_cast<int>(block.values.size());
    UniformValueCacheGLES& cache = program.GetValueCache(fogMode);
    for (const MaterialPropertyEntry& entry : block.entries)
    {
        // A value must lie inside the block: a vector needs 4 floats, a
        // matrix 16, a texture id one word.
        const int needed = entry.isTexture != 0 ? 1 : entry.kind == 4 ? 16 : 4;
        // Offsets count floats: a vector at offset 6 of an 8-float block would end at 10, so it is
        // skipped.
        if (entry.valueOffset < 0 || entry.valueOffset + needed > valueCount)
            continue;
        const float* value = block.values.data() + entry.valueOffset;
        FastPropertyName name;
        name.index = entry.nameIndex;
        if (entry.isTexture != 0)
        {
            for (const GpuProgramParameters::TextureParameter& texture : params.GetTextureParams())
            {
                if (texture.name != name)
                    continue;
                uint32_t id = 0;
                // The float slot holds the id's bits; converting the value as a number would give
                // a different id.
                std::memcpy(&id, value, sizeof(id));
                SetTexture(kShaderFragment, texture.index, texture.samplerIndex, TextureID(id), texture.dim, INFINITY);
                break;
            }
            continue;
        }
        int constantBuffer = -1;
        const GpuProgramParameters::ValueParameter* param = params.FindParam(name, &constantBuffer);
        // Only float parameters outside constant buffers (index -1) are set here.
        if (param == nullptr || constantBuffer != -1 || param->type != GpuProgramParameters::kValueFloat)
            continue;
        // Matrices go straight to GL, without the value cache the vectors use, and only into a 4x4
        // parameter.
        if (entry.kind == 4 && param->rows == 4 && param->cols == 4)
            GetGL().UniformMatrix4fv(param->index, 1, GL_FALSE, value);
        else if (entry.kind == 1 && param->rows == 1)
        {
            // An entry holds four floats, but only as many as the parameter has columns are sent:
            // a two-column one takes the first two.
            switch (param->cols)
            {
            case 1: SetUniform1(cache, param->type, param->index, value); break;
            case 2: SetUniform2(cache, param->type, param->index, value); break;
            case 3: SetUniform3(cache, param->type, param->index, value); break;
            default: SetUniform4(cache, param->type, param->index, value); break;
            }
        }
    }
    // The block is good for a single draw; the next one starts empty.
    block.entries.clear();
    block.values.clear();
}

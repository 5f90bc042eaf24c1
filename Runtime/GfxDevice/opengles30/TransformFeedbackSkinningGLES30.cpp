/*
 * Skins meshes on the GPU by drawing their vertices as points and capturing the vertex shader's
 * output in the destination vertex buffer through transform feedback. UpdateSourceData packs
 * vertices and bone influences into one buffer; UpdateSourceBones then uploads the bone palette by
 * uniforms, a uniform buffer or a texture, and makes sure a program and a vertex array fit the
 * layout. SkinMesh only queues the work, and FlushTransformFeedbackSkins draws the whole queue
 * with rasterization off. Programs, failed layouts, the fragment shader, the queue and the scratch
 * arrays are shared by all infos without a lock. Apart from the layout setters, which just raise
 * flags, the steps issue GL calls and need the context's thread.
 */
#include "Runtime/GfxDevice/opengles30/TransformFeedbackSkinningGLES30.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLESState.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/opengles30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles30/VertexBuffersGLES30.h"

namespace
{
// Bit numbers in the channel mask; bit 0, tested directly in SetupProgramAndVertexArray, is the
// position.
const uint32_t kChannelNormalBit = 1U << 1;
const uint32_t kChannelTangentBit = 1U << 5;

// An ES program needs a fragment shader to link. Its output is never seen, because the skins are
// drawn with rasterizer discard on.
const char kFragmentShaderText[] =
    "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";

// Keyed by ProgramKey. Infos keep pointers to the entries in m_Program, which works because
// inserting into a std::map does not move its elements; the pointers end when
// ReleaseTransformFeedbackPrograms clears the map.
std::map<uint64_t, TFProgramGLES30> s_Programs;
// Layouts whose program failed: not built again, never drawn.
std::set<uint64_t> s_FailedPrograms;
unsigned s_FragmentShader = 0;
// The key has the program name in its high half and the transform feedback name in its low half,
// so skins that share a program run one after another. The pointers are not owned; an info's
// destructor takes it out.
std::map<uint64_t, TransformFeedbackSkinningInfo*> s_PendingSkins;
// Shared by all texture methods, and so valid only from BeginBoneUpload to the matching
// EndBoneUpload: two uploads must not overlap. The array below follows the same rule for uniform
// buffers.
std::vector<float> s_TextureScratch;
std::vector<float> s_UniformBufferScratch;

int RoundUpTo8(int count)
{
    // Adds 7 and clears the low three bits: 20 becomes 24, and 24 stays 24.
    return (count + 7) & ~7;
}

std::string ReadLog(unsigned object, bool program)
{
    // One byte more than GL is told about, so the text stays terminated. Logs beyond that are cut,
    // and the length is clamped before it sizes the string.
    char log[513] = {};
    GLsizei length = 0;
    if (program)
        GetGL().GetProgramInfoLog(object, 512, &length, log);
    else
        GetGL().GetShaderInfoLog(object, 512, &length, log);
    return std::string(log, static_cast<size_t>(std::clamp(length, 0, 512)));
}

// Returns the shader, which the caller then owns, or 0 after logging and deleting a failed one.
// The failure text is a format string with one %s for the log.
unsigned CompileShader(GLenum kind, const std::string& text, const char* failure)
{
    GLESFunctions& gl = GetGL();
    const unsigned shader = gl.CreateShader(kind);
    const char* source = text.c_str();
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
    {
        ConsolePrint(failure, ReadLog(shader, false).c_str());
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

GfxDeviceGLES30* Device()
{
    return GetCurrentGfxDeviceGLES30();
}

// Keeps the palette on the CPU and sends it at each draw. Uniform values belong to the program,
// which several infos may share, so another info's bones could be in there by then.
class UniformTFMethod : public TFMethod
{
public:
    UniformTFMethod() : TFMethod(kUniforms) {}
    float* BeginBoneUpload(int count) override
    {
        // The size must match exactly, not just be large enough, because BindForDraw derives the
        // number of vectors from it: 24 bones give 288 floats and 72 vectors.
        if (static_cast<int>(m_Values.size()) != count)
            m_Values.resize(static_cast<size_t>(count));
        return m_Values.data();
    }
    void EndBoneUpload() override {}
    void BindForDraw(int location) override
    {
        // A location of -1 means the linked program has no such uniform.
        if (location >= 0 && !m_Values.empty())
            GetGL().Uniform4fv(location, static_cast<GLsizei>(m_Values.size() / 4), m_Values.data());
    }
    void AfterDraw() override {}
    bool CanHold(int boneCount) const override { return UniformMethodHolds(boneCount); }

private:
    std::vector<float> m_Values;
};

// Takes a buffer from the pool for each upload and gives it back after the draw, so each draw
// needs a bone upload before it. BeginBoneUpload hands out mapped memory if it can and the shared
// scratch array otherwise; m_Mapped tells EndBoneUpload which it was.
class UniformBufferTFMethod : public TFMethod
{
public:
    UniformBufferTFMethod() : TFMethod(kUniformBuffer) {}
    ~UniformBufferTFMethod() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Release();
    }
    float* BeginBoneUpload(int count) override
    {
        // count is in floats, the buffer size in bytes.
        m_Size = count * 4;
        // A buffer is still held here if the previous upload was never drawn.
        if (m_Buffer != nullptr)
            m_Buffer->Release();
        m_Buffer = DataBufferPoolGLES30::Get().Acquire(m_Size, kDataBufferUniformDynamic);
        m_Mapped = nullptr;
        if (GetGraphicsCaps().bufferMappingUsable)
        {
            m_Buffer->Reserve(m_Size);
            m_Mapped = static_cast<float*>(m_Buffer->Map(0, m_Size, GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_WRITE_BIT));
            if (m_Mapped != nullptr)
                return m_Mapped;
        }
        // Reached when mapping is unusable or has failed. The array only grows, so m_Size and not
        // its length says how much to upload.
        if (static_cast<int>(s_UniformBufferScratch.size()) < count)
            s_UniformBufferScratch.resize(static_cast<size_t>(count));
        return s_UniformBufferScratch.data();
    }
    void EndBoneUpload() override
    {
        if (m_Buffer == nullptr)
            return;
        if (m_Mapped != nullptr)
            m_Buffer->Unmap();
        else
            m_Buffer->Upload(0, m_Size, s_UniformBufferScratch.data());
        m_Mapped = nullptr;
        m_Buffer->MarkUpdated();
    }
    void BindForDraw(int) override
    {
        // Binding point 0 is the one SetupProgramAndVertexArray assigns to the shader's MtxBlock.
        GetGLESStateShadow().BindBufferBase(GL_UNIFORM_BUFFER, 0, m_Buffer != nullptr ? m_Buffer->GetName() : 0);
    }
    void AfterDraw() override
    {
        if (m_Buffer == nullptr)
            return;
        m_Buffer->MarkUsed();
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
    bool CanHold(int boneCount) const override { return UniformBufferMethodHolds(boneCount); }

private:
    DataBufferGLES30* m_Buffer = nullptr;
    float* m_Mapped = nullptr;
    int m_Size = 0;
};

// Stores the palette as a float texture with one row per bone and three RGBA texels per row. It
// cycles through three textures, moving on after each draw, so a new palette is not written into
// the texture the latest draw may still be reading.
class TextureTFMethod : public TFMethod
{
public:
    TextureTFMethod() : TFMethod(kTexture) { GetGL().GenTextures(3, m_Textures); }
    ~TextureTFMethod() override { GetGLESStateShadow().DeleteTextures(3, m_Textures); }
    float* BeginBoneUpload(int count) override
    {
        // A bone takes 12 floats, so 288 floats make a texture of 3 by 24 texels.
        m_BoneCount = count / 12;
        if (static_cast<int>(s_TextureScratch.size()) < count)
            s_TextureScratch.resize(static_cast<size_t>(count));
        return s_TextureScratch.data();
    }
    void EndBoneUpload() override
    {
        GLESFunctions& gl = GetGL();
        BindCurrent();
        // The shader addresses rows as fractions of the palette's height:
        // a taller texture left from a larger palette would be misread.
        if (m_Heights[m_Current] != m_BoneCount)
        {
            // Float textures of this format cannot be filtered in plain ES 3.0, and blending
            // neighbouring texels would mix matrix rows. With the highest level at 0 the single
            // level is complete. The first use of a texture also comes through here, as its
            // recorded height starts at 0.
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, m_BoneCount, 0, GL_RGBA, GL_FLOAT, s_TextureScratch.data());
            m_Heights[m_Current] = m_BoneCount;
        }
        else
        {
            gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_BoneCount, GL_RGBA, GL_FLOAT, s_TextureScratch.data());
        }
    }
    void BindForDraw(int) override { BindCurrent(); }
    void AfterDraw() override
    {
        GetGLESStateShadow().BindTexture(GL_TEXTURE_2D, 0);
        m_Current = (m_Current + 1) % 3;
    }
    bool CanHold(int boneCount) const override { return TextureMethodHolds(boneCount); }

private:
    void BindCurrent()
    {
        // Without a current device the binding goes straight through the state shadow, on the same
        // unit 0 that the program's sampler is set to.
        if (GfxDeviceGLES30* device = Device())
            device->BindRawTextureOnUnit0(GL_TEXTURE_2D, m_Textures[m_Current]);
        else
        {
            GetGLESStateShadow().ActiveTexture(0);
            GetGLESStateShadow().BindTexture(GL_TEXTURE_2D, m_Textures[m_Current]);
        }
    }

    GLuint m_Textures[3] = {0, 0, 0};
    int m_Current = 0;
    // The height each texture was last allocated with; 0 means it has no storage yet.
    int m_Heights[3] = {0, 0, 0};
    int m_BoneCount = 0;
};
} // namespace

bool UniformMethodHolds(int boneCount)
{
    // The limit counts single components: 1024 make 256 vectors, less 10 leaves 246, and at three
    // per bone that gives 82. The comparison is strict, so 81 bones fit, or 80 once counts are
    // rounded to multiples of 8.
    return boneCount < (GetGraphicsCaps().maxVertexUniformComponents / 4 - 10) / 3;
}

bool UniformBufferMethodHolds(int boneCount)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // A bone takes three vectors of 16 bytes, hence 48: a block of 16384 bytes holds 341 bones.
    return caps.uniformBufferSkinning && caps.maxUniformBlockSize / 48 >= boneCount;
}

bool TextureMethodHolds(int boneCount)
{
    // The palette has one row per bone, so the texture's height is the limit.
    return GetGraphicsCaps().maxTextureSize >= boneCount;
}

// Tries uniforms first, then a uniform buffer. The texture is the fallback and is returned without
// asking TextureMethodHolds.
int ChooseTFMethodKind(int boneCount)
{
    if (UniformMethodHolds(boneCount))
        return TFMethod::kUniforms;
    if (UniformBufferMethodHolds(boneCount))
        return TFMethod::kUniformBuffer;
    return TFMethod::kTexture;
}

// The caller owns the result. Any kind other than the two named ones gives the texture method.
TFMethod* CreateTFMethod(int kind)
{
    switch (kind)
    {
    case TFMethod::kUniforms: return new UniformTFMethod();
    case TFMethod::kUniformBuffer: return new UniformBufferTFMethod();
    default: return new TextureTFMethod();
    }
}

// Builds the vertex shader for one layout. The bone count is written in as a constant that sizes
// the palette, which is why it is part of ProgramKey. The names of inputs, outputs and palette
// must match those that SetupProgramAndVertexArray looks up.
std::string GenerateSkinningVertexShader(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCount)
{
    const bool normal = (channelMask & kChannelNormalBit) != 0;
    const bool tangent = (channelMask & kChannelTangentBit) != 0;
    std::string text = "#version 300 es\n\nconst int max_bone_count = " + std::to_string(boneCount) +
                       ";\nconst highp float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst highp float "
                       "half_texel = 0.5 * max_bone_count_inv; \nin vec3 in_vertex;\n";
    if (normal)
        text += "in vec3 in_normal;\n";
    if (tangent)
        text += "in vec4 in_tangent;\n";
    // Any bone count other than 2 or 4 is treated as one bone: a single index and no weight.
    if (bonesPerVertex == 2)
        text += "in ivec2 in_boneIndices;\nin vec2  in_boneWeights;\n";
    else if (bonesPerVertex == 4)
        text += "in ivec4 in_boneIndices;\nin vec4  in_boneWeights;\n";
    else
        text += "in int in_boneIndices;\n";
    text += "out vec3 out_pos;\n";
    if (normal)
        text += "out vec3 out_normal;\n";
    if (tangent)
        text += "out vec4 out_tangent;\n";
    text += "\n";
    switch (methodKind)
    {
    case TFMethod::kUniformBuffer: text += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n"; break;
    // Samplers default to low precision in vertex shaders, which lets a
    // driver hand the float palette back at half precision.
    case TFMethod::kTexture: text += "uniform highp sampler2D bones;\n"; break;
    default: text += "uniform vec4 bones[max_bone_count*3];\n"; break;
    }
    // GET_MATRIX builds a mat4 from the three stored rows, and main() later adds the constant
    // fourth. GLSL takes the vectors as columns, so the result is the transpose of the bone
    // matrix.
    text += "#define GET_MATRIX(idx) ";
    switch (methodKind)
    {
    case TFMethod::kUniformBuffer:
        text += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
        break;
    case TFMethod::kTexture:
        text += "mat4(";
        // The x values are the centres of three texels: 1/6, 3/6 and 5/6. Adding half a texel to y
        // hits the centre of the row: with 8 bones, index 2 gives 2/8 + 1/16 = 0.3125, which is
        // 2.5 rows out of 8.
        text += "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), ";
        text += "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), ";
        text += "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
        break;
    default: text += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]"; break;
    }
    text += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        // The first bone is always applied; the others are fetched only if their weight is above
        // 0.
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        text += "\tif(in_boneWeights[1] > 0.0)\n";
        text += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bonesPerVertex == 4)
        {
            text += "\tif(in_boneWeights[2] > 0.0)\n";
            text += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            text += "\tif(in_boneWeights[3] > 0.0)\n";
            text += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    else
    {
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    }
    // The vector stands on the left because the matrix is transposed; swapping the operands would
    // break the skinning.
    text += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // A w of 0 keeps the translation out of directions. The tangent's own w is passed through
    // unchanged.
    if (normal)
        text += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (tangent)
        text += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, in_tangent.w);\n";
    text += "}\n";
    return text;
}

TransformFeedbackSkinningInfo::~TransformFeedbackSkinningInfo()
{
    // The queue holds plain pointers, so a queued info has to leave it before it goes away, or the
    // next flush would call into freed memory.
    for (auto it = s_PendingSkins.begin(); it != s_PendingSkins.end();)
        it = it->second == this ? s_PendingSkins.erase(it) : std::next(it);
    GLESFunctions& gl = GetGL();
    if (m_SourceBuffer != 0)
        GetGLESStateShadow().DeleteBuffers(1, &m_SourceBuffer);
    if (m_VertexArray != 0)
        GetGLESStateShadow().DeleteVertexArrays(1, &m_VertexArray);
    if (m_TransformFeedback != 0)
        gl.DeleteTransformFeedbacks(1, &m_TransformFeedback);
    delete m_Method;
}

int TransformFeedbackSkinningInfo::SourceWordsPerVertex() const
{
    // Four bones take 4 weights and 4 indices, two take 2 and 2, and one takes just an index. A
    // stride of 40 with four bones gives 10 + 8 = 18 words, or 72 bytes.
    const int boneWords = m_BonesPerVertex == 4 ? 8 : m_BonesPerVertex == 2 ? 4 : 1;
    return m_Stride / 4 + boneWords;
}

// Packs what shapes the shader into separate bit ranges: the mask from bit 0, bones per vertex
// from bit 16, the method kind from bit 19 and the bone count from bit 25. The ranges stay apart
// while the mask is below 65536 and bones per vertex below 8. The stride is left out, as it
// affects the vertex array and not the program.
uint64_t TransformFeedbackSkinningInfo::ProgramKey() const
{
    const uint64_t kind = m_Method != nullptr ? static_cast<uint64_t>(m_Method->GetKind()) : 0;
    return static_cast<uint64_t>(m_ChannelMask) + static_cast<uint64_t>(m_BonesPerVertex) * 65536ULL +
           kind * 524288ULL + static_cast<uint64_t>(m_BoneCount) * 33554432ULL;
}

// The setters may run on another thread than the context's (threaded
// client): the GL objects are dropped by the next bone update.
void TransformFeedbackSkinningInfo::ForgetLayout()
{
    // UpdateSourceData clears the first flag by repacking the vertices, UpdateSourceBones the
    // second by dropping the vertex array. Until then SkinMesh does not queue the info.
    m_SourceStale = true;
    m_VertexArrayStale = true;
}

void TransformFeedbackSkinningInfo::SetChannelMask(uint32_t mask)
{
    // The comparison has to come before the base setter, which is handed the new value. The two
    // setters below work the same way.
    if (mask != m_ChannelMask)
        ForgetLayout();
    GPUSkinningInfo::SetChannelMask(mask);
}

void TransformFeedbackSkinningInfo::SetStride(int stride)
{
    if (stride != m_Stride)
        ForgetLayout();
    GPUSkinningInfo::SetStride(stride);
}

void TransformFeedbackSkinningInfo::SetBonesPerVertex(int bones)
{
    if (bones != m_BonesPerVertex)
        ForgetLayout();
    GPUSkinningInfo::SetBonesPerVertex(bones);
}

// Returns true if the buffer is new or was reallocated, meaning that its contents are undefined
// and must be filled again. The buffer only grows, and it keeps its name when it does, so a vertex
// array that refers to it stays usable.
bool TransformFeedbackSkinningInfo::EnsureSourceBuffer()
{
    GLESFunctions& gl = GetGL();
    bool changed = false;
    if (m_SourceBuffer == 0)
    {
        gl.GenBuffers(1, &m_SourceBuffer);
        changed = true;
    }
    const int needed = SourceWordsPerVertex() * 4 * m_VertexCount;
    if (m_SourceCapacity < needed)
    {
        GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, m_SourceBuffer);
        gl.BufferData(GL_ARRAY_BUFFER, needed, nullptr, GL_STATIC_DRAW);
        GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, 0);
        m_SourceCapacity = needed;
        changed = true;
    }
    return changed;
}

void TransformFeedbackSkinningInfo::UpdateSourceData(const void* vertices, const void* influences, bool dirty)
{
    if (m_VertexCount <= 0 || vertices == nullptr || influences == nullptr)
        return;
    // EnsureSourceBuffer stands first so that it runs even if dirty is set; behind the flags,
    // short-circuiting could skip the allocation.
    if (!EnsureSourceBuffer() && !dirty && !m_SourceStale)
        return;
    m_SourceStale = false;
    const int words = SourceWordsPerVertex();
    // Whole words only, in step with the m_Stride / 4 in SourceWordsPerVertex.
    const size_t vertexBytes = static_cast<size_t>(m_Stride & ~3);
    const int bones = m_BonesPerVertex == 4 ? 4 : m_BonesPerVertex == 2 ? 2 : 1;
    // An influence is one 4-byte index for a single bone; otherwise it has a 4-byte weight and a
    // 4-byte index per bone, so 32 bytes for four.
    const size_t boneBytes = bones == 1 ? 4 : static_cast<size_t>(bones) * 8;
    std::vector<uint32_t> records(static_cast<size_t>(words) * m_VertexCount);
    auto* out = reinterpret_cast<uint8_t*>(records.data());
    const auto* source = static_cast<const uint8_t*>(vertices);
    const auto* boneData = static_cast<const uint8_t*>(influences);
    for (int v = 0; v < m_VertexCount; ++v)
    {
        // Each record is the vertex followed directly by its influence, the layout the attribute
        // offsets in SetupProgramAndVertexArray rely on.
        std::memcpy(out, source + static_cast<size_t>(v) * m_Stride, vertexBytes);
        std::memcpy(out + vertexBytes, boneData + static_cast<size_t>(v) * boneBytes, boneBytes);
        out += static_cast<size_t>(words) * 4;
    }
    GLESFunctions& gl = GetGL();
    GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, m_SourceBuffer);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(records.size() * 4), records.data());
    GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, 0);
}

void TransformFeedbackSkinningInfo::WriteBonePalette(int count, const Matrix4x4f* matrices)
{
    float* palette = m_Method->BeginBoneUpload(m_BoneCount * 12);
    // m_BoneCount is rounded up, so count may be smaller. Palette entries from count on are not
    // written, and no influence may refer to them.
    const int written = std::min(m_BoneCount, count);
    for (int bone = 0; bone < written && palette != nullptr; ++bone)
    {
        const float* m = matrices[bone].m_Data;
        float* row = palette + bone * 12;
        for (int r = 0; r < 3; ++r)
        {
            // Picks rows out of a matrix stored by columns: row 0 is made of elements 0, 4, 8 and
            // 12. The fourth row is not stored, as the shader supplies it.
            row[r * 4 + 0] = m[r];
            row[r * 4 + 1] = m[r + 4];
            row[r * 4 + 2] = m[r + 8];
            row[r * 4 + 3] = m[r + 12];
        }
    }
    m_Method->EndBoneUpload();
}

void TransformFeedbackSkinningInfo::UpdateSourceBones(int count, const Matrix4x4f* matrices)
{
    if (count <= 0 || matrices == nullptr)
        return;
    // Rounding keeps the number of programs down, since the bone count is part of the key: meshes
    // with 17 to 24 bones all use the program for 24.
    const int n = RoundUpTo8(count);
    if (m_VertexArrayStale)
    {
        if (m_VertexArray != 0)
            GetGLESStateShadow().DeleteVertexArrays(1, &m_VertexArray);
        m_VertexArray = 0;
        m_VertexArrayStale = false;
    }
    // A new bone count means a new key, so the vertex array is dropped to make
    // SetupProgramAndVertexArray look for a program again. The method stays as long as it can hold
    // the count, even where ChooseTFMethodKind would now prefer another.
    if (n != m_BoneCount && m_Method != nullptr)
    {
        if (!m_Method->CanHold(n))
        {
            delete m_Method;
            m_Method = nullptr;
        }
        if (m_VertexArray != 0)
            GetGLESStateShadow().DeleteVertexArrays(1, &m_VertexArray);
        m_VertexArray = 0;
    }
    m_BoneCount = n;
    if (m_Method == nullptr)
    {
        m_Method = CreateTFMethod(ChooseTFMethodKind(n));
        if (m_VertexArray != 0)
            GetGLESStateShadow().DeleteVertexArrays(1, &m_VertexArray);
        m_VertexArray = 0;
    }
    WriteBonePalette(count, matrices);
    SetupProgramAndVertexArray();
}

void TransformFeedbackSkinningInfo::SetupProgramAndVertexArray()
{
    // An existing vertex array stands for a finished setup; UpdateSourceBones sets it to 0
    // whenever the layout, bone count or method changes.
    if (m_VertexArray != 0)
        return;
    m_Program = nullptr;
    const uint64_t key = ProgramKey();
    GLESFunctions& gl = GetGL();
    auto found = s_Programs.find(key);
    if (found == s_Programs.end())
    {
        // m_Program stays null for a layout that failed before, so SkinMesh skips the info and the
        // build errors are not logged at every bone update.
        if (s_FailedPrograms.count(key) != 0)
            return;
        if (s_FragmentShader == 0)
        {
            s_FragmentShader = CompileShader(GL_FRAGMENT_SHADER, kFragmentShaderText,
                                             "ERROR: Unable to compile Transform Feedback fragment shader!\n Error log:\n%s");
        }
        // If the shared fragment shader did not compile, the vertex shader is not tried, and the
        // layout is marked as failed like any other.
        const unsigned vertexShader =
            s_FragmentShader == 0
                ? 0
                : CompileShader(GL_VERTEX_SHADER,
                                GenerateSkinningVertexShader(m_ChannelMask, m_BonesPerVertex, m_Method->GetKind(), m_BoneCount),
                                "ERROR: Unable to compile Transform Feedback vertex shader!\n Error log:\n%s");
        if (vertexShader == 0)
        {
            s_FailedPrograms.insert(key);
            return;
        }
        TFProgramGLES30 entry;
        entry.vertexShader = vertexShader;
        entry.program = gl.CreateProgram();
        gl.AttachShader(entry.program, vertexShader);
        gl.AttachShader(entry.program, s_FragmentShader);
        std::vector<const char*> varyings;
        if ((m_ChannelMask & 1U) != 0)
            varyings.push_back("out_pos");
        if ((m_ChannelMask & kChannelNormalBit) != 0)
            varyings.push_back("out_normal");
        if ((m_ChannelMask & kChannelTangentBit) != 0)
            varyings.push_back("out_tangent");
        // The captured outputs must be named before linking. They are written interleaved in this
        // order (position, normal, tangent), so the destination's vertices must have the same
        // layout.
        gl.TransformFeedbackVaryings(entry.program, static_cast<GLsizei>(varyings.size()), varyings.data(),
                                     GL_INTERLEAVED_ATTRIBS);
        gl.LinkProgram(entry.program);
        GLint linked = GL_FALSE;
        gl.GetProgramiv(entry.program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE)
        {
            ConsolePrint("ERROR: Unable to link Transform Feedback shader! Error: \n%s", ReadLog(entry.program, true).c_str());
            gl.DeleteProgram(entry.program);
            gl.DeleteShader(vertexShader);
            s_FailedPrograms.insert(key);
            return;
        }
        switch (m_Method->GetKind())
        {
        case TFMethod::kUniformBuffer:
        {
            const GLuint block = gl.GetUniformBlockIndex(entry.program, "MtxBlock");
            if (block != GL_INVALID_INDEX)
                gl.UniformBlockBinding(entry.program, block, 0);
            // This is the block's index, not a uniform location; the uniform buffer method ignores
            // the argument it is passed as.
            entry.bonesLocation = static_cast<int>(block);
            break;
        }
        case TFMethod::kTexture:
        {
            // Uniform1i writes to the program in use, so this one is made current first. The
            // sampler's unit is kept with the program and needs setting only once.
            UseProgramGLES(GetGLESCurrentObjects(), entry.program);
            entry.bonesLocation = gl.GetUniformLocation(entry.program, "bones");
            gl.Uniform1i(entry.bonesLocation, 0);
            break;
        }
        default: entry.bonesLocation = gl.GetUniformLocation(entry.program, "bones"); break;
        }
        entry.vertexLocation = gl.GetAttribLocation(entry.program, "in_vertex");
        entry.normalLocation = gl.GetAttribLocation(entry.program, "in_normal");
        entry.tangentLocation = gl.GetAttribLocation(entry.program, "in_tangent");
        entry.indicesLocation = gl.GetAttribLocation(entry.program, "in_boneIndices");
        entry.weightsLocation = gl.GetAttribLocation(entry.program, "in_boneWeights");
        found = s_Programs.emplace(key, entry).first;
    }
    m_Program = &found->second;

    const int stride = SourceWordsPerVertex() * 4;
    gl.GenVertexArrays(1, &m_VertexArray);
    GetGLESStateShadow().BindVertexArray(m_VertexArray);
    // The attribute calls below store the buffer bound at that moment in the vertex array, so the
    // source buffer must be bound before them.
    GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, m_SourceBuffer);
    auto floats = [&](int location, int count, int offset) {
        if (location < 0)
            return;
        gl.EnableVertexAttribArray(static_cast<GLuint>(location));
        gl.VertexAttribPointer(static_cast<GLuint>(location), count, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
    };
    // Position, normal and tangent must open the vertex in this order: with all three they start
    // at 0, 12 and 24 and end at 40.
    int offset = 0;
    floats(m_Program->vertexLocation, 3, offset);
    offset += 12;
    if ((m_ChannelMask & kChannelNormalBit) != 0)
    {
        floats(m_Program->normalLocation, 3, offset);
        offset += 12;
    }
    if ((m_ChannelMask & kChannelTangentBit) != 0)
    {
        floats(m_Program->tangentLocation, 4, offset);
        offset += 16;
    }
    // Jumps to the end of the vertex, past any further channels. With a stride of 40 and four
    // bones the weights start at 40, the indices at 56, and the record ends at 72.
    offset = m_Stride & ~3;
    const int bones = m_BonesPerVertex == 4 ? 4 : m_BonesPerVertex == 2 ? 2 : 1;
    if (bones > 1)
    {
        floats(m_Program->weightsLocation, bones, offset);
        offset += bones * 4;
    }
    if (m_Program->indicesLocation >= 0)
    {
        gl.EnableVertexAttribArray(static_cast<GLuint>(m_Program->indicesLocation));
        // The integer form of the call is required, since the shader declares the indices as int
        // or ivec; the plain form would feed it floats.
        gl.VertexAttribIPointer(static_cast<GLuint>(m_Program->indicesLocation), bones, GL_INT, stride,
                                reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
    }
    GetGLESStateShadow().BindVertexArray(0);
    GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, 0);
}

void TransformFeedbackSkinningInfo::SkinMesh(bool last)
{
    // Without a program (it failed to build) the info never draws.
    if (m_Program != nullptr && m_VertexArray != 0 && !m_VertexArrayStale &&
        dynamic_cast<GLES3VBO*>(m_DestVBO) != nullptr)
    {
        if (m_TransformFeedback == 0)
            GetGL().GenTransformFeedbacks(1, &m_TransformFeedback);
        const uint64_t key = (static_cast<uint64_t>(m_Program->program) << 32) | m_TransformFeedback;
        // An info that is already queued under this key is not added again, so it is drawn once
        // per flush however often it was requested.
        s_PendingSkins.emplace(key, this);
    }
    // The flush runs even if this info was not queued, because earlier ones may be waiting.
    if (last)
        FlushTransformFeedbackSkins();
}

// Draws one queued info; FlushTransformFeedbackSkins must have turned rasterizer discard on. The
// destination and the rest are tested again because they may have changed since SkinMesh queued
// the info.
void TransformFeedbackSkinningInfo::RunSkin()
{
    GLESFunctions& gl = GetGL();
    auto* destination = dynamic_cast<GLES3VBO*>(m_DestVBO);
    if (destination == nullptr || m_Program == nullptr || m_Method == nullptr)
        return;
    if (GetGraphicsCaps().isDesktopEmulator)
        gl.Flush();
    // The transform feedback object is bound before its buffer, because the indexed buffer binding
    // is stored in the object.
    gl.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, m_TransformFeedback);
    GetGLESStateShadow().BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, destination->AcquireSkinTarget());
    // The program has to be current before BindForDraw, whose uniform version writes into it, and
    // it may not be switched while transform feedback is active.
    UseProgramGLES(GetGLESCurrentObjects(), m_Program->program);
    m_Method->BindForDraw(m_Program->bonesLocation);
    GetGLESStateShadow().BindVertexArray(m_VertexArray);
    // As points, each source vertex gives exactly one output record, in the same order.
    gl.BeginTransformFeedback(GL_POINTS);
    gl.DrawArrays(GL_POINTS, 0, m_VertexCount);
    gl.EndTransformFeedback();
    gl.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
    m_Method->AfterDraw();
    GetGLESStateShadow().BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
}

void FlushTransformFeedbackSkins()
{
    if (s_PendingSkins.empty())
        return;
    GLESFunctions& gl = GetGL();
    // Discard is switched on once for the whole batch and off again after it; left on, it would
    // suppress all later drawing.
    GetGLESStateShadow().SetEnabled(GL_RASTERIZER_DISCARD, true);
    for (auto& entry : s_PendingSkins)
        entry.second->RunSkin();
    s_PendingSkins.clear();
    GetGLESStateShadow().SetEnabled(GL_RASTERIZER_DISCARD, false);
    GetGLESStateShadow().BindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    GetGLESStateShadow().BindVertexArray(0);
    GetGLESStateShadow().BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    gl.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
}

size_t PendingTransformFeedbackSkins()
{
    return s_PendingSkins.size();
}

size_t TransformFeedbackProgramCount()
{
    return s_Programs.size();
}

// Deletes the programs and shaders, and drops queued skins without drawing them. Clearing the
// failed set lets those layouts be built again.
void ReleaseTransformFeedbackPrograms()
{
    GLESFunctions& gl = GetGL();
    for (auto& entry : s_Programs)
    {
        gl.DeleteProgram(entry.second.program);
        gl.DeleteShader(entry.second.vertexShader);
    }
    s_Programs.clear();
    // A later program may get a deleted name: the current-program cache must not match it.
    GetGLESCurrentObjects().program = -1;
    s_FailedPrograms.clear();
    s_PendingSkins.clear();
    if (s_FragmentShader != 0)
        gl.DeleteShader(s_FragmentShader);
    // With 0 here the next program build compiles the fragment shader anew.
    s_FragmentShader = 0;
}

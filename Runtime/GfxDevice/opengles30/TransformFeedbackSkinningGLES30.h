#pragma once
// GPU skinning on OpenGL ES 3.0: a vertex shader generated for the mesh's
// layout blends each vertex by its bone matrices and writes position,
// normal and tangent into the destination VBO's skin buffer through
// transform feedback, with rasterization discarded. The bone palette
// reaches the shader as plain uniforms, a uniform buffer or a float
// texture, chosen by bone count and the device's limits.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GPUSkinningInfo.h"

class DataBufferGLES30;

// How the bone palette reaches the shader.
class TFMethod
{
public:
    enum Kind { kUniforms = 0, kUniformBuffer = 1, kTexture = 2 };
    explicit TFMethod(int kind) : m_Kind(kind) {}
    virtual ~TFMethod() {}
    // Storage for count floats, filled by the caller.
    virtual float* BeginBoneUpload(int count) = 0;
    virtual void EndBoneUpload() = 0;
    virtual void BindForDraw(int location) = 0;
    virtual void AfterDraw() = 0;
    virtual bool CanHold(int boneCount) const = 0;
    int GetKind() const { return m_Kind; }

private:
    int m_Kind;
};

// Whether a palette of n bones fits each method on this device.
bool UniformMethodHolds(int boneCount);
bool UniformBufferMethodHolds(int boneCount);
bool TextureMethodHolds(int boneCount);
// The method chosen for n bones (the first that holds: uniforms, uniform
// buffer, texture).
int ChooseTFMethodKind(int boneCount);
TFMethod* CreateTFMethod(int kind);

// The generated vertex shader of a layout.
std::string GenerateSkinningVertexShader(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCount);

struct TFProgramGLES30
{
    unsigned program = 0;
    unsigned vertexShader = 0;
    int bonesLocation = -1;
    int vertexLocation = -1, normalLocation = -1, tangentLocation = -1, indicesLocation = -1, weightsLocation = -1;
};

class TransformFeedbackSkinningInfo : public GPUSkinningInfo
{
public:
    TransformFeedbackSkinningInfo() = default;
    ~TransformFeedbackSkinningInfo() override;

    // A new layout of the source needs its own program and vertex array,
    // and source records rebuilt in that layout.
    void SetChannelMask(uint32_t mask) override;
    void SetStride(int stride) override;
    void SetBonesPerVertex(int bones) override;
    void UpdateSourceData(const void* vertices, const void* influences, bool dirty) override;
    void UpdateSourceBones(int boneCount, const Matrix4x4f* matrices) override;
    void SkinMesh(bool last) override;

    // Stride / 4 + 1, 4 or 8 words.
    int SourceWordsPerVertex() const;
    // Runs the skin of this info (inside a flush).
    void RunSkin();

    unsigned GetSourceBuffer() const { return m_SourceBuffer; }
    int GetSourceCapacity() const { return m_SourceCapacity; }
    int GetBoneCount() const { return m_BoneCount; }
    const TFMethod* GetMethod() const { return m_Method; }
    unsigned GetVertexArray() const { return m_VertexArray; }
    const TFProgramGLES30* GetProgram() const { return m_Program; }
    uint64_t ProgramKey() const;

private:
    bool EnsureSourceBuffer();
    void WriteBonePalette(int count, const Matrix4x4f* matrices);
    void SetupProgramAndVertexArray();
    void ForgetLayout();

    unsigned m_SourceBuffer = 0;
    int m_SourceCapacity = 0;
    TFMethod* m_Method = nullptr;
    int m_BoneCount = 0;
    unsigned m_VertexArray = 0;
    unsigned m_TransformFeedback = 0;
    const TFProgramGLES30* m_Program = nullptr;
    bool m_SourceStale = false;      // the source buffer holds records of an older layout
    bool m_VertexArrayStale = false; // program and vertex array are of an older layout
};

// Runs every queued skin, grouped by program.
void FlushTransformFeedbackSkins();
size_t PendingTransformFeedbackSkins();
size_t TransformFeedbackProgramCount();
// Deletes every program, its vertex shader and the shared fragment shader.
void ReleaseTransformFeedbackPrograms();

#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

// What GL holds of the context state the GLES devices set, as far as they
// know it: a call that would set a value GL already has is not made. An
// entry is unknown after Invalidate (context re-creation, GL used by code
// outside the devices); an unknown entry always reaches GL, and takes the
// value set. Deleting an object through the shadow resets the bindings GL
// resets with it.
class GLESStateShadow
{
public:
    enum
    {
        kMaxUnits = 32
    };

    GLESStateShadow() = default;

    // Forgets everything: every next call reaches GL.
    void Invalidate();
    // Forgets the texture bindings and the active unit: code outside the
    // devices (the shell making its display buffers) binds textures.
    void InvalidateTextureBindings();

    void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    void Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
    // glEnable or glDisable of a capability.
    void SetEnabled(GLenum capability, bool enabled);
    void DepthFunc(GLenum func);
    void DepthMask(bool write);
    void ColorMask(bool red, bool green, bool blue, bool alpha);
    void BlendFuncSeparate(GLenum srcColor, GLenum dstColor, GLenum srcAlpha, GLenum dstAlpha);
    void BlendEquationSeparate(GLenum color, GLenum alpha);
    void CullFace(GLenum face);
    void FrontFace(GLenum winding);
    void PolygonOffset(float factor, float units);
    // Both faces, by glStencilFunc and glStencilOp.
    void StencilFunc(GLenum func, GLint ref, GLuint mask);
    void StencilOp(GLenum fail, GLenum depthFail, GLenum pass);
    // face: GL_FRONT, GL_BACK or GL_FRONT_AND_BACK.
    void StencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask);
    void StencilOpSeparate(GLenum face, GLenum fail, GLenum depthFail, GLenum pass);
    void StencilMask(GLuint mask);
    void ClearColor(float red, float green, float blue, float alpha);
    void ClearDepth(float depth);
    void ClearStencil(GLint stencil);
    void PixelStore(GLenum parameter, GLint value);

    // unit: 0 for GL_TEXTURE0.
    void ActiveTexture(int unit);
    // Binds on the active unit.
    void BindTexture(GLenum target, GLuint name);
    void BindBuffer(GLenum target, GLuint name);
    // Also makes `name` the target's generic binding, as GL does.
    void BindBufferBase(GLenum target, GLuint index, GLuint name);
    // Takes note of a glBindBufferBase made through another entry point
    // (the extension table): the generic binding is `name` now.
    void NoteBufferBaseBound(GLenum target, GLuint name);
    // The element-array binding belongs to the vertex array object: each
    // one's is kept.
    void BindVertexArray(GLuint name);

    void DeleteBuffers(GLsizei count, const GLuint* names);
    void DeleteTextures(GLsizei count, const GLuint* names);
    void DeleteVertexArrays(GLsizei count, const GLuint* names);

    // The active unit (-1 when unknown).
    int GetActiveTexture() const { return m_ActiveUnit; }
    // The buffer bound to a generic target (-1 when unknown).
    int64_t GetBufferBinding(GLenum target) const;

private:
    // A value GL holds, or unknown.
    template <typename T>
    struct Known
    {
        T value{};
        bool known = false;
        // True when the call must reach GL; the value is then taken.
        bool Change(const T& next)
        {
            if (known && value == next)
                return false;
            value = next;
            known = true;
            return true;
        }
    };
    struct Rect
    {
        GLint x, y;
        GLsizei width, height;
        bool operator==(const Rect& other) const
        {
            return x == other.x && y == other.y && width == other.width && height == other.height;
        }
    };
    struct Four
    {
        uint32_t v[4];
        bool operator==(const Four& other) const
        {
            return v[0] == other.v[0] && v[1] == other.v[1] && v[2] == other.v[2] && v[3] == other.v[3];
        }
    };
    struct VertexArrayElements
    {
        GLuint vertexArray;
        Known<GLuint> elements;
    };
    enum Capability
    {
        kCapBlend,
        kCapCull,
        kCapDepthTest,
        kCapStencilTest,
        kCapScissorTest,
        kCapPolygonOffsetFill,
        kCapRasterizerDiscard,
        kCapCount
    };
    enum TextureTarget
    {
        kTex2D,
        kTex3D,
        kTexCube,
        kTex2DArray,
        kTexTargetCount
    };
    enum BufferTarget
    {
        kBufArray,
        kBufUniform,
        kBufTransformFeedback,
        kBufCopyRead,
        kBufCopyWrite,
        kBufPixelPack,
        kBufPixelUnpack,
        kBufTargetCount
    };
    static int CapabilityIndex(GLenum capability);
    static int TextureTargetIndex(GLenum target);
    static int BufferTargetIndex(GLenum target);
    Known<GLuint>& ElementBinding();

    Known<Rect> m_Viewport;
    Known<Rect> m_Scissor;
    Known<bool> m_Enabled[kCapCount];
    Known<GLenum> m_DepthFunc;
    Known<bool> m_DepthMask;
    Known<Four> m_ColorMask;
    Known<Four> m_BlendFunc;
    Known<Four> m_BlendEquation;
    Known<GLenum> m_CullFace;
    Known<GLenum> m_FrontFace;
    Known<Four> m_PolygonOffset;
    // Front and back: func, ref and read mask; operations; write mask.
    Known<Four> m_StencilFunc[2];
    Known<Four> m_StencilOp[2];
    Known<GLuint> m_StencilWriteMask[2];
    Known<Four> m_ClearColor;
    Known<uint32_t> m_ClearDepth;
    Known<GLint> m_ClearStencil;
    Known<GLint> m_PackAlignment;
    Known<GLint> m_UnpackAlignment;
    int m_ActiveUnit = -1;
    Known<GLuint> m_Textures[kMaxUnits][kTexTargetCount];
    Known<GLuint> m_Buffers[kBufTargetCount];
    Known<GLuint> m_VertexArray;
    // The element-array binding of each vertex array object seen (0: the default one).
    std::vector<VertexArrayElements> m_Elements;
    // Stands for the element-array binding while the vertex array is unknown.
    Known<GLuint> m_UnknownElements;
};

// The shadow of the context the GLES devices draw with (one context a process).
GLESStateShadow& GetGLESStateShadow();

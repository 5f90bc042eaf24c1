/*
 * Remembers the GL state last set through it and drops calls that would set the same value again.
 * A setter passes the new value to Change on the matching entry and calls GL only when that
 * returns true, which it must also do for an entry not yet known. State outside the tracked set
 * goes straight to GL. The record holds only while changes of tracked state pass through here;
 * after GL was changed elsewhere, Invalidate or InvalidateTextureBindings must run. Deletions go
 * through here too, because GL changes bindings when a bound object is deleted.
 */
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <algorithm>
#include <cstring>

namespace
{
// Floats are compared by their bits: a NaN then equals itself and is not sent again each time,
// while 0.0 and -0.0 count as different. 1.0 becomes 0x3F800000. The copy through memcpy avoids
// reading a float through an integer pointer.
uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}
} // namespace

GLESStateShadow& GetGLESStateShadow()
{
    // One record for the whole process, made on first use; it can describe just one context's
    // state at a time.
    static GLESStateShadow shadow;
    return shadow;
}

void GLESStateShadow::Invalidate()
{
    // Every entry starts unknown; the list of vertex arrays keeps its storage.
    std::vector<VertexArrayElements> elements = std::move(m_Elements);
    // Clearing drops the entries but not the capacity. The vector was moved out first because the
    // assignment below replaces the member.
    elements.clear();
    *this = GLESStateShadow();
    m_Elements = std::move(elements);
}

void GLESStateShadow::InvalidateTextureBindings()
{
    // With the unit unknown, binds go to GL unrecorded until ActiveTexture is called again.
    m_ActiveUnit = -1;
    for (auto& unit : m_Textures)
    {
        for (Known<GLuint>& binding : unit)
            binding.known = false;
    }
}

// -1 marks a capability that is not tracked, such as GL_DITHER; SetEnabled then calls GL each
// time.
int GLESStateShadow::CapabilityIndex(GLenum capability)
{
    switch (capability)
    {
    case GL_BLEND: return kCapBlend;
    case GL_CULL_FACE: return kCapCull;
    case GL_DEPTH_TEST: return kCapDepthTest;
    case GL_STENCIL_TEST: return kCapStencilTest;
    case GL_SCISSOR_TEST: return kCapScissorTest;
    case GL_POLYGON_OFFSET_FILL: return kCapPolygonOffsetFill;
    case GL_RASTERIZER_DISCARD: return kCapRasterizerDiscard;
    default: return -1;
    }
}

int GLESStateShadow::TextureTargetIndex(GLenum target)
{
    switch (target)
    {
    case GL_TEXTURE_2D: return kTex2D;
    case GL_TEXTURE_3D: return kTex3D;
    case GL_TEXTURE_CUBE_MAP: return kTexCube;
    case GL_TEXTURE_2D_ARRAY: return kTex2DArray;
    default: return -1;
    }
}

// GL_ELEMENT_ARRAY_BUFFER is missing on purpose: its binding belongs to the vertex array object,
// so BindBuffer and GetBufferBinding handle it before they ask here.
int GLESStateShadow::BufferTargetIndex(GLenum target)
{
    switch (target)
    {
    case GL_ARRAY_BUFFER: return kBufArray;
    case GL_UNIFORM_BUFFER: return kBufUniform;
    case GL_TRANSFORM_FEEDBACK_BUFFER: return kBufTransformFeedback;
    case GL_COPY_READ_BUFFER: return kBufCopyRead;
    case GL_COPY_WRITE_BUFFER: return kBufCopyWrite;
    case GL_PIXEL_PACK_BUFFER: return kBufPixelPack;
    case GL_PIXEL_UNPACK_BUFFER: return kBufPixelUnpack;
    default: return -1;
    }
}

void GLESStateShadow::Viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (m_Viewport.Change(Rect{x, y, width, height}))
        GetGL().Viewport(x, y, width, height);
}

void GLESStateShadow::Scissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (m_Scissor.Change(Rect{x, y, width, height}))
        GetGL().Scissor(x, y, width, height);
}

void GLESStateShadow::SetEnabled(GLenum capability, bool enabled)
{
    const int index = CapabilityIndex(capability);
    // The index test comes first, so an untracked capability does not index the array with -1.
    if (index >= 0 && !m_Enabled[index].Change(enabled))
        return;
    GLESFunctions& gl = GetGL();
    if (enabled)
        gl.Enable(capability);
    else
        gl.Disable(capability);
}

void GLESStateShadow::DepthFunc(GLenum func)
{
    if (m_DepthFunc.Change(func))
        GetGL().DepthFunc(func);
}

void GLESStateShadow::DepthMask(bool write)
{
    if (m_DepthMask.Change(write))
        GetGL().DepthMask(write ? GL_TRUE : GL_FALSE);
}

void GLESStateShadow::ColorMask(bool red, bool green, bool blue, bool alpha)
{
    if (m_ColorMask.Change(Four{{red, green, blue, alpha}}))
        GetGL().ColorMask(red, green, blue, alpha);
}

void GLESStateShadow::BlendFuncSeparate(GLenum srcColor, GLenum dstColor, GLenum srcAlpha, GLenum dstAlpha)
{
    if (m_BlendFunc.Change(Four{{srcColor, dstColor, srcAlpha, dstAlpha}}))
        GetGL().BlendFuncSeparate(srcColor, dstColor, srcAlpha, dstAlpha);
}

void GLESStateShadow::BlendEquationSeparate(GLenum color, GLenum alpha)
{
    if (m_BlendEquation.Change(Four{{color, alpha, 0, 0}}))
        GetGL().BlendEquationSeparate(color, alpha);
}

void GLESStateShadow::CullFace(GLenum face)
{
    if (m_CullFace.Change(face))
        GetGL().CullFace(face);
}

void GLESStateShadow::FrontFace(GLenum winding)
{
    if (m_FrontFace.Change(winding))
        GetGL().FrontFace(winding);
}

void GLESStateShadow::PolygonOffset(float factor, float units)
{
    if (m_PolygonOffset.Change(Four{{Bits(factor), Bits(units), 0, 0}}))
        GetGL().PolygonOffset(factor, units);
}

// Front and back faces have an entry each, so a call for both may be needed for one of them only.
// If the front already holds the value and the back does not, the call goes out for GL_BACK alone.
void GLESStateShadow::StencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask)
{
    const Four value{{func, static_cast<uint32_t>(ref), mask, 0}};
    GLESFunctions& gl = GetGL();
    if (face == GL_FRONT_AND_BACK)
    {
        // Both entries are updated before the test. Calling Change inside a short-circuiting
        // condition could skip the second one and leave its record stale.
        const bool front = m_StencilFunc[0].Change(value);
        const bool back = m_StencilFunc[1].Change(value);
        if (front && back)
            gl.StencilFuncSeparate(GL_FRONT_AND_BACK, func, ref, mask);
        else if (front)
            gl.StencilFuncSeparate(GL_FRONT, func, ref, mask);
        else if (back)
            gl.StencilFuncSeparate(GL_BACK, func, ref, mask);
        return;
    }
    if (m_StencilFunc[face == GL_BACK ? 1 : 0].Change(value))
        gl.StencilFuncSeparate(face, func, ref, mask);
}

void GLESStateShadow::StencilOpSeparate(GLenum face, GLenum fail, GLenum depthFail, GLenum pass)
{
    const Four value{{fail, depthFail, pass, 0}};
    GLESFunctions& gl = GetGL();
    if (face == GL_FRONT_AND_BACK)
    {
        // Split by face in the same way as StencilFuncSeparate.
        const bool front = m_StencilOp[0].Change(value);
        const bool back = m_StencilOp[1].Change(value);
        if (front && back)
            gl.StencilOpSeparate(GL_FRONT_AND_BACK, fail, depthFail, pass);
        else if (front)
            gl.StencilOpSeparate(GL_FRONT, fail, depthFail, pass);
        else if (back)
            gl.StencilOpSeparate(GL_BACK, fail, depthFail, pass);
        return;
    }
    if (m_StencilOp[face == GL_BACK ? 1 : 0].Change(value))
        gl.StencilOpSeparate(face, fail, depthFail, pass);
}

void GLESStateShadow::StencilFunc(GLenum func, GLint ref, GLuint mask)
{
    const Four value{{func, static_cast<uint32_t>(ref), mask, 0}};
    // One call sets both faces, so it is made when either entry changed; both records must still
    // be updated first.
    const bool front = m_StencilFunc[0].Change(value);
    const bool back = m_StencilFunc[1].Change(value);
    if (front || back)
        GetGL().StencilFunc(func, ref, mask);
}

void GLESStateShadow::StencilOp(GLenum fail, GLenum depthFail, GLenum pass)
{
    const Four value{{fail, depthFail, pass, 0}};
    const bool front = m_StencilOp[0].Change(value);
    const bool back = m_StencilOp[1].Change(value);
    if (front || back)
        GetGL().StencilOp(fail, depthFail, pass);
}

void GLESStateShadow::StencilMask(GLuint mask)
{
    const bool front = m_StencilWriteMask[0].Change(mask);
    const bool back = m_StencilWriteMask[1].Change(mask);
    if (front || back)
        GetGL().StencilMask(mask);
}

void GLESStateShadow::ClearColor(float red, float green, float blue, float alpha)
{
    if (m_ClearColor.Change(Four{{Bits(red), Bits(green), Bits(blue), Bits(alpha)}}))
        GetGL().ClearColor(red, green, blue, alpha);
}

void GLESStateShadow::ClearDepth(float depth)
{
    if (m_ClearDepth.Change(Bits(depth)))
        GetGL().ClearDepthf(depth);
}

void GLESStateShadow::ClearStencil(GLint stencil)
{
    if (m_ClearStencil.Change(stencil))
        GetGL().ClearStencil(stencil);
}

void GLESStateShadow::PixelStore(GLenum parameter, GLint value)
{
    // Other parameters, such as GL_UNPACK_ROW_LENGTH, have no entry and are passed on each time.
    Known<GLint>* entry = parameter == GL_PACK_ALIGNMENT     ? &m_PackAlignment
                          : parameter == GL_UNPACK_ALIGNMENT ? &m_UnpackAlignment
                                                             : nullptr;
    if (entry == nullptr || entry->Change(value))
        GetGL().PixelStorei(parameter, value);
}

// The unit is an index and not a GL enum: 3 selects GL_TEXTURE3.
void GLESStateShadow::ActiveTexture(int unit)
{
    if (m_ActiveUnit == unit)
        return;
    GetGL().ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    m_ActiveUnit = unit;
}

void GLESStateShadow::BindTexture(GLenum target, GLuint name)
{
    const int index = TextureTargetIndex(target);
    // The bind can be dropped only if the active unit is known and lies inside the table.
    // Otherwise there is no record to compare with, and the call is made.
    if (index >= 0 && m_ActiveUnit >= 0 && m_ActiveUnit < kMaxUnits &&
        !m_Textures[m_ActiveUnit][index].Change(name))
        return;
    GetGL().BindTexture(target, name);
}

// GL stores the element buffer binding in the vertex array object, so it is looked up by the bound
// array, and an array seen for the first time gets a new unknown entry. The reference can point
// into the vector and is invalid once another entry is added, so use it at once and do not keep
// it.
GLESStateShadow::Known<GLuint>& GLESStateShadow::ElementBinding()
{
    // Until a vertex array is bound through the shadow, the one GL has
    // bound (the default one on a device that binds none) holds this.
    if (!m_VertexArray.known)
        return m_UnknownElements;
    for (VertexArrayElements& entry : m_Elements)
    {
        if (entry.vertexArray == m_VertexArray.value)
            return entry.elements;
    }
    m_Elements.push_back(VertexArrayElements{m_VertexArray.value, {}});
    return m_Elements.back().elements;
}

void GLESStateShadow::BindBuffer(GLenum target, GLuint name)
{
    if (target == GL_ELEMENT_ARRAY_BUFFER)
    {
        if (ElementBinding().Change(name))
            GetGL().BindBuffer(target, name);
        return;
    }
    const int index = BufferTargetIndex(target);
    if (index >= 0 && !m_Buffers[index].Change(name))
        return;
    GetGL().BindBuffer(target, name);
}

void GLESStateShadow::BindBufferBase(GLenum target, GLuint index, GLuint name)
{
    // Made unconditionally, because the indexed binding points are not recorded.
    GetGL().BindBufferBase(target, index, name);
    NoteBufferBaseBound(target, name);
}

// Binding to an indexed point also changes the target's general binding. This brings the record in
// line after such a call; the result of Change is ignored because GL has already done the bind.
void GLESStateShadow::NoteBufferBaseBound(GLenum target, GLuint name)
{
    const int generic = BufferTargetIndex(target);
    if (generic >= 0)
        m_Buffers[generic].Change(name);
}

void GLESStateShadow::BindVertexArray(GLuint name)
{
    // What was learnt of the element binding of an array not known by name
    // cannot be told apart from the next one's.
    m_UnknownElements.known = false;
    if (m_VertexArray.Change(name))
        GetGL().BindVertexArray(name);
}

// Returns -1 for a binding that is unknown or not tracked; the 64-bit result keeps that apart from
// any 32-bit buffer name, and 0 means that no buffer is bound. Unlike ElementBinding, it adds no
// entry for an array it has not seen.
int64_t GLESStateShadow::GetBufferBinding(GLenum target) const
{
    if (target == GL_ELEMENT_ARRAY_BUFFER)
    {
        if (!m_VertexArray.known)
            return m_UnknownElements.known ? static_cast<int64_t>(m_UnknownElements.value) : -1;
        for (const VertexArrayElements& entry : m_Elements)
        {
            if (entry.vertexArray == m_VertexArray.value)
                return entry.elements.known ? static_cast<int64_t>(entry.elements.value) : -1;
        }
        return -1;
    }
    const int index = BufferTargetIndex(target);
    return index >= 0 && m_Buffers[index].known ? static_cast<int64_t>(m_Buffers[index].value) : -1;
}

void GLESStateShadow::DeleteBuffers(GLsizei count, const GLuint* names)
{
    GetGL().DeleteBuffers(count, names);
    for (GLsizei i = 0; i < count; ++i)
    {
        const GLuint name = names[i];
        // GL ignores name 0. Without this test, unbound arrays known to have no element buffer
        // would be marked unknown below.
        if (name == 0)
            continue;
        // Bindings of the context fall back to 0; a vertex array object
        // that is not bound keeps the deleted buffer, whose name GL may hand
        // out again: its binding is no longer known.
        for (Known<GLuint>& binding : m_Buffers)
        {
            if (binding.known && binding.value == name)
                binding.value = 0;
        }
        // This entry stands for the array bound now, so its binding falls back to 0 as well.
        if (m_UnknownElements.known && m_UnknownElements.value == name)
            m_UnknownElements.value = 0;
        for (VertexArrayElements& entry : m_Elements)
        {
            if (entry.elements.known && entry.elements.value == name)
            {
                // Say array 5 is bound, array 7 is not, and both use buffer 12. Deleting 12 sets
                // the entry of 5 to 0 and makes the entry of 7 unknown, so the next element bind
                // on 7 reaches GL even if a new buffer is also named 12.
                if (m_VertexArray.known && entry.vertexArray == m_VertexArray.value)
                    entry.elements.value = 0;
                else
                    entry.elements.known = false;
            }
        }
    }
}

// GL resets the deleted texture's bindings to 0 on all units, not just the active one, so the
// whole table is searched. A stale name here would suppress the bind of a new texture that was
// given the same name.
void GLESStateShadow::DeleteTextures(GLsizei count, const GLuint* names)
{
    GetGL().DeleteTextures(count, names);
    for (GLsizei i = 0; i < count; ++i)
    {
        if (names[i] == 0)
            continue;
        for (auto& unit : m_Textures)
        {
            for (Known<GLuint>& binding : unit)
            {
                if (binding.known && binding.value == names[i])
                    binding.value = 0;
            }
        }
    }
}

void GLESStateShadow::DeleteVertexArrays(GLsizei count, const GLuint* names)
{
    GetGL().DeleteVertexArrays(count, names);
    for (GLsizei i = 0; i < count; ++i)
    {
        // 0 is the default vertex array, which GL does not delete, so its entry has to stay.
        if (names[i] == 0)
            continue;
        // Deleting the bound array makes GL fall back to the default one.
        if (m_VertexArray.known && m_VertexArray.value == names[i])
            m_VertexArray.value = 0;
        // A later array can get the same name but starts with its own element binding, so the old
        // entry must not survive.
        m_Elements.erase(std::remove_if(m_Elements.begin(), m_Elements.end(),
                                        [&](const VertexArrayElements& entry) { return entry.vertexArray == names[i]; }),
                         m_Elements.end());
    }
}

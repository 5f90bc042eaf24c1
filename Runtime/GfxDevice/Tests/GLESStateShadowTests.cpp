// The shadow of the GL state under the GLES devices, over a real ES 3.0
// context: a value GL holds is not set again, and whatever GL resets by
// itself (a deleted object's bindings, a vertex array's element binding) or
// code outside the shadow changes is set again when asked.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/TestSupport/RepeatedStateCalls.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

namespace
{
using GLESStateShadowTest = TestSupport::GLES3ContextTest;

GLint Integer(GLenum name)
{
    GLint value = -1;
    GetGL().GetIntegerv(name, &value);
    return value;
}

GLuint NewBuffer()
{
    GLuint name = 0;
    GetGL().GenBuffers(1, &name);
    return name;
}

GLuint NewTexture()
{
    GLuint name = 0;
    GetGL().GenTextures(1, &name);
    return name;
}

// One state: two different values set through the shadow, and the GL query
// that tells which one GL holds.
struct StateCase
{
    const char* call;
    std::function<void(GLESStateShadow&, int)> set;
    std::function<int()> held;
};
} // namespace

TEST_F(GLESStateShadowTest, AStateReachesGLOnlyWhenItsValueChanges)
{
    const StateCase cases[] = {
        {"glViewport", [](GLESStateShadow& s, int v) { s.Viewport(0, 0, 8 + v, 8); },
         [] {
             GLint rect[4] = {};
             GetGL().GetIntegerv(GL_VIEWPORT, rect);
             return rect[2] - 8;
         }},
        {"glScissor", [](GLESStateShadow& s, int v) { s.Scissor(v, 0, 4, 4); },
         [] {
             GLint rect[4] = {};
             GetGL().GetIntegerv(GL_SCISSOR_BOX, rect);
             return rect[0];
         }},
        {"glEnable", [](GLESStateShadow& s, int v) { s.SetEnabled(GL_BLEND, v != 0); },
         [] { return Integer(GL_BLEND); }},
        {"glDepthFunc", [](GLESStateShadow& s, int v) { s.DepthFunc(v != 0 ? GL_LEQUAL : GL_LESS); },
         [] { return Integer(GL_DEPTH_FUNC) == GL_LEQUAL ? 1 : 0; }},
        {"glDepthMask", [](GLESStateShadow& s, int v) { s.DepthMask(v != 0); },
         [] { return Integer(GL_DEPTH_WRITEMASK); }},
        {"glStencilMask", [](GLESStateShadow& s, int v) { s.StencilMask(v != 0 ? 0x0F : 0xFF); },
         [] { return Integer(GL_STENCIL_BACK_WRITEMASK) == 0x0F ? 1 : 0; }},
        {"glCullFace", [](GLESStateShadow& s, int v) { s.CullFace(v != 0 ? GL_FRONT : GL_BACK); },
         [] { return Integer(GL_CULL_FACE_MODE) == GL_FRONT ? 1 : 0; }},
        {"glBlendFuncSeparate",
         [](GLESStateShadow& s, int v) { s.BlendFuncSeparate(v != 0 ? GL_SRC_ALPHA : GL_ONE, GL_ZERO, GL_ONE, GL_ZERO); },
         [] { return Integer(GL_BLEND_SRC_RGB) == GL_SRC_ALPHA ? 1 : 0; }},
        {"glClearStencil", [](GLESStateShadow& s, int v) { s.ClearStencil(v); },
         [] { return Integer(GL_STENCIL_CLEAR_VALUE); }},
        {"glPixelStorei", [](GLESStateShadow& s, int v) { s.PixelStore(GL_UNPACK_ALIGNMENT, v != 0 ? 1 : 4); },
         [] { return Integer(GL_UNPACK_ALIGNMENT) == 1 ? 1 : 0; }},
        {"glActiveTexture", [](GLESStateShadow& s, int v) { s.ActiveTexture(v * 3); },
         [] { return (Integer(GL_ACTIVE_TEXTURE) - static_cast<GLint>(GL_TEXTURE0)) / 3; }},
    };
    for (const StateCase& c : cases)
    {
        GLESStateShadow& shadow = GetGLESStateShadow();
        shadow.Invalidate();
        TestSupport::RepeatedStateCalls calls;
        // Unknown after the reset: the first call reaches GL whatever GL holds.
        c.set(shadow, 0);
        EXPECT_EQ(calls.Calls(), 1) << c.call;
        EXPECT_EQ(c.held(), 0) << c.call;
        calls.Clear();
        c.set(shadow, 0);
        EXPECT_EQ(calls.Calls(), 0) << c.call;
        c.set(shadow, 1);
        c.set(shadow, 1);
        EXPECT_EQ(calls.Calls(), 1) << c.call;
        EXPECT_EQ(c.held(), 1) << c.call;
        EXPECT_EQ(calls.Repeats(), 0) << c.call << ": " << calls.Summary();
        // Forgotten, the value is set again although GL holds it.
        shadow.Invalidate();
        c.set(shadow, 1);
        EXPECT_EQ(calls.Repeats(), 1) << c.call;
    }
}

TEST_F(GLESStateShadowTest, DeletingABoundBufferOrTextureBindsItsSuccessorAgain)
{
    GLESStateShadow& shadow = GetGLESStateShadow();
    shadow.Invalidate();
    // GL hands a deleted name out again: the shadow must not take the new
    // buffer for the deleted one still bound.
    GLuint buffer = NewBuffer();
    shadow.BindBuffer(GL_ARRAY_BUFFER, buffer);
    shadow.DeleteBuffers(1, &buffer);
    EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(shadow.GetBufferBinding(GL_ARRAY_BUFFER), 0);
    GLuint next = NewBuffer();
    shadow.BindBuffer(GL_ARRAY_BUFFER, next);
    EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(next));

    // A texture bound on units 0 and 3 leaves both when deleted.
    GLuint texture = NewTexture();
    for (int unit : {0, 3})
    {
        shadow.ActiveTexture(unit);
        shadow.BindTexture(GL_TEXTURE_2D, texture);
    }
    shadow.DeleteTextures(1, &texture);
    GLuint successor = NewTexture();
    TestSupport::RepeatedStateCalls calls;
    for (int unit : {0, 3})
    {
        shadow.ActiveTexture(unit);
        shadow.BindTexture(GL_TEXTURE_2D, successor);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(successor)) << "unit " << unit;
    }
    EXPECT_EQ(calls.Calls("glBindTexture"), 2);
    EXPECT_EQ(calls.Repeats(), 0) << calls.Summary();
    shadow.DeleteTextures(1, &successor);
    shadow.DeleteBuffers(1, &next);
}

TEST_F(GLESStateShadowTest, EachVertexArrayKeepsItsOwnElementBinding)
{
    GLESStateShadow& shadow = GetGLESStateShadow();
    shadow.Invalidate();
    GLESFunctions& gl = GetGL();
    GLuint arrays[2] = {};
    gl.GenVertexArrays(2, arrays);
    const GLuint elements = NewBuffer();
    TestSupport::RepeatedStateCalls calls;
    shadow.BindVertexArray(arrays[0]);
    shadow.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    // The other array has none bound: the binding reaches GL.
    shadow.BindVertexArray(arrays[1]);
    shadow.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    EXPECT_EQ(calls.Calls("glBindBuffer"), 2);
    // Back on the first array, its binding is still in place.
    shadow.BindVertexArray(arrays[0]);
    shadow.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    EXPECT_EQ(calls.Calls("glBindBuffer"), 2);
    EXPECT_EQ(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(elements));
    // Deleted while the second array is not bound, the buffer stays in it
    // under a name GL may hand out again: the next binding there reaches GL.
    shadow.BindVertexArray(arrays[0]);
    GLuint deleted = elements;
    shadow.DeleteBuffers(1, &deleted);
    EXPECT_EQ(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    const GLuint reused = NewBuffer();
    shadow.BindVertexArray(arrays[1]);
    shadow.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, reused);
    EXPECT_EQ(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(reused));
    EXPECT_EQ(calls.Repeats(), 0) << calls.Summary();
    shadow.BindVertexArray(0);
    shadow.DeleteVertexArrays(2, arrays);
    GLuint last = reused;
    shadow.DeleteBuffers(1, &last);
}

TEST_F(GLESStateShadowTest, ACallOutsideTheShadowIsFollowedByForgettingWhatItChanged)
{
    GLESStateShadow& shadow = GetGLESStateShadow();
    shadow.Invalidate();
    const GLuint first = NewTexture();
    const GLuint second = NewTexture();
    shadow.ActiveTexture(0);
    shadow.BindTexture(GL_TEXTURE_2D, first);
    // The shell binds a texture of its own behind the shadow, then says so.
    GetGL().ActiveTexture(GL_TEXTURE1);
    GetGL().BindTexture(GL_TEXTURE_2D, second);
    shadow.InvalidateTextureBindings();
    shadow.ActiveTexture(0);
    shadow.BindTexture(GL_TEXTURE_2D, first);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), static_cast<GLint>(GL_TEXTURE0));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(first));
    // A context change forgets everything (with the current program).
    shadow.Viewport(0, 0, 16, 16);
    GetGL().Viewport(0, 0, 4, 4);
    InvalidateGLESProgramState();
    shadow.Viewport(0, 0, 16, 16);
    GLint rect[4] = {};
    GetGL().GetIntegerv(GL_VIEWPORT, rect);
    EXPECT_EQ(rect[2], 16);
    const GLuint names[2] = {first, second};
    shadow.DeleteTextures(2, names);
}

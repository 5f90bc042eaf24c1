/*
 * Wraps entries of the engine's GL function table for as long as one object lives, and counts how
 * often a call sets what is already set. The constructor saves the table and replaces entries with
 * lambdas; each lambda compares its arguments with GL's answer, reports the result to a common
 * check and then calls the saved function. The lambdas capture nothing, so they find the saved
 * table and the counting object through static accessors. Queries go through the saved table as
 * well and are therefore not counted. The destructor puts the saved table back.
 */
#pragma once
// Watches the GL state calls the engine makes through the GL table and
// finds those that set a state to the value GL already holds: before each
// call the current value is asked of GL itself (so the check knows what the
// shell or the driver did behind the engine's back, what a vertex array's
// binding holds, what a deletion reset). Each call is passed on unchanged.
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

namespace TestSupport
{
// One object may live at a time. A second would save the wrappers as the real functions, and each
// wrapper would then call itself without end.
class RepeatedStateCalls
{
public:
    // The table must already hold its loaded functions, since whatever it holds now is what the
    // wrappers will call. A GL context has to be current whenever a wrapped call runs, because
    // each one queries GL.
    RepeatedStateCalls()
    {
        GLESFunctions& gl = GetGL();
        // Saved before the first entry is replaced; in the other order the saved table would hold
        // wrappers.
        Real() = gl;
        Instance() = this;
        gl.Viewport = [](GLint x, GLint y, GLsizei w, GLsizei h) {
            // The comparison is an argument of Check, so GL is asked before the call below changes
            // the answer. GL clamps a too large viewport size, so such a request does not match
            // the held value and is not counted as a repeat.
            Check("glViewport", Ints(GL_VIEWPORT, 4) == std::vector<GLint>{x, y, w, h});
            Real().Viewport(x, y, w, h);
        };
        gl.Scissor = [](GLint x, GLint y, GLsizei w, GLsizei h) {
            Check("glScissor", Ints(GL_SCISSOR_BOX, 4) == std::vector<GLint>{x, y, w, h});
            Real().Scissor(x, y, w, h);
        };
        gl.Enable = [](GLenum cap) {
            // The capability is tested first because an enum that glGetIntegerv rejects would
            // raise a GL error the engine could later pick up as its own. A capability outside the
            // list is counted as a call but not as a repeat.
            Check("glEnable", IsCapability(cap) && Int(cap) == 1);
            Real().Enable(cap);
        };
        gl.Disable = [](GLenum cap) {
            Check("glDisable", IsCapability(cap) && Int(cap) == 0);
            Real().Disable(cap);
        };
        gl.DepthFunc = [](GLenum f) {
            Check("glDepthFunc", Int(GL_DEPTH_FUNC) == static_cast<GLint>(f));
            Real().DepthFunc(f);
        };
        gl.DepthMask = [](GLboolean m) {
            // Both sides are reduced to true or false, as GL treats a nonzero GLboolean as true
            // while the query answers 1.
            Check("glDepthMask", (Int(GL_DEPTH_WRITEMASK) != 0) == (m != 0));
            Real().DepthMask(m);
        };
        gl.ColorMask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
            const std::vector<GLint> mask = Ints(GL_COLOR_WRITEMASK, 4);
            // The four channels must agree: with a held mask of 1 1 1 0, setting 1 1 1 1 is a
            // change.
            Check("glColorMask", (mask[0] != 0) == (r != 0) && (mask[1] != 0) == (g != 0) &&
                                     (mask[2] != 0) == (b != 0) && (mask[3] != 0) == (a != 0));
            Real().ColorMask(r, g, b, a);
        };
        gl.BlendFuncSeparate = [](GLenum sc, GLenum dc, GLenum sa, GLenum da) {
            // Colour and alpha factors are set together, so a call that changes just one of the
            // four is not a repeat.
            Check("glBlendFuncSeparate", Int(GL_BLEND_SRC_RGB) == static_cast<GLint>(sc) &&
                                             Int(GL_BLEND_DST_RGB) == static_cast<GLint>(dc) &&
                                             Int(GL_BLEND_SRC_ALPHA) == static_cast<GLint>(sa) &&
                                             Int(GL_BLEND_DST_ALPHA) == static_cast<GLint>(da));
            Real().BlendFuncSeparate(sc, dc, sa, da);
        };
        gl.BlendEquationSeparate = [](GLenum c, GLenum a) {
            Check("glBlendEquationSeparate", Int(GL_BLEND_EQUATION_RGB) == static_cast<GLint>(c) &&
                                                 Int(GL_BLEND_EQUATION_ALPHA) == static_cast<GLint>(a));
            Real().BlendEquationSeparate(c, a);
        };
        gl.CullFace = [](GLenum f) {
            Check("glCullFace", Int(GL_CULL_FACE_MODE) == static_cast<GLint>(f));
            Real().CullFace(f);
        };
        gl.FrontFace = [](GLenum f) {
            Check("glFrontFace", Int(GL_FRONT_FACE) == static_cast<GLint>(f));
            Real().FrontFace(f);
        };
        gl.PolygonOffset = [](GLfloat factor, GLfloat units) {
            Check("glPolygonOffset", Floats(GL_POLYGON_OFFSET_FACTOR, 1)[0] == factor &&
                                         Floats(GL_POLYGON_OFFSET_UNITS, 1)[0] == units);
            Real().PolygonOffset(factor, units);
        };
        gl.StencilFunc = [](GLenum f, GLint r, GLuint m) {
            // glStencilFunc sets both faces, so it repeats only if front and back both hold the
            // values already.
            Check("glStencilFunc", StencilFuncIs(GL_FRONT, f, r, m) && StencilFuncIs(GL_BACK, f, r, m));
            Real().StencilFunc(f, r, m);
        };
        gl.StencilFuncSeparate = [](GLenum face, GLenum f, GLint r, GLuint m) {
            // A face the call does not touch counts as matching. For GL_BACK, front is true
            // without a query and the back face decides; for GL_FRONT_AND_BACK both faces are
            // queried.
            const bool front = face == GL_BACK || StencilFuncIs(GL_FRONT, f, r, m);
            const bool back = face == GL_FRONT || StencilFuncIs(GL_BACK, f, r, m);
            Check("glStencilFuncSeparate", front && back);
            Real().StencilFuncSeparate(face, f, r, m);
        };
        gl.StencilOp = [](GLenum s, GLenum z, GLenum p) {
            Check("glStencilOp", StencilOpIs(GL_FRONT, s, z, p) && StencilOpIs(GL_BACK, s, z, p));
            Real().StencilOp(s, z, p);
        };
        gl.StencilOpSeparate = [](GLenum face, GLenum s, GLenum z, GLenum p) {
            const bool front = face == GL_BACK || StencilOpIs(GL_FRONT, s, z, p);
            const bool back = face == GL_FRONT || StencilOpIs(GL_BACK, s, z, p);
            Check("glStencilOpSeparate", front && back);
            Real().StencilOpSeparate(face, s, z, p);
        };
        gl.StencilMask = [](GLuint m) {
            // The query answers in signed integers. A mask GL reports as -1 becomes 0xFFFFFFFF
            // after the cast and compares equal to a mask with every bit set.
            Check("glStencilMask", static_cast<GLuint>(Int(GL_STENCIL_WRITEMASK)) == m &&
                                       static_cast<GLuint>(Int(GL_STENCIL_BACK_WRITEMASK)) == m);
            Real().StencilMask(m);
        };
        gl.ClearColor = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
            Check("glClearColor", Floats(GL_COLOR_CLEAR_VALUE, 4) == std::vector<GLfloat>{r, g, b, a});
            Real().ClearColor(r, g, b, a);
        };
        gl.ClearDepthf = [](GLfloat d) {
            // GL clamps the clear depth to 0..1, so setting 2 leaves 1 held and the same call
            // again is still not counted as a repeat.
            Check("glClearDepthf", Floats(GL_DEPTH_CLEAR_VALUE, 1)[0] == d);
            Real().ClearDepthf(d);
        };
        gl.ClearStencil = [](GLint s) {
            Check("glClearStencil", Int(GL_STENCIL_CLEAR_VALUE) == s);
            Real().ClearStencil(s);
        };
        gl.PixelStorei = [](GLenum p, GLint v) {
            // The parameter's own enum is also the name to query, so no mapping is needed.
            Check("glPixelStorei", Int(p) == v);
            Real().PixelStorei(p, v);
        };
        gl.ActiveTexture = [](GLenum unit) {
            Check("glActiveTexture", Int(GL_ACTIVE_TEXTURE) == static_cast<GLint>(unit));
            Real().ActiveTexture(unit);
        };
        gl.BindTexture = [](GLenum target, GLuint name) {
            const GLenum binding = TextureBinding(target);
            // The query answers for the active texture unit. A texture bound on unit 0 and then
            // bound on unit 1 is therefore no repeat, unless unit 1 held it too. A target without
            // a known query is not counted as a repeat.
            Check("glBindTexture", binding != 0 && Int(binding) == static_cast<GLint>(name));
            Real().BindTexture(target, name);
        };
        gl.BindBuffer = [](GLenum target, GLuint name) {
            const GLenum binding = BufferBinding(target);
            // The element array binding belongs to the bound vertex array, so the same index
            // buffer may be a repeat under one vertex array and a change under another.
            Check("glBindBuffer", binding != 0 && Int(binding) == static_cast<GLint>(name));
            Real().BindBuffer(target, name);
        };
        gl.BindBufferBase = [](GLenum target, GLuint index, GLuint name) {
            const GLenum binding = BufferBinding(target);
            GLint indexed = -1;
            // The same enum, asked with an index, gives the buffer at that indexed binding point.
            Real().GetIntegeri_v(binding, index, &indexed);
            // glBindBufferBase sets the indexed point and the general binding of the target. With
            // buffer 5 at the index but buffer 7 on the general binding, binding 5 still changes
            // something and is not a repeat.
            Check("glBindBufferBase",
                  binding != 0 && indexed == static_cast<GLint>(name) && Int(binding) == static_cast<GLint>(name));
            Real().BindBufferBase(target, index, name);
        };
        gl.BindVertexArray = [](GLuint name) {
            Check("glBindVertexArray", Int(GL_VERTEX_ARRAY_BINDING) == static_cast<GLint>(name));
            Real().BindVertexArray(name);
        };
        gl.UseProgram = [](GLuint program) {
            Check("glUseProgram", Int(GL_CURRENT_PROGRAM) == static_cast<GLint>(program));
            Real().UseProgram(program);
        };
        gl.BindFramebuffer = [](GLenum target, GLuint name) {
            const GLint value = static_cast<GLint>(name);
            // GL_FRAMEBUFFER binds for drawing and reading, so both bindings must match. A call
            // for just one of them takes the other as matching.
            const bool draw = target == GL_READ_FRAMEBUFFER || Int(GL_DRAW_FRAMEBUFFER_BINDING) == value;
            const bool read = target == GL_DRAW_FRAMEBUFFER || Int(GL_READ_FRAMEBUFFER_BINDING) == value;
            Check("glBindFramebuffer", draw && read);
            Real().BindFramebuffer(target, name);
        };
        gl.BindRenderbuffer = [](GLenum target, GLuint name) {
            Check("glBindRenderbuffer", Int(GL_RENDERBUFFER_BINDING) == static_cast<GLint>(name));
            Real().BindRenderbuffer(target, name);
        };
        gl.EnableVertexAttribArray = [](GLuint index) {
            // The enabled flag is part of the bound vertex array. A query that gives no answer
            // leaves -1, which is neither 1 here nor 0 in the disable wrapper, so it is not
            // counted as a repeat.
            Check("glEnableVertexAttribArray", AttributeEnabled(index) == 1);
            Real().EnableVertexAttribArray(index);
        };
        gl.DisableVertexAttribArray = [](GLuint index) {
            Check("glDisableVertexAttribArray", AttributeEnabled(index) == 0);
            Real().DisableVertexAttribArray(index);
        };
    }
    ~RepeatedStateCalls()
    {
        // The whole table is copied back, so a change made to it while this object lived is lost
        // too.
        GetGL() = Real();
        // A wrapper someone copied out of the table still reaches the real function after this;
        // Check then finds no object and counts nothing.
        Instance() = nullptr;
    }
    // The static pointer names one object, and a copy's destructor would restore the table while
    // the original is still counting.
    RepeatedStateCalls(const RepeatedStateCalls&) = delete;
    RepeatedStateCalls& operator=(const RepeatedStateCalls&) = delete;

    // Starts a new count (a new frame).
    void Clear()
    {
        // GL's state is left alone, so the first call of the new count can already be a repeat of
        // a value set before it.
        m_Calls.clear();
        m_Repeats.clear();
        m_Sequence.clear();
    }
    int Calls() const { return Sum(m_Calls); }
    int Repeats() const { return Sum(m_Repeats); }
    // The name is the GL spelling given to Check, such as "glBindBuffer"; a name not called since
    // the last Clear gives 0.
    int Calls(const std::string& name) const { return Find(m_Calls, name); }
    int Repeats(const std::string& name) const { return Find(m_Repeats, name); }
    // "glBindBuffer 32 calls, 16 repeat the value" lines, one a call name.
    std::string Summary() const
    {
        std::string text;
        for (const auto& entry : m_Calls)
        {
            char line[160];
            // Names come in the map's alphabetical order. Three glEnable calls with one repeat
            // give "glEnable: 3 calls, 1 set the value GL held". A name without repeats has no
            // entry in m_Repeats, and Find gives 0 for it.
            std::snprintf(line, sizeof(line), "%s: %d calls, %d set the value GL held\n", entry.first.c_str(),
                          entry.second, Find(m_Repeats, entry.first));
            text += line;
        }
        return text;
    }
    // The calls in order, a repeated one marked with "(repeat)".
    const std::vector<std::string>& Sequence() const { return m_Sequence; }

private:
    // A static inside a function lets the header hold the variable without a definition in a
    // source file; the returned reference lets the constructor and destructor assign it.
    static RepeatedStateCalls*& Instance()
    {
        static RepeatedStateCalls* instance = nullptr;
        return instance;
    }
    static GLESFunctions& Real()
    {
        static GLESFunctions real;
        return real;
    }
    static int Sum(const std::map<std::string, int>& counts)
    {
        int total = 0;
        for (const auto& entry : counts)
            total += entry.second;
        return total;
    }
    static int Find(const std::map<std::string, int>& counts, const std::string& name)
    {
        // Looked up with find, as operator[] would add an entry and cannot be used on a const map.
        const auto found = counts.find(name);
        return found != counts.end() ? found->second : 0;
    }
    static void Check(const char* name, bool repeated)
    {
        RepeatedStateCalls* self = Instance();
        if (self == nullptr)
            return;
        // A name's first use creates its counter at 0. Repeats are counted in addition to calls,
        // so Repeats(name) cannot exceed Calls(name).
        self->m_Calls[name] += 1;
        if (repeated)
            self->m_Repeats[name] += 1;
        self->m_Sequence.push_back(std::string(name) + (repeated ? " (repeat)" : ""));
    }
    static GLint Int(GLenum name)
    {
        // Stays -1 when GL rejects the query, which writes nothing.
        GLint value = -1;
        Real().GetIntegerv(name, &value);
        return value;
    }
    static std::vector<GLint> Ints(GLenum name, int count)
    {
        // The count must cover what GL writes for the name, four for a viewport, because GL is not
        // told the size of the array.
        std::vector<GLint> values(static_cast<size_t>(count), -1);
        Real().GetIntegerv(name, values.data());
        return values;
    }
    static std::vector<GLfloat> Floats(GLenum name, int count)
    {
        std::vector<GLfloat> values(static_cast<size_t>(count), -1.0F);
        Real().GetFloatv(name, values.data());
        return values;
    }
    static bool IsCapability(GLenum cap)
    {
        // Each enum listed can be passed to glGetIntegerv, which answers 1 for enabled and 0 for
        // disabled.
        switch (cap)
        {
        case GL_BLEND: case GL_CULL_FACE: case GL_DEPTH_TEST: case GL_STENCIL_TEST: case GL_SCISSOR_TEST:
        case GL_POLYGON_OFFSET_FILL: case GL_RASTERIZER_DISCARD: case GL_DITHER: case GL_SAMPLE_COVERAGE:
        case GL_SAMPLE_ALPHA_TO_COVERAGE: return true;
        default: return false;
        }
    }
    static bool StencilFuncIs(GLenum face, GLenum f, GLint r, GLuint m)
    {
        // Anything but GL_BACK reads the front face, so callers ask for one face at a time and do
        // not pass GL_FRONT_AND_BACK.
        const bool back = face == GL_BACK;
        return Int(back ? GL_STENCIL_BACK_FUNC : GL_STENCIL_FUNC) == static_cast<GLint>(f) &&
               Int(back ? GL_STENCIL_BACK_REF : GL_STENCIL_REF) == r &&
               static_cast<GLuint>(Int(back ? GL_STENCIL_BACK_VALUE_MASK : GL_STENCIL_VALUE_MASK)) == m;
    }
    static bool StencilOpIs(GLenum face, GLenum s, GLenum z, GLenum p)
    {
        const bool back = face == GL_BACK;
        return Int(back ? GL_STENCIL_BACK_FAIL : GL_STENCIL_FAIL) == static_cast<GLint>(s) &&
               Int(back ? GL_STENCIL_BACK_PASS_DEPTH_FAIL : GL_STENCIL_PASS_DEPTH_FAIL) == static_cast<GLint>(z) &&
               Int(back ? GL_STENCIL_BACK_PASS_DEPTH_PASS : GL_STENCIL_PASS_DEPTH_PASS) == static_cast<GLint>(p);
    }
    static GLenum TextureBinding(GLenum target)
    {
        // Maps a bind target to the enum that queries it. 0 means there is none here, and the
        // caller must test for it before using it in a query.
        switch (target)
        {
        case GL_TEXTURE_2D: return GL_TEXTURE_BINDING_2D;
        case GL_TEXTURE_3D: return GL_TEXTURE_BINDING_3D;
        case GL_TEXTURE_CUBE_MAP: return GL_TEXTURE_BINDING_CUBE_MAP;
        case GL_TEXTURE_2D_ARRAY: return GL_TEXTURE_BINDING_2D_ARRAY;
        default: return 0;
        }
    }
    static GLenum BufferBinding(GLenum target)
    {
        switch (target)
        {
        case GL_ARRAY_BUFFER: return GL_ARRAY_BUFFER_BINDING;
        case GL_ELEMENT_ARRAY_BUFFER: return GL_ELEMENT_ARRAY_BUFFER_BINDING;
        case GL_UNIFORM_BUFFER: return GL_UNIFORM_BUFFER_BINDING;
        case GL_TRANSFORM_FEEDBACK_BUFFER: return GL_TRANSFORM_FEEDBACK_BUFFER_BINDING;
        case GL_COPY_READ_BUFFER: return GL_COPY_READ_BUFFER_BINDING;
        case GL_COPY_WRITE_BUFFER: return GL_COPY_WRITE_BUFFER_BINDING;
        case GL_PIXEL_PACK_BUFFER: return GL_PIXEL_PACK_BUFFER_BINDING;
        case GL_PIXEL_UNPACK_BUFFER: return GL_PIXEL_UNPACK_BUFFER_BINDING;
        default: return 0;
        }
    }
    static GLint AttributeEnabled(GLuint index)
    {
        // Starts at -1 so that an index GL rejects is told apart from a disabled attribute.
        GLint enabled = -1;
        Real().GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        return enabled;
    }

    // Between two Clear calls, the counts here add up to the length of m_Sequence.
    std::map<std::string, int> m_Calls;
    std::map<std::string, int> m_Repeats;
    std::vector<std::string> m_Sequence;
};
} // namespace TestSupport

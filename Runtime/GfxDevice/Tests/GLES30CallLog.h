/*
 * Swaps entries of the global GL function table for hooks that note a call's name and arguments,
 * then forward it through a saved copy of the table. The hooks capture nothing, so they reach the
 * saved table and the current log through the statics Real() and Instance(). A test builds a log
 * on the stack, runs the code it checks, and reads the calls back in the order they were noted;
 * destruction puts the saved table back. Only one log may live at a time: a second would save the
 * first one's hooks as the real functions, and they would then call themselves without end.
 */
#pragma once
// Records the GL calls the OpenGL ES 3.0 code issues that its tests ask
// about (buffers, draws, framebuffers, textures, read-back), passing each
// on to the driver.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

namespace GLES30TestSupport
{
struct GLCall
{
    std::string name;
    // Integer arguments in the order the hook lists them, which is not always the GL signature:
    // pointers and texture borders are left out, and some hooks append array contents.
    std::vector<long long> args;
};

class GLES30CallLog
{
public:
    GLES30CallLog()
    {
        GLESFunctions& gl = GetGL();
        // The copy must be taken before the first hook is installed, or Real() would hold a hook
        // instead of the driver's function.
        Real() = gl;
        Instance() = this;
        // Noted after the driver call because the names in b exist only then. Only the first name
        // is kept, and 0 stands in when n is 0.
        gl.GenBuffers = [](GLsizei n, GLuint* b) { Real().GenBuffers(n, b); Note("GenBuffers", {n, n > 0 ? b[0] : 0}); };
        gl.DeleteBuffers = [](GLsizei n, const GLuint* b) { Note("DeleteBuffers", {n, n > 0 ? b[0] : 0}); Real().DeleteBuffers(n, b); };
        gl.BufferData = [](GLenum t, GLsizeiptr s, const void* d, GLenum u) {
            // The third value is 1 when data is supplied and 0 when storage is only allocated: 128
            // bytes with data gives {target, 128, 1, usage}.
            Note("BufferData", {t, static_cast<long long>(s), d != nullptr, u});
            Real().BufferData(t, s, d, u);
        };
        gl.BufferSubData = [](GLenum t, GLintptr o, GLsizeiptr s, const void* d) {
            Note("BufferSubData", {t, static_cast<long long>(o), static_cast<long long>(s)});
            Real().BufferSubData(t, o, s, d);
        };
        gl.DrawElements = [](GLenum m, GLsizei c, GLenum t, const void* i) {
            // Three indices 0, 1, 2 give six values: mode, 3, type, 0, 1, 2. A draw with more than
            // 64 indices, or with another index type, keeps just the first three values.
            std::vector<long long> args{m, c, t};
            // Short index lists are recorded after the three arguments.
            if (c <= 64 && t == GL_UNSIGNED_SHORT)
            {
                for (uint16_t index : ReadIndices(c, i))
                    args.push_back(index);
            }
            Note("DrawElements", args);
            Real().DrawElements(m, c, t, i);
        };
        gl.DrawArrays = [](GLenum m, GLint f, GLsizei c) { Note("DrawArrays", {m, f, c}); Real().DrawArrays(m, f, c); };
        gl.InvalidateFramebuffer = [](GLenum t, GLsizei n, const GLenum* a) {
            // The attachment count is not stored; it is args.size() - 1, since the target comes
            // first.
            std::vector<long long> args{t};
            for (GLsizei i = 0; i < n; ++i)
                args.push_back(a[i]);
            Note("InvalidateFramebuffer", args);
            Real().InvalidateFramebuffer(t, n, a);
        };
        gl.BlitFramebuffer = [](GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield m,
                                GLenum filter) {
            Note("BlitFramebuffer", {a, b, c, d, e, f, g, h, m, filter});
            Real().BlitFramebuffer(a, b, c, d, e, f, g, h, m, filter);
        };
        gl.Clear = [](GLbitfield bits) { Note("Clear", {bits}); Real().Clear(bits); };
        gl.Viewport = [](GLint x, GLint y, GLsizei w, GLsizei h) { Note("Viewport", {x, y, w, h}); Real().Viewport(x, y, w, h); };
        gl.ColorMask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
            Note("ColorMask", {r, g, b, a});
            Real().ColorMask(r, g, b, a);
        };
        gl.TexImage2D = [](GLenum t, GLint l, GLint f, GLsizei w, GLsizei h, GLint b, GLenum fo, GLenum ty, const void* p) {
            // The border is dropped, so format and type sit at positions 5 and 6 rather than 6 and
            // 7.
            Note("TexImage2D", {t, l, f, w, h, fo, ty});
            Real().TexImage2D(t, l, f, w, h, b, fo, ty, p);
        };
        gl.CompressedTexImage2D = [](GLenum t, GLint l, GLenum f, GLsizei w, GLsizei h, GLint b, GLsizei s, const void* p) {
            // Without the border, the byte size of the image is at position 5.
            Note("CompressedTexImage2D", {t, l, f, w, h, s});
            Real().CompressedTexImage2D(t, l, f, w, h, b, s, p);
        };
        gl.TexImage3D = [](GLenum t, GLint l, GLint f, GLsizei w, GLsizei h, GLsizei d, GLint b, GLenum fo, GLenum ty,
                           const void* p) {
            // Depth is at position 5 here, which moves format and type to 6 and 7.
            Note("TexImage3D", {t, l, f, w, h, d, fo, ty});
            Real().TexImage3D(t, l, f, w, h, d, b, fo, ty, p);
        };
        gl.TexParameteri = [](GLenum t, GLenum p, GLint v) { Note("TexParameteri", {t, p, v}); Real().TexParameteri(t, p, v); };
        gl.CopyTexSubImage2D = [](GLenum t, GLint l, GLint xo, GLint yo, GLint x, GLint y, GLsizei w, GLsizei h) {
            Note("CopyTexSubImage2D", {t, l, xo, yo, x, y, w, h});
            Real().CopyTexSubImage2D(t, l, xo, yo, x, y, w, h);
        };
        gl.ReadPixels = [](GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p) {
            Note("ReadPixels", {x, y, w, h, f, t});
            Real().ReadPixels(x, y, w, h, f, t, p);
        };
        gl.GenFramebuffers = [](GLsizei n, GLuint* f) { Real().GenFramebuffers(n, f); Note("GenFramebuffers", {n, f[0]}); };
        gl.DeleteFramebuffers = [](GLsizei n, const GLuint* f) {
            Note("DeleteFramebuffers", {n, f[0]});
            Real().DeleteFramebuffers(n, f);
        };
        gl.BindFramebuffer = [](GLenum t, GLuint f) { Note("BindFramebuffer", {t, f}); Real().BindFramebuffer(t, f); };
        gl.FramebufferRenderbuffer = [](GLenum t, GLenum a, GLenum rt, GLuint r) {
            Note("FramebufferRenderbuffer", {t, a, rt, r});
            Real().FramebufferRenderbuffer(t, a, rt, r);
        };
        gl.FramebufferTexture2D = [](GLenum t, GLenum a, GLenum tt, GLuint tex, GLint l) {
            Note("FramebufferTexture2D", {t, a, tt, tex, l});
            Real().FramebufferTexture2D(t, a, tt, tex, l);
        };
        gl.RenderbufferStorage = [](GLenum t, GLenum f, GLsizei w, GLsizei h) {
            Note("RenderbufferStorage", {t, f, w, h});
            Real().RenderbufferStorage(t, f, w, h);
        };
        gl.RenderbufferStorageMultisample = [](GLenum t, GLsizei s, GLenum f, GLsizei w, GLsizei h) {
            Note("RenderbufferStorageMultisample", {t, s, f, w, h});
            Real().RenderbufferStorageMultisample(t, s, f, w, h);
        };
        gl.DeleteTextures = [](GLsizei n, const GLuint* t) { Note("DeleteTextures", {n, t[0]}); Real().DeleteTextures(n, t); };
        gl.DrawBuffers = [](GLsizei n, const GLenum* b) {
            // Holds nothing but the buffers, so args.size() equals n and an empty list means a
            // call with n of 0.
            std::vector<long long> args;
            for (GLsizei i = 0; i < n; ++i)
                args.push_back(b[i]);
            Note("DrawBuffers", args);
            Real().DrawBuffers(n, b);
        };
        gl.ReadBuffer = [](GLenum b) { Note("ReadBuffer", {b}); Real().ReadBuffer(b); };
        gl.BeginTransformFeedback = [](GLenum m) { Note("BeginTransformFeedback", {m}); Real().BeginTransformFeedback(m); };
        gl.CompileShader = [](GLuint s) { Note("CompileShader", {s}); Real().CompileShader(s); };
    }
    ~GLES30CallLog()
    {
        // Restores the whole table, so any other entry changed while the log was alive also
        // returns to its earlier value.
        GetGL() = Real();
        Instance() = nullptr;
    }
    GLES30CallLog(const GLES30CallLog&) = delete;
    GLES30CallLog& operator=(const GLES30CallLog&) = delete;

    // Refers to the live list: later GL calls extend it and Clear() empties it.
    const std::vector<GLCall>& Calls() const { return m_Calls; }
    // Forgets the calls so far and leaves the hooks in place, so a test can drop its setup calls.
    // It is unrelated to the GL call noted as "Clear".
    void Clear() { m_Calls.clear(); }
    int Count(const std::string& name) const
    {
        int count = 0;
        for (const GLCall& call : m_Calls)
            count += call.name == name ? 1 : 0;
        return count;
    }
    // Returns copies in call order, which stay valid after Clear() or further GL calls.
    std::vector<GLCall> Named(const std::string& name) const
    {
        std::vector<GLCall> found;
        for (const GLCall& call : m_Calls)
        {
            if (call.name == name)
                found.push_back(call);
        }
        return found;
    }

private:
    static GLES30CallLog*& Instance()
    {
        static GLES30CallLog* instance = nullptr;
        return instance;
    }
    static GLESFunctions& Real()
    {
        static GLESFunctions real;
        return real;
    }
    // Fetches the indices a draw is about to use. It calls through Real(), so its own queries and
    // mapping never show up in the log.
    static std::vector<uint16_t> ReadIndices(GLsizei count, const void* indices)
    {
        std::vector<uint16_t> out(static_cast<size_t>(count));
        GLint buffer = 0;
        Real().GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
        // With no element buffer bound, the pointer is client memory; otherwise GL treats it as a
        // byte offset into the bound buffer.
        if (buffer == 0)
        {
            std::memcpy(out.data(), indices, out.size() * 2);
            return out;
        }
        const auto offset = reinterpret_cast<GLintptr>(indices);
        const void* mapped =
            Real().MapBufferRange(GL_ELEMENT_ARRAY_BUFFER, offset, static_cast<GLsizeiptr>(out.size() * 2), GL_MAP_READ_BIT);
        // If mapping fails, the zero-filled list is returned, so the log then shows indices of 0.
        if (mapped != nullptr)
        {
            std::memcpy(out.data(), mapped, out.size() * 2);
            // Must happen before the draw is forwarded, because GL refuses to draw from a buffer
            // that is still mapped this way.
            Real().UnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
        }
        return out;
    }
    static void Note(const char* name, std::vector<long long> args)
    {
        if (Instance() != nullptr)
            Instance()->m_Calls.push_back(GLCall{name, std::move(args)});
    }

    std::vector<GLCall> m_Calls;
};
} // namespace GLES30TestSupport

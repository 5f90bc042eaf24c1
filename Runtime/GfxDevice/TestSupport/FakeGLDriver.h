#pragma once
// Stand-ins for parts of the GL driver in tests over a real context: other
// renderer or extension strings, an entry-point resolver that knows only
// some names (recording every name asked for), and counters of GL calls.
// Each works by replacing entries of the engine's GL function table or its
// resolver; GLESContextTest puts the real ones back after each test.
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Platform/EGL/EglProcAddress.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

namespace TestSupport
{
// glGetString answers the given texts; other names go to the driver.
class FakeGLStrings
{
public:
    FakeGLStrings() : m_Real(GetGL().GetString), m_RealInteger(GetGL().GetIntegerv)
    {
        Instance() = this;
        GetGL().GetString = &FakeGLStrings::GetString;
        GetGL().GetIntegerv = &FakeGLStrings::GetIntegerv;
    }
    ~FakeGLStrings()
    {
        GetGL().GetString = m_Real;
        GetGL().GetIntegerv = m_RealInteger;
        Instance() = nullptr;
    }
    FakeGLStrings(const FakeGLStrings&) = delete;
    FakeGLStrings& operator=(const FakeGLStrings&) = delete;

    void Set(GLenum name, const std::string& text) { m_Texts[name] = text; }
    // glGetString gives null for this name.
    void SetNull(GLenum name) { m_Nulls.insert(name); }
    // glGetIntegerv answers this value: a faked extension's limit, which the
    // real context would refuse as an unknown name.
    void SetInteger(GLenum name, GLint value) { m_Integers[name] = value; }

private:
    static FakeGLStrings*& Instance()
    {
        static FakeGLStrings* instance = nullptr;
        return instance;
    }
    static const GLubyte* GL_APIENTRY GetString(GLenum name)
    {
        FakeGLStrings* self = Instance();
        if (self->m_Nulls.count(name) != 0)
            return nullptr;
        auto found = self->m_Texts.find(name);
        if (found != self->m_Texts.end())
            return reinterpret_cast<const GLubyte*>(found->second.c_str());
        return self->m_Real(name);
    }
    static void GL_APIENTRY GetIntegerv(GLenum name, GLint* value)
    {
        FakeGLStrings* self = Instance();
        auto found = self->m_Integers.find(name);
        if (found != self->m_Integers.end())
            *value = found->second;
        else
            self->m_RealInteger(name, value);
    }

    PFNGLGETSTRINGPROC m_Real;
    PFNGLGETINTEGERVPROC m_RealInteger;
    std::map<GLenum, GLint> m_Integers;
    std::map<GLenum, std::string> m_Texts;
    std::set<GLenum> m_Nulls;
};

// Resolves only the names it was given (to the real entry point when EGL
// knows one, else to a marker that must never be called) and records every
// name it is asked for, in order.
class FakeGLProcResolver
{
public:
    FakeGLProcResolver()
    {
        Instance() = this;
        SetGLProcResolver(&FakeGLProcResolver::Resolve);
    }
    ~FakeGLProcResolver()
    {
        SetGLProcResolver(nullptr);
        Instance() = nullptr;
    }
    FakeGLProcResolver(const FakeGLProcResolver&) = delete;
    FakeGLProcResolver& operator=(const FakeGLProcResolver&) = delete;

    void Provide(const std::string& name) { m_Known.insert(name); }
    // Every name resolves except these.
    void ProvideAllBut(const std::set<std::string>& missing)
    {
        m_All = true;
        m_Missing = missing;
    }
    const std::vector<std::string>& Requests() const { return m_Requests; }
    void ClearRequests() { m_Requests.clear(); }

private:
    static FakeGLProcResolver*& Instance()
    {
        static FakeGLProcResolver* instance = nullptr;
        return instance;
    }
    static void* Resolve(const char* name)
    {
        FakeGLProcResolver* self = Instance();
        self->m_Requests.push_back(name);
        const bool known = self->m_All ? self->m_Missing.count(name) == 0 : self->m_Known.count(name) != 0;
        return known ? GetEglProcAddress(name) : nullptr;
    }

    std::set<std::string> m_Known;
    std::set<std::string> m_Missing;
    bool m_All = false;
    std::vector<std::string> m_Requests;
};

// Counts the calls that tests of program building and uniform caching ask
// about, passing each on to the driver.
class GLCallCounter
{
public:
    struct Counts
    {
        int compileShader = 0;
        int linkProgram = 0;
        int programBinary = 0;
        int useProgram = 0;
        int uniform = 0; // every glUniform* form
    };

    GLCallCounter()
    {
        GLESFunctions& gl = GetGL();
        Real() = gl;
        Instance() = this;
        gl.CompileShader = [](GLuint shader) { ++Instance()->m_Counts.compileShader; Real().CompileShader(shader); };
        gl.LinkProgram = [](GLuint program) { ++Instance()->m_Counts.linkProgram; Real().LinkProgram(program); };
        gl.UseProgram = [](GLuint program) { ++Instance()->m_Counts.useProgram; Real().UseProgram(program); };
        gl.Uniform1fv = [](GLint l, GLsizei c, const GLfloat* v) { ++Instance()->m_Counts.uniform; Real().Uniform1fv(l, c, v); };
        gl.Uniform2fv = [](GLint l, GLsizei c, const GLfloat* v) { ++Instance()->m_Counts.uniform; Real().Uniform2fv(l, c, v); };
        gl.Uniform3fv = [](GLint l, GLsizei c, const GLfloat* v) { ++Instance()->m_Counts.uniform; Real().Uniform3fv(l, c, v); };
        gl.Uniform4fv = [](GLint l, GLsizei c, const GLfloat* v) { ++Instance()->m_Counts.uniform; Real().Uniform4fv(l, c, v); };
        gl.Uniform1iv = [](GLint l, GLsizei c, const GLint* v) { ++Instance()->m_Counts.uniform; Real().Uniform1iv(l, c, v); };
        gl.Uniform2iv = [](GLint l, GLsizei c, const GLint* v) { ++Instance()->m_Counts.uniform; Real().Uniform2iv(l, c, v); };
        gl.Uniform3iv = [](GLint l, GLsizei c, const GLint* v) { ++Instance()->m_Counts.uniform; Real().Uniform3iv(l, c, v); };
        gl.Uniform4iv = [](GLint l, GLsizei c, const GLint* v) { ++Instance()->m_Counts.uniform; Real().Uniform4iv(l, c, v); };
        gl.Uniform1i = [](GLint l, GLint v) { ++Instance()->m_Counts.uniform; Real().Uniform1i(l, v); };
        gl.UniformMatrix3fv = [](GLint l, GLsizei c, GLboolean t, const GLfloat* v) {
            ++Instance()->m_Counts.uniform;
            Real().UniformMatrix3fv(l, c, t, v);
        };
        gl.UniformMatrix4fv = [](GLint l, GLsizei c, GLboolean t, const GLfloat* v) {
            ++Instance()->m_Counts.uniform;
            Real().UniformMatrix4fv(l, c, t, v);
        };
    }
    ~GLCallCounter()
    {
        GetGL() = Real();
        Instance() = nullptr;
    }
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;

    const Counts& Get() const { return m_Counts; }
    void Reset() { m_Counts = Counts(); }

private:
    static GLCallCounter*& Instance()
    {
        static GLCallCounter* instance = nullptr;
        return instance;
    }
    static GLESFunctions& Real()
    {
        static GLESFunctions real;
        return real;
    }

    Counts m_Counts;
};
} // namespace TestSupport

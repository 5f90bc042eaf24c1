/*
 * Loads the GL entry points into s_Resolved and hands out s_Functions, a copy whose entries may be
 * wrapped or replaced. GetGL() fills both on first use, and ReloadGLFunctions() fills them again.
 * In checked builds a wrapper calls the entry in s_Resolved and then drains GL's error flags
 * through s_Functions. GLCallCheckPause switches off only the draining, so the wrappers stay
 * installed.
 */
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include <cstdio>
#include <string_view>
#include <type_traits>
#include "Platform/EGL/EglProcAddress.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
GLProcResolver s_Resolver = nullptr;
// The functions as resolved, and the table the GLES code calls: the same
// functions, or in a checked build the checking wrappers around them.
GLESFunctions s_Resolved;
GLESFunctions s_Functions;
bool s_Loaded = false;
bool s_CheckCalls = kGLCallsChecked;

} // namespace

// Drains the error flags the call left (a lost context repeats its error, so
// at most a few) and logs each with the call's name.
void CheckGLErrorsAfterCall(const char* callName)
{
    if (!s_CheckCalls || s_Functions.GetError == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
    {
        // This entry is not wrapped, so reading the errors does not start another check.
        const GLenum error = s_Functions.GetError();
        if (error == GL_NO_ERROR)
            return;
        char text[160];
        std::snprintf(text, sizeof(text), "OpenGL error 0x%04X (%s) after %s", static_cast<unsigned>(error),
                      GLErrorName(error), callName);
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, 0, 0);
    }
}

namespace
{

template<auto Member, const char* Name, class Function>
struct GLCheckedCall;

// Splits the function pointer type into result and arguments, so that Call has exactly the
// signature and calling convention the table member needs.
template<auto Member, const char* Name, class Result, class... Arguments>
struct GLCheckedCall<Member, Name, Result(GL_APIENTRY*)(Arguments...)>
{
    static Result GL_APIENTRY Call(Arguments... arguments)
    {
        if constexpr (std::is_void_v<Result>)
        {
            (s_Resolved.*Member)(arguments...);
            CheckGLErrorsAfterCall(Name);
        }
        else
        {
            // The result is held back until the errors are read, so they are logged under this
            // call's name.
            Result result = (s_Resolved.*Member)(arguments...);
            CheckGLErrorsAfterCall(Name);
            return result;
        }
    }
};

// A string literal cannot be a template argument, so each name gets an array of its own whose
// address can be one.
#define ORVEL_GLES_NAME(type, member, name) constexpr char kGLName##member[] = name;
ORVEL_GLES_FUNCTIONS(ORVEL_GLES_NAME)
#undef ORVEL_GLES_NAME

void InstallCheckedCalls()
{
// Entries that were not found stay null, so a null test on the table still works. Wrapping
// glGetError would make the check call itself without end.
#define ORVEL_GLES_CHECKED(type, member, name)                                                                  \
    if (s_Resolved.member != nullptr && std::string_view(name) != "glGetError")                                  \
        s_Functions.member = &GLCheckedCall<&GLESFunctions::member, kGLName##member, type>::Call;
    ORVEL_GLES_FUNCTIONS(ORVEL_GLES_CHECKED)
#undef ORVEL_GLES_CHECKED
}
} // namespace

void SetGLProcResolver(GLProcResolver resolver)
{
    // A table that is already filled keeps its old pointers until it is reloaded.
    s_Resolver = resolver;
}

void* GetGLProcAddress(const char* name)
{
    return s_Resolver != nullptr ? s_Resolver(name) : GetEglProcAddress(name);
}

void ReloadGLFunctions()
{
#define ORVEL_GLES_LOAD(type, member, name) s_Resolved.member = reinterpret_cast<type>(GetGLProcAddress(name));
    ORVEL_GLES_FUNCTIONS(ORVEL_GLES_LOAD)
#undef ORVEL_GLES_LOAD
    s_Functions = s_Resolved;
    if constexpr (kGLCallsChecked)
        InstallCheckedCalls();
    s_Loaded = true;
}

GLESFunctions& GetGL()
{
    // Callers get a reference to the one table, so a reload also reaches those that kept it.
    if (!s_Loaded)
        ReloadGLFunctions();
    return s_Functions;
}

bool AreGLCallsChecked()
{
    return s_CheckCalls;
}

GLCallCheckPause::GLCallCheckPause() : m_WasChecked(s_CheckCalls)
{
    s_CheckCalls = false;
}

GLCallCheckPause::~GLCallCheckPause()
{
    s_CheckCalls = m_WasChecked;
}

const char* GLErrorName(GLenum error)
{
    switch (error)
    {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        case 0x0507: return "GL_CONTEXT_LOST";
        default: return "unknown error";
    }
}

const char* GLGetStringOrNull(GLenum name)
{
    GLESFunctions& gl = GetGL();
    // The entry is null when the resolver did not find glGetString.
    if (gl.GetString == nullptr)
        return nullptr;
    return reinterpret_cast<const char*>(gl.GetString(name));
}

#pragma once
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

// Every core OpenGL ES call of the GLES code goes through this one table,
// filled by name through the entry-point resolver; tests replace entries to
// count calls or to present another driver's strings.
#define ORVEL_GLES_FUNCTIONS(X)                                                        \
    X(PFNGLGETSTRINGPROC, GetString, "glGetString")                                    \
    X(PFNGLGETINTEGERVPROC, GetIntegerv, "glGetIntegerv")                              \
    X(PFNGLGETERRORPROC, GetError, "glGetError")                                       \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram, "glCreateProgram")                        \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram, "glDeleteProgram")                        \
    X(PFNGLCREATESHADERPROC, CreateShader, "glCreateShader")                           \
    X(PFNGLDELETESHADERPROC, DeleteShader, "glDeleteShader")                           \
    X(PFNGLSHADERSOURCEPROC, ShaderSource, "glShaderSource")                           \
    X(PFNGLCOMPILESHADERPROC, CompileShader, "glCompileShader")                        \
    X(PFNGLGETSHADERIVPROC, GetShaderiv, "glGetShaderiv")                              \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, "glGetShaderInfoLog")               \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv, "glGetProgramiv")                           \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, "glGetProgramInfoLog")            \
    X(PFNGLATTACHSHADERPROC, AttachShader, "glAttachShader")                           \
    X(PFNGLLINKPROGRAMPROC, LinkProgram, "glLinkProgram")                              \
    X(PFNGLUSEPROGRAMPROC, UseProgram, "glUseProgram")                                 \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation, "glBindAttribLocation")         \
    X(PFNGLGETATTRIBLOCATIONPROC, GetAttribLocation, "glGetAttribLocation")            \
    X(PFNGLGETACTIVEATTRIBPROC, GetActiveAttrib, "glGetActiveAttrib")                  \
    X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform, "glGetActiveUniform")               \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, "glGetUniformLocation")         \
    X(PFNGLGETUNIFORMFVPROC, GetUniformfv, "glGetUniformfv")                           \
    X(PFNGLGETUNIFORMIVPROC, GetUniformiv, "glGetUniformiv")                           \
    X(PFNGLUNIFORM1FVPROC, Uniform1fv, "glUniform1fv")                                 \
    X(PFNGLUNIFORM2FVPROC, Uniform2fv, "glUniform2fv")                                 \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv, "glUniform3fv")                                 \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv, "glUniform4fv")                                 \
    X(PFNGLUNIFORM1IVPROC, Uniform1iv, "glUniform1iv")                                 \
    X(PFNGLUNIFORM2IVPROC, Uniform2iv, "glUniform2iv")                                 \
    X(PFNGLUNIFORM3IVPROC, Uniform3iv, "glUniform3iv")                                 \
    X(PFNGLUNIFORM4IVPROC, Uniform4iv, "glUniform4iv")                                 \
    X(PFNGLUNIFORM1IPROC, Uniform1i, "glUniform1i")                                    \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv, "glUniformMatrix3fv")               \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv, "glUniformMatrix4fv")               \
    X(PFNGLGENBUFFERSPROC, GenBuffers, "glGenBuffers")                                 \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, "glDeleteBuffers")                        \
    X(PFNGLBINDBUFFERPROC, BindBuffer, "glBindBuffer")                                 \
    X(PFNGLBUFFERDATAPROC, BufferData, "glBufferData")                                 \
    X(PFNGLGETBUFFERPARAMETERIVPROC, GetBufferParameteriv, "glGetBufferParameteriv")   \
    X(PFNGLGETUNIFORMBLOCKINDEXPROC, GetUniformBlockIndex, "glGetUniformBlockIndex")   \
    X(PFNGLGETINTEGERI_VPROC, GetIntegeri_v, "glGetIntegeri_v")                        \
    X(PFNGLVIEWPORTPROC, Viewport, "glViewport")                                       \
    X(PFNGLCLEARCOLORPROC, ClearColor, "glClearColor")                                 \
    X(PFNGLCLEARPROC, Clear, "glClear")                                                \
    X(PFNGLREADPIXELSPROC, ReadPixels, "glReadPixels")                                 \
    X(PFNGLFINISHPROC, Finish, "glFinish")

struct GLESFunctions
{
#define ORVEL_GLES_MEMBER(type, member, name) type member = nullptr;
    ORVEL_GLES_FUNCTIONS(ORVEL_GLES_MEMBER)
#undef ORVEL_GLES_MEMBER
};

// Looks a GL function up by name: null when it cannot be found.
typedef void* (*GLProcResolver)(const char* name);
// Installs the resolver (null: EGL's eglGetProcAddress, the default).
void SetGLProcResolver(GLProcResolver resolver);
void* GetGLProcAddress(const char* name);

// The table, filled on first use.
GLESFunctions& GetGL();
// Fills the table again through the current resolver (undoes a test's
// replacements; needed after changing the resolver).
void ReloadGLFunctions();

// glGetString's text, null when the driver gives none.
const char* GLGetStringOrNull(GLenum name);

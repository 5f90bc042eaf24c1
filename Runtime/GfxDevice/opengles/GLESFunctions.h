/*
 * One macro list names the GL calls, giving for each a pointer type, a member name and the GL
 * name. GLESFunctions expands the list into a struct of pointers, and the source file expands it
 * again to load them and, in checked builds, to wrap them. Code that draws takes the table from
 * GetGL() and calls through its members. A resolver has to be installed before the first GetGL(),
 * or be followed by ReloadGLFunctions(), to have an effect on the table. Error checking is chosen
 * at build time by kGLCallsChecked and can be suspended at run time with GLCallCheckPause.
 */
#pragma once
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

// Every core OpenGL ES call of the GLES code goes through this one table,
// filled by name through the entry-point resolver; tests replace entries to
// count calls or to present another driver's strings.
#define ORVEL_GLES_FUNCTIONS(X)                                                        \
    X(PFNGLGETSTRINGPROC, GetString, "glGetString")                                    \
    X(PFNGLGETINTEGERVPROC, GetIntegerv, "glGetIntegerv")                              \
    X(PFNGLGETFLOATVPROC, GetFloatv, "glGetFloatv")                                    \
    X(PFNGLGETVERTEXATTRIBIVPROC, GetVertexAttribiv, "glGetVertexAttribiv")            \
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
    X(PFNGLFINISHPROC, Finish, "glFinish")  \
    X(PFNGLENABLEPROC, Enable, "glEnable")  \
    X(PFNGLDISABLEPROC, Disable, "glDisable")  \
    X(PFNGLCOLORMASKPROC, ColorMask, "glColorMask")  \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate, "glBlendFuncSeparate")  \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate, "glBlendEquationSeparate")  \
    X(PFNGLDEPTHFUNCPROC, DepthFunc, "glDepthFunc")  \
    X(PFNGLDEPTHMASKPROC, DepthMask, "glDepthMask")  \
    X(PFNGLCLEARDEPTHFPROC, ClearDepthf, "glClearDepthf")  \
    X(PFNGLCLEARSTENCILPROC, ClearStencil, "glClearStencil")  \
    X(PFNGLSTENCILMASKPROC, StencilMask, "glStencilMask")  \
    X(PFNGLSTENCILFUNCPROC, StencilFunc, "glStencilFunc")  \
    X(PFNGLSTENCILOPPROC, StencilOp, "glStencilOp")  \
    X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate, "glStencilFuncSeparate")  \
    X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate, "glStencilOpSeparate")  \
    X(PFNGLCULLFACEPROC, CullFace, "glCullFace")  \
    X(PFNGLFRONTFACEPROC, FrontFace, "glFrontFace")  \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset, "glPolygonOffset")  \
    X(PFNGLSCISSORPROC, Scissor, "glScissor")  \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture, "glActiveTexture")  \
    X(PFNGLBINDTEXTUREPROC, BindTexture, "glBindTexture")  \
    X(PFNGLGENTEXTURESPROC, GenTextures, "glGenTextures")  \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures, "glDeleteTextures")  \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri, "glTexParameteri")  \
    X(PFNGLTEXPARAMETERFPROC, TexParameterf, "glTexParameterf")  \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D, "glTexImage2D")  \
    X(PFNGLPIXELSTOREIPROC, PixelStorei, "glPixelStorei")  \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D, "glCompressedTexImage2D")  \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D, "glTexSubImage2D")  \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers, "glGenFramebuffers")  \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers, "glDeleteFramebuffers")  \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer, "glBindFramebuffer")  \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D, "glFramebufferTexture2D")  \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer, "glFramebufferRenderbuffer")  \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus, "glCheckFramebufferStatus")  \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers, "glGenRenderbuffers")  \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers, "glDeleteRenderbuffers")  \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer, "glBindRenderbuffer")  \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage, "glRenderbufferStorage")  \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray, "glEnableVertexAttribArray")  \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray, "glDisableVertexAttribArray")  \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer, "glVertexAttribPointer")  \
    X(PFNGLDRAWARRAYSPROC, DrawArrays, "glDrawArrays")  \
    X(PFNGLDRAWELEMENTSPROC, DrawElements, "glDrawElements")  \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData, "glBufferSubData")  \
    X(PFNGLFLUSHPROC, Flush, "glFlush")  \
    X(PFNGLCOPYTEXSUBIMAGE2DPROC, CopyTexSubImage2D, "glCopyTexSubImage2D")  \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, CompressedTexSubImage2D, "glCompressedTexSubImage2D")  \
    X(PFNGLTEXIMAGE3DPROC, TexImage3D, "glTexImage3D")  \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer, "glBlitFramebuffer")  \
    X(PFNGLINVALIDATEFRAMEBUFFERPROC, InvalidateFramebuffer, "glInvalidateFramebuffer")  \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers, "glDrawBuffers")  \
    X(PFNGLREADBUFFERPROC, ReadBuffer, "glReadBuffer")  \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample, "glRenderbufferStorageMultisample")  \
    X(PFNGLBINDBUFFERBASEPROC, BindBufferBase, "glBindBufferBase")  \
    X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange, "glMapBufferRange")  \
    X(PFNGLFLUSHMAPPEDBUFFERRANGEPROC, FlushMappedBufferRange, "glFlushMappedBufferRange")  \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer, "glUnmapBuffer")  \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays, "glGenVertexArrays")  \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays, "glDeleteVertexArrays")  \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray, "glBindVertexArray")  \
    X(PFNGLVERTEXATTRIBIPOINTERPROC, VertexAttribIPointer, "glVertexAttribIPointer")  \
    X(PFNGLGENTRANSFORMFEEDBACKSPROC, GenTransformFeedbacks, "glGenTransformFeedbacks")  \
    X(PFNGLDELETETRANSFORMFEEDBACKSPROC, DeleteTransformFeedbacks, "glDeleteTransformFeedbacks")  \
    X(PFNGLBINDTRANSFORMFEEDBACKPROC, BindTransformFeedback, "glBindTransformFeedback")  \
    X(PFNGLBEGINTRANSFORMFEEDBACKPROC, BeginTransformFeedback, "glBeginTransformFeedback")  \
    X(PFNGLENDTRANSFORMFEEDBACKPROC, EndTransformFeedback, "glEndTransformFeedback")  \
    X(PFNGLTRANSFORMFEEDBACKVARYINGSPROC, TransformFeedbackVaryings, "glTransformFeedbackVaryings")  \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding, "glUniformBlockBinding")  \
    X(PFNGLGETRENDERBUFFERPARAMETERIVPROC, GetRenderbufferParameteriv, "glGetRenderbufferParameteriv")  \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, GetFramebufferAttachmentParameteriv, "glGetFramebufferAttachmentParameteriv")

// To add a call, add one line to the list above; the member, the loading and the checking wrapper
// all follow from it. The type must match the GL function, because loading casts an untyped
// pointer and the compiler cannot notice a mismatch. The member name must be unique, since it also
// forms the name of a constant in the source file. An entry is null when the resolver finds
// nothing. With EGL a non-null pointer does not prove that the context supports the call, so test
// the GL version or the extension as well.
struct GLESFunctions
{
// The list line for glClear, for example, becomes a member named Clear of type PFNGLCLEARPROC that
// starts as null. The GL name is not used in this expansion; it matters for loading and for error
// messages. Because of the null initialisers a table declared anywhere starts empty, and a test
// can fill in just the entries it needs. The macro is undefined again right after the expansion,
// which keeps it out of the files that include this header.
#define ORVEL_GLES_MEMBER(type, member, name) type member = nullptr;
    ORVEL_GLES_FUNCTIONS(ORVEL_GLES_MEMBER)
#undef ORVEL_GLES_MEMBER
};

// Looks a GL function up by name: null when it cannot be found.
typedef void* (*GLProcResolver)(const char* name);
// Installs the resolver (null: EGL's eglGetProcAddress, the default).
void SetGLProcResolver(GLProcResolver resolver);
// Asks the resolver anew on each call and neither reads nor changes the table, so it also serves
// for functions that are not in the list. The caller must cast the result to the exact type of the
// function, including its calling convention. In a checked build the pointer is the resolver's
// own, without the wrapper, so errors from a call made through it are not logged under its name;
// they stay in GL until the next check or glGetError reads them.
void* GetGLProcAddress(const char* name);

// The table, filled on first use.
GLESFunctions& GetGL();
// Fills the table again through the current resolver (undoes a test's
// replacements; needed after changing the resolver).
void ReloadGLFunctions();

// In checked builds (ORVEL_CHECK_GL_CALLS: debug and test builds) every
// entry of the table but glGetError calls the driver's function and then
// glGetError (through the table's own entry), and logs each error it
// reports as "OpenGL error 0x0500 (GL_INVALID_ENUM) after glEnable".
// A replacement a test puts into the table is called as it is.
constexpr bool kGLCallsChecked =
#if defined(ORVEL_CHECK_GL_CALLS) && ORVEL_CHECK_GL_CALLS
    true;
#else
    // Applies when the macro is undefined and also when it is defined as 0. The table then holds
    // the resolved pointers directly, the run-time flag starts as false, and
    // CheckGLErrorsAfterCall returns at once. A pause still compiles and runs, but merely saves
    // false and writes false back. The macro must have the same value for the whole build, since
    // each file that includes this header gets its own copy of the constant.
    false;
#endif
// Whether the checks run now (always false unless the build checks calls).
bool AreGLCallsChecked();
// Code that provokes errors on purpose (probing which formats the driver
// takes) and clears them itself runs unchecked while one of these lives.
class GLCallCheckPause
{
public:
    // Saves the present state of the checks and then turns them off. The flag belongs to the whole
    // process, so checked calls made by other code are unchecked too while the object lives.
    // Errors raised in that time stay in GL: any that the pausing code does not read itself will
    // be logged after the pause, under the name of the next checked call, which did not cause
    // them.
    GLCallCheckPause();
    // Writes the saved state back instead of simply turning the checks on, which lets pauses nest.
    // The outer one saves true and the inner one saves false; when the inner one ends the checks
    // stay off, and when the outer one ends they resume. This relies on pauses ending in reverse
    // order of their creation, as local objects do.
    ~GLCallCheckPause();
    // A copy would write the saved state back a second time, and could turn the checks on while
    // another pause still lives.
    GLCallCheckPause(const GLCallCheckPause&) = delete;
    // Assignment would overwrite the saved state, and the state this pause has to restore would be
    // lost. With both copy operations declared, the class has no move operations either.
    GLCallCheckPause& operator=(const GLCallCheckPause&) = delete;

private:
    // The state of the checks just before this pause began: false inside another pause or in an
    // unchecked build.
    bool m_WasChecked;
};
// Logs the errors glGetError reports now as made by `callName` (nothing
// while the checks are paused or off): the check after each checked call.
void CheckGLErrorsAfterCall(const char* callName);
// The name of a GL error code ("GL_INVALID_ENUM"), or "unknown error".
const char* GLErrorName(GLenum error);

// glGetString's text, null when the driver gives none.
const char* GLGetStringOrNull(GLenum name);

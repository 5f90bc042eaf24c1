#pragma once
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

typedef void(GL_APIENTRYP PFNORVELQUERYCOUNTERPROC)(GLuint id, GLenum target);
typedef void(GL_APIENTRYP PFNORVELGETQUERYOBJECTUI64VPROC)(GLuint id, GLenum pname, GLuint64* params);
typedef void(GL_APIENTRYP PFNORVELDEBUGMESSAGECONTROLPROC)(GLenum source, GLenum type, GLenum severity, GLsizei count,
                                                           const GLuint* ids, GLboolean enabled);
typedef void(GL_APIENTRYP PFNORVELDEBUGMESSAGECALLBACKPROC)(GLDEBUGPROCKHR callback, const void* userParam);

// The optional GL entry points, looked up by name at run time: null when
// the function is absent. One table per GLES API; the current one is what
// the GLES code calls.
struct GLExtensionTable
{
    PFNGLPUSHGROUPMARKEREXTPROC pushGroupMarker = nullptr;
    PFNGLPOPGROUPMARKEREXTPROC popGroupMarker = nullptr;
    PFNGLGENQUERIESPROC genQueries = nullptr;
    PFNGLDELETEQUERIESPROC deleteQueries = nullptr;
    PFNGLBEGINQUERYPROC beginQuery = nullptr;
    PFNGLENDQUERYPROC endQuery = nullptr;
    PFNGLGETQUERYOBJECTUIVPROC getQueryObjectuiv = nullptr;
    PFNGLGETPROGRAMBINARYPROC getProgramBinary = nullptr;
    PFNGLPROGRAMBINARYPROC programBinary = nullptr;
    PFNGLGETACTIVEUNIFORMBLOCKIVPROC getActiveUniformBlockiv = nullptr;
    PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC getActiveUniformBlockName = nullptr;
    PFNGLUNIFORMBLOCKBINDINGPROC uniformBlockBinding = nullptr;
    PFNGLGETACTIVEUNIFORMSIVPROC getActiveUniformsiv = nullptr;
    PFNGLBINDBUFFERBASEPROC bindBufferBase = nullptr;
    PFNGLMAPBUFFERRANGEPROC mapBufferRange = nullptr;
    PFNGLUNMAPBUFFERPROC unmapBuffer = nullptr;
    PFNGLFLUSHMAPPEDBUFFERRANGEPROC flushMappedBufferRange = nullptr;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample = nullptr;
    PFNGLALPHAFUNCQCOMPROC alphaFuncQCOM = nullptr;
    PFNORVELDEBUGMESSAGECONTROLPROC debugMessageControl = nullptr;
    PFNORVELDEBUGMESSAGECALLBACKPROC debugMessageCallback = nullptr;
    PFNORVELQUERYCOUNTERPROC queryCounter = nullptr;
    PFNORVELGETQUERYOBJECTUI64VPROC getQueryObjectui64v = nullptr;
    PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebuffer = nullptr;
    PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
    PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC resolveMultisampleFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC framebufferTexture2DMultisample = nullptr;
    PFNGLDRAWBUFFERSPROC drawBuffers = nullptr;
};

GLExtensionTable& GetGLES20ExtensionTable();
GLExtensionTable& GetGLES30ExtensionTable();
// The table of the device being set up or running; null before any.
GLExtensionTable* GetCurrentGLExtensionTable();
void SetCurrentGLExtensionTable(GLExtensionTable* table);

// The entries both GLES APIs share: group markers, QCOM alpha test, the
// timestamp query and debug output.
void LoadCommonGLExtensions(GLExtensionTable& table);

// In checked builds (see GLESFunctions.h) puts checking wrappers in place of
// the table's entries once a device has set the table up: each calls the
// function the entry held, then glGetError, and logs errors with the
// call's name. Entries that are null stay null; a second call changes nothing.
void CheckGLExtensionCalls(GLExtensionTable& table);

// Looks name + each suffix up in turn ("" first), the first that resolves.
void* GetGLProcAddressWithSuffixes(const char* name);

template <typename Function>
void LookUpGLFunction(Function& entry, const char* name)
{
    entry = reinterpret_cast<Function>(GetGLProcAddress(name));
}

/*
 * Keeps two tables of optional GL entry points and a pointer to the one in use, fills the entries
 * both APIs share, and in checked builds puts an error-checking wrapper over each filled entry. A
 * wrapper has no state of its own: its template arguments pick the saved function in
 * s_WrappedEntries and the name to report. Lookups write plain function pointers into a table, so
 * CheckGLExtensionCalls has to run after them; a lookup made later drops the wrapper of that entry
 * until the check runs again.
 */
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include <string>
#include <type_traits>

// Pairs each table member with the name its errors are reported under. That name is not used for
// lookups: queryCounter is looked up as glQueryCounterEXT or glQueryCounterNV but reported as
// glQueryCounter. A member added to the table without a row here would stay unwrapped.
#define ORVEL_GL_EXTENSION_ENTRIES(X)                                                  \
    X(pushGroupMarker, "glPushGroupMarkerEXT")                                         \
    X(popGroupMarker, "glPopGroupMarkerEXT")                                           \
    X(genQueries, "glGenQueries")                                                      \
    X(deleteQueries, "glDeleteQueries")                                                \
    X(beginQuery, "glBeginQuery")                                                      \
    X(endQuery, "glEndQuery")                                                          \
    X(getQueryObjectuiv, "glGetQueryObjectuiv")                                        \
    X(getProgramBinary, "glGetProgramBinary")                                          \
    X(programBinary, "glProgramBinary")                                                \
    X(getActiveUniformBlockiv, "glGetActiveUniformBlockiv")                            \
    X(getActiveUniformBlockName, "glGetActiveUniformBlockName")                        \
    X(uniformBlockBinding, "glUniformBlockBinding")                                    \
    X(getActiveUniformsiv, "glGetActiveUniformsiv")                                    \
    X(bindBufferBase, "glBindBufferBase")                                              \
    X(mapBufferRange, "glMapBufferRange")                                              \
    X(unmapBuffer, "glUnmapBuffer")                                                    \
    X(flushMappedBufferRange, "glFlushMappedBufferRange")                              \
    X(renderbufferStorageMultisample, "glRenderbufferStorageMultisample")              \
    X(alphaFuncQCOM, "glAlphaFuncQCOM")                                                \
    X(debugMessageControl, "glDebugMessageControl")                                    \
    X(debugMessageCallback, "glDebugMessageCallback")                                  \
    X(queryCounter, "glQueryCounter")                                                  \
    X(getQueryObjectui64v, "glGetQueryObjectui64v")                                    \
    X(discardFramebuffer, "glDiscardFramebufferEXT")                                   \
    X(mapBuffer, "glMapBufferOES")                                                     \
    X(resolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE")           \
    X(framebufferTexture2DMultisample, "glFramebufferTexture2DMultisample")            \
    X(drawBuffers, "glDrawBuffers")

namespace
{
GLExtensionTable s_GLES20Table;
GLExtensionTable s_GLES30Table;
GLExtensionTable* s_CurrentTable = nullptr;
// What the entries of each table held before their wrappers took their place.
GLExtensionTable s_WrappedEntries[2];

// A string literal cannot be a template argument, but the address of a named array can, so every
// reported name gets its own constant.
#define ORVEL_GL_EXTENSION_NAME(member, name) constexpr char kGLExtensionName_##member[] = name;
ORVEL_GL_EXTENSION_ENTRIES(ORVEL_GL_EXTENSION_NAME)
#undef ORVEL_GL_EXTENSION_NAME

template<int Table, auto Member, const char* Name, class Function>
struct GLExtensionCheckedCall;

// Splits the function pointer type into result and arguments, so that Call has exactly the
// signature and calling convention of the entry it replaces. Table and Member make a separate
// function for each entry, even where two entries share a type.
template<int Table, auto Member, const char* Name, class Result, class... Arguments>
struct GLExtensionCheckedCall<Table, Member, Name, Result(GL_APIENTRY*)(Arguments...)>
{
    static Result GL_APIENTRY Call(Arguments... arguments)
    {
        if constexpr (std::is_void_v<Result>)
        {
            (s_WrappedEntries[Table].*Member)(arguments...);
            CheckGLErrorsAfterCall(Name);
        }
        else
        {
            // The result is held while the errors are read, since the check has to come after the
            // call and before the return. A void call has nothing to hold, hence the separate
            // branch.
            Result result = (s_WrappedEntries[Table].*Member)(arguments...);
            CheckGLErrorsAfterCall(Name);
            return result;
        }
    }
};

// Table is the index into s_WrappedEntries and must belong to the table passed in, because the
// wrappers find the real function through that index alone.
template<int Table>
void WrapGLExtensionEntries(GLExtensionTable& table)
{
// An entry that already holds its wrapper is skipped: saving it again would make the wrapper call
// itself without end. An entry that was looked up anew holds a plain function, so it is saved and
// wrapped again.
#define ORVEL_GL_EXTENSION_WRAP(member, name)                                                                       \
    {                                                                                                               \
        const auto wrapper = &GLExtensionCheckedCall<Table, &GLExtensionTable::member, kGLExtensionName_##member,   \
                                                     decltype(GLExtensionTable::member)>::Call;                     \
        if (table.member != nullptr && table.member != wrapper)                                                     \
        {                                                                                                           \
            s_WrappedEntries[Table].member = table.member;                                                          \
            table.member = wrapper;                                                                                 \
        }                                                                                                           \
    }
    ORVEL_GL_EXTENSION_ENTRIES(ORVEL_GL_EXTENSION_WRAP)
#undef ORVEL_GL_EXTENSION_WRAP
}
} // namespace

void CheckGLExtensionCalls(GLExtensionTable& table)
{
    if constexpr (!kGLCallsChecked)
        return;
    // Tables are told apart by address. One that is neither of the two has no slot for its saved
    // entries and is left as it is.
    if (&table == &s_GLES20Table)
        WrapGLExtensionEntries<0>(table);
    else if (&table == &s_GLES30Table)
        WrapGLExtensionEntries<1>(table);
}

GLExtensionTable& GetGLES20ExtensionTable()
{
    return s_GLES20Table;
}

GLExtensionTable& GetGLES30ExtensionTable()
{
    return s_GLES30Table;
}

GLExtensionTable* GetCurrentGLExtensionTable()
{
    return s_CurrentTable;
}

// Keeps the pointer without taking ownership, so the table must outlive its time as the current
// one.
void SetCurrentGLExtensionTable(GLExtensionTable* table)
{
    s_CurrentTable = table;
}

// For "glMapBuffer" this tries glMapBuffer, glMapBufferKHR, glMapBufferOES, glMapBufferEXT and
// glMapBufferNV in that order. Null means that none resolved.
void* GetGLProcAddressWithSuffixes(const char* name)
{
    static const char* const kSuffixes[] = {"", "KHR", "OES", "EXT", "NV"};
    for (const char* suffix : kSuffixes)
    {
        const std::string full = std::string(name) + suffix;
        if (void* function = GetGLProcAddress(full.c_str()))
            return function;
    }
    return nullptr;
}

void LoadCommonGLExtensions(GLExtensionTable& table)
{
    LookUpGLFunction(table.pushGroupMarker, "glPushGroupMarkerEXT");
    LookUpGLFunction(table.popGroupMarker, "glPopGroupMarkerEXT");
    LookUpGLFunction(table.alphaFuncQCOM, "glAlphaFuncQCOM");

    // A lookup overwrites the entry even when it finds nothing, so the NV name is tried only after
    // the EXT one has left null.
    LookUpGLFunction(table.queryCounter, "glQueryCounterEXT");
    if (table.queryCounter == nullptr)
        LookUpGLFunction(table.queryCounter, "glQueryCounterNV");
    LookUpGLFunction(table.getQueryObjectui64v, "glGetQueryObjectui64vEXT");
    if (table.getQueryObjectui64v == nullptr)
        LookUpGLFunction(table.getQueryObjectui64v, "glGetQueryObjectui64vNV");

    LookUpGLFunction(table.debugMessageControl, "glDebugMessageControlKHR");
    LookUpGLFunction(table.debugMessageCallback, "glDebugMessageCallbackKHR");
    // The unsuffixed names are tried only if both KHR lookups failed, so the two entries never mix
    // one KHR function with one unsuffixed function.
    if (table.debugMessageControl == nullptr && table.debugMessageCallback == nullptr)
    {
        LookUpGLFunction(table.debugMessageControl, "glDebugMessageControl");
        LookUpGLFunction(table.debugMessageCallback, "glDebugMessageCallback");
    }
}

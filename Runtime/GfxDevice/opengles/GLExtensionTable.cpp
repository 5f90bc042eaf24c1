#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include <string>

namespace
{
GLExtensionTable s_GLES20Table;
GLExtensionTable s_GLES30Table;
GLExtensionTable* s_CurrentTable = nullptr;
} // namespace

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

void SetCurrentGLExtensionTable(GLExtensionTable* table)
{
    s_CurrentTable = table;
}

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

    LookUpGLFunction(table.queryCounter, "glQueryCounterEXT");
    if (table.queryCounter == nullptr)
        LookUpGLFunction(table.queryCounter, "glQueryCounterNV");
    LookUpGLFunction(table.getQueryObjectui64v, "glGetQueryObjectui64vEXT");
    if (table.getQueryObjectui64v == nullptr)
        LookUpGLFunction(table.getQueryObjectui64v, "glGetQueryObjectui64vNV");

    LookUpGLFunction(table.debugMessageControl, "glDebugMessageControlKHR");
    LookUpGLFunction(table.debugMessageCallback, "glDebugMessageCallbackKHR");
    if (table.debugMessageControl == nullptr && table.debugMessageCallback == nullptr)
    {
        LookUpGLFunction(table.debugMessageControl, "glDebugMessageControl");
        LookUpGLFunction(table.debugMessageCallback, "glDebugMessageCallback");
    }
}

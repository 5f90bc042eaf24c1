#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Platform/EGL/EglProcAddress.h"

namespace
{
GLProcResolver s_Resolver = nullptr;
GLESFunctions s_Functions;
bool s_Loaded = false;
} // namespace

void SetGLProcResolver(GLProcResolver resolver)
{
    s_Resolver = resolver;
}

void* GetGLProcAddress(const char* name)
{
    return s_Resolver != nullptr ? s_Resolver(name) : GetEglProcAddress(name);
}

void ReloadGLFunctions()
{
#define ORVEL_GLES_LOAD(type, member, name) s_Functions.member = reinterpret_cast<type>(GetGLProcAddress(name));
    ORVEL_GLES_FUNCTIONS(ORVEL_GLES_LOAD)
#undef ORVEL_GLES_LOAD
    s_Loaded = true;
}

GLESFunctions& GetGL()
{
    if (!s_Loaded)
        ReloadGLFunctions();
    return s_Functions;
}

const char* GLGetStringOrNull(GLenum name)
{
    GLESFunctions& gl = GetGL();
    if (gl.GetString == nullptr)
        return nullptr;
    return reinterpret_cast<const char*>(gl.GetString(name));
}

/*
 * Looks up an entry point by name, giving null for null.
 */
#include "Platform/EGL/EglProcAddress.h"
#include <EGL/egl.h>

void* GetEglProcAddress(const char* name)
{
    if (name == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

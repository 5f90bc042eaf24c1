#pragma once

// An OpenGL ES entry point by name through eglGetProcAddress: libglvnd's
// GLES library exports no extension functions, so dlsym cannot find them.
// EGL answers with a dispatch stub for any name, even an unknown one: a
// capability needs its extension string as well as its entry point.
void* GetEglProcAddress(const char* name);

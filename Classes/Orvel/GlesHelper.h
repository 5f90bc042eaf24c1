#pragma once
#include <cstdint>
#include <string>
#include "Classes/Orvel/DisplaySurface.h"

// The OpenGL ES buffers of a display surface: the screen's renderbuffer
// (storage from the view's layer), an off-screen target when the rendering
// size differs from the screen's, a multisample buffer resolved at present,
// the depth buffer, and the engine's records over whichever the engine
// renders into. Steps that touch GL run with the record's context current
// and give the caller's context back.

// Capabilities, set by InitRenderingGLES for the selected API.
struct GlesSurfaceCaps
{
    bool discard = false;
    bool multisample = false;
    bool packedDepthStencil = false;
};
const GlesSurfaceCaps& GetGlesSurfaceCaps();
void InitRenderingGLES();
// The multisampling-supported flag is shared with the Metal surfaces.
void SetSurfaceMultisampleSupported(bool supported);

// A context of the share context's API in its share group; without one,
// API 3 (on 7.0 or later) then 2, each only when the engine supports it.
// Null when the platform makes none, with its reason in *error.
EAGLContext* CreateDisplayContextGLES(EAGLContext* shareContext, std::string* error = nullptr);

// Makes a context current for a scope and restores the previous one.
class EAGLContextScope
{
public:
    explicit EAGLContextScope(EAGLContext* context);
    // A Metal record changes nothing.
    explicit EAGLContextScope(const OrvelDisplaySurfaceBase* surface);
    ~EAGLContextScope();
    EAGLContextScope(const EAGLContextScope&) = delete;
    EAGLContextScope& operator=(const EAGLContextScope&) = delete;

private:
    void Enter(EAGLContext* context);
    EAGLContext* m_Previous = nullptr;
    EAGLContext* m_Entered = nullptr;
};

// Reads the GL error once and prints "OpenGLES error 0x%04X in %s:%i" when
// there is one; never stops the work.
void CheckGLError(const char* file, int line);
#define GLESCHK(call)                        \
    do                                       \
    {                                        \
        call;                                \
        CheckGLError(__FILE__, __LINE__);    \
    } while (false)

void CreateSystemBufferGLES(OrvelDisplaySurfaceGLES* surface);
void DestroySystemBufferGLES(OrvelDisplaySurfaceGLES* surface);
void CreateTargetBuffersGLES(OrvelDisplaySurfaceGLES* surface);
void DestroyTargetBuffersGLES(OrvelDisplaySurfaceGLES* surface);
void CreateDepthBufferGLES(OrvelDisplaySurfaceGLES* surface);
void DestroyDepthBufferGLES(OrvelDisplaySurfaceGLES* surface);
void CreateEngineSurfacesGLES(OrvelDisplaySurfaceGLES* surface);
void DestroyEngineSurfacesGLES(OrvelDisplaySurfaceGLES* surface);
// Resolve, screenshot, scaling onto the screen, discards.
void PreparePresentGLES(OrvelDisplaySurfaceGLES* surface);
void PresentGLES(OrvelDisplaySurfaceGLES* surface);
// The main display's render pair becomes the engine's back buffer.
void PrepareMainFrameGLES(OrvelDisplaySurfaceGLES* mainSurface);

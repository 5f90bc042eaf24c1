#pragma once
#include "Runtime/GfxDevice/ChannelAssigns.h"

class GlslGpuProgramGLES;
class GpuProgramParameters;

// The fog variant of a GLSL program for fog mode 1-3: built once from the
// program's kept texts with the fog code patched in, its uniforms gathered
// into params (made ready). Returns the mode when the variant exists
// afterwards, else 0 (mode 0, a negative mode, a failure now or before).
int PatchFogIntoProgramGLES(GlslGpuProgramGLES& program, int fogMode, GpuProgramParameters& params,
                            ChannelAssigns& channels);

#pragma once
#include <string_view>
#include "Runtime/Core/Strings/EngineString.h"

// Fixed-function fog for shaders written without it on OpenGL ES: the GLSL
// sources get the fog uniforms "_orvel_FogParams" and "_orvel_FogColor",
// a fog factor computed in the vertex shader right after gl_Position is
// written, and a blend with the fog colour at the end of the fragment shader.
enum FogMode
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

// Patches both sources in place. The premultiplied variant (two more varying
// vectors) passes the factor and the premultiplied fog colour from the
// vertex shader; the other passes one float. Returns true when both sources
// were patched; callers patch copies and drop them on false.
bool PatchFogIntoShaderSources(EngineString& vertexSource, EngineString& fragmentSource, int fogMode, bool premultiplied);

// True when the device's varying vectors leave room for the premultiplied
// variant: at least 2 more than the "varying " declarations of the source.
bool HasRoomForFogVaryings(std::string_view vertexSource, int maxVaryingVectors);

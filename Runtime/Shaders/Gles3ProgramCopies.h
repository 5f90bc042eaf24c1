#pragma once
#include <string>

// A shader text whose OpenGL ES 2.0 programs ("!!GLES") are also offered to
// the OpenGL ES 3.0 device: each `SubProgram "gles "` (with or without its
// keywords) is followed by a `SubProgram "gles3 "` of the same keywords and
// GLSL ES 1.00 text under "!!GLES3" (a program that needs shadow samplers
// becomes GLSL ES 3.00, which has them built in). The ES 3.0 device takes only "!!GLES3"
// programs, so a shader written without them draws as the error shader there.
// Programs already present under "gles3" are left as they are.
std::string WithGles3Programs(const std::string& shaderText);

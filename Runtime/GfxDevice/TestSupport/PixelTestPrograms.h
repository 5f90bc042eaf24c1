#pragma once
// The vertex half of the pixel tests' GLSL ES 1.00 programs: the position
// through the model-view-projection matrix, the first texture coordinates
// handed on as `uv`. A test's fragment half follows it in the same
// "!!GLES" text.
#define ORVEL_PIXEL_TEST_VERTEX_PROGRAM                                                                                \
    "#ifdef VERTEX\n"                                                                                                  \
    "attribute vec4 _glesVertex;\n"                                                                                    \
    "attribute vec4 _glesMultiTexCoord0;\n"                                                                            \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                                         \
    "varying highp vec2 uv;\n"                                                                                         \
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"                   \
    "#endif\n"

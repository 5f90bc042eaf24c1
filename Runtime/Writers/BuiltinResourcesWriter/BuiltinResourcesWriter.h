#pragma once
// Writes the built-in resource file: each row of the built-in resource table
// becomes an object of its class at the row's path id, with the class's
// default field values and, for an asset, the row's name. The classes come
// from the class registry of the running engine; a row whose class is not
// registered or cannot be made is logged and left out. The GUI skin's 26
// textures are drawn here (plain bordered squares); its behaviour gets the
// engine image's GUISkin script with the default font and twenty named
// styles over those textures when the script runtime runs the engine's
// image, and is written without its script, with a warning, otherwise.
#include <span>
#include <string>
#include "Runtime/Streaming/BuiltinResourceRows.h"

class SerializedFileWriter;

// The GLSL ES 1.00 text of a program drawing its texture times the vertex
// colour (the ES 2.0 device takes it as "!!GLES", the ES 3.0 device as
// "!!GLES3"): the default sprite shader's, and the game's text shader's.
#define ORVEL_TINTED_TEXTURE_PROGRAM_TEXT                                                                              \
    "#ifdef VERTEX\n"                                                                                                  \
    "attribute vec4 _glesVertex;\n"                                                                                    \
    "attribute vec4 _glesColor;\n"                                                                                     \
    "attribute vec4 _glesMultiTexCoord0;\n"                                                                            \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                                         \
    "varying lowp vec4 tint;\n"                                                                                        \
    "varying highp vec2 uv;\n"                                                                                         \
    "void main() {\n"                                                                                                  \
    "  gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor; uv = _glesMultiTexCoord0.xy;\n"              \
    "}\n"                                                                                                              \
    "#endif\n"                                                                                                         \
    "#ifdef FRAGMENT\n"                                                                                                \
    "uniform sampler2D _MainTex;\n"                                                                                    \
    "varying lowp vec4 tint;\n"                                                                                        \
    "varying highp vec2 uv;\n"                                                                                         \
    "void main() { gl_FragColor = texture2D(_MainTex, uv) * tint; }\n"                                                 \
    "#endif\n"

// The font file the default font ("Arial.ttf", a dynamic font named "Arial")
// carries: DejaVu Sans of the fonts-dejavu-core package.
extern const char* const kDefaultFontDataPath;

// The number of rows added.
int AddBuiltinResourceObjects(SerializedFileWriter& writer, std::span<const BuiltinResourceRow> rows);

// The file of every built-in row at the path. False, with a logged error,
// when it cannot be written.
bool WriteBuiltinResourcesFile(const std::string& path);

// The ES 3.0 copies of a shader text's ES 2.0 programs, as the data writers
// make them: one "gles3" sub-program after each "gles" one, keywords kept
// (the lit cube's pixel tests draw such a text on both devices).
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Shaders/Gles3ProgramCopies.h"

namespace
{
// Runs WithGles3Programs over a table of shader texts and compares the full result with an
// expected text, so spacing and line breaks count too. The rows go from a plain copy, through kept
// keywords and several programs, to a rewrite of the GLSL itself. The last three rows must come
// back unchanged.
struct CopyCase
{
    // Printed when the row fails, to tell which case it was.
    const char* what;
    const char* text;
    // The complete output, with the source program still in front of its copy.
    const char* expected;
};

// A copy follows the closing brace of its source after one space, and text between programs stays
// behind the copy, like the line break in "every program". The name keeps its trailing space
// ("gles " becomes "gles3 ") and the header !!GLES becomes !!GLES3. The shadow sampler row also
// changes the code: attribute becomes in, varying becomes out in the vertex part and in in the
// fragment part, shadow2DEXT becomes texture, gl_FragColor becomes a declared output, and the
// extension line goes.
const CopyCase kCopyCases[] = {
    {"one program",
     "Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES\nvoid main() {}\n\" } } }",
     "Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES\nvoid main() {}\n\" }"
     " SubProgram \"gles3 \" { \"!!GLES3\nvoid main() {}\n\" } } }"},
    {"keywords are kept",
     "SubProgram \"gles \" { Keywords { \"SHADOWS_DEPTH\" } \"!!GLES\nA\n\" }",
     "SubProgram \"gles \" { Keywords { \"SHADOWS_DEPTH\" } \"!!GLES\nA\n\" }"
     " SubProgram \"gles3 \" { Keywords { \"SHADOWS_DEPTH\" } \"!!GLES3\nA\n\" }"},
    {"every program",
     "SubProgram \"gles \" { \"!!GLES\nA\n\" }\nSubProgram \"gles \" { \"!!GLES\nB\n\" } }",
     "SubProgram \"gles \" { \"!!GLES\nA\n\" } SubProgram \"gles3 \" { \"!!GLES3\nA\n\" }\n"
     "SubProgram \"gles \" { \"!!GLES\nB\n\" } SubProgram \"gles3 \" { \"!!GLES3\nB\n\" } }"},
    {"shadow samplers need GLSL ES 3.00",
     "SubProgram \"gles \" { \"!!GLES\n#ifdef VERTEX\nattribute vec4 v;\nvarying highp vec4 c;\n"
     "void main() { c = v; gl_Position = v; }\n#endif\n#ifdef FRAGMENT\n"
     "#extension GL_EXT_shadow_samplers : require\nuniform lowp sampler2DShadow s;\nvarying highp vec4 c;\n"
     "void main() { gl_FragColor = vec4(shadow2DEXT(s, c.xyz)); }\n#endif\n\" }",
     "SubProgram \"gles \" { \"!!GLES\n#ifdef VERTEX\nattribute vec4 v;\nvarying highp vec4 c;\n"
     "void main() { c = v; gl_Position = v; }\n#endif\n#ifdef FRAGMENT\n"
     "#extension GL_EXT_shadow_samplers : require\nuniform lowp sampler2DShadow s;\nvarying highp vec4 c;\n"
     "void main() { gl_FragColor = vec4(shadow2DEXT(s, c.xyz)); }\n#endif\n\" }"
     " SubProgram \"gles3 \" { \"!!GLES3\n#version 300 es\n#ifdef VERTEX\nin vec4 v;\nout highp vec4 c;\n"
     "void main() { c = v; gl_Position = v; }\n#endif\n#ifdef FRAGMENT\nout mediump vec4 orvel_FragColor;\n"
     "uniform lowp sampler2DShadow s;\nin highp vec4 c;\n"
     "void main() { orvel_FragColor = vec4(texture(s, c.xyz)); }\n#endif\n\" }"},
    {"fixed function only", "Pass { Color (1,1,1,1) }", "Pass { Color (1,1,1,1) }"},
    {"already for both devices",
     "SubProgram \"gles \" { \"!!GLES\nA\n\" } SubProgram \"gles3 \" { \"!!GLES3\nA\n\" }",
     "SubProgram \"gles \" { \"!!GLES\nA\n\" } SubProgram \"gles3 \" { \"!!GLES3\nA\n\" }"},
    {"a program without its end is left alone", "SubProgram \"gles \" { \"!!GLES\nA",
     "SubProgram \"gles \" { \"!!GLES\nA"},
};

TEST(Gles3ProgramCopies, EachEs2ProgramIsFollowedByItsEs3Copy)
{
    // EXPECT_EQ does not end the test, so one failing row leaves the later ones checked.
    for (const CopyCase& c : kCopyCases)
        EXPECT_EQ(WithGles3Programs(c.text), c.expected) << c.what;
}
} // namespace

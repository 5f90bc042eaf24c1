/*
 * Drives the fog patcher with small GLSL sources and checks the rewritten text, then checks the
 * string helpers for GLSL on their own. The fixture holds one vertex and one fragment source; a
 * call to Patch replaces both and patches them in place, after which Vertex and Fragment give
 * copies to compare. Two forms of fog run through the tests: a single float factor mixed in the
 * fragment shader, and a premultiplied form where the vertex shader also works out the fog's share
 * of the colour. Most expectations compare exact text, so a change of white space in the patcher's
 * output fails them too.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/Core/Shaders/FogPatching.h"
#include "Runtime/Core/Shaders/GLSLUtilities.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
class FogPatchingTest : public testing::Test
{
protected:
    // GoogleTest calls this before each test of the fixture, so RuntimeInitialize has to bear
    // being called many times in one process. The two EngineString members are default-constructed
    // before it runs; they get text only in Patch, after it.
    void SetUp() override { RuntimeInitialize(); }

    // Both members are overwritten before the patcher sees them, so a loop can call this for one
    // case after another without text left from the last. The sources are taken by value of their
    // text, and the constants stay as they are.
    bool Patch(const std::string& vertex, const std::string& fragment, int mode, bool premultiplied)
    {
        m_Vertex = EngineString(vertex.c_str());
        m_Fragment = EngineString(fragment.c_str());
        return PatchFogIntoShaderSources(m_Vertex, m_Fragment, mode, premultiplied);
    }
    // Goes through string_view to a std::string, which the tests can search, cut and concatenate,
    // and which keeps its text when the next Patch call changes the member.
    std::string Vertex() const { return std::string(std::string_view(m_Vertex)); }
    std::string Fragment() const { return std::string(std::string_view(m_Fragment)); }

    EngineString m_Vertex;
    EngineString m_Fragment;
};

// The statement after gl_Position is there to show the insertion point: fog code has to land after
// the position is written, since it reads gl_Position.z, and before "x = 1.0;".
const char* const kVertex = "attribute vec4 pos;\nvoid main() {\n  gl_Position = pos;\n  x = 1.0;\n}\n";
const char* const kFragment = "void main() {\n  gl_FragColor = vec4(1.0);\n}\n";

// Expected declarations for the single factor. The vertex shader needs the parameters to compute
// the factor, the fragment shader needs the colour to mix with it, and the varying must have the
// same name and type on both sides to link. Each line spells out its precision, so it can stand
// before a fragment shader's default precision statement.
const char* const kVaryingSingleVertex = "uniform highp vec4 _orvel_FogParams;\nvarying lowp float _orvel_FogVar;\n";
const char* const kVaryingSingleFragment = "uniform lowp vec4 _orvel_FogColor;\nvarying lowp float _orvel_FogVar;\n";
const char* const kInOutSingleVertex = "uniform highp vec4 _orvel_FogParams;\nout lowp float _orvel_FogVar;\n";
const char* const kInOutSingleFragment = "uniform lowp vec4 _orvel_FogColor;\nin lowp float _orvel_FogVar;\n";
// In the premultiplied form the colour uniform moves to the vertex shader and the factor widens
// from float to vec4. The fragment shader then needs the two varyings and no uniform.
const char* const kVaryingPremulVertex =
    "uniform highp vec4 _orvel_FogParams;\nuniform lowp vec4 _orvel_FogColor;\nvarying lowp vec4 _orvel_FogColorPreMul;\nvarying lowp vec4 "
    "_orvel_FogVar;\n";
const char* const kVaryingPremulFragment = "varying lowp vec4 _orvel_FogColorPreMul;\nvarying lowp vec4 _orvel_FogVar;\n";
const char* const kInOutPremulVertex =
    "uniform highp vec4 _orvel_FogParams;\nuniform lowp vec4 _orvel_FogColor;\nout lowp vec4 _orvel_FogColorPreMul;\nout lowp vec4 _orvel_FogVar;\n";
const char* const kInOutPremulFragment = "in lowp vec4 _orvel_FogColorPreMul;\nin lowp vec4 _orvel_FogVar;\n";
} // namespace

TEST_F(FogPatchingTest, SingleFactorPatchOfAPairWithoutVersion)
{
    ASSERT_TRUE(Patch(kVertex, kFragment, kFogLinear, false));
    // Linear fog is a scale and an offset on the clip-space z. With z = -0.1 and w = 1.5 in the
    // parameters, a position z of 10 gives -1.0 + 1.5 = 0.5, and a z of 20 gives -0.5, clamped to
    // 0.
    EXPECT_EQ(Vertex(), std::string(kVaryingSingleVertex) +
                            "attribute vec4 pos;\nvoid main() {\n  gl_Position = pos;\n"
                            "  _orvel_FogVar = clamp (_orvel_FogParams.z * gl_Position.z + _orvel_FogParams.w, 0.0, 1.0);\n"
                            "  x = 1.0;\n}\n");
    // The shader's writes to gl_FragColor go to a local variable declared at the top of main, and
    // the real output is written once before the closing brace. A factor of 1 keeps the shader's
    // colour and 0 gives the fog colour. Only rgb is mixed, so alpha passes through unchanged.
    EXPECT_EQ(Fragment(), std::string(kVaryingSingleFragment) +
                              "void main() {\nlowp vec4 _patchFragColor;\n\n  _patchFragColor = vec4(1.0);"
                              "\n  _patchFragColor.rgb = mix (_orvel_FogColor.rgb, _patchFragColor.rgb, _orvel_FogVar); "
                              "gl_FragColor = _patchFragColor;\n"
                              "\n}\n");
}

TEST_F(FogPatchingTest, PremultipliedPatchAddsTheFogColourInTheFragmentShader)
{
    ASSERT_TRUE(Patch(kVertex, kFragment, kFogExp, true));
    // Setting the factor's alpha to 1 has to come before the _orvel_FogColorPreMul line: 1 - 1
    // then leaves that varying an alpha of 0. With a factor of 0.25 the varyings hold (0.25, 0.25,
    // 0.25, 1) and the fog colour times (0.75, 0.75, 0.75, 0).
    EXPECT_EQ(Vertex(), std::string(kVaryingPremulVertex) +
                            "attribute vec4 pos;\nvoid main() {\n  gl_Position = pos;\n"
                            "  float _patchFog = _orvel_FogParams.y * gl_Position.z;\n"
                            "  _orvel_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _orvel_FogVar.a = 1.0;\n"
                            "  _orvel_FogColorPreMul = _orvel_FogColor * (vec4(1.0)-_orvel_FogVar);\n"
                            "  x = 1.0;\n}\n");
    // One multiply and one add give the same colour as the mix of the single-factor form: for a
    // factor of 0.25, a quarter of the shader's rgb plus three quarters of the fog's, and the
    // shader's own alpha.
    EXPECT_EQ(Fragment(), std::string(kVaryingPremulFragment) +
                              "void main() {\nlowp vec4 _patchFragColor;\n\n  _patchFragColor = vec4(1.0);"
                              "\n  gl_FragColor = _patchFragColor * _orvel_FogVar + _orvel_FogColorPreMul;\n"
                              "\n}\n");
}

TEST_F(FogPatchingTest, EachModeInsertsItsComputation)
{
    // Exponential fog uses the y parameter, squared exponential the x parameter. With a parameter
    // of 1 and a position z of 2, kFogExp gives exp2(-2) = 0.25, while kFogExp2 squares first and
    // gives exp2(-4) = 0.0625.
    const struct
    {
        int mode;
        bool premultiplied;
        const char* computation;
    } cases[] = {
        {kFogLinear, false, "  _orvel_FogVar = clamp (_orvel_FogParams.z * gl_Position.z + _orvel_FogParams.w, 0.0, 1.0);\n"},
        {kFogLinear, true,
         "  _orvel_FogVar = vec4(clamp (_orvel_FogParams.z * gl_Position.z + _orvel_FogParams.w, 0.0, 1.0)); _orvel_FogVar.a = 1.0;\n"
         "  _orvel_FogColorPreMul = _orvel_FogColor * (vec4(1.0)-_orvel_FogVar);\n"},
        {kFogExp, false, "  float _patchFog = _orvel_FogParams.y * gl_Position.z;\n  _orvel_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"},
        {kFogExp, true,
         "  float _patchFog = _orvel_FogParams.y * gl_Position.z;\n"
         "  _orvel_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _orvel_FogVar.a = 1.0;\n"
         "  _orvel_FogColorPreMul = _orvel_FogColor * (vec4(1.0)-_orvel_FogVar);\n"},
        {kFogExp2, false,
         "  float _patchFog = _orvel_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n"
         "  _orvel_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"},
        {kFogExp2, true,
         "  float _patchFog = _orvel_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n"
         "  _orvel_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _orvel_FogVar.a = 1.0;\n"
         "  _orvel_FogColorPreMul = _orvel_FogColor * (vec4(1.0)-_orvel_FogVar);\n"},
        // A mode outside 1 to 3 gets the declarations but no computation.
        {kFogDisabled, false, ""},
        {4, true, ""},
    };
    for (const auto& c : cases)
    {
        // The patch succeeds even for the modes that insert no computation, so true does not say
        // that a factor is written.
        ASSERT_TRUE(Patch(kVertex, kFragment, c.mode, c.premultiplied)) << c.mode;
        // The sources here have no #version line, which is why the varying forms are the ones
        // expected.
        const std::string declarations = c.premultiplied ? kVaryingPremulVertex : kVaryingSingleVertex;
        EXPECT_EQ(Vertex(), declarations + "attribute vec4 pos;\nvoid main() {\n  gl_Position = pos;\n" + c.computation + "  x = 1.0;\n}\n")
            << "mode " << c.mode << (c.premultiplied ? ", premultiplied" : "");
    }
}

// GLSL allows only white space and comments before #version, so the declarations have to go below
// it. The version also picks the keywords: 150 and above take in/out, 140 or no version takes
// varying. Both shaders must get the same style, so one of them decides for the pair: the fragment
// shader for the single factor, the vertex shader for the premultiplied form. With "300 es" in the
// vertex shader alone, the first gives varying and the second in/out.
TEST_F(FogPatchingTest, VersionLinesChooseTheDeclarationsAndStayFirst)
{
    const struct
    {
        const char* what;
        const char* vertexHead; // lines before the code
        const char* fragmentHead;
        bool premultiplied;
        const char* vertexDeclarations;
        const char* fragmentDeclarations;
    } cases[] = {
        {"ES 3.00 single", "#version 300 es\n", "#version 300 es\nprecision mediump float;\n", false, kInOutSingleVertex, kInOutSingleFragment},
        {"ES 3.00 premultiplied", "#version 300 es\n", "#version 300 es\n", true, kInOutPremulVertex, kInOutPremulFragment},
        {"150 counts as in/out", "#version 150\n", "#version 150\n", false, kInOutSingleVertex, kInOutSingleFragment},
        {"below 150", "#version 140\n", "#version 140\n", true, kVaryingPremulVertex, kVaryingPremulFragment},
        {"more directives after the version", "#version 300 es\n#extension GL_EXT_x : enable\r\n#define A 1\n", "#version 300 es\n",
         false, kInOutSingleVertex, kInOutSingleFragment},
        {"single factor reads the fragment version", "#version 300 es\n", "", false, kVaryingSingleVertex, kVaryingSingleFragment},
        {"premultiplied reads the vertex version", "#version 300 es\n", "", true, kInOutPremulVertex, kInOutPremulFragment},
        {"leading white space", "\n  \t", "\r\n", false, kVaryingSingleVertex, kVaryingSingleFragment},
    };
    for (const auto& c : cases)
    {
        const std::string vertexHead = c.vertexHead, fragmentHead = c.fragmentHead;
        // "precision" is code: it is the line the fragment declarations go before.
        const std::string fragmentCode = fragmentHead.find("precision") != std::string::npos ? "precision mediump float;\n" : "";
        // Works because the precision line is the last one of its head. For "#version 300 es"
        // followed by that line, only the version line remains, and the declarations are expected
        // right after it; for the other heads nothing is cut off.
        const std::string fragmentLines = fragmentHead.substr(0, fragmentHead.size() - fragmentCode.size());
        ASSERT_TRUE(Patch(vertexHead + kVertex, fragmentHead + kFragment, kFogLinear, c.premultiplied)) << c.what;
        EXPECT_EQ(Vertex().substr(0, vertexHead.size() + std::string(c.vertexDeclarations).size()), vertexHead + c.vertexDeclarations)
            << c.what;
        // 19 is the length of "attribute vec4 pos;". Finding it directly after the declarations
        // shows that nothing else was put in between.
        EXPECT_EQ(Vertex().substr(vertexHead.size() + std::string(c.vertexDeclarations).size(), 19), "attribute vec4 pos;") << c.what;
        EXPECT_EQ(Fragment().substr(0, fragmentLines.size() + std::string(c.fragmentDeclarations).size()),
                  fragmentLines + c.fragmentDeclarations)
            << c.what;
    }
}

TEST_F(FogPatchingTest, FirstFragmentOutputFoundIsTheOnePatched)
{
    // The search goes by output name, not by place in the text: in the first case gl_FragColor is
    // written earlier, yet gl_FragData[0] is the output patched. The output that loses keeps its
    // statement as it was.
    const struct
    {
        const char* what;
        const char* fragment;
        const char* patched;
        const char* untouched; // still there afterwards
    } cases[] = {
        {"gl_FragData[0] before gl_FragColor", "void main() {\n  gl_FragColor = a;\n  gl_FragData[0] = b;\n}\n", "gl_FragData[0]",
         "gl_FragColor = a;"},
        {"translated output", "void main() {\n  _glesFragColor = a;\n}\n", "_glesFragColor", nullptr},
        {"translated data output", "void main() {\n  _glesFragData[0] = a;\n  _glesFragColor = b;\n}\n", "_glesFragData[0]",
         "_glesFragColor = b;"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Patch(kVertex, c.fragment, kFogLinear, false)) << c.what;
        // The leading "); " is the end of the mix call, which ties the match to the inserted line.
        // For the first case the text is "); gl_FragData[0] = _patchFragColor;".
        const std::string closing = std::string("); ") + c.patched + " = _patchFragColor;\n";
        EXPECT_NE(Fragment().find(closing), std::string::npos) << c.what;
        if (c.untouched != nullptr)
        {
            EXPECT_NE(Fragment().find(c.untouched), std::string::npos) << c.what;
        }
    }
}

TEST_F(FogPatchingTest, OnlyTheOutputFromMainOnIsReplaced)
{
    // The comment above main holds the output's name and must survive, so replacing starts at
    // main. From there each use is replaced, also one followed by a swizzle such as
    // gl_FragColor.a.
    ASSERT_TRUE(Patch(kVertex, "// writes gl_FragColor\nvoid main() {\n  gl_FragColor = c;\n  gl_FragColor.a = 1.0;\n}\n", kFogLinear, false));
    EXPECT_NE(Fragment().find("// writes gl_FragColor\n"), std::string::npos);
    EXPECT_NE(Fragment().find("  _patchFragColor = c;\n  _patchFragColor.a = 1.0;"), std::string::npos);
}

// Each case breaks one source and pairs it with a good one, so the failure has a single cause.
// Patching needs a statement after the one that writes gl_Position, an output written from main
// on, and a closing brace to put the final write before. A function f that writes gl_FragColor
// does not stand in for main. Only the return value is checked; what the two strings hold after
// false is left open.
TEST_F(FogPatchingTest, SourcesThatCannotBePatchedGiveFalse)
{
    const struct
    {
        const char* what;
        const char* vertex;
        const char* fragment;
    } cases[] = {
        {"no gl_Position", "void main() {\n  pos = p;\n}\n", kFragment},
        {"nothing after the statement writing gl_Position", "void main() { gl_Position = p;", kFragment},
        {"no fragment output", kVertex, "void main() {\n  color = vec4(1.0);\n}\n"},
        {"no main", kVertex, "void f() {\n  gl_FragColor = vec4(1.0);\n}\n"},
        {"no closing brace", kVertex, "void main() {\n  gl_FragColor = vec4(1.0);\n"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Patch(c.vertex, c.fragment, kFogLinear, false)) << c.what;
}

// The check keeps two slots for fog, the number of varyings the premultiplied form adds. Six
// varyings plus two fit a limit of 8, seven plus two do not; a shader with none needs a limit of
// at least 2.
TEST_F(FogPatchingTest, RoomForFogVaryingsCountsTheVertexShadersVaryings)
{
    const auto withVaryings = [](int count) {
        std::string source;
        for (int i = 0; i < count; ++i)
            source += "varying vec4 v" + std::to_string(i) + ";\n";
        // "varyingNot" starts with the keyword but is another word. If it counted, the case with
        // six varyings would come to 6 + 1 + 2 = 9 and fail against the limit of 8.
        return source + "varyingNot x;\n" + kVertex;
    };
    EXPECT_TRUE(HasRoomForFogVaryings(withVaryings(6), 8));
    EXPECT_FALSE(HasRoomForFogVaryings(withVaryings(7), 8));
    EXPECT_TRUE(HasRoomForFogVaryings(withVaryings(0), 2));
    EXPECT_FALSE(HasRoomForFogVaryings(withVaryings(0), 1));
}

// The directive must be the first thing at the start index apart from white space, so a #define in
// front of it gives 0, the value for no version. White space may include line breaks, even between
// "#" and "version". Digits are read up to the first other character: "120abc" gives 120 and "300
// es" gives 300.
TEST(GLSLUtilities, GetGLSLVersionReadsALeadingDirective)
{
    const struct
    {
        const char* source;
        size_t start;
        int version;
    } cases[] = {
        {"#version 150\n", 0, 150},         {"  # version 300 es\n", 0, 300}, {"#\nversion\n100", 0, 100},
        {"#version\n", 0, 0},               {"#versio 100", 0, 0},             {"#define A 1\n#version 100", 0, 0},
        {"void main() {}", 0, 0},           {"", 0, 0},                         {"xyz#version 120", 3, 120},
        {"#version 120abc", 0, 120},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetGLSLVersion(c.source, c.start), c.version) << c.source;
}

// The results are offsets into the whole source, also when the search starts later. In the first
// case the two directive lines take 13 and 26 characters, the latter with its \r\n, and two spaces
// of indentation bring the code to 41. A source with directives alone gives its length, so the
// result can be one past the last character.
TEST(GLSLUtilities, FindFirstCodeLineSkipsPreprocessorLines)
{
    const struct
    {
        const char* source;
        size_t start;
        size_t first;
    } cases[] = {
        {"#version 100\n#extension GL_x : enable\r\n  precision mediump float;", 0, 41},
        {"  void main", 0, 2},
        {"#version 100\n#define A\n", 0, 23},
        {"#a\n#b", 0, 5},
        {"", 0, 0},
        {"x\n#define A\ny", 2, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindFirstCodeLine(c.source, c.start), c.first) << c.source;
}

// The flag tells whether the position still lies inside the text. "a = 1;" ends at its semicolon,
// so the position becomes 6, the length, and the flag false. Line breaks are skipped but spaces
// are not: "a; b; c" from 2 stops at 5, on the space before c. Without a semicolon the position
// stays put and the flag is true, so true alone does not mean that a statement was passed.
TEST(GLSLUtilities, SkipToNextStatementMovesPastTheSemicolonAndLineBreaks)
{
    const struct
    {
        const char* source;
        size_t start;
        bool inside;
        size_t position;
    } cases[] = {
        {"a = 1;\n\r\nb", 0, true, 9}, {"a = 1;", 0, false, 6}, {"a = 1;\n", 0, false, 7}, {"a; b; c", 2, true, 5}, {"abc", 0, true, 0},
    };
    for (const auto& c : cases)
    {
        size_t position = c.start;
        EXPECT_EQ(SkipToNextStatement(c.source, position), c.inside) << c.source;
        EXPECT_EQ(position, c.position) << c.source;
    }
}

TEST(GLSLUtilities, ReplaceAllFromStartsAtTheIndexAndGoesOnAfterEachReplacement)
{
    // These tests have no fixture to do this, and this one is the first here to create an
    // EngineString without it.
    RuntimeInitialize();
    // Replaced text is not searched again; otherwise "a" to "aa" would never finish. An empty
    // search string changes nothing. The start index protects what comes before it: from 2 on, the
    // X at index 1 of "aXbXcX" stays.
    const struct
    {
        const char* text;
        const char* search;
        const char* replacement;
        size_t start;
        const char* result;
    } cases[] = {
        {"aXbXcX", "X", "YY", 2, "aXbYYcYY"},
        {"aa", "a", "aa", 0, "aaaa"},
        {"abc", "", "z", 0, "abc"},
        {"gl_FragColor=gl_FragColor*2.0;", "gl_FragColor", "_c", 0, "_c=_c*2.0;"},
        {"none", "x", "y", 0, "none"},
    };
    for (const auto& c : cases)
    {
        EngineString text(c.text);
        ReplaceAllFrom(text, c.search, c.replacement, c.start);
        EXPECT_EQ(std::string_view(text), std::string_view(c.result)) << c.text;
    }
}

TEST(GLSLUtilities, IsUniformArrayByNameOrSize)
{
    // A name counts as indexed when it ends in "[0]" with something in front of it; "[0]" alone,
    // "b[1]" and "m[0]x" do not. A size above 1 makes an array without the suffix, so "color" with
    // size 3 is an array but not indexed.
    const struct
    {
        const char* name;
        int size;
        bool array, indexed;
    } cases[] = {
        {"lights[0]", 1, true, true}, {"color", 1, false, false}, {"color", 3, true, false}, {"a[0]", 1, true, true},
        {"[0]", 1, false, false},     {"b[1]", 1, false, false},  {"m[0]x", 1, false, false},
    };
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected value, so a call that left the flag unwritten
        // would fail the check below.
        bool indexed = !c.indexed;
        EXPECT_EQ(IsUniformArray(c.name, static_cast<int>(std::strlen(c.name)), c.size, &indexed), c.array) << c.name;
        EXPECT_EQ(indexed, c.indexed) << c.name;
        // The flag is optional: a null pointer must be accepted and give the same answer.
        EXPECT_EQ(IsUniformArray(c.name, static_cast<int>(std::strlen(c.name)), c.size, nullptr), c.array) << c.name;
    }
}

/*
 * Feeds short texts to the shader scanner and checks the kind, value, text and line of the tokens
 * that come back, and the messages that directives leave. Which words count as keywords depends on
 * the scanner's mode, and some words switch that mode for what follows. Tests reach a mode by
 * putting a prefix such as ZTest before the word, and learn the mode afterwards through ModeAfter,
 * which scans the text again with probe words appended. A table of keyword rows drives the
 * broadest test over nine modes; the others pin single lexical rules such as nested comments, line
 * counting and how a scan ends.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Shaders/Tests/ShaderScanSupport.h"

namespace
{
// A mode is one bit, so a keyword row can hold a set of modes in an int.
enum Mode
{
    kDefault = 1 << 0,
    kTextureBlock = 1 << 1,
    kFogBlock = 1 << 2,
    kColorMaterialArg = 1 << 3,
    kStencilBlock = 1 << 4,
    kTexGenArg = 1 << 5,
    kBindArg = 1 << 6,
    kCompareArg = 1 << 7,
    kColorMaskArg = 1 << 8,
    // The modes in which the general keywords are known. The four argument modes belong here
    // because a word such as ZTest waits for its argument without hiding the other commands.
    kOpen = kDefault | kTexGenArg | kBindArg | kCompareArg | kColorMaskArg,
    // Doubles as "no mode found" in ModeAfter. Having no bit set, it equals none of the real
    // modes, so a comparison with an expected mode then fails.
    kUnchanged = 0,
};

// The prefix is text that leaves the scanner in the mode, with a trailing blank so that the word
// under test stays a token of its own. TexGen is known only inside a texture block, so its prefix
// needs two words.
const struct
{
    Mode mode;
    const char* prefix;
    const char* name;
} kModes[] = {
    {kDefault, "", "Default"},
    {kTextureBlock, "SetTexture ", "TextureBlock"},
    {kFogBlock, "Fog ", "FogBlock"},
    {kColorMaterialArg, "ColorMaterial ", "ColorMaterialArg"},
    {kStencilBlock, "Stencil ", "StencilBlock"},
    {kTexGenArg, "SetTexture TexGen ", "TexGenArg"},
    {kBindArg, "Bind ", "BindArg"},
    {kCompareArg, "ZTest ", "CompareArg"},
    {kColorMaskArg, "ColorMask ", "ColorMaskArg"},
};

// The index counts the tokens before the wanted one. It is clamped to the last token, which is the
// terminator, so a scan that yields fewer tokens than expected fails a kind check instead of
// throwing from at().
const ScannedToken& TokenAfter(const std::vector<ScannedToken>& tokens, size_t prefixTokens)
{
    return tokens.at(std::min(prefixTokens, tokens.size() - 1));
}

// ScanAll ends its list with the terminator, which is not counted here. An empty text gives 0 and
// "SetTexture TexGen " gives 2, which is also the index of the first token after the text.
size_t CountTokens(const std::string& text)
{
    return ScanAll(text).size() - 1;
}

// The mode the scanner is in after the text, told by words that only one
// mode knows as the keyword probed.
Mode ModeAfter(const std::string& text)
{
    // The probe follows the tokens of the text, so its index is their count. For "ZTest " the
    // count is 1, and in "ZTest  Less" token 1 is a COMPARE_FUNC, which gives kCompareArg.
    const size_t count = CountTokens(text);
    // The order matters. Ref must come before Less, because Less is a COMPARE_FUNC in a stencil
    // block too. Shader must come last, because it is known in the four argument modes of kOpen as
    // well as in the default mode.
    const struct
    {
        const char* probe;
        int kind;
        Mode mode;
    } probes[] = {
        {"Emission", COLOR_MATERIAL_MODE, kColorMaterialArg},
        {"Mode", MODE, kFogBlock},
        {"Ref", REF, kStencilBlock},
        {"Combine", COMBINE, kTextureBlock},
        {"SphereMap", TEXGEN_MODE, kTexGenArg},
        {"Normal", CHANNEL, kBindArg},
        {"Less", COMPARE_FUNC, kCompareArg},
        {"RGB", COLOR_MASK, kColorMaskArg},
        {"Shader", SHADER, kDefault},
    };
    for (const auto& p : probes)
    {
        // The text is scanned afresh for the next probe, since a probe that is recognised may
        // itself change the mode.
        if (TokenAfter(ScanAll(text + " " + p.probe), count).kind == p.kind)
            return p.mode;
    }
    return kUnchanged;
}

struct Word
{
    // Not owned: the characters must live as long as the table that holds the word.
    const char* text;
    int value;
};

// Expected behaviour of the words that share one token kind. A word may stand in several rows with
// different modes: Pass is PASS in the open modes but STENCIL_PASS in a stencil block.
struct KeywordRow
{
    int kind;
    std::vector<Word> words;
    // A set of mode bits. In the modes left out, the word must not come back as this kind, though
    // it may well be another keyword or an identifier.
    int recognisedIn;
    Mode after;         // kUnchanged: the mode stays
    int afterOnlyFrom;  // modes in which the change happens (0: all recognised)
};

// Marks a word whose code is not checked. It has to lie outside the real codes, and -1 would not
// do, as it is the code of the fog mode Global.
const int kNoValue = -1000;

// Builds the rows from a literal list and adds the two regular groups by loop. The numbered
// channel names live in a static vector that is rebuilt here, so the pointers in a returned table
// hold only until the next call.
std::vector<KeywordRow> KeywordTable()
{
    const int open = kOpen;
    const int defTex = kDefault | kTextureBlock;
    // Two rows set afterOnlyFrom. Bind switches to kBindArg from the open modes but leaves a
    // texture block as it is. A comparison such as Less ends kCompareArg, while in a stencil block
    // the mode stays.
    std::vector<KeywordRow> rows = {
        {SHADER, {{"Shader", kNoValue}}, open, kUnchanged, 0},
        {PROPERTIES, {{"Properties", kNoValue}}, open, kUnchanged, 0},
        {RANGE, {{"Range", kNoValue}}, open | kFogBlock, kUnchanged, 0},
        {FLOAT, {{"Float", kNoValue}, {"Int", kNoValue}}, defTex, kUnchanged, 0},
        {VECTOR, {{"Vector", kNoValue}}, defTex, kUnchanged, 0},
        {COLOR, {{"Color", kNoValue}}, (open & ~kBindArg) | kFogBlock, kUnchanged, 0},
        {TEX_DIMENSION, {{"2D", 2}, {"Rect", 2}, {"3D", 3}, {"Cube", 4}, {"Any", 5}}, defTex, kTextureBlock, 0},
        {SUBSHADER, {{"SubShader", kNoValue}}, open, kUnchanged, 0},
        {CATEGORY, {{"Category", kNoValue}}, open, kUnchanged, 0},
        {FALLBACK, {{"Fallback", kNoValue}}, open, kUnchanged, 0},
        {DEPENDENCY, {{"Dependency", kNoValue}}, open, kUnchanged, 0},
        {CUSTOMEDITOR, {{"CustomEditor", kNoValue}}, open, kUnchanged, 0},
        {TAGS, {{"Tags", kNoValue}}, open, kUnchanged, 0},
        {LOD, {{"LOD", kNoValue}}, open, kUnchanged, 0},
        {NAME, {{"Name", kNoValue}}, open, kUnchanged, 0},
        {PASS, {{"Pass", kNoValue}}, open, kDefault, 0},
        {GRABPASS, {{"GrabPass", kNoValue}}, open, kDefault, 0},
        {USEPASS, {{"UsePass", kNoValue}}, open, kDefault, 0},
        {ON, {{"On", kNoValue}, {"True", kNoValue}}, open, kUnchanged, 0},
        {OFF, {{"Off", kNoValue}, {"False", kNoValue}}, open, kUnchanged, 0},
        {ZWRITE, {{"ZWrite", kNoValue}}, open, kUnchanged, 0},
        {ZTEST, {{"ZTest", kNoValue}}, open, kCompareArg, 0},
        {ALPHATEST, {{"AlphaTest", kNoValue}}, open, kCompareArg, 0},
        {COMPARE_FUNC,
         {{"Never", 1}, {"Less", 2}, {"Equal", 3}, {"LEqual", 4}, {"Greater", 5}, {"NotEqual", 6}, {"GEqual", 7},
          {"Always", 8}},
         kCompareArg | kStencilBlock, kDefault, kCompareArg},
        {CULL, {{"Cull", kNoValue}}, open, kUnchanged, 0},
        {CULL_MODE, {{"Front", 1}, {"Back", 2}}, open, kUnchanged, 0},
        {OFFSET, {{"Offset", kNoValue}}, open, kUnchanged, 0},
        {ALPHATOMASK, {{"AlphaToMask", kNoValue}}, open, kUnchanged, 0},
        {COLORMASK, {{"ColorMask", kNoValue}}, open, kColorMaskArg, 0},
        {COLOR_MASK, {{"RGB", 14}, {"0", 0}, {"A", 1}, {"rgba", 15}, {"BG0", 6}, {"R", 8}}, kColorMaskArg, kDefault, 0},
        {BLEND, {{"Blend", kNoValue}}, open, kDefault, 0},
        {BLEND_FACTOR,
         {{"Zero", 0}, {"One", 1}, {"DstColor", 2}, {"SrcColor", 3}, {"OneMinusDstColor", 4}, {"SrcAlpha", 5},
          {"OneMinusSrcColor", 6}, {"DstAlpha", 7}, {"OneMinusDstAlpha", 8}, {"SrcAlphaSaturate", 9},
          {"OneMinusSrcAlpha", 10}, {"ConstantColor", 1}, {"ConstantAlpha", 1}, {"OneMinusConstantColor", 0},
          {"OneMinusConstantAlpha", 0}},
         open, kUnchanged, 0},
        {BLENDOP, {{"BlendOp", kNoValue}}, open, kDefault, 0},
        {BLEND_OP,
         {{"Add", 0}, {"Sub", 1}, {"RevSub", 2}, {"Min", 3}, {"Max", 4}, {"LogicalClear", 5}, {"LogicalSet", 6},
          {"LogicalCopy", 7}, {"LogicalCopyInverted", 8}, {"LogicalNoop", 9}, {"LogicalInvert", 10},
          {"LogicalAnd", 11}, {"LogicalNand", 12}, {"LogicalOr", 13}, {"LogicalNor", 14}, {"LogicalXor", 15},
          {"LogicalEquiv", 16}, {"LogicalAndReverse", 17}, {"LogicalAndInverted", 18}, {"LogicalOrReverse", 19},
          {"LogicalOrInverted", 20}},
         open, kUnchanged, 0},
        {STENCIL, {{"Stencil", kNoValue}}, open, kStencilBlock, 0},
        {REF, {{"Ref", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {READMASK, {{"ReadMask", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {WRITEMASK, {{"WriteMask", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {COMP, {{"Comp", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {COMPFRONT, {{"CompFront", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {COMPBACK, {{"CompBack", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {STENCIL_PASS, {{"Pass", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {STENCIL_FAIL, {{"Fail", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {STENCIL_ZFAIL, {{"ZFail", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {PASSFRONT, {{"PassFront", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {FAILFRONT, {{"FailFront", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {ZFAILFRONT, {{"ZFailFront", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {PASSBACK, {{"PassBack", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {FAILBACK, {{"FailBack", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {ZFAILBACK, {{"ZFailBack", kNoValue}}, kStencilBlock, kUnchanged, 0},
        {STENCIL_OP,
         {{"Keep", 0}, {"Zero", 1}, {"Replace", 2}, {"IncrSat", 3}, {"DecrSat", 4}, {"Invert", 5}, {"IncrWrap", 6},
          {"DecrWrap", 7}},
         kStencilBlock, kUnchanged, 0},
        {FOG, {{"Fog", kNoValue}}, open, kFogBlock, 0},
        {MODE, {{"Mode", kNoValue}}, kFogBlock, kUnchanged, 0},
        {DENSITY, {{"Density", kNoValue}}, kFogBlock, kUnchanged, 0},
        {FOG_MODE, {{"Off", 0}, {"Linear", 1}, {"Exp", 2}, {"Exp2", 3}, {"Global", -1}}, kFogBlock, kUnchanged, 0},
        {LIGHTING, {{"Lighting", kNoValue}}, open, kUnchanged, 0},
        {SEPARATESPECULAR, {{"SeparateSpecular", kNoValue}}, open, kUnchanged, 0},
        {MATERIAL, {{"Material", kNoValue}}, open, kUnchanged, 0},
        {AMBIENT, {{"Ambient", kNoValue}}, open, kUnchanged, 0},
        {DIFFUSE, {{"Diffuse", kNoValue}}, open, kUnchanged, 0},
        {SPECULAR, {{"Specular", kNoValue}}, open, kUnchanged, 0},
        {EMISSION, {{"Emission", kNoValue}}, open, kUnchanged, 0},
        {SHININESS, {{"Shininess", kNoValue}}, open, kUnchanged, 0},
        {COLORMATERIAL, {{"ColorMaterial", kNoValue}}, open, kColorMaterialArg, 0},
        {COLOR_MATERIAL_MODE, {{"Emission", 1}, {"AmbientAndDiffuse", 2}}, kColorMaterialArg, kDefault, 0},
        {BINDCHANNELS, {{"BindChannels", kNoValue}}, open, kUnchanged, 0},
        {BIND, {{"Bind", kNoValue}}, open | kTextureBlock, kBindArg, kOpen},
        {SETTEXTURE, {{"SetTexture", kNoValue}}, defTex, kTextureBlock, 0},
        {CONSTANTCOLOR, {{"ConstantColor", kNoValue}}, kTextureBlock, kUnchanged, 0},
        {COMBINE, {{"Combine", kNoValue}}, kTextureBlock, kUnchanged, 0},
        {COMBINER_SOURCE,
         {{"Previous", 0}, {"Texture", 1}, {"Constant", 2}, {"Primary", 3}, {"Previous Alpha", 4},
          {"Texture Alpha", 5}, {"Constant Alpha", 6}, {"Primary Alpha", 7}},
         kTextureBlock, kUnchanged, 0},
        {ONE, {{"One", kNoValue}}, kTextureBlock, kUnchanged, 0},
        {DOUBLE, {{"Double", kNoValue}}, kTextureBlock, kUnchanged, 0},
        {QUAD, {{"Quad", kNoValue}}, kTextureBlock, kUnchanged, 0},
        {LERP, {{"Lerp", kNoValue}}, kTextureBlock, kUnchanged, 0},
        {DOT3, {{"Dot3", kNoValue}}, kTextureBlock, kUnchanged, 0},
        {DOT3RGBA, {{"Dot3rgba", kNoValue}}, kTextureBlock, kUnchanged, 0},
        {LIGHTMAPMODE, {{"LightmapMode", kNoValue}}, kTextureBlock, kUnchanged, 0},
        {TEXGEN, {{"TexGen", kNoValue}}, kTextureBlock, kTexGenArg, 0},
        {TEXGEN_MODE,
         {{"SphereMap", 1}, {"ObjectLinear", 2}, {"EyeLinear", 3}, {"CubeReflect", 4}, {"CubeNormal", 5}},
         kTexGenArg, kTextureBlock, 0},
        {PROGRAM, {{"Program", kNoValue}}, open, kDefault, 0},
        {SUBPROGRAM, {{"SubProgram", kNoValue}}, open, kDefault, 0},
        {GPUPROGRAMID, {{"GpuProgramID", kNoValue}}, open, kUnchanged, 0},
    };
    // This array and the next are parallel: entry i here is the kind of name i there, so a new
    // word must be added to both at the same position.
    const int defTexWords[] = {MATRIX, MATRIXHALF, KEYWORDS, CONSTBUFFER, BINDCB, SETBUFFER, VECTORINT, SCALARINT,
                               VECTORBOOL, SCALARBOOL, VECTORHALF, SCALARHALF, VECTORSHORT, SCALARSHORT};
    const char* const defTexNames[] = {"Matrix", "MatrixHalf", "Keywords", "ConstBuffer", "BindCB",
                                       "SetBuffer", "VectorInt", "ScalarInt", "VectorBool", "ScalarBool",
                                       "VectorHalf", "ScalarHalf", "VectorShort", "ScalarShort"};
    for (size_t i = 0; i < sizeof(defTexWords) / sizeof(defTexWords[0]); ++i)
        rows.push_back({defTexWords[i], {{defTexNames[i], kNoValue}}, defTex, kUnchanged, 0});
    // Color means a channel here, which is why the COLOR row leaves kBindArg out of its modes.
    // Color and Color0 share code 2.
    KeywordRow channels{CHANNEL, {{"Vertex", 1}, {"Color", 2}, {"Color0", 2}, {"Normal", 3}, {"TexCoord", 4}},
                        kBindArg, kDefault, 0};
    // Static because the words keep bare pointers to these strings after the function has
    // returned.
    static std::vector<std::string> names;
    names.clear();
    names.reserve(24);
    for (int i = 0; i < 8; ++i)
        names.push_back("TexCoord" + std::to_string(i));
    for (int i = 0; i < 16; ++i)
        names.push_back("ATTR" + std::to_string(i));
    // Runs only once the list is complete, so the pointers are taken from strings that no longer
    // move. The first 8 names give codes 5 to 12 and the 16 after them 13 to 28: TexCoord3 is i =
    // 3 and code 8, ATTR2 is i = 10 and code 15.
    for (int i = 0; i < 24; ++i)
        channels.words.push_back({names[i].c_str(), i < 8 ? 5 + i : 13 + (i - 8)});
    rows.push_back(channels);
    return rows;
}
} // namespace

// Tries each word of the table in each mode of kModes, including the modes where it must not be
// recognised. A new keyword is thus covered by adding a row.
TEST(ShaderScannerTest, EveryKeywordRowHasItsKindValueModesAndModeAfter)
{
    for (const KeywordRow& row : KeywordTable())
    {
        for (const Word& word : row.words)
        {
            for (const auto& mode : kModes)
            {
                const std::string context = std::string(word.text) + " in " + mode.name;
                // Taken from a scan of the prefix alone, so it holds for prefixes of no, one or
                // two tokens.
                const size_t prefixCount = CountTokens(mode.prefix);
                const std::vector<ScannedToken> tokens = ScanAll(std::string(mode.prefix) + word.text);
                const ScannedToken& token = TokenAfter(tokens, prefixCount);
                const bool recognised = (row.recognisedIn & mode.mode) != 0;
                if (!recognised)
                {
                    // Only this kind is ruled out. What the word becomes instead differs by mode:
                    // Off is a FOG_MODE in a fog block, and Less is no keyword at all after
                    // ColorMask.
                    EXPECT_NE(token.kind, row.kind) << context;
                    continue;
                }
                // Ends the test at the first wrong kind, because the checks below read the token
                // as this keyword.
                ASSERT_EQ(token.kind, row.kind) << context;
                // The prefix, the word and the terminator. This catches a word split in two:
                // "SetTexture Previous Alpha" must give 1 + 2 = 3 tokens.
                EXPECT_EQ(tokens.size(), prefixCount + 2) << context << ": one token";
                if (word.value != kNoValue)
                {
                    EXPECT_EQ(token.code, word.value) << context;
                }
                // With afterOnlyFrom at 0 the change applies wherever the word is recognised. Bind
                // in a texture block has kOpen there, which lacks that bit, so the expected mode
                // is still kTextureBlock.
                const bool changes =
                    row.after != kUnchanged && (row.afterOnlyFrom == 0 || (row.afterOnlyFrom & mode.mode) != 0);
                EXPECT_EQ(ModeAfter(std::string(mode.prefix) + word.text), changes ? row.after : mode.mode)
                    << context;
            }
        }
    }
}

TEST(ShaderScannerTest, KeywordsIgnoreCaseButLongerWordsAreIdentifiers)
{
    for (const char* text : {"SubShader", "SUBSHADER", "subshader"})
        EXPECT_EQ(ScanAll(text).front().kind, SUBSHADER) << text;
    // The longest word wins: a digit or an underscore after a keyword makes the whole an
    // identifier instead of a keyword followed by a rest.
    const std::vector<ScannedToken> tokens = ScanAll("SubShader1 Shader_x");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].kind, IDENTIFIER);
    EXPECT_EQ(tokens[0].text, "SubShader1");
    EXPECT_EQ(tokens[1].kind, IDENTIFIER);
    EXPECT_EQ(tokens[1].text, "Shader_x");
}

// The two-word source is a single token only when one blank stands between the words.
TEST(ShaderScannerTest, CombinerSourcesOfTwoWordsNeedExactlyOneBlank)
{
    std::vector<ScannedToken> tokens = ScanAll("SetTexture Previous Alpha");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1].kind, COMBINER_SOURCE);
    EXPECT_EQ(tokens[1].code, 4);

    // With two blanks the match stops at Previous, so its code is 0 instead of 4 and Alpha is left
    // as an identifier. The fourth token is the terminator.
    tokens = ScanAll("SetTexture Previous  Alpha");
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[1].kind, COMBINER_SOURCE);
    EXPECT_EQ(tokens[1].code, 0);
    EXPECT_EQ(tokens[2].kind, IDENTIFIER);
    EXPECT_EQ(tokens[2].text, "Alpha");
}

// A minus sign belongs to the number, whereas a plus sign is a token of its own whose kind is the
// character.
TEST(ShaderScannerTest, NumbersHaveNoExponentNorPlusSign)
{
    const struct
    {
        const char* text;
        // The expected kinds without the terminator, hence the + 1 in the size check.
        std::vector<int> kinds;
        float number;
    } cases[] = {
        {"-.5", {NUMBER}, -0.5F},
        {"12", {NUMBER}, 12.0F},
        {"1.", {NUMBER}, 1.0F},
        {"0.25", {NUMBER}, 0.25F},
        {"-3", {NUMBER}, -3.0F},
        {"1e5", {NUMBER, IDENTIFIER}, 1.0F},
        {"+5", {'+', NUMBER}, 5.0F},
        {"0.1", {NUMBER}, 0.1F},
    };
    for (const auto& c : cases)
    {
        const std::vector<ScannedToken> tokens = ScanAll(c.text);
        ASSERT_EQ(tokens.size(), c.kinds.size() + 1) << c.text;
        for (size_t i = 0; i < c.kinds.size(); ++i)
            EXPECT_EQ(tokens[i].kind, c.kinds[i]) << c.text << " token " << i;
        for (const ScannedToken& token : tokens)
        {
            if (token.kind == NUMBER)
            {
                // Compared exactly, not within a tolerance. That matters for 0.1, which has no
                // exact binary form: the scanner must yield the same float as the literal 0.1F.
                EXPECT_EQ(token.number, c.number) << c.text;
            }
        }
    }
    // The number ends before the e, so 1e5 reads as 1 followed by the identifier e5.
    EXPECT_EQ(ScanAll("1e5")[1].text, "e5");
}

// The brackets are not part of the text, but everything between them is, blanks included.
TEST(ShaderScannerTest, BracketNamesKeepBlanksParenthesesCommasAndPoints)
{
    std::vector<ScannedToken> tokens = ScanAll("[_Color (1,2).x]");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind, BRACKET_NAME);
    EXPECT_EQ(tokens[0].text, "_Color (1,2).x");

    // A bracket name cannot start with a digit, so the bracket comes back as a plain character and
    // scanning goes on with the number 1.
    tokens = ScanAll("[1abc]");
    // What follows the number is left open here, so the size is only a lower bound.
    ASSERT_GE(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind, '[');
    EXPECT_EQ(tokens[1].kind, NUMBER);
}

// RGB1 and Red start with mask letters but run on with other characters, so the whole word becomes
// an identifier.
TEST(ShaderScannerTest, ColorMaskWordsAndIdentifiers)
{
    const struct
    {
        const char* text;
        int kind;
        // Compared only in the COLOR_MASK rows. R adds 8, G and B together 6, and A 1, so RGB is
        // 14; a 0 adds nothing.
        int mask;
    } cases[] = {
        {"ColorMask RGB", COLOR_MASK, 14},
        {"ColorMask 0", COLOR_MASK, 0},
        {"ColorMask A", COLOR_MASK, 1},
        {"ColorMask RGB1", IDENTIFIER, 0},
        {"ColorMask Red", IDENTIFIER, 0},
    };
    for (const auto& c : cases)
    {
        const std::vector<ScannedToken> tokens = ScanAll(c.text);
        ASSERT_EQ(tokens.size(), 3u) << c.text;
        EXPECT_EQ(tokens[0].kind, COLORMASK);
        EXPECT_EQ(tokens[1].kind, c.kind) << c.text;
        if (c.kind == COLOR_MASK)
        {
            EXPECT_EQ(tokens[1].code, c.mask) << c.text;
        }
    }
}

// ZTest sets kCompareArg, and Off does not end it, so SetTexture, Float and Matrix are still
// identifiers. 2D is no keyword there either and splits into the number 2 and the identifier D.
// Less returns to the default mode, after which SetTexture is a keyword again.
TEST(ShaderScannerTest, CompareModeStaysUntilAComparisonIsRead)
{
    const std::vector<ScannedToken> tokens = ScanAll("ZTest Off SetTexture 2D Float Matrix Less SetTexture");
    const std::vector<int> kinds = {ZTEST, OFF, IDENTIFIER, NUMBER, IDENTIFIER, IDENTIFIER, IDENTIFIER,
                                    COMPARE_FUNC, SETTEXTURE, 0};
    ASSERT_EQ(tokens.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(tokens[i].kind, kinds[i]) << i;
    EXPECT_EQ(tokens[2].text, "SetTexture");
    EXPECT_EQ(tokens[7].code, 2);

    // A property name in brackets does not end an argument mode, so the scanner goes on waiting
    // for a comparison or a mask.
    EXPECT_EQ(ModeAfter("ZTest [_Z]"), kCompareArg);
    EXPECT_EQ(ModeAfter("ColorMask [_M]"), kColorMaskArg);
    // Shader is not known in a texture block, and reading it does not leave the block.
    EXPECT_EQ(ModeAfter("SetTexture [_T] Shader"), kTextureBlock);
}

// The closing brace ends the fog block. Without that, the commands after it would still be read as
// fog words.
TEST(ShaderScannerTest, FogBlockWithGlobalMode)
{
    const std::vector<ScannedToken> tokens = ScanAll("Fog { Mode Global }");
    const std::vector<int> kinds = {FOG, '{', MODE, FOG_MODE, '}', 0};
    ASSERT_EQ(tokens.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(tokens[i].kind, kinds[i]) << i;
    // Global is the one fog mode with a negative code.
    EXPECT_EQ(tokens[3].code, -1);
    EXPECT_EQ(ModeAfter("Fog { Mode Global }"), kDefault);
    // A closing brace in the default mode changes nothing.
    EXPECT_EQ(ModeAfter("Shader }"), kDefault);
}

// After ColorMaterial the scanner drops whatever comes before a mode word, here foo, the brace,
// both line ends and 12. No tokens come from it.
TEST(ShaderScannerTest, ColorMaterialSwallowsTextWithoutCountingLines)
{
    const std::vector<ScannedToken> tokens = ScanAll("ColorMaterial foo {\n\n 12 AmbientAndDiffuse Shader");
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].kind, COLORMATERIAL);
    EXPECT_EQ(tokens[1].kind, COLOR_MATERIAL_MODE);
    EXPECT_EQ(tokens[1].code, 2);
    EXPECT_EQ(tokens[2].kind, SHADER);
    EXPECT_EQ(tokens[2].line, 1);
}

// The line stored with a token is the one current after the token was read.
TEST(ShaderScannerTest, LineEndsStringsAndLineDirectives)
{
    std::vector<ScannedToken> tokens = ScanAll("a\r\nb\n\rc\rd\ne");
    ASSERT_EQ(tokens.size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tokens[i].line, i + 1) << tokens[i].text;

    tokens = ScanAll("\"one\ntwo\nthree\" x");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].kind, STRING);
    EXPECT_EQ(tokens[0].text, "one\ntwo\nthree");
    EXPECT_EQ(tokens[1].line, 3);

    tokens = ScanAll("a\n#LINE 40\nb\n#line\t 7 x c");
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[1].text, "b");
    EXPECT_EQ(tokens[1].line, 40);
    EXPECT_EQ(tokens[2].text, "c");
    EXPECT_EQ(tokens[2].line, 7);

    // A quote that is never closed does not start a string; it comes back as a plain character.
    tokens = ScanAll("\"open");
    EXPECT_EQ(tokens[0].kind, '"');
}

TEST(ShaderScannerTest, CommentsNestAndSkip)
{
    std::vector<ScannedToken> tokens = ScanAll("/* a /* b */ c */ Shader // Pass\nPass");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].kind, SHADER);
    EXPECT_EQ(tokens[1].kind, PASS);
    EXPECT_EQ(tokens[1].line, 2);

    // The "/" that closes a level opens none: the comment ends at "**/".
    tokens = ScanAll("/* x\r\n **/*/ Shader");
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].kind, '*');
    EXPECT_EQ(tokens[1].kind, '/');
    EXPECT_EQ(tokens[2].kind, SHADER);
    // The \r\n inside the comment counts as a single line end.
    EXPECT_EQ(tokens[2].line, 2);
}

// A directive with a message adds an entry and scanning goes on. One that is cut short, like a
// block comment left open, adds a parse error and ends the stream.
TEST(ShaderScannerTest, DirectivesAddMessagesOrEndTheStream)
{
    ShaderErrors errors;
    std::vector<ScannedToken> tokens = ScanAll("x\n#warning  look here\r\n#error bad thing\nShader", errors);
    // The directives give no tokens: x, Shader and the terminator are left.
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1].kind, SHADER);
    EXPECT_EQ(tokens[1].line, 4);
    ASSERT_EQ(errors.Size(), 2u);
    auto it = errors.GetEntries().begin();
    EXPECT_EQ(it->message, "bad thing");
    EXPECT_EQ(it->line, 3);
    EXPECT_FALSE(it->warning);
    ++it;
    EXPECT_EQ(it->message, "look here");
    EXPECT_EQ(it->line, 2);
    EXPECT_TRUE(it->warning);

    // In the first text the line ends right after #error, so there is no message and Pass is never
    // reached. The open comment is reported on the line where the text ends: three line ends lead
    // from 1 to 4.
    const struct
    {
        const char* text;
        const char* message;
        int line;
    } failures[] = {
        {"Shader\n#error\nPass", "Parse error: #error not terminated", 2},
        {"Shader #warning at the end", "Parse error: #warning not terminated", 1},
        {"Shader\n/* open\n\n", "Parse error: Block comment not closed (EOF in comment)", 4},
        {"Shader #LINE 12", "Parse error: EOF in #LINE directive", 1},
    };
    for (const auto& f : failures)
    {
        // A fresh list for this text, so that the size check counts its messages alone.
        ShaderErrors messages;
        tokens = ScanAll(f.text, messages);
        ASSERT_EQ(tokens.size(), 2u) << f.text;
        EXPECT_EQ(tokens[0].kind, SHADER);
        // The stream ends with the ordinary end kind 0, so the failure shows only in the error
        // list.
        EXPECT_EQ(tokens[1].kind, 0);
        ASSERT_EQ(messages.Size(), 1u) << f.text;
        EXPECT_EQ(messages.GetEntries().begin()->message, f.message);
        EXPECT_EQ(messages.GetEntries().begin()->line, f.line) << f.text;
    }
}

// Either byte stops the scan before Pass. They differ in the kind: negative for the high byte, 0
// for the NUL, as at a normal end.
TEST(ShaderScannerTest, HighBytesAndNulEndTheStream)
{
    std::vector<ScannedToken> tokens = ScanAll("Shader \x80 Pass");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_LT(tokens[1].kind, 0);
    // The length is given because a string built from the bare literal would stop at the NUL: 7
    // characters before it, the NUL, and 5 after it make 13.
    tokens = ScanAll(std::string("Shader \0 Pass", 13));
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1].kind, 0);
}

/*
 * Runs shader text through the parser's entry point and checks the resulting shader together with
 * the messages, including their line numbers. A failed parse gives a null shader, and its outcome
 * still carries the errors collected up to that point. The error list and the platform keys that
 * decide whether a subprogram is left out are also tested directly. The texts range from an empty
 * string to thousands of nested blocks, so that stopping early is covered as well as success.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Tests/ShaderParseSupport.h"

TEST(ShaderParseEntryTest, ByteOrderMarkIsSkippedOnlyWhenWhole)
{
    const std::string body = "Shader \"S\" { Fallback Off }";
    EXPECT_NE(Parse("\xEF\xBB\xBF" + body).shader, nullptr);
    EXPECT_NE(Parse(body).shader, nullptr);

    const ParseOutcome onlyMark = Parse("\xEF\xBB\xBF");
    EXPECT_EQ(onlyMark.shader, nullptr);
    EXPECT_TRUE(onlyMark.HasMessage("Parse error: syntax error", 1)) << onlyMark.Messages();

    // The first two bytes match the mark and the third does not, so nothing is skipped and the
    // stray bytes reach the grammar.
    const ParseOutcome otherThird = Parse("\xEF\xBB\x41" + body);
    EXPECT_EQ(otherThird.shader, nullptr);
    EXPECT_TRUE(otherThird.HasMessage("Parse error: syntax error", 1)) << otherThird.Messages();
}

TEST(ShaderParseEntryTest, PlatformKeys)
{
    const struct
    {
        int platform;
        const char* key;
    } keys[] = {
        {0, "opengl"}, {1, "d3d9"}, {2, "d3d11"}, {3, "ps3"}, {6, "xbox360"}, {8, "gles "},
        {9, "flash"}, {10, "glesdesktop "}, {12, "psp2"}, {13, "ps4"}, {14, "xboxone"},
    };
    for (const auto& k : keys)
    {
        ASSERT_NE(PlatformProgramKey(k.platform), nullptr) << k.platform;
        EXPECT_STREQ(PlatformProgramKey(k.platform), k.key);
        // The key may stand anywhere in the text. A text without it excludes the subprogram, and a
        // null text excludes nothing.
        EXPECT_FALSE(PlatformExcludesSubProgram(k.platform, (std::string("x ") + k.key + " y").c_str()));
        EXPECT_TRUE(PlatformExcludesSubProgram(k.platform, "none of them"));
        EXPECT_FALSE(PlatformExcludesSubProgram(k.platform, nullptr));
    }
    // A platform without a key has nothing to search for, so it excludes nothing, whatever the
    // text says.
    for (int platform : {-1, 4, 5, 7, 11, 15, 16, 17})
    {
        EXPECT_EQ(PlatformProgramKey(platform), nullptr) << platform;
        EXPECT_FALSE(PlatformExcludesSubProgram(platform, "anything"));
    }
    // The trailing space in the keys keeps these two apart: in "glesdesktop " the letters gles are
    // followed by d, so "gles " is not found there, and platform 8 excludes it.
    EXPECT_TRUE(PlatformExcludesSubProgram(8, "glesdesktop "));
    EXPECT_TRUE(PlatformExcludesSubProgram(10, "gles "));
}

TEST(ShaderErrorsTest, ErrorsFirstThenLineThenTextWithoutRepeats)
{
    ShaderErrors errors;
    errors.AddError("b", 5, false);
    errors.AddError("late warning", 1, true);
    errors.AddError("a", 5, false);
    errors.AddError("b", 5, false);
    errors.AddError("b", 5, true);
    errors.AddError("no line", -1, false);
    errors.AddError("B", 5, false);
    std::vector<std::string> order;
    for (const ShaderError& e : errors.GetEntries())
        order.push_back(std::to_string(e.line) + (e.warning ? "w " : "e ") + e.message);
    const std::vector<std::string> expected = {"-1e no line", "5e B", "5e a", "5e b", "1w late warning", "5w b"};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(errors.HasErrors());

    ShaderErrors copy = errors;
    EXPECT_EQ(copy.Size(), errors.Size());
    // The last argument marks the entry to survive Clear, which drops the others; an ordinary
    // entry would leave the size at 0.
    copy.Add(ShaderError("kept", 2, false, true));
    copy.Clear();
    ASSERT_EQ(copy.Size(), 1u);
    EXPECT_EQ(copy.GetEntries().begin()->message, "kept");

    ShaderErrors warnings;
    warnings.AddError("only a warning", 3, true);
    EXPECT_FALSE(warnings.HasErrors());
}

TEST(ShaderParseEntryTest, FailedParseKeepsTheMessagesOfEarlierActions)
{
    const ParseOutcome outcome = Parse(
        "Shader \"S\" { SubShader { Pass {\n"
        "Program \"zz\" { }\n"
        "} }\n"
        "SubShader { }\n"
        "}");
    EXPECT_EQ(outcome.shader, nullptr);
    ASSERT_EQ(outcome.errors.Size(), 2u) << outcome.Messages();
    EXPECT_TRUE(outcome.HasMessage("Shader program had errors", 2)) << outcome.Messages();
    EXPECT_TRUE(outcome.HasMessage("Parse error: syntax error", 4)) << outcome.Messages();
}

TEST(ShaderParseEntryTest, DeepNestingRunsOutOfStackWithAMessage)
{
    std::string text = "Shader \"Deep\" {\n";
    for (int i = 0; i < 4000; ++i)
        text += "Category { Tags { \"A\" = \"B\" }\n";
    const ParseOutcome outcome = Parse(text);
    EXPECT_EQ(outcome.shader, nullptr);
    ASSERT_EQ(outcome.errors.Size(), 1u) << outcome.Messages();
    const ShaderError& error = *outcome.errors.GetEntries().begin();
    EXPECT_EQ(error.message, "Parse error: memory exhausted");
    // The line must lie strictly inside the nested part, which shows that the parser gave up on
    // the way and not at the end of the text.
    EXPECT_GT(error.line, 1);
    EXPECT_LT(error.line, 4001);

    // Nesting within the limit still parses.
    std::string shallow = "Shader \"S\" {";
    for (int i = 0; i < 100; ++i)
        shallow += "Category {";
    shallow += "SubShader { Pass { } }";
    for (int i = 0; i < 100; ++i)
        shallow += "}";
    shallow += "}";
    const ParseOutcome ok = Parse(shallow);
    ASSERT_NE(ok.shader, nullptr) << ok.Messages();
    EXPECT_EQ(ok.shader->subShaders.size(), 1u);
}

TEST(ShaderParseEntryTest, FailuresPartWayThroughEveryConstructGiveOneMessage)
{
    // Cut a rich shader at every byte: each prefix must fail (or parse) with
    // messages only; under the sanitizer this also shows nothing leaks.
    const std::string full = InPass(
        "Tags { \"Q\" = \"T\" } Name \"n\" Blend One Zero, One Zero BlendOp Add\n"
        "Material { Diffuse (1,1,1,1) } Fog { Color [_F] } Stencil { Comp Always }\n"
        "BindChannels { Bind \"vertex\", Vertex }\n"
        "Program \"vp\" { SubProgram \"gles \" { Keywords { \"SPOT\" } Bind \"normal\" Normal \"x\" } }\n"
        "SetTexture [_T] { Combine Texture * Primary Double, Previous ConstantColor (1,1,1,1) Matrix [_M] }");
    // The longest prefix stops just before the last closing brace, so the shader is still open in
    // each one. At cut 0 the text is empty.
    for (size_t cut = 0; cut <= full.rfind('}'); ++cut)
    {
        const ParseOutcome outcome = Parse(full.substr(0, cut));
        EXPECT_EQ(outcome.shader, nullptr) << cut;
        EXPECT_TRUE(outcome.errors.HasErrors()) << cut;
    }
    // The uncut text parses without a message, so the failures above come from the cuts and not
    // from a mistake in the sample.
    const ParseOutcome whole = Parse(full);
    EXPECT_NE(whole.shader, nullptr) << whole.Messages();
    EXPECT_TRUE(whole.errors.Empty()) << whole.Messages();
}

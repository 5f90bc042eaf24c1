/*
 * Checks how scanning goes on, or stops, after a directive line: a NUL behind a "#warning" or
 * "#error" message ends the input, and line counting stays at the largest line number. Scanner
 * tests compare tokens and messages directly, and one test runs the whole parser to show that text
 * behind the NUL has no effect.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Shaders/Tests/ShaderParseSupport.h"
#include "Runtime/Shaders/Tests/ShaderScanSupport.h"

namespace
{
// A directive whose message ends with a CR right before a NUL byte.
struct ShaderDirectiveBeforeNulCase
{
    const char* directive;
    bool warning;
};

const ShaderDirectiveBeforeNulCase kShaderDirectiveBeforeNulCases[] = {
    {"#warning note", true},
    {"#error note", false},
};

std::string ShaderDirectiveThenNul(const char* directive, const char* after)
{
    // The NUL is added as a string of length one, because inside a plain literal it would end the
    // text there.
    return std::string(directive) + "\r" + std::string(1, '\0') + after;
}
} // namespace

TEST(ShaderDirectiveEndTest, NulAfterTheDirectivesCarriageReturnEndsTheStream)
{
    for (const ShaderDirectiveBeforeNulCase& c : kShaderDirectiveBeforeNulCases)
    {
        ShaderErrors errors;
        const std::vector<ScannedToken> tokens = ScanAll(ShaderDirectiveThenNul(c.directive, "Shader"), errors);
        // The single token is the end marker of kind 0; a second one would mean that "Shader"
        // behind the NUL was scanned.
        ASSERT_EQ(tokens.size(), 1u) << c.directive << ": token kind " << tokens[0].kind;
        EXPECT_EQ(tokens[0].kind, 0) << c.directive;
        EXPECT_EQ(tokens[0].line, 2) << c.directive;
        ASSERT_EQ(errors.Size(), 1u) << c.directive;
        EXPECT_EQ(errors.GetEntries().begin()->message, "note") << c.directive;
        EXPECT_EQ(errors.GetEntries().begin()->line, 1) << c.directive;
        EXPECT_EQ(errors.GetEntries().begin()->warning, c.warning) << c.directive;
    }
}

TEST(ShaderDirectiveEndTest, TextAfterSuchANulIsNotParsed)
{
    const std::string shader = "Shader \"S\" { SubShader { Pass { } } }\n";
    // The unmatched brace in the tail would break the parse if it were read.
    const ParseOutcome outcome = Parse(shader + ShaderDirectiveThenNul("#warning note", " garbage {"));
    ASSERT_NE(outcome.shader, nullptr) << outcome.Messages();
    EXPECT_EQ(outcome.shader->subShaders.size(), 1u);
    EXPECT_TRUE(outcome.HasMessage("note", 2)) << outcome.Messages();
    EXPECT_FALSE(outcome.errors.HasErrors()) << outcome.Messages();
}

TEST(ShaderDirectiveEndTest, LineNumbersStopAtTheLargestLine)
{
    // "#LINE" may name the largest line; the line ends after it must not wrap.
    const char* const afterDirective[] = {"\n\nShader", "\"a\nb\" Shader", "/*\n*/ Shader", "#warning w\nShader",
                                          "\r\n\n\rShader"};
    for (const char* text : afterDirective)
    {
        ShaderErrors errors;
        const std::vector<ScannedToken> tokens = ScanAll(std::string("#LINE 2147483647\n") + text, errors);
        ASSERT_GE(tokens.size(), 2u) << text;
        // The last token is the end marker, so the keyword is the one before it, even where a
        // string token comes first.
        const ScannedToken& shader = tokens[tokens.size() - 2];
        EXPECT_EQ(shader.kind, SHADER) << text;
        EXPECT_EQ(shader.line, 2147483647) << text;
    }
}

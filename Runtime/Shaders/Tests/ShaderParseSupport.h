#pragma once
#include <memory>
#include <string>
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderParseEntry.h"
#include "Runtime/Shaders/Lang/ShaderParseTree.h"

struct ParseOutcome
{
    std::unique_ptr<Teolin::ParserShader> shader;
    ShaderErrors errors;

    bool HasMessage(const std::string& message, int line) const
    {
        for (const ShaderError& entry : errors.GetEntries())
        {
            if (entry.message == message && entry.line == line)
                return true;
        }
        return false;
    }

    std::string Messages() const
    {
        std::string all;
        for (const ShaderError& entry : errors.GetEntries())
            all += std::to_string(entry.line) + ": " + entry.message + "\n";
        return all;
    }
};

inline ParseOutcome Parse(const std::string& text, int platform = 16)
{
    ParseOutcome outcome;
    outcome.shader.reset(ParseShaderSource(text.data(), text.size(), platform, outcome.errors));
    return outcome;
}

// The outcome still owns the pass, so the pointer must not outlive it. Null means a failed parse,
// a subshader or pass count other than one, or a pass of another kind.
inline Teolin::ParserPass* OnlyPass(const ParseOutcome& outcome)
{
    if (outcome.shader == nullptr || outcome.shader->subShaders.size() != 1 ||
        outcome.shader->subShaders[0]->passes.size() != 1 ||
        outcome.shader->subShaders[0]->passes[0]->kind != Teolin::kParserPassNormal)
        return nullptr;
    return static_cast<Teolin::ParserPass*>(outcome.shader->subShaders[0]->passes[0]);
}

// A shader of one subshader with one pass holding the given body.
inline std::string InPass(const std::string& body)
{
    return "Shader \"S\" {\nSubShader {\nPass {\n" + body + "\n}\n}\n}\n";
}

#pragma once
// Scans a text the way a parse does (string pool and error list in place)
// and records each token with its value and the line after it.
#include <string>
#include <vector>
#include "Runtime/Core/Memory.h"
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderParseContext.h"
#include "ShaderGrammar.hpp"

struct ScannedToken
{
    int kind = 0;
    int code = 0;
    float number = 0.0F;
    std::string text;
    int line = 0;
};

inline bool CarriesText(int kind)
{
    return kind == IDENTIFIER || kind == STRING || kind == BRACKET_NAME;
}

// Tokens up to and including the first kind <= 0.
inline std::vector<ScannedToken> ScanAll(const std::string& source, ShaderErrors& errors)
{
    ShaderParseContext& context = GetShaderParseContext();
    StackAllocator strings(32768, "ALLOC_TEMP_STRINGS");
    context.strings = &strings;
    context.errors = &errors;
    std::vector<ScannedToken> tokens;
    BeginScanFromMemory(source.data(), source.size());
    for (;;)
    {
        ScannedToken token;
        token.kind = NextToken();
        token.line = CurrentLine();
        if (token.kind == NUMBER)
            token.number = shaderlanglval.number;
        else if (CarriesText(token.kind))
        {
            token.text = shaderlanglval.text;
            FreeTokenText(shaderlanglval.text);
        }
        else if (token.kind > 255)
            token.code = shaderlanglval.code;
        tokens.push_back(token);
        if (token.kind <= 0)
            break;
    }
    EndScan();
    context.strings = nullptr;
    context.errors = nullptr;
    return tokens;
}

inline std::vector<ScannedToken> ScanAll(const std::string& source)
{
    ShaderErrors errors;
    return ScanAll(source, errors);
}

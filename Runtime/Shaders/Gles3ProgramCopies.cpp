#include "Runtime/Shaders/Gles3ProgramCopies.h"
#include <regex>

namespace
{
const char kGlesOpen[] = "SubProgram \"gles \" {";
const char kGlesPrefix[] = "\"!!GLES\n";
const char kGles3Open[] = "SubProgram \"gles3 \" {";
const char kShadowSamplers[] = "#extension GL_EXT_shadow_samplers : require\n";

// One stage's section of a GLSL ES 1.00 program in GLSL ES 3.00 words.
std::string StageInEssl3(std::string section, bool fragment)
{
    section = std::regex_replace(section, std::regex("\\battribute\\b"), "in");
    section = std::regex_replace(section, std::regex("\\bvarying\\b"), fragment ? "in" : "out");
    section = std::regex_replace(section, std::regex("\\b(texture2D|textureCube|shadow2DEXT)\\("), "texture(");
    if (fragment)
        section = "out mediump vec4 orvel_FragColor;\n" +
                  std::regex_replace(section, std::regex("\\bgl_FragColor\\b"), "orvel_FragColor");
    return section;
}

// GLSL ES 1.00 reaches shadow samplers only through an extension that ES 3.0
// contexts need not offer to version 100 shaders; version 300 has them built
// in. Such a program's ES 3.0 copy is therefore the same program in GLSL ES
// 3.00: the extension line dropped, the stages' words renamed.
std::string Gles3ProgramBody(const std::string& body)
{
    const size_t extension = body.find(kShadowSamplers);
    if (extension == std::string::npos)
        return body;
    std::string program = body;
    program.erase(extension, sizeof(kShadowSamplers) - 1);
    std::string result = "#version 300 es\n";
    size_t from = 0;
    for (const char* stage : {"#ifdef VERTEX\n", "#ifdef FRAGMENT\n"})
    {
        const size_t open = program.find(stage, from);
        if (open == std::string::npos)
            continue;
        const size_t start = open + std::char_traits<char>::length(stage);
        const size_t end = program.find("#endif", start);
        if (end == std::string::npos)
            break;
        result.append(program, from, start - from);
        result += StageInEssl3(program.substr(start, end - start), stage[7] == 'F');
        from = end;
    }
    result.append(program, from, std::string::npos);
    return result;
}
} // namespace

std::string WithGles3Programs(const std::string& shaderText)
{
    // Texts that carry ES 3.0 programs of their own were written for both devices.
    if (shaderText.find(kGles3Open) != std::string::npos)
        return shaderText;
    const std::string open = kGlesOpen;
    const std::string prefix = kGlesPrefix;
    std::string result;
    size_t from = 0;
    for (size_t at = shaderText.find(open); at != std::string::npos; at = shaderText.find(open, from))
    {
        // Between the opening brace and the program text only the keywords
        // block may stand; the program text is a quoted string that ends at
        // the next quote (GLSL has none) before the sub-program's closing brace.
        const size_t programStart = shaderText.find(prefix, at + open.size());
        if (programStart == std::string::npos)
            break;
        const size_t bodyStart = programStart + prefix.size();
        const size_t quoteEnd = shaderText.find('"', bodyStart);
        const size_t close = quoteEnd == std::string::npos ? std::string::npos : shaderText.find('}', quoteEnd);
        if (close == std::string::npos)
            break;
        result.append(shaderText, from, close + 1 - from);
        result += " SubProgram \"gles3 \" {";
        result.append(shaderText, at + open.size(), programStart - (at + open.size()));
        result += "\"!!GLES3\n";
        result += Gles3ProgramBody(shaderText.substr(bodyStart, quoteEnd - bodyStart));
        result.append(shaderText, quoteEnd, close + 1 - quoteEnd);
        from = close + 1;
    }
    result.append(shaderText, from, std::string::npos);
    return result;
}

/*
 * Turns shader text into a plain-text report for one platform and supplies the two helpers a
 * command line needs, one to read the file and one to understand the platform argument.
 * InspectShaderSource runs the parser once, then walks the resulting tree from shader to subshader
 * to pass, with the Describe functions appending to one shared stream. Parser messages are
 * collected apart from the tree, so they are reported even when no tree comes back.
 */
#include "tools/ShaderInspector/ShaderInspector.h"
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderParseEntry.h"
#include "Runtime/Shaders/Lang/ShaderParseTree.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"

namespace
{
// Indexed by program slot, so the order must match the parser's slots. Slot 0 has no label, and
// DescribePass starts at 1 to skip it.
const char* const kProgramKinds[Teolin::kProgramSlotCount] = {"", "vp", "fp", "gp", "hp", "dp"};

void DescribeTags(std::ostringstream& out, const ShaderTagMap& tags)
{
    for (const auto& tag : tags)
        out << " " << GetShaderTagName(tag.first) << "=" << GetShaderTagName(tag.second);
}

void DescribePass(std::ostringstream& out, const Teolin::ParserBasePass& base, size_t index)
{
    out << "    Pass " << index;
    // The kind decides which derived type the base pass is cast to, so each cast is valid only
    // inside its own case.
    switch (base.kind)
    {
    case Teolin::kParserPassNormal:
    {
        const Teolin::ParserPass& pass = static_cast<const Teolin::ParserPass&>(base);
        if (!pass.state.name.empty())
            out << " \"" << pass.state.name << "\"";
        out << ": " << pass.stages.size() << " texture stage(s)";
        out << ", cull " << pass.state.cull.val << ", ZWrite " << pass.state.zWrite.val << ", blend "
            << pass.state.srcBlend.val << " " << pass.state.dstBlend.val;
        if (!pass.state.tags.empty())
        {
            out << ", tags";
            DescribeTags(out, pass.state.tags);
        }
        out << "\n";
        for (int kind = 1; kind < Teolin::kProgramSlotCount; ++kind)
        {
            // A slot is null when the pass has no program of that kind, and then it gets no line.
            const Teolin::ParserProgram* program = pass.programs[kind];
            if (program == nullptr)
                continue;
            out << "      program " << kProgramKinds[kind] << ": " << program->subPrograms.size()
                << " sub-program(s) kept\n";
        }
        break;
    }
    case Teolin::kParserPassUse:
        out << ": UsePass \"" << static_cast<const Teolin::ParserUsePass&>(base).name << "\"\n";
        break;
    case Teolin::kParserPassGrab:
    {
        const Teolin::ParserGrabPass& grab = static_cast<const Teolin::ParserGrabPass&>(base);
        out << ": GrabPass \"" << grab.name << "\" into \"" << grab.textureName << "\"\n";
        break;
    }
    default:
        out << ": unknown kind " << base.kind << "\n";
        break;
    }
}
} // namespace

ShaderInspection InspectShaderSource(const std::string& text, int platformValue)
{
    ShaderInspection inspection;
    ShaderErrors errors;
    // The parser hands over a raw pointer that is owned here from now on; null means the text was
    // not accepted.
    std::unique_ptr<Teolin::ParserShader> shader(ParseShaderSource(text.data(), text.size(), platformValue, errors));
    std::ostringstream out;
    // The two flags are set from separate sources, the tree and the message list, so a caller must
    // check both before it calls a shader usable.
    inspection.parsed = shader != nullptr;
    inspection.hasErrors = errors.HasErrors();
    if (shader != nullptr)
    {
        out << "Shader \"" << shader->name << "\": " << shader->properties.size() << " propert"
            << (shader->properties.size() == 1 ? "y" : "ies") << ", " << shader->subShaders.size()
            << " subshader(s)\n";
        for (size_t s = 0; s < shader->subShaders.size(); ++s)
        {
            const Teolin::ParserSubShader& subShader = *shader->subShaders[s];
            out << "  SubShader " << s << ": LOD " << subShader.lod << ", " << subShader.passes.size() << " pass(es)";
            if (!subShader.tags.empty())
            {
                out << ", tags";
                DescribeTags(out, subShader.tags);
            }
            out << "\n";
            for (size_t p = 0; p < subShader.passes.size(); ++p)
                DescribePass(out, *subShader.passes[p], p);
        }
        // An explicit "off" wins over a name; a shader with neither gets no fallback line.
        if (shader->fallbackOff)
            out << "  Fallback Off\n";
        else if (!shader->fallbackName.empty())
            out << "  Fallback \"" << shader->fallbackName << "\"\n";
    }
    else
    {
        out << "The shader text could not be parsed.\n";
    }
    if (!errors.Empty())
    {
        out << errors.Size() << " message(s):\n";
        for (const ShaderError& error : errors.GetEntries())
        {
            out << "  " << (error.warning ? "warning" : "error");
            // A negative line number means the message belongs to no line, and the position is
            // left out.
            if (error.line >= 0)
                out << " at line " << error.line;
            out << ": " << error.message << "\n";
        }
    }
    inspection.report = out.str();
    return inspection;
}

// Known names map to fixed values and other input must be a plain number: "10" gives 10, while
// "-1" is refused for its minus sign, which keeps -1 free to mean failure.
int PlatformValueFromArgument(const std::string& argument)
{
    if (argument == "gles20")
        return 8;
    if (argument == "gles30")
        return 11;
    if (argument == "metal")
        return 16;
    // At most three digits pass, so atoi sees nothing above 999 and cannot overflow.
    if (argument.empty() || argument.find_first_not_of("0123456789") != std::string::npos || argument.size() > 3)
        return -1;
    return std::atoi(argument.c_str());
}

std::optional<std::string> ReadShaderFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // A folder opens but fails at the first read, as does a file the disk
    // cannot deliver: read() turns both into a bad stream instead of the
    // exception a stream iterator lets escape.
    std::string text;
    char buffer[4096];
    // The last block is usually short: read() then reports failure, but gcount() still holds the
    // bytes it got. A file of 5000 bytes gives 4096, then 904, and the third round gets 0 and ends
    // the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0)
        text.append(buffer, static_cast<size_t>(file.gcount()));
    // Reaching the end sets only the eof and fail bits, so bad() singles out a real read error;
    // text gathered before such an error is dropped rather than returned as if whole.
    if (file.bad())
        return std::nullopt;
    return text;
}

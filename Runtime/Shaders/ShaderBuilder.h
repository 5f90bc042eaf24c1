#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "Runtime/Shaders/Lang/ShaderParseTree.h"
#include "Runtime/Shaders/ParsedShader.h"

class ShaderErrors;

namespace Teolin
{
class Program;
class SubProgram;

// Parses a shader text for a renderer and builds its runtime form. The tree
// goes to outTree for the caller to delete (null when parsing failed); the
// answer is null when the text had errors or no subshader can run. Shaders
// the text names (fallback, dependencies, UsePass) come from links; a caller
// that records them empties its record first.
ParsedShader* ParseAndBuildShader(const char* text, size_t length, const ShaderLinkResolver& links,
                                  ParserShader** outTree, ShaderErrors& errors, int rendererType);

// Never null; may hold no subshader.
ParsedShader* BuildParsedShader(const ParserShader& tree, const ShaderLinkResolver& links, ShaderErrors& errors);
// Null when a UsePass in it contributed nothing.
SubShader* BuildSubShader(const ParserSubShader& parsed, const ShaderLinkResolver& links, ShaderErrors& errors);
ShaderPass* BuildShaderPass(const ParserPass& parsed, ShaderErrors& errors, std::vector<int32_t>& subShaderProperties);
ShaderPass* BuildGrabPass(const ParserGrabPass& parsed);
// One reference for the caller.
Program* BuildStageProgram(const ParserProgram& parsed, int stage, int gpuProgramID, ShaderErrors& errors,
                           PropertyUsage& usage);
SubProgram* BuildSubProgram(const ParserSubProgram& parsed, ShaderErrors& errors, PropertyUsage& usage);
// Appends (with a reference each) every pass of that exact name.
void CopyPassesByName(const SubShader& subShader, const std::string& passName, std::vector<ShaderPass*>& out);
} // namespace Teolin

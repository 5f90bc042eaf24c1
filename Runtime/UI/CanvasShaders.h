#pragma once
// The texts of the two shaders canvas graphics draw with by default, in the
// shader language. Both read the stencil state a mask's materials change
// ("_Stencil", "_StencilComp", "_StencilOp", "_StencilReadMask",
// "_StencilWriteMask"), the colour writes ("_ColorMask") and their depth test
// from the global "orvel_GUIZTestMode" the canvas hooks set. The game's data
// writer puts them into the bundle's global managers, named in the script
// mapper (MakeCanvasShadersFor).
#include <vector>

class Shader;
class ScriptMapper;

// "UI/Default": the texture times the vertex colour, blended.
extern const char kCanvasDefaultShaderText[];
// "UI/Default Font": the vertex colour with the font texture's alpha.
extern const char kCanvasDefaultFontShaderText[];

// Both shaders made from their texts and named in `mapper` under their own
// names, for a data writer to write beside the mapper; the caller owns them.
// A text that does not build is left out, with the shader's logged error.
std::vector<Shader*> MakeCanvasShadersFor(ScriptMapper& mapper);

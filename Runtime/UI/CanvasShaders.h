#pragma once
// The texts of the two shaders canvas graphics draw with by default, in the
// shader language. Both read the stencil state a mask's materials change
// ("_Stencil", "_StencilComp", "_StencilOp", "_StencilReadMask",
// "_StencilWriteMask"), the colour writes ("_ColorMask") and their depth test
// from the global "orvel_GUIZTestMode" the canvas hooks set. The data
// writers put them into the bundles they write, named in the script mapper.

// "UI/Default": the texture times the vertex colour, blended.
extern const char kCanvasDefaultShaderText[];
// "UI/Default Font": the vertex colour with the font texture's alpha.
extern const char kCanvasDefaultFontShaderText[];

#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Lang/ShaderParseTree.h"

namespace Teolin
{
class PropertySheet;

// Pair counts of the pass state's runs.
enum
{
    kBlendPairCount = 9,   // src, dst, src alpha, dst alpha, op, op alpha, write mask, alpha test, alpha to mask
    kDepthPairCount = 2,   // write, comparison
    kRasterPairCount = 3,  // cull, depth bias, slope-scaled bias
    kStencilPairCount = 14 // read mask, write mask, then both/front/back blocks of {comparison, pass, fail, depth-fail}
};

// A stencil operation group {comparison, pass, fail, depth-fail} that is
// exactly the literal default (always, keep, keep, keep): the face is left
// as the description had it.
bool IsDefaultStencilOps(const ShaderFloatValue* group);

// The literal, or the property's value through the material and global sheets.
float ResolveShaderFloat(const ShaderFloatValue& value, const PropertySheet* sheet);

// A pass value as an integer: truncated toward zero and clamped into the int
// range; not a number gives the lowest int.
int32_t TruncatedInt(const ShaderFloatValue& value, const PropertySheet* sheet);

// Each fills a description the caller set to the device defaults, clamping
// integer fields into the device's ranges.
void ConvertBlendState(const ShaderFloatValue* blendPart, const PropertySheet* sheet, GfxBlendState& out);
void ConvertDepthState(const ShaderFloatValue* depthPart, const PropertySheet* sheet, GfxDepthState& out);
void ConvertRasterState(const ShaderFloatValue* rasterPart, const PropertySheet* sheet, GfxRasterState& out);
// Reads the cull mode of the raster description to pick each face's block.
void ConvertStencilState(const ShaderFloatValue* stencilPart, const PropertySheet* sheet, const GfxRasterState& raster,
                         GfxStencilState& out);
} // namespace Teolin

/*
 * Turns a pass's float values, literal or property, into the device's blend, depth, raster and
 * stencil descriptions. Every value goes through ResolveShaderFloat, and integer fields are then
 * truncated and clamped, so a stray material value can't leave the field's range. The converters
 * read their pairs by fixed position in the run they are given. ConvertStencilState also needs a
 * raster description whose cull mode is already converted, and it leaves a face untouched when the
 * operations chosen for it are the literal defaults.
 */
#include "Runtime/Shaders/PassStateConversion.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "Runtime/Shaders/PropertySheet.h"

namespace Teolin
{
namespace
{
// Truncated toward zero, then clamped; values past the int range clamp too.
int32_t ClampedInt(const ShaderFloatValue& value, const PropertySheet* sheet, int lo, int hi)
{
    const float resolved = ResolveShaderFloat(value, sheet);
    // Only NaN differs from itself. It would pass both range tests below, and casting it to an
    // integer is undefined.
    if (!(resolved == resolved))
        return lo;
    const float truncated = std::trunc(resolved);
    // The limits are compared as floats before the cast. INT32_MAX becomes 2147483648.0, so any
    // float below it fits an int32_t. With limits 0 and 2, 2.9 gives 2 and -0.5 gives 0.
    if (truncated <= static_cast<float>(lo))
        return lo;
    if (truncated >= static_cast<float>(hi))
        return hi;
    return static_cast<int32_t>(truncated);
}

void ConvertStencilFace(const ShaderFloatValue* block, const PropertySheet* sheet, int32_t& func, int32_t& pass,
                        int32_t& fail, int32_t& zfail, GfxStencilState& out)
{
    if (IsDefaultStencilOps(block))
        return;
    func = ClampedInt(block[0], sheet, 0, 8);
    pass = ClampedInt(block[1], sheet, 0, 7);
    fail = ClampedInt(block[2], sheet, 0, 7);
    zfail = ClampedInt(block[3], sheet, 0, 7);
    // Either face turns the test on for the whole description; nothing here turns it off.
    out.stencilEnable = 1;
}
} // namespace

int32_t TruncatedInt(const ShaderFloatValue& value, const PropertySheet* sheet)
{
    return ClampedInt(value, sheet, INT32_MIN, INT32_MAX);
}

bool IsDefaultStencilOps(const ShaderFloatValue* group)
{
    // A property reference never counts as the default, even if it resolves to the same number,
    // since its value can change later.
    return group[0].prop == -1 && group[0].val == 8.0F && group[1].prop == -1 && group[1].val == 0.0F &&
           group[2].prop == -1 && group[2].val == 0.0F && group[3].prop == -1 && group[3].val == 0.0F;
}

float ResolveShaderFloat(const ShaderFloatValue& value, const PropertySheet* sheet)
{
    if (value.prop == -1)
        return value.val;
    FastPropertyName name;
    name.index = value.prop;
    int source = 0;
    // The result needs no null test: GetFloatValue returns the address of a zero when nothing is
    // found.
    return *PropertySheet::GetFloatValue(sheet, name, &source);
}

void ConvertBlendState(const ShaderFloatValue* blendPart, const PropertySheet* sheet, GfxBlendState& out)
{
    out.srcBlend = ClampedInt(blendPart[0], sheet, 0, 10);
    out.dstBlend = ClampedInt(blendPart[1], sheet, 0, 10);
    out.srcBlendAlpha = ClampedInt(blendPart[2], sheet, 0, 10);
    out.dstBlendAlpha = ClampedInt(blendPart[3], sheet, 0, 10);
    out.blendOp = ClampedInt(blendPart[4], sheet, 0, 20);
    out.blendOpAlpha = ClampedInt(blendPart[5], sheet, 0, 20);
    out.renderTargetWriteMask = static_cast<uint32_t>(ClampedInt(blendPart[6], sheet, 0, 15));
    out.alphaTest = ClampedInt(blendPart[7], sheet, 0, 8);
    // Any value other than zero turns it on, negative ones included.
    out.alphaToMask = ResolveShaderFloat(blendPart[8], sheet) != 0.0F ? 1 : 0;
}

void ConvertDepthState(const ShaderFloatValue* depthPart, const PropertySheet* sheet, GfxDepthState& out)
{
    out.depthWrite = ResolveShaderFloat(depthPart[0], sheet) != 0.0F ? 1 : 0;
    out.depthFunc = ClampedInt(depthPart[1], sheet, 0, 8);
}

void ConvertRasterState(const ShaderFloatValue* rasterPart, const PropertySheet* sheet, GfxRasterState& out)
{
    out.cullMode = ClampedInt(rasterPart[0], sheet, 0, 2);
    // The bias is cut to whole units: 1.7 becomes 1.0. The slope-scaled bias keeps its fraction.
    out.depthBias = static_cast<float>(TruncatedInt(rasterPart[1], sheet));
    out.slopeScaledDepthBias = ResolveShaderFloat(rasterPart[2], sheet);
}

void ConvertStencilState(const ShaderFloatValue* stencilPart, const PropertySheet* sheet, const GfxRasterState& raster,
                         GfxStencilState& out)
{
    // Masks keep the low 8 bits of the truncated value.
    out.readMask = static_cast<uint8_t>(static_cast<uint32_t>(TruncatedInt(stencilPart[0], sheet)) & 0xFF);
    // A value of -1 gives 0xFF and 256 gives 0, as the mask wraps instead of clamping.
    out.writeMask = static_cast<uint8_t>(static_cast<uint32_t>(TruncatedInt(stencilPart[1], sheet)) & 0xFF);
    // Two masks come first, then three blocks of four values, hence offsets 2, 6 and 10.
    const ShaderFloatValue* both = stencilPart + 2;
    const ShaderFloatValue* front = stencilPart + 6;
    const ShaderFloatValue* back = stencilPart + 10;
    const ShaderFloatValue* frontBlock = front;
    const ShaderFloatValue* backBlock = back;
    if (!IsDefaultStencilOps(both))
    {
        // The shared block replaces the block of each face that is still drawn. Culling front
        // faces leaves the back ones, so only the back block is replaced, and the front keeps its
        // own operations.
        if (raster.cullMode == kCullOff)
            frontBlock = backBlock = both;
        else if (raster.cullMode == kCullFront)
            backBlock = both;
        else
            frontBlock = both;
    }
    ConvertStencilFace(frontBlock, sheet, out.stencilFuncFront, out.stencilPassOpFront, out.stencilFailOpFront,
                       out.stencilZFailOpFront, out);
    ConvertStencilFace(backBlock, sheet, out.stencilFuncBack, out.stencilPassOpBack, out.stencilFailOpBack,
                       out.stencilZFailOpBack, out);
}
} // namespace Teolin

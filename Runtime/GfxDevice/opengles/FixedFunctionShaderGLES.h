#pragma once
#include <cstdint>
#include <string>

struct DeviceStateGLES;

// The fixed-function state of one draw, condensed into the key of the
// generated programs. Every byte (padding included) is set before the
// fields, so equal states give equal bytes.
struct FixedFunctionStateGLES
{
    enum
    {
        kMaxUnits = 8,
        kMaxLights = 4,
    };
    enum Flags
    {
        kFlagLighting = 1 << 0,
        kFlagSeparateSpecular = 1 << 1,
        kFlagAllLightsDirectional = 1 << 2,
        kFlagPoints = 1 << 3,
        kFlagNoVertexColor = 1 << 4,
        kFlagColorMaterialAmbientDiffuse = 1 << 5,
        kFlagColorMaterialEmission = 1 << 6,
    };

    uint32_t colorCombiners[kMaxUnits];
    uint32_t alphaCombiners[kMaxUnits];
    int32_t texGenModes[kMaxUnits];
    // Nibble i: type of light i (0 spot, 1 directional, 2 point); every
    // other bit set.
    uint32_t lightTypes;
    // Bit 2i: unit i reads its texture matrix; bit 2i+1: unit i is projected.
    uint32_t textureMatrixBits;
    uint16_t flags;
    uint8_t cubeUnits;
    uint8_t unitCount;
    uint8_t lightCount;
    int8_t fogMode;
    // A compare function 1-7 the fragment text tests; 0 for none.
    uint8_t alphaFunc;

    bool HasFlag(int flag) const { return (flags & flag) != 0; }
    bool IsCubeUnit(int unit) const { return (cubeUnits >> unit & 1) != 0; }
    bool UsesTextureMatrix(int unit) const { return (textureMatrixBits >> (2 * unit) & 1) != 0; }
    bool IsProjected(int unit) const { return (textureMatrixBits >> (2 * unit + 1) & 1) != 0; }
};

// fogMode: the device's fog mode (-1 after a state reset reads as 0).
FixedFunctionStateGLES BuildFixedFunctionStateGLES(const DeviceStateGLES& state, int fogMode);

namespace FixedFunctionKeyOrder
{
// Per unit below the unit count: texgen mode, colour and alpha combiner.
inline bool UnitFieldsLess(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b)
{
    for (int unit = 0; unit < a.unitCount && unit < FixedFunctionStateGLES::kMaxUnits; ++unit)
    {
        if (a.texGenModes[unit] != b.texGenModes[unit])
            return a.texGenModes[unit] < b.texGenModes[unit];
        if (a.colorCombiners[unit] != b.colorCombiners[unit])
            return a.colorCombiners[unit] < b.colorCombiners[unit];
        if (a.alphaCombiners[unit] != b.alphaCombiners[unit])
            return a.alphaCombiners[unit] < b.alphaCombiners[unit];
    }
    return false;
}

// The byte and flag fields packed in comparison order (fog modes are 0-3,
// so their sign never matters).
inline uint64_t PackedFields(const FixedFunctionStateGLES& k, bool withAlphaTest)
{
    return static_cast<uint64_t>(k.cubeUnits) << 48 | static_cast<uint64_t>(k.unitCount) << 40 |
           static_cast<uint64_t>(k.lightCount) << 32 | static_cast<uint64_t>(static_cast<uint8_t>(k.fogMode)) << 24 |
           static_cast<uint64_t>(withAlphaTest ? k.alphaFunc : 0) << 16 | k.flags;
}

inline bool VertexOrProgramLess(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b, bool withAlphaTest)
{
    if (a.lightTypes != b.lightTypes)
        return a.lightTypes < b.lightTypes;
    if (a.textureMatrixBits != b.textureMatrixBits)
        return a.textureMatrixBits < b.textureMatrixBits;
    const uint64_t left = PackedFields(a, withAlphaTest), right = PackedFields(b, withAlphaTest);
    if (left != right)
        return left < right;
    return UnitFieldsLess(a, b);
}
} // namespace FixedFunctionKeyOrder

// Orderings of the three caches: each compares only the fields that
// change its text or object (the program: everything; the vertex shader:
// all but the alpha test; the fragment shader: the fragment-stage fields).
struct FixedFunctionProgramLess
{
    bool operator()(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b) const
    {
        return FixedFunctionKeyOrder::VertexOrProgramLess(a, b, true);
    }
};
struct FixedFunctionVertexLess
{
    bool operator()(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b) const
    {
        return FixedFunctionKeyOrder::VertexOrProgramLess(a, b, false);
    }
};
struct FixedFunctionFragmentLess
{
    bool operator()(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b) const
    {
        const auto packed = [](const FixedFunctionStateGLES& k) {
            return static_cast<uint32_t>(k.cubeUnits) << 24 | static_cast<uint32_t>(k.unitCount) << 16 |
                   static_cast<uint32_t>(static_cast<uint8_t>(k.fogMode)) << 8 | k.alphaFunc;
        };
        if (packed(a) != packed(b))
            return packed(a) < packed(b);
        return FixedFunctionKeyOrder::UnitFieldsLess(a, b);
    }
};

// GLSL ES texts of a key: version 200 (ES 2.0 device) or 300 (ES 3.0).
std::string GenerateFixedFunctionVertexShaderGLES(const FixedFunctionStateGLES& key, int version);
std::string GenerateFixedFunctionFragmentShaderGLES(const FixedFunctionStateGLES& key, int version);

// channelSet: 0 all four channels, 1 the colour channels, 2 alpha.
void WriteCombinerStatementGLES(std::string& text, int unit, uint32_t combiner, int channelSet);
void WriteCombinerOperandGLES(std::string& text, int unit, int channelSet, int modifier, int source);

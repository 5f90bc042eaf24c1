/*
 * Builds the hand-written program keys that the generator tests turn into shader source. The word
 * helpers pack one combiner into 32 bits, Stages starts a key with a stage count, and EdgeCaseKeys
 * fills in combiners, flags, lights, fog and alpha tests from there. The resulting list is matched
 * by position with the expected sources, so its order and names are part of the contract.
 */
#pragma once
// The fixed-function keys the generator's tests write whole: the edge cases
// of unlit and lit programs, texture stages, fog and alpha tests.
#include <cstdint>
#include <vector>
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/metal/FixedFunctionMetal.h"

namespace ffkeys
{
// A two-argument combiner word: operation, argument 0 (source, operand),
// argument 1, scale.
inline uint32_t Word(int operation, int source0, int operand0 = 0, int source1 = 0, int operand1 = 0, int scale = 1)
{
    // Each source takes two bits with its operand just above, so sources must stay within 0 to 3.
    // Word(0, 1, 1, 0, 1) gives 0x01050004: scale 1, source 1 read with operand 1, and operand 1
    // for the second argument.
    return uint32_t(scale) << 24 | uint32_t(source0) << 16 | uint32_t(operand0) << 18 | uint32_t(operation) << 8 |
           uint32_t(source1) | uint32_t(operand1) << 2;
}
// The three-argument form: selection 0 blends, 1 multiplies and adds, 2 has
// no operation, 3 multiplies and subtracts; argument 2 is read as alpha.
inline uint32_t Word3(int selection, int source0, int source1, int source2, int scale = 1)
{
    // Bit 15 marks this form, and bits 8 and 9 then hold the third source instead of an operation.
    // Word3(0, 1, 0, 3) gives 0x01018300.
    return uint32_t(scale) << 24 | uint32_t(source0) << 16 | 0x8000u | uint32_t(selection) << 13 |
           uint32_t(source2) << 8 | uint32_t(source1);
}

inline FixedFunctionStateMetal Stages(int count)
{
    FixedFunctionStateMetal key;
    key.stageCount = static_cast<uint8_t>(count);
    return key;
}

struct NamedKey
{
    // Also used as a file name in an unquoted compiler command, so keep it free of spaces and
    // shell characters.
    const char* name;
    FixedFunctionStateMetal key;
};

inline std::vector<NamedKey> EdgeCaseKeys()
{
    std::vector<NamedKey> keys;
    keys.push_back({"UnlitVertexColour", Stages(0)});

    FixedFunctionStateMetal constant = Stages(0);
    constant.flags = FixedFunctionStateMetal::kNoVertexColor;
    keys.push_back({"UnlitWithoutColourChannel", constant});

    // The stage combines the previous and constant colours, so it must need no texture.
    FixedFunctionStateMetal constantStage = Stages(1);
    constantStage.colorCombiners[0] = constantStage.alphaCombiners[0] =
        Word(kCombinerModulate, kCombinerSourcePrevious, 0, kCombinerSourceConstant, 0);
    keys.push_back({"StageWithoutTexture", constantStage});

    FixedFunctionStateMetal second = Stages(2);
    second.colorCombiners[0] = second.alphaCombiners[0] = Word(kCombinerReplace, kCombinerSourcePrimaryColor);
    second.colorCombiners[1] = Word(kCombinerModulate, kCombinerSourceTexture, 0, kCombinerSourcePrevious, 0, 2);
    second.alphaCombiners[1] = Word(kCombinerReplace, kCombinerSourceTexture, kCombinerOperandAlpha);
    keys.push_back({"OnlySecondStageSamples", second});

    // Other tests fetch this key as element 4, so inserting one before it changes what they use.
    FixedFunctionStateMetal alphaLess = Stages(1);
    alphaLess.colorCombiners[0] = alphaLess.alphaCombiners[0] = Word(kCombinerReplace, kCombinerSourceTexture);
    alphaLess.alphaTest = 2;
    alphaLess.fogMode = 1;
    keys.push_back({"AlphaTestLessWithLinearFog", alphaLess});

    FixedFunctionStateMetal never = Stages(1);
    never.colorCombiners[0] = never.alphaCombiners[0] =
        Word(kCombinerAddSigned, kCombinerSourceTexture, kCombinerOperandOneMinusColor, kCombinerSourcePrimaryColor,
             kCombinerOperandOneMinusAlpha);
    never.texGen[0] = 2;
    never.textureMatrixBits = 1;
    never.alphaTest = 1;
    never.fogMode = 3;
    keys.push_back({"AlphaTestNeverProjectedWithExp2Fog", never});

    FixedFunctionStateMetal cube = Stages(1);
    cube.cubeStages = 1;
    cube.texGen[0] = 4;
    cube.textureMatrixBits = 1;
    cube.colorCombiners[0] = Word3(0, kCombinerSourceTexture, kCombinerSourcePrevious, kCombinerSourcePrimaryColor);
    cube.alphaCombiners[0] = Word(kCombinerDot3, kCombinerSourceTexture, 0, kCombinerSourcePrevious, 0);
    keys.push_back({"ReflectedCube", cube});

    FixedFunctionStateMetal lit = Stages(1);
    lit.flags = FixedFunctionStateMetal::kLighting | FixedFunctionStateMetal::kSeparateSpecular |
                FixedFunctionStateMetal::kHasNormals | FixedFunctionStateMetal::kColorMaterialAmbientDiffuse;
    lit.lightCount = 1;
    // Light types take four bits each, lowest light first, so 2 makes light 0 a point light.
    lit.lightTypes = 2;
    lit.textureMatrixBits = 3;
    lit.colorCombiners[0] = lit.alphaCombiners[0] =
        Word(kCombinerModulate, kCombinerSourceTexture, 0, kCombinerSourcePrimaryColor, 0);
    keys.push_back({"LitPointLightWithNormals", lit});
    return keys;
}
} // namespace ffkeys

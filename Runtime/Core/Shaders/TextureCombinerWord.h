#pragma once
#include <cstdint>

// A texture stage's colour or alpha combiner packed in 32 bits, as the pass
// parser writes it (0x01010000 replaces by the texture):
//   bits 0-1 source and 2-7 operand (modifier) of argument 1;
//   bits 8-15 the operation (bit 15 clear), or, with bit 15 set, the
//     three-argument form: bits 8-9 source of argument 2, bit 11 makes it a
//     one-minus operand, bit 12 a bare one (operand 1 + 2 * bit 11 + 4 *
//     bit 12; above 3 it is read without a swizzle), bit 10 unused, bits
//     13-14 the operation;
//   bits 16-17 source and 18-23 operand of argument 0; bits 24-31 the scale.
typedef uint32_t TextureCombinerWord;

// Bit 0 picks the alpha channel, bit 1 the complement.
enum CombinerOperand
{
    kCombinerOperandColor = 0,
    kCombinerOperandAlpha = 1,
    kCombinerOperandOneMinusColor = 2,
    kCombinerOperandOneMinusAlpha = 3,
};

// Larger codes are unsupported.
enum CombinerSource
{
    kCombinerSourcePrevious = 0,
    kCombinerSourceTexture = 1,
    kCombinerSourceConstant = 2,
    kCombinerSourcePrimaryColor = 3,
};

// a0, a1, a2 are the arguments after their operands.
enum CombinerOperation
{
    kCombinerReplace = 0,          // a0
    kCombinerModulate = 1,         // a0 * a1
    kCombinerAdd = 2,              // a0 + a1
    kCombinerAddSigned = 3,        // a0 + a1 - 0.5
    kCombinerSubtract = 4,         // a0 - a1
    kCombinerLerp = 5,             // a1 + (a0 - a1) * a2
    kCombinerDot3 = 6,             // 4 dot(a0.rgb - 0.5, a1.rgb - 0.5) in rgb; a0's alpha when combined
    kCombinerDot3RGBA = 7,         // the same in all channels
    kCombinerMultiplyAdd = 8,      // a0 * a2 + a1
    kCombinerMultiplySubtract = 9, // a0 * a2 - a1
    kCombinerOperationCount = 10,
};

struct DecodedCombiner
{
    int operation;
    int operands[3];
    int sources[3];
    int scale;
};

// Reads a word. The three-argument selection 2 has no operation of its own:
// with passThroughUnknown it comes out as 10 for the device to reject (the
// Metal device), otherwise as the blend (5) with a logged error (the OpenGL
// ES 2.0 device, which has no such function).
void DecodeCombinerWord(TextureCombinerWord word, int& operation, int operands[3], int sources[3], int& scale, bool passThroughUnknown);
DecodedCombiner DecodeCombinerWord(TextureCombinerWord word, bool passThroughUnknown);

// The devices that take combiner words, for their own error texts.
enum CombinerDevice
{
    kCombinerDeviceMetal,
    kCombinerDeviceGLES20,
};

// False, with the device's error logged, for an operation code above 9.
bool CheckCombinerOperation(int operation, CombinerDevice device);

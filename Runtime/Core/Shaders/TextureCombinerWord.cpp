/*
 * Unpacks 32-bit combiner words into an operation, three argument slots and a scale, and checks
 * operation codes for a device. Bit 15 decides whether bits 8 to 14 hold a plain operation code or
 * a third argument with a two-bit selection. Decoding does not refuse a code it cannot place; that
 * is left to the separate check.
 */
#include "Runtime/Core/Shaders/TextureCombinerWord.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
const int kSelectionWithoutOperation = 2;
// The three-argument operations by the selection in bits 13-14.
const int kThreeArgumentOperations[4] = {kCombinerLerp, kCombinerMultiplyAdd, kCombinerOperationCount, kCombinerMultiplySubtract};
} // namespace

void DecodeCombinerWord(TextureCombinerWord word, int& operation, int operands[3], int sources[3], int& scale, bool passThroughUnknown)
{
    // 0x01010000 gives source 1 with operand 0 for argument 0, a scale of 1 and, with bit 15
    // clear, operation 0.
    sources[0] = static_cast<int>((word >> 16) & 3);
    operands[0] = static_cast<int>((word >> 18) & 0x3f);
    sources[1] = static_cast<int>(word & 3);
    operands[1] = static_cast<int>((word >> 2) & 0x3f);
    scale = static_cast<int>(word >> 24);
    if ((word & 0x8000) == 0)
    {
        operation = static_cast<int>((word >> 8) & 0xff);
        operands[2] = 0;
        sources[2] = 0;
        return;
    }
    sources[2] = static_cast<int>((word >> 8) & 3);
    // Bits 11-12 make operand 1 (alpha), 3 (one minus alpha), 5 or 7 (bare).
    operands[2] = static_cast<int>(((word >> 10) & 6) | 1);
    const int selection = static_cast<int>((word >> 13) & 3);
    operation = kThreeArgumentOperations[selection];
    // Passed through, selection 2 keeps the table's kCombinerOperationCount, which
    // CheckCombinerOperation refuses as the first code out of range.
    if (selection == kSelectionWithoutOperation && !passThroughUnknown)
    {
        ErrorString("Combiner function not supported by OpenGLES, defaulting to LERP!");
        operation = kCombinerLerp;
    }
}

DecodedCombiner DecodeCombinerWord(TextureCombinerWord word, bool passThroughUnknown)
{
    DecodedCombiner decoded;
    DecodeCombinerWord(word, decoded.operation, decoded.operands, decoded.sources, decoded.scale, passThroughUnknown);
    return decoded;
}

bool CheckCombinerOperation(int operation, CombinerDevice device)
{
    if (operation >= 0 && operation < kCombinerOperationCount)
        return true;
    ErrorString(FormatString(device == kCombinerDeviceMetal ? "Error: Unknown combiner operation %d\n" : "Error: Unsupported combiner operation %d\n",
                             operation));
    return false;
}

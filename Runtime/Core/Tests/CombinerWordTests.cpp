/*
 * Checks how a packed texture combiner word is taken apart and which operations a device accepts.
 * Two small builders pack fields into words, tables of cases pass them through DecodeCombinerWord,
 * and the decoded fields are compared along with the log. The last test feeds plain operation
 * numbers to CheckCombinerOperation, so decoding and acceptance are covered apart: an operation
 * that decodes without complaint can still be refused there.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include "Runtime/Core/Shaders/TextureCombinerWord.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

using TestSupport::LogCapture;

namespace
{
class CombinerWordTest : public testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }
};

// Builds a word from its fields, the way the shader compiler packs them:
// sources in the low two bits of each argument, operands above them.
TextureCombinerWord TwoArgumentWord(int operation, int operand0, int source0, int operand1, int source1, int scale)
{
    // No field is masked, so an oversized value spills into its neighbour: sources must stay
    // within 0 to 3, operands within 0 to 63, and the operation within 0 to 0x7f to leave bit 15
    // clear. Operation 1, source0 1, source1 3 and scale 1 with zero operands give 0x01010103.
    return static_cast<uint32_t>(source1) | static_cast<uint32_t>(operand1) << 2 | static_cast<uint32_t>(operation) << 8 |
           static_cast<uint32_t>(source0) << 16 | static_cast<uint32_t>(operand0) << 18 | static_cast<uint32_t>(scale) << 24;
}

TextureCombinerWord ThreeArgumentWord(int selection, int source2, int operandSelection)
{
    // Bit 15 marks the three-argument form. The third source sits in bits 8 and 9, its operand
    // selection in 11 and 12, the operation selection in 13 and 14. Selection 1, source 3 and
    // operand selection 1 give 0x8000 + 0x2000 + 0x800 + 0x300 = 0xab00.
    return 0x8000u | static_cast<uint32_t>(source2) << 8 | static_cast<uint32_t>(operandSelection) << 11 |
           static_cast<uint32_t>(selection) << 13;
}
} // namespace

TEST_F(CombinerWordTest, TwoArgumentWordsCarryTheirOperationAndNoThirdArgument)
{
    const struct
    {
        TextureCombinerWord word;
        int operation, operands[3], sources[3], scale;
    } cases[] = {
        {0x00000100, 1, {0, 0, 0}, {0, 0, 0}, 0},
        {TwoArgumentWord(9, 0x2a, 3, 0x15, 2, 1), 9, {0x2a, 0x15, 0}, {3, 2, 0}, 1},
        {TwoArgumentWord(0, 1, 3, 0, 1, 2), 0, {1, 0, 0}, {3, 1, 0}, 2},
        {TwoArgumentWord(7, 63, 0, 63, 3, 255), 7, {63, 63, 0}, {0, 3, 0}, 255},
        // The pass defaults: replace by the texture, and by the texture's alpha.
        {0x01010000, 0, {0, 0, 0}, {1, 0, 0}, 1},
        {0x01050004, 0, {1, 1, 0}, {1, 0, 0}, 1},
        // "Combine Texture * Primary": texture times the vertex colour.
        {0x01010103, 1, {0, 0, 0}, {1, 3, 0}, 1},
        // Codes above 9 are read as they are: the device rejects them.
        {TwoArgumentWord(0x7f, 0, 0, 0, 0, 4), 0x7f, {0, 0, 0}, {0, 0, 0}, 4},
    };
    for (const auto& c : cases)
    {
        // A two-argument word must decode the same, and silently, whether pass-through is on or
        // off.
        for (bool passThrough : {false, true})
        {
            LogCapture log;
            const DecodedCombiner d = DecodeCombinerWord(c.word, passThrough);
            EXPECT_EQ(d.operation, c.operation) << std::hex << c.word;
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ(d.operands[i], c.operands[i]) << std::hex << c.word << " argument " << i;
                EXPECT_EQ(d.sources[i], c.sources[i]) << std::hex << c.word << " argument " << i;
            }
            EXPECT_EQ(d.scale, c.scale) << std::hex << c.word;
            EXPECT_EQ(log.CountMessage("Combiner function not supported by OpenGLES, defaulting to LERP!"), 0u);
        }
    }
}

TEST_F(CombinerWordTest, ThreeArgumentWordsSelectTheirOperationAndThirdArgument)
{
    // The expected third operand is twice the operand selection plus one, so selections 0 to 3
    // give 1, 3, 5 and 7.
    const struct
    {
        const char* what;
        TextureCombinerWord word;
        bool passThrough;
        int operation, source2, operand2;
        bool logged;
    } cases[] = {
        {"blend by the texture's alpha", ThreeArgumentWord(0, 1, 0), false, kCombinerLerp, 1, 1, false},
        {"multiply-add, one minus the vertex colour's alpha", ThreeArgumentWord(1, 3, 1), false, kCombinerMultiplyAdd, 3, 3,
         false},
        {"multiply-subtract, bare constant", ThreeArgumentWord(3, 2, 2), true, kCombinerMultiplySubtract, 2, 5, false},
        {"both operand bits", ThreeArgumentWord(0, 0, 3), false, kCombinerLerp, 0, 7, false},
        {"selection 2 becomes the blend on OpenGL ES", ThreeArgumentWord(2, 0, 2), false, kCombinerLerp, 0, 5, true},
        {"selection 2 passes through to Metal", ThreeArgumentWord(2, 0, 2), true, 10, 0, 5, false},
        {"bit 10 is ignored", ThreeArgumentWord(0, 1, 1) | 0x400, false, kCombinerLerp, 1, 3, false},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        // Starting from -1, which no case expects, shows that the decoder really wrote the outputs
        // checked below.
        int operation = -1, operands[3] = {-1, -1, -1}, sources[3] = {-1, -1, -1}, scale = -1;
        // The builder leaves the top byte zero; the added 0x02000000 puts scale 2 there, so the
        // scale is checked in this form too.
        DecodeCombinerWord(c.word | 0x02000000, operation, operands, sources, scale, c.passThrough);
        EXPECT_EQ(operation, c.operation) << c.what;
        EXPECT_EQ(operands[2], c.operand2) << c.what;
        EXPECT_EQ(sources[2], c.source2) << c.what;
        EXPECT_EQ(scale, 2) << c.what;
        if (c.logged)
        {
            EXPECT_TRUE(log.HasError("Combiner function not supported by OpenGLES, defaulting to LERP!")) << c.what;
            EXPECT_EQ(log.CountMessage("Combiner function not supported by OpenGLES, defaulting to LERP!"), 1u) << c.what;
        }
        else
        {
            EXPECT_EQ(log.CountMessage("Combiner function not supported by OpenGLES, defaulting to LERP!"), 0u) << c.what;
        }
    }
}

TEST_F(CombinerWordTest, DevicesRejectUnknownOperationsWithTheirOwnText)
{
    // In this table 9 is still accepted and 10 is refused. 10 is also what selection 2 decodes to
    // when it is passed through, so its refusal is left to the device check.
    const struct
    {
        int operation;
        CombinerDevice device;
        bool accepted;
        const char* error;
    } cases[] = {
        {10, kCombinerDeviceMetal, false, "Error: Unknown combiner operation 10\n"},
        {10, kCombinerDeviceGLES20, false, "Error: Unsupported combiner operation 10\n"},
        {200, kCombinerDeviceGLES20, false, "Error: Unsupported combiner operation 200\n"},
        {9, kCombinerDeviceMetal, true, nullptr},
        {0, kCombinerDeviceGLES20, true, nullptr},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(CheckCombinerOperation(c.operation, c.device), c.accepted) << c.operation;
        if (c.error != nullptr)
        {
            EXPECT_TRUE(log.HasError(c.error)) << c.operation;
        }
        else
        {
            // Other errors may be in the log, so an accepted operation is only required to leave
            // no message about a combiner operation.
            for (const std::string& error : log.Errors())
                EXPECT_EQ(error.find("combiner operation"), std::string::npos) << c.operation;
        }
    }
}

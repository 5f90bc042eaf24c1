#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <vector>
#include "Runtime/Core/Utilities/BlockCopy.h"

namespace
{
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 256;
} // namespace

// Sizes on both sides of the cut between the plain copy and the large ones,
// with tails of every kind, at destination and source offsets that put the
// lines anywhere, through the machine's own rule, with streaming from the
// cut on, with none (by the string copy and by stores asked ahead), and
// streaming at every size: every byte arrives and nothing around the
// destination changes.
TEST(BlockCopyTest, CopiesEveryByteAndNothingOutsideTheDestination)
{
    constexpr size_t kCut = size_t{256} << 10;
    const size_t sizes[] = {0, 1, 63, 64, 4096 + 7, kCut - 1, kCut, kCut + 1, kCut + 63, kCut + 64, 720000, 1 << 20};
    const size_t offsets[] = {0, 1, 8, 31, 63};
    enum class Rule { Machine, StreamFromCut, StringStores, AskingAhead, PastCaches };
    const auto copy = [](Rule rule, uint8_t* destination, const uint8_t* source, size_t size) {
        if (rule == Rule::Machine)
            CopyIntoFreshBlock(destination, source, size);
        else if (rule == Rule::PastCaches)
            CopyPastCaches(destination, source, size);
        else
            CopyIntoFreshBlockBy(FreshBlockRule{rule == Rule::StreamFromCut ? kCut : SIZE_MAX, rule == Rule::StringStores},
                                 destination, source, size);
    };
    for (Rule rule : {Rule::Machine, Rule::StreamFromCut, Rule::StringStores, Rule::AskingAhead, Rule::PastCaches})
    {
        for (size_t size : sizes)
        {
            std::vector<uint8_t> source(size + 64);
            for (size_t i = 0; i < source.size(); ++i)
                source[i] = static_cast<uint8_t>((i * 131u + 7u) ^ (i >> 8));
            for (size_t destinationOffset : offsets)
            {
                for (size_t sourceOffset : {size_t{0}, size_t{5}})
                {
                    std::vector<uint8_t> block(kGuardBytes + destinationOffset + size + kGuardBytes, kGuard);
                    uint8_t* destination = block.data() + kGuardBytes + destinationOffset;
                    copy(rule, destination, source.data() + sourceOffset, size);
                    SCOPED_TRACE(testing::Message() << "rule " << static_cast<int>(rule) << ", size " << size
                                                    << ", destination offset " << destinationOffset
                                                    << ", source offset " << sourceOffset);
                    size_t wrong = 0;
                    for (size_t i = 0; i < size; ++i)
                        wrong += destination[i] != source[sourceOffset + i];
                    EXPECT_EQ(wrong, 0u);
                    size_t touched = 0;
                    for (uint8_t* p = block.data(); p < destination; ++p)
                        touched += *p != kGuard;
                    for (uint8_t* p = destination + size; p < block.data() + block.size(); ++p)
                        touched += *p != kGuard;
                    EXPECT_EQ(touched, 0u);
                }
            }
        }
    }
}

// A block filled slice by slice, in slices of uneven sizes, whichever copy
// the block's size picks: it ends up equal to the source, and nothing around
// it changes (a slice asking ahead across its end must not write there).
TEST(BlockCopyTest, FillerCopiesSliceBySliceAndNothingOutsideTheBlock)
{
    constexpr size_t kCut = size_t{256} << 10;
    const size_t sizes[] = {100, kCut - 1, kCut + 1, (size_t{1} << 20) + 5};
    const size_t slices[] = {1, 63, 4096, 4096 + 13};
    const FreshBlockRule rules[] = {{SIZE_MAX, false}, {SIZE_MAX, true}, {kCut, false}, {0, true}};
    for (size_t size : sizes)
    {
        std::vector<uint8_t> source(size);
        for (size_t i = 0; i < size; ++i)
            source[i] = static_cast<uint8_t>((i * 37u + 11u) ^ (i >> 9));
        for (size_t slice : slices)
        {
            if (slice == 1 && size > kCut)
                continue; // a million one-byte copies say nothing the others do not
            for (const FreshBlockRule& rule : rules)
            {
                std::vector<uint8_t> block(kGuardBytes + size + kGuardBytes, kGuard);
                uint8_t* destination = block.data() + kGuardBytes;
                FreshBlockFiller filler(destination, size, rule);
                for (size_t at = 0; at < size; at += slice)
                    filler.Copy(at, source.data() + at, std::min(slice, size - at));
                SCOPED_TRACE(testing::Message() << "size " << size << ", slice " << slice << ", streamed from "
                                                << rule.smallestStreamed << ", string stores " << rule.stringStores);
                EXPECT_TRUE(std::equal(source.begin(), source.end(), destination));
                size_t touched = 0;
                for (uint8_t* p = block.data(); p < destination; ++p)
                    touched += *p != kGuard;
                for (uint8_t* p = destination + size; p < block.data() + block.size(); ++p)
                    touched += *p != kGuard;
                EXPECT_EQ(touched, 0u);
            }
        }
    }
}

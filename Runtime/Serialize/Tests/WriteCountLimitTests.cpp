// Counts and sizes the streamed form's signed 32-bit fields cannot hold:
// refused with a logged error and a failed write, never written wrapped.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/UnbackedAddressRange.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// What one write produced: whether Finish reported success, and the bytes.
struct CountLimitWrite
{
    bool finished = false;
    std::vector<uint8_t> bytes;
};

// Finish runs before the sink's length is taken, and its answer is stored rather than asserted
// here. A refused write therefore still hands its bytes back, and the tests can check both the
// failure and what was written.
CountLimitWrite WriteWithCountLimit(const std::function<void(BinaryWriteTransfer&)>& body)
{
    BlockMemoryCacheWriter sink;
    BinaryWriteTransfer transfer(0, sink);
    transfer.GetWriter().Begin(sink);
    body(transfer);
    CountLimitWrite result;
    result.finished = transfer.GetWriter().Finish();
    result.bytes.resize(sink.GetFileLength());
    // The bytes are read back through the sink's own blocks, so the block size passed here has to
    // be the one the sink divided them by.
    MemoryCacherReadBlocks source(sink.GetCacheBlocks(), static_cast<int32_t>(result.bytes.size()),
                                  BlockMemoryCacheWriter::kBlockSize);
    source.ReadRange(result.bytes.data(), 0, result.bytes.size());
    return result;
}

// Copies the four bytes out, since the offset need not be aligned for an int32_t. There is no
// bounds check: callers first assert that the result holds 8 bytes, then read at 0 and 4.
int32_t CountLimitWordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// 2147483648. The widening comes before the addition because INT32_MAX + 1 would overflow as an
// int.
const size_t kCountLimitFirstRefused = static_cast<size_t>(INT32_MAX) + 1;
} // namespace

TEST(WriteCountLimit, CountsUpToTheFieldsLimitAreWrittenAndLargerOnesRefused)
{
    struct Case
    {
        size_t count;
        bool fits;
    };
    const Case cases[] = {
        {0, true},
        {1, true},
        {static_cast<size_t>(INT32_MAX), true},
        {kCountLimitFirstRefused, false},       // would read back negative
        {static_cast<size_t>(UINT32_MAX), false},
        {static_cast<size_t>(UINT32_MAX) + 1, false}, // would read back as 0
        {SIZE_MAX, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        TestSupport::LogCapture log;
        // Starts as the opposite of the expected answer, so the comparison below fails if the body
        // never runs.
        bool accepted = !c.fits;
        const int32_t after = 0x1234567;
        const CountLimitWrite written = WriteWithCountLimit([&](BinaryWriteTransfer& transfer) {
            accepted = transfer.WriteCount(c.count);
            transfer.WriteValue(after);
        });
        EXPECT_EQ(accepted, c.fits);
        EXPECT_EQ(written.finished, c.fits);
        // Four bytes of count and four of the marker value. The assertion ends the test on any
        // other size, because the two reads below rely on it.
        ASSERT_EQ(written.bytes.size(), 8u);
        // A refused count is written as 0, so what follows stays readable.
        EXPECT_EQ(CountLimitWordAt(written.bytes, 0), c.fits ? static_cast<int32_t>(c.count) : 0);
        EXPECT_EQ(CountLimitWordAt(written.bytes, 4), after);
        if (c.fits)
        {
            EXPECT_EQ(log.Count(), 0u);
        }
        else
        {
            // Has to be an assertion that stops the test: the failure message below reads entry 0,
            // which must exist.
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_TRUE(log.HasError("Cannot serialize " + std::to_string(c.count) +
                                     " elements into 'MemoryStream': at most 2147483647 fit the serialized form"))
                << log.Entries()[0].message;
        }
    }
}

TEST(WriteCountLimit, EngineArraysTooLongForTheirCountAreRefusedBeforeAnyElementIsRead)
{
    // 4294967304 bytes, enough for the longest case below, 2^32 + 5 one-byte elements. The shift
    // needs a 64-bit size_t.
    const size_t largest = (size_t(1) << 32) + 8;
    TestSupport::UnbackedAddressRange reservation(largest);
    // Failing to get the range says nothing about the writer, so the test is skipped instead of
    // failed.
    if (reservation.Start() == nullptr)
        GTEST_SKIP() << "no address space for a borrowed array of " << largest << " bytes";
    struct Case
    {
        const char* what;
        size_t elements;
        std::function<void(BinaryWriteTransfer&, size_t)> write;
    };
    // Both lambdas hold the reservation by reference, so it has to be declared before the cases
    // that store them and outlive every write.
    auto writeBytes = [&](BinaryWriteTransfer& transfer, size_t elements) {
        DynamicArray<uint8_t> array(kMemSerialization);
        reservation.LendTo(array, elements);
        transfer.Transfer(array);
    };
    auto writeFlags = [&](BinaryWriteTransfer& transfer, size_t elements) {
        DynamicArray<bool> array(kMemSerialization);
        reservation.LendTo(array, elements);
        transfer.Transfer(array);
    };
    // The wrapping cases catch a limit check made after narrowing to 32 bits: 2^32 would then look
    // like 0, 2^32 + 5 like 5 and 2^32 + 1 like 1, all of them acceptable counts. The first case,
    // 2^31, would turn negative instead.
    const Case cases[] = {
        {"bytes, one past the largest count", kCountLimitFirstRefused, writeBytes},
        {"bytes, a count that wraps to 0", size_t(1) << 32, writeBytes},
        {"bytes, a count that wraps to 5", (size_t(1) << 32) + 5, writeBytes},
        {"bools, element by element", (size_t(1) << 32) + 1, writeFlags},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestSupport::LogCapture log;
        const int32_t after = 77;
        const CountLimitWrite written = WriteWithCountLimit([&](BinaryWriteTransfer& transfer) {
            c.write(transfer, c.elements);
            transfer.WriteValue(after);
        });
        EXPECT_FALSE(written.finished) << "reported as written";
        // Just the zero count and the marker: no element and no padding may come between them.
        ASSERT_EQ(written.bytes.size(), 8u);
        EXPECT_EQ(CountLimitWordAt(written.bytes, 0), 0);
        EXPECT_EQ(CountLimitWordAt(written.bytes, 4), after);
        EXPECT_TRUE(log.HasError("Cannot serialize " + std::to_string(c.elements) +
                                 " elements into 'MemoryStream': at most 2147483647 fit the serialized form"));
    }
}

TEST(WriteCountLimit, NegativeDataBlockSizeIsRefusedAndWrittenAsEmpty)
{
    TestSupport::LogCapture log;
    const uint8_t source[4] = {1, 2, 3, 4};
    const CountLimitWrite written = WriteWithCountLimit([&](BinaryWriteTransfer& transfer) {
        // A byte count of 3 GB taken as a signed 32-bit value.
        const int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(3u << 30));
        // The value is 3221225472 - 4294967296 = -1073741824, the number the logged message must
        // show. Both calls receive it: the size has to come out as 0 and the byte call has to add
        // nothing, as the source holds only 4 bytes.
        transfer.WriteTypelessSize(wrapped);
        transfer.WriteTypelessBytes(wrapped, source);
        transfer.WriteValue(int32_t(9));
    });
    EXPECT_FALSE(written.finished);
    ASSERT_EQ(written.bytes.size(), 8u);
    EXPECT_EQ(CountLimitWordAt(written.bytes, 0), 0);
    EXPECT_EQ(CountLimitWordAt(written.bytes, 4), 9);
    EXPECT_TRUE(log.HasError("Cannot serialize a data block of negative size -1073741824 into 'MemoryStream'"));
}

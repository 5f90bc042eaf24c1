/*
 * Times reading controller data back from a binary stream: a whole controller into reserved or
 * growing memory, and one large scalar array by block or by element. The data is built and written
 * to bytes once, then wrapped in PalvicStoredBytes, whose ReadWith streams it from the start on
 * each call. An allocator handed over as the transfer's user data supplies the memory for the
 * arrays being read, so it must be set before Transfer. The timed lambdas create their own
 * allocator, so taking and freeing its blocks is part of the measurement.
 */
#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/RecordTransfer.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

// Reading the compiled controller records; "ratio" = measured / baseline.
namespace
{
std::vector<uint8_t> PalvicControllerBytes(palvic::ControllerConstant& controller, palvic::memory::Allocator& allocator)
{
    return WriteBytes(0, [&](BinaryWriteTransfer& transfer) {
        transfer.SetUserData(&allocator);
        transfer.Transfer(controller);
    });
}

// Stored bytes as a file's object data, set up once so that every timed read
// streams from it without copying it first.
class PalvicStoredBytes
{
public:
    // Leaves at least 16 zero bytes after the data and rounds the block to a multiple of 4: 10
    // bytes give (10 + 19) / 4 * 4 = 28. m_Size keeps the unpadded size.
    explicit PalvicStoredBytes(const std::vector<uint8_t>& bytes)
        : m_Block((bytes.size() + 16 + 3) / 4 * 4, 0), m_Size(bytes.size())
    {
        std::copy(bytes.begin(), bytes.end(), m_Block.begin());
        // Points into this object's own vector, so the object is passed by reference; a copy would
        // still point at the buffer of the first.
        m_Blocks[0] = m_Block.data();
    }

    // Source and transfer are built anew on each call, so repeated reads start at byte 0. The
    // callback must finish its reading before it returns, as End follows at once.
    template<class Read>
    void ReadWith(Read&& read)
    {
        MemoryCacherReadBlocks source(m_Blocks, static_cast<int32_t>(m_Block.size()), m_Block.size());
        BinaryReadTransfer transfer(0);
        // The reader is given the unpadded size, while the source covers the whole padded block.
        transfer.GetReader().Begin(source, 0, m_Size);
        read(transfer);
        transfer.GetReader().End();
    }

private:
    std::vector<uint8_t> m_Block;
    uint8_t* m_Blocks[1] = {};
    size_t m_Size;
};

// Reads the bytes as a controller constant into `allocator`, reserved to
// `reserve` bytes first (0: not reserved).
void ReadPalvicController(PalvicStoredBytes& bytes, palvic::memory::ChainedAllocator& allocator, size_t reserve)
{
    // Reserved before Construct, so that the controller itself comes out of the reserved block
    // along with its arrays.
    allocator.Reserve(reserve);
    palvic::ControllerConstant* controller = allocator.Construct<palvic::ControllerConstant>(8);
    bytes.ReadWith([&](BinaryReadTransfer& transfer) {
        transfer.SetUserData(static_cast<palvic::memory::Allocator*>(&allocator));
        transfer.Transfer(*controller);
    });
    benchmark::DoNotOptimize(controller);
}

// A controller stored in about 1 MiB read into one block of its exact size against
// the same read into 4096-byte blocks taken as it goes.
void BM_PalvicControllerReservedVsGrowing(benchmark::State& state)
{
    palvic::memory::ChainedAllocator built(1 << 24);
    palvic::ControllerConstant* controller =
        palvictest::ControllerConstantBuilder(built).Build(palvictest::LargeControllerSpec(4, 264, 5));
    const std::vector<uint8_t> bytes = PalvicControllerBytes(*controller, built);
    std::vector<uint8_t> buffer(bytes.size() * 4 + 64);
    // Moves up to the next address divisible by 16: an address ending in 8 skips 8 bytes, an
    // aligned one skips none thanks to the outer remainder. At most 15 bytes go, which the 16
    // subtracted below cover.
    uint8_t* start = buffer.data() + (16 - reinterpret_cast<uintptr_t>(buffer.data()) % 16) % 16;
    palvic::memory::InPlaceAllocator measure(start, buffer.size() - 16);
    // The trial read makes the same Construct and Transfer calls as the timed one, so its used
    // bytes are the size to reserve.
    palvic::ControllerConstant* measured = measure.Construct<palvic::ControllerConstant>(8);
    ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) {
        transfer.SetUserData(static_cast<palvic::memory::Allocator*>(&measure));
        transfer.Transfer(*measured);
    });
    const size_t exact = measure.UsedBytes();
    state.counters["stream_bytes"] = static_cast<double>(bytes.size());
    state.counters["constant_bytes"] = static_cast<double>(exact);
    PalvicStoredBytes stored(bytes);
    // Written by the lambdas and reported as counters, to show how many blocks each way of reading
    // took.
    size_t reservedBlocks = 0;
    size_t growingBlocks = 0;
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            palvic::memory::ChainedAllocator allocator(4096);
            ReadPalvicController(stored, allocator, exact);
            reservedBlocks = allocator.BlockCount();
        },
        [&] {
            palvic::memory::ChainedAllocator allocator(4096);
            ReadPalvicController(stored, allocator, 0);
            growingBlocks = allocator.BlockCount();
        });
    state.counters["reserved_blocks"] = static_cast<double>(reservedBlocks);
    state.counters["growing_blocks"] = static_cast<double>(growingBlocks);
    TestSupport::ReportAgainstBaseline(state, result, 1, 1e6, "reserved_us", "growing_us");
}
BENCHMARK(BM_PalvicControllerReservedVsGrowing)->UseManualTime()->Iterations(30);

// 262144 values, which is 1 MiB at 4 bytes each.
constexpr uint32_t kPalvicScalarCount = 1 << 18;

// A stored array of 32-bit scalars read with one block copy against the
// same array read one value at a time, into the same reserved allocator.
void BM_PalvicScalarArrayBlockVsElements(benchmark::State& state)
{
    palvic::memory::ChainedAllocator built(1 << 21);
    palvic::OffsetArray<uint32_t> source;
    source.m_Count = kPalvicScalarCount;
    uint32_t* values = static_cast<uint32_t*>(built.Allocate(4 * kPalvicScalarCount, 4));
    // Unsigned arithmetic wraps, and since the multiplier is odd no two elements are equal.
    for (uint32_t i = 0; i < kPalvicScalarCount; ++i)
        values[i] = i * 2654435761u;
    source.m_Data.Set(values);
    const std::vector<uint8_t> bytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) { transfer.Transfer(source); });
    PalvicStoredBytes stored(bytes);
    uint32_t checksum = 0;
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            palvic::memory::ChainedAllocator allocator(4096);
            allocator.Reserve(4 * kPalvicScalarCount);
            palvic::OffsetArray<uint32_t> array;
            stored.ReadWith([&](BinaryReadTransfer& transfer) {
                transfer.SetUserData(static_cast<palvic::memory::Allocator*>(&allocator));
                transfer.Transfer(array);
            });
            // Using the last element ties the read to a result that is kept. It has to be fetched
            // here, while the allocator that owns the elements is still alive.
            checksum += array[kPalvicScalarCount - 1];
        },
        [&] {
            palvic::memory::ChainedAllocator allocator(4096);
            allocator.Reserve(4 * kPalvicScalarCount);
            palvic::OffsetArray<uint32_t> array;
            stored.ReadWith([&](BinaryReadTransfer& transfer) {
                // The count precedes the elements in the stream, so it is read first and sizes the
                // allocation.
                const int32_t count = transfer.ReadArrayCount(4);
                uint32_t* elements = static_cast<uint32_t*>(allocator.Allocate(4 * static_cast<size_t>(count), 4));
                for (int32_t i = 0; i < count; ++i)
                    transfer.ReadValue(elements[i]);
                // Transfer fills in the count and the data pointer on the other side; here both
                // are set by hand so that the array can be indexed the same way.
                array.m_Count = static_cast<uint32_t>(count);
                array.m_Data.Set(elements);
            });
            checksum += array[kPalvicScalarCount - 1];
        });
    benchmark::DoNotOptimize(checksum);
    TestSupport::ReportAgainstBaseline(state, result, kPalvicScalarCount, 1e9, "block_ns", "elements_ns");
}
BENCHMARK(BM_PalvicScalarArrayBlockVsElements)->UseManualTime()->Iterations(50);
} // namespace

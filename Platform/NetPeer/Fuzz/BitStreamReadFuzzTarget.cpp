// Fuzz entry over bit-stream reads: the input is both the stream and the
// program. Each step reads a 3-bit operation from the stream, then that read;
// a read that fails must leave the read position where it stood.
#include <cstdint>
#include <cstdlib>
#include "Platform/NetPeer/BitStream.h"
#include "Platform/NetPeer/NetPeer.h"

namespace
{
// Ends the process when a property is broken, since a fuzzer records a crash as a finding while a
// returned value would go unnoticed.
void BitStreamFuzzCheck(bool holds)
{
    if (!holds)
        std::abort();
}

template<class T>
void BitStreamFuzzRead(BitStream& stream)
{
    const uint32_t before = stream.GetReadOffset();
    T value = 0;
    const bool read = stream.Read(value);
    // A successful read must consume exactly the width of T, 32 bits for int32_t, and a failed one
    // nothing.
    BitStreamFuzzCheck(stream.GetReadOffset() == before + (read ? sizeof(T) * 8 : 0));
    BitStreamFuzzCheck(read || value == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The cap keeps the narrowing to 32 bits lossless and the bit count small: 65536 bytes are
    // 524288 bits.
    if (size > 1 << 16)
        return 0;
    BitStream stream(data, static_cast<uint32_t>(size), false);
    uint8_t scratch[40];
    // Each pass consumes at least the three operation bits, so the loop ends on every input; one
    // or two leftover bits are ignored.
    while (stream.GetNumberOfUnreadBits() >= 3)
    {
        uint8_t operation = 0;
        stream.ReadBits(&operation, 3, true);
        const uint32_t before = stream.GetReadOffset();
        switch (operation)
        {
        case 0:
        {
            bool flag = false;
            const bool read = stream.Read(flag);
            BitStreamFuzzCheck(stream.GetReadOffset() == before + (read ? 1 : 0));
            break;
        }
        case 1:
            BitStreamFuzzRead<uint8_t>(stream);
            break;
        case 2:
            BitStreamFuzzRead<int32_t>(stream);
            break;
        case 3:
        {
            float value = 0;
            if (!stream.Read(value))
                BitStreamFuzzCheck(stream.GetReadOffset() == before);
            break;
        }
        case 4:
            BitStreamFuzzRead<uint64_t>(stream);
            break;
        case 5:
        {
            uint8_t count = 0;
            if (!stream.ReadBits(&count, 8, true))
                return 0;
            const uint32_t bits = count; // up to 255 bits: 32 bytes
            // Taken after the count byte, because `before` lies 8 bits earlier and would not
            // match.
            const uint32_t at = stream.GetReadOffset();
            // The count's lowest bit also picks the alignment: 13 reads 13 bits right aligned, 12
            // reads 12 left aligned.
            const bool read = stream.ReadBits(scratch, bits, (count & 1) != 0);
            BitStreamFuzzCheck(stream.GetReadOffset() == at + (read ? bits : 0));
            break;
        }
        case 6:
        {
            SystemAddress address;
            const bool read = ReadRelayAddress(stream, address);
            // Four address bytes and a two-byte port.
            BitStreamFuzzCheck(stream.GetReadOffset() == before + (read ? 48 : 0));
            break;
        }
        default:
            stream.AlignReadToByteBoundary();
            BitStreamFuzzCheck(stream.GetReadOffset() % 8 == 0 || stream.GetReadOffset() == stream.GetNumberOfBitsUsed());
            break;
        }
    }
    return 0;
}

// Fuzz entry over state-stream reads: the first byte picks the number of
// previous-image bytes taken from the input, the rest is the stream. A
// program in the stream's first bits says which value comes next; every
// value is read plain and in delta mode, and the image the delta reader
// builds must hold exactly the values it handed out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Platform/NetPeer/BitStream.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Network/StateStreamPacker.h"

namespace
{
void StateStreamFuzzCheck(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 16)
        return 0;
    const size_t previousSize = std::min<size_t>(data[0], size - 1);
    const uint8_t* previous = data + 1;
    const uint8_t* body = data + 1 + previousSize;
    const uint32_t bodySize = static_cast<uint32_t>(size - 1 - previousSize);

    BitStream program(body, bodySize, false);
    BitStream plainStream(body, bodySize, false);
    BitStream deltaStream(body, bodySize, false);
    std::vector<uint8_t> image;
    std::vector<uint8_t> expected;
    auto expect = [&expected](const void* value, size_t bytes) {
        const uint8_t* raw = static_cast<const uint8_t*>(value);
        expected.insert(expected.end(), raw, raw + bytes);
    };
    {
        // The delta reader's image is complete once its pass ends: until then
        // it keeps the room the previous image's size made.
        StateStreamPacker plain(plainStream, true);
        StateStreamPacker delta(deltaStream, &image, previous, static_cast<int32_t>(previousSize), true);
        for (int step = 0; step < 64; ++step)
        {
            uint8_t kind = 0;
            if (!program.ReadBits(&kind, 3, true))
                break;
            switch (kind)
            {
            case 0:
            {
                float a = 0, b = 0;
                plain.Serialize(a, 0.1f);
                delta.Serialize(b, 0.1f);
                expect(&b, 4);
                break;
            }
            case 1:
            {
                bool a = false, b = false;
                plain.Serialize(a);
                delta.Serialize(b);
                const uint8_t stored = b ? 1 : 0;
                expect(&stored, 1);
                break;
            }
            case 2:
            {
                int32_t a = 0, b = 0;
                plain.Serialize(a);
                delta.Serialize(b);
                expect(&b, 4);
                break;
            }
            case 3:
            {
                uint8_t a = 0, b = 0;
                plain.Serialize(a);
                delta.Serialize(b);
                expect(&b, 1);
                break;
            }
            case 4:
            {
                NetworkViewID a, b;
                plain.Serialize(a);
                delta.Serialize(b);
                const uint32_t fields[3] = {b.GetLevelPrefix(), b.GetID(), b.GetType()};
                expect(fields, sizeof(fields));
                StateStreamFuzzCheck(b.GetType() <= 1);
                break;
            }
            case 5:
            {
                Vector3f a, b;
                plain.Serialize(a, 0.01f);
                delta.Serialize(b, 0.01f);
                expect(&b, sizeof(b));
                break;
            }
            case 6:
            {
                Quaternionf a(0, 0, 0, 1), b(0, 0, 0, 1);
                plain.Serialize(a, 0.01f);
                delta.Serialize(b, 0.01f);
                expect(&b, sizeof(b));
                break;
            }
            default:
            {
                uint8_t bytes[16];
                int32_t length = step % 17;
                plain.Serialize(bytes, length);
                break;
            }
            }
        }
    }
    StateStreamFuzzCheck(image == expected);
    return 0;
}

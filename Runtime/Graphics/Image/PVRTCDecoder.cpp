#include "Runtime/Graphics/Image/PVRTCDecoder.h"
#include <algorithm>
#include "Runtime/Graphics/Image/ETC2Decoder.h"

namespace
{
// A block's colour with red, green and blue in 5 bits and alpha in 4 bits.
struct Colour
{
    int r, g, b, a;
};

struct Block
{
    uint32_t modulation;
    uint32_t colour;
};

// Weights (in eighths of the way from colour A to colour B) of the 2-bit
// modulation values, and of the punch-through mode of 4-bit blocks.
constexpr int kStandardWeights[4] = {0, 3, 5, 8};
constexpr int kPunchThroughWeights[4] = {0, 4, 4, 8};

// Larger sides would overflow the block arithmetic; no device takes them.
constexpr int kMaxPVRTCEdge = 1 << 15;

bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

int Log2(int powerOfTwo)
{
    int bits = 0;
    while ((1 << bits) < powerOfTwo)
        ++bits;
    return bits;
}

// Widening by repeating the top bits keeps 0 at 0 and full at full.
int Widen4To5(int value)
{
    return (value << 1) | (value >> 3);
}

int Widen3To5(int value)
{
    return (value << 2) | (value >> 1);
}

// Colour B: the high half of the colour word.
Colour UnpackColourB(uint32_t word)
{
    const uint32_t c = word >> 16;
    if (c & 0x8000)
        return {static_cast<int>((c >> 10) & 31), static_cast<int>((c >> 5) & 31), static_cast<int>(c & 31), 15};
    return {Widen4To5((c >> 8) & 15), Widen4To5((c >> 4) & 15), Widen4To5(c & 15), static_cast<int>((c >> 12) & 7) * 2};
}

// Colour A: the low half of the colour word; its bit 0 is the block's mode,
// so its blue has one bit less than colour B's.
Colour UnpackColourA(uint32_t word)
{
    const uint32_t c = word & 0xFFFF;
    if (c & 0x8000)
        return {static_cast<int>((c >> 10) & 31), static_cast<int>((c >> 5) & 31), Widen4To5((c >> 1) & 15), 15};
    return {Widen4To5((c >> 8) & 15), Widen4To5((c >> 4) & 15), Widen3To5((c >> 1) & 7), static_cast<int>((c >> 12) & 7) * 2};
}

uint32_t ReadLittleEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

class PVRTCImage
{
public:
    PVRTCImage(bool twoBitsPerPixel, int width, int height, const uint8_t* source, size_t sourceLength)
        : m_TwoBits(twoBitsPerPixel), m_BlockShift(twoBitsPerPixel ? 3 : 2), m_BlockWidth(1 << m_BlockShift),
          m_BlockHeight(4),
          m_BlocksX(std::max(width / m_BlockWidth, 2)), m_BlocksY(std::max(height / m_BlockHeight, 2)),
          m_MortonBits(Log2(std::min(m_BlocksX, m_BlocksY))), m_Source(source), m_SourceLength(sourceLength)
    {
    }

    // Whether the source holds every block of the grid.
    bool SourceCoversGrid() const
    {
        return static_cast<size_t>(m_BlocksX) * static_cast<size_t>(m_BlocksY) * 8 <= m_SourceLength;
    }
    int VirtualWidth() const { return m_BlocksX * m_BlockWidth; }
    int VirtualHeight() const { return m_BlocksY * m_BlockHeight; }

    void Decode(int width, int height, int destWidth, uint8_t* destination) const
    {
        int cachedCellX = -1;
        int cachedCellY = -1;
        int cachedX[2] = {0, 0};
        int cachedY[2] = {0, 0};
        Block blocks[4] = {};
        Colour colourA[4] = {};
        Colour colourB[4] = {};
        // Every size here is a power of two: masks and shifts do the wrapping
        // and dividing.
        const int areaShift = m_BlockShift + 2;
        const int wrapX = VirtualWidth() - 1;
        const int wrapY = VirtualHeight() - 1;
        for (int y = 0; y < height; ++y)
        {
            // Block colours sit at block centres: the four blocks around a
            // pixel are found half a block up and to the left of it.
            const int shiftedY = (y - m_BlockHeight / 2) & wrapY;
            const int cellY = shiftedY >> 2;
            const int fractionY = shiftedY & 3;
            uint8_t* row = destination + static_cast<size_t>(y) * destWidth * 4;
            for (int x = 0; x < width; ++x)
            {
                const int shiftedX = (x - m_BlockWidth / 2) & wrapX;
                const int cellX = shiftedX >> m_BlockShift;
                const int fractionX = shiftedX & (m_BlockWidth - 1);
                if (cellX != cachedCellX || cellY != cachedCellY)
                {
                    cachedX[0] = cellX;
                    cachedX[1] = (cellX + 1) % m_BlocksX;
                    cachedY[0] = cellY;
                    cachedY[1] = (cellY + 1) % m_BlocksY;
                    for (int i = 0; i < 4; ++i)
                    {
                        blocks[i] = ReadBlock(cachedX[i & 1], cachedY[i >> 1]);
                        colourA[i] = UnpackColourA(blocks[i].colour);
                        colourB[i] = UnpackColourB(blocks[i].colour);
                    }
                    cachedCellX = cellX;
                    cachedCellY = cellY;
                }
                const int weights[4] = {(m_BlockWidth - fractionX) * (m_BlockHeight - fractionY),
                                        fractionX * (m_BlockHeight - fractionY),
                                        (m_BlockWidth - fractionX) * fractionY, fractionX * fractionY};
                int a[4];
                int b[4];
                Blend(colourA, weights, areaShift, a);
                Blend(colourB, weights, areaShift, b);

                // The pixel's own block is one of the four around it.
                const int ownX = x >> m_BlockShift;
                const int ownY = y >> 2;
                const Block& own = blocks[(ownX == cachedX[0] ? 0 : 1) + (ownY == cachedY[0] ? 0 : 2)];
                bool punchThroughAlpha = false;
                const int weight = ModulationWeight(own, x, y, punchThroughAlpha);
                uint8_t* out = row + static_cast<size_t>(x) * 4;
                for (int channel = 0; channel < 4; ++channel)
                    out[channel] = static_cast<uint8_t>(a[channel] + (b[channel] - a[channel]) * weight / 8);
                if (punchThroughAlpha)
                    out[3] = 0;
            }
        }
    }

private:
    // Blends four block colours and widens the result to 8 bits per channel.
    // The weights sum to the block's area, 1 << areaShift.
    static void Blend(const Colour colours[4], const int weights[4], int areaShift, int out[4])
    {
        int r = 0, g = 0, b = 0, a = 0;
        for (int i = 0; i < 4; ++i)
        {
            r += colours[i].r * weights[i];
            g += colours[i].g * weights[i];
            b += colours[i].b * weights[i];
            a += colours[i].a * weights[i];
        }
        const int channels[3] = {r, g, b};
        for (int i = 0; i < 3; ++i)
        {
            const int scaled = (channels[i] * 8) >> areaShift; // 5 bits, scaled to 0..248
            out[i] = scaled + scaled / 32;
        }
        const int scaledAlpha = (a * 16) >> areaShift; // 4 bits, scaled to 0..240
        out[3] = scaledAlpha + scaledAlpha / 16;
    }

    int MortonIndex(int blockX, int blockY) const
    {
        int index = 0;
        for (int bit = 0; bit < m_MortonBits; ++bit)
        {
            index |= ((blockY >> bit) & 1) << (2 * bit);
            index |= ((blockX >> bit) & 1) << (2 * bit + 1);
        }
        const int rest = m_BlocksX > m_BlocksY ? blockX : blockY;
        return index | ((rest >> m_MortonBits) << (2 * m_MortonBits));
    }

    Block ReadBlock(int blockX, int blockY) const
    {
        const size_t offset = static_cast<size_t>(MortonIndex(blockX, blockY)) * 8;
        return {ReadLittleEndian32(m_Source + offset), ReadLittleEndian32(m_Source + offset + 4)};
    }

    // The weight of pixel (x, y) of the image, which lies in `block`.
    int ModulationWeight(const Block& block, int x, int y, bool& punchThroughAlpha) const
    {
        const int localX = x & (m_BlockWidth - 1);
        const int localY = y & 3;
        const bool modeBit = (block.colour & 1) != 0;
        if (!m_TwoBits)
        {
            const int value = static_cast<int>((block.modulation >> (2 * (localY * 4 + localX))) & 3);
            punchThroughAlpha = modeBit && value == 2;
            return modeBit ? kPunchThroughWeights[value] : kStandardWeights[value];
        }
        if (!modeBit || ((localX ^ localY) & 1) == 0)
            return StoredWeight2bpp(block, localX, localY);
        // The other half of the checkerboard averages its stored neighbours.
        const int left = NeighbourWeight2bpp(x - 1, y);
        const int right = NeighbourWeight2bpp(x + 1, y);
        const int up = NeighbourWeight2bpp(x, y - 1);
        const int down = NeighbourWeight2bpp(x, y + 1);
        if ((block.modulation & 1) == 0)
            return (left + right + up + down + 2) / 4;
        if (block.modulation & (1u << 20))
            return (up + down + 1) / 2;
        return (left + right + 1) / 2;
    }

    int NeighbourWeight2bpp(int x, int y) const
    {
        x = (x + VirtualWidth()) % VirtualWidth();
        y = (y + VirtualHeight()) % VirtualHeight();
        return StoredWeight2bpp(ReadBlock(x / m_BlockWidth, y / m_BlockHeight), x % m_BlockWidth, y % m_BlockHeight);
    }

    // The weight a 2-bit block stores for one of its pixels: one bit per pixel
    // in the direct mode, two bits per checkerboard pixel otherwise. Values 0
    // and 10 of the checkerboard lend their low bits to the averaging flags and
    // repeat their high bits there instead (value 10 only in the two-way modes).
    static int StoredWeight2bpp(const Block& block, int localX, int localY)
    {
        if ((block.colour & 1) == 0)
            return ((block.modulation >> (localY * 8 + localX)) & 1) ? 8 : 0;
        const int index = localY * 4 + localX / 2;
        int value = static_cast<int>((block.modulation >> (2 * index)) & 3);
        // Bit 0 always selects the averaging; bit 20 only when bit 0 is set
        // (it then chooses vertical over horizontal).
        if (index == 0 || (index == 10 && (block.modulation & 1) != 0))
            value = (value & 2) ? 3 : 0;
        return kStandardWeights[value];
    }

    bool m_TwoBits;
    int m_BlockShift;
    int m_BlockWidth;
    int m_BlockHeight;
    int m_BlocksX;
    int m_BlocksY;
    int m_MortonBits;
    const uint8_t* m_Source;
    size_t m_SourceLength;
};
} // namespace

bool DecompressPVRTCImage(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceLength,
                          int destWidth, int destHeight, uint8_t* destination)
{
    if (format < PVRTC_RGB2 || format > PVRTC_RGBA4)
        return false;
    if (source == nullptr)
        sourceLength = 0;
    if (destination == nullptr || destWidth <= 0 || destHeight <= 0 || !IsPowerOfTwo(width) ||
        !IsPowerOfTwo(height) || width > kMaxPVRTCEdge || height > kMaxPVRTCEdge)
        return false;
    const PVRTCImage image(format == PVRTC_RGB2 || format == PVRTC_RGBA2, width, height, source, sourceLength);
    // Every block of the grid is read: a source cut short is refused whole.
    if (!image.SourceCoversGrid())
        return false;
    image.Decode(std::min(width, destWidth), std::min(height, destHeight), destWidth, destination);
    return true;
}

bool DecompressPVRTC(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceLength,
                     int destWidth, int destHeight, uint8_t* destination)
{
    switch (format)
    {
    case PVRTC_RGB2:
    case PVRTC_RGBA2:
    case PVRTC_RGB4:
    case PVRTC_RGBA4:
        return DecompressPVRTCImage(format, width, height, source, sourceLength, destWidth, destHeight, destination);
    case ETC2_RGB:
    case ETC2_RGBA1:
    case ETC2_RGBA8:
        if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || destWidth <= 0 ||
            destHeight <= 0)
            return false;
        if (format == ETC2_RGB)
            DecompressETC2RGB(destination, source, sourceLength, width, height, destWidth, destHeight);
        else if (format == ETC2_RGBA1)
            DecompressETC2RGBA1(destination, source, sourceLength, width, height, destWidth, destHeight);
        else
            DecompressETC2RGBA8(destination, source, sourceLength, width, height, destWidth, destHeight);
        return true;
    default: return false;
    }
}

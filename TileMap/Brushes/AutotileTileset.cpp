#include <array>
#include "TileMap/Brushes/OrientationUtility.h"
#include "TileMap/Brushes/Tileset.h"

namespace
{
constexpr int32_t kN = 0x02, kW = 0x08, kE = 0x10, kS = 0x40;
constexpr int32_t kNW = 0x01, kNE = 0x04, kSW = 0x20, kSE = 0x80;

// The corners a combination of edges allows: a corner joins only when both
// edges beside it do.
constexpr int32_t AllowedCorners(int32_t edges)
{
    int32_t corners = 0;
    if ((edges & kN) && (edges & kW))
        corners |= kNW;
    if ((edges & kN) && (edges & kE))
        corners |= kNE;
    if ((edges & kS) && (edges & kW))
        corners |= kSW;
    if ((edges & kS) && (edges & kE))
        corners |= kSE;
    return corners;
}

constexpr int32_t EdgesOfCode(int32_t code)
{
    return ((code & 1) ? kN : 0) | ((code & 2) ? kW : 0) | ((code & 4) ? kE : 0) | ((code & 8) ? kS : 0);
}

// Our atlas: the first sixteen pieces are the edge combinations (north,
// west, east, south as bits 0-3 of the piece number) with every allowed
// corner joined, so piece 15 is the full interior piece 0xFF, the default;
// pieces 16-46 are the remaining corner variants in ascending mask order.
constexpr std::array<int32_t, 47> MakeTable()
{
    std::array<int32_t, 47> table{};
    int32_t count = 0;
    for (int32_t code = 0; code < 16; ++code)
    {
        const int32_t edges = EdgesOfCode(code);
        table[static_cast<size_t>(count++)] = edges | AllowedCorners(edges);
    }
    for (int32_t mask = 0; mask < 256; ++mask)
    {
        const int32_t edges = mask & 0x5A;
        const int32_t corners = mask & 0xA5;
        if ((corners & ~AllowedCorners(edges)) != 0 || corners == AllowedCorners(edges))
            continue;
        table[static_cast<size_t>(count++)] = mask;
    }
    return table;
}

constexpr std::array<int32_t, 47> kMaskTable = MakeTable();
static_assert(kMaskTable[AutotileTileset::kDefaultPieceIndex] == 0xFF, "the default piece is the full interior");
static_assert(kMaskTable[46] != 0, "all 47 pieces are listed");
} // namespace

void AutotileTileset::ctor()
{
    LayoutFlag = true;
    Tileset::ctor();
}

Durnex::Ref<System::String> AutotileTileset::get_KindText()
{
    return Durnex::NewString("Autotile Tileset");
}

const int32_t* AutotileTileset::MaskTable()
{
    return kMaskTable.data();
}

int32_t AutotileTileset::IndexOfMask(int32_t mask)
{
    for (int32_t i = 0; i < kPieceCount; ++i)
    {
        if (kMaskTable[static_cast<size_t>(i)] == mask)
            return i;
    }
    return -1;
}

int32_t AutotileTileset::MaskAt(int32_t index)
{
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(kPieceCount) ? kMaskTable[static_cast<size_t>(index)] : -1;
}

int32_t AutotileTileset::FindBestMaskIndex(int32_t mask)
{
    const int32_t exact = IndexOfMask(mask);
    if (exact >= 0)
        return exact;
    int32_t best = kDefaultPieceIndex;
    int32_t bestEdges = 2;
    int32_t bestCorners = 0;
    for (int32_t i = 0; i < kPieceCount; ++i)
    {
        const int32_t entry = kMaskTable[static_cast<size_t>(i)];
        const int32_t edges = OrientationUtility::CountMatchingOrthogonal(entry, mask);
        const int32_t corners = OrientationUtility::CountMatchingDiagonal(entry, mask);
        if (edges > bestEdges || (edges == bestEdges && corners > bestCorners))
        {
            best = i;
            bestEdges = edges;
            bestCorners = corners;
        }
    }
    return best;
}

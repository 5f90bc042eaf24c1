/*
 * Turns, compares and prints 8-neighbour masks, and builds such a mask from the tiles around a
 * cell. The turns go through Permute, which moves bits by a table, and the canonical form, the
 * list of rotations and the rotation test are built on repeated clockwise turns. GetNeighbourMask
 * reads the coalescing settings from the brush, tests the eight surrounding cells against them and
 * turns the result by the tile's rotation. Nothing is kept between calls.
 */
#include "TileMap/Brushes/OrientationUtility.h"
#include "TileMap/Brushes/OrientedBrush.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/TileData.h"
#include "TileMap/TileSystem.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"

namespace
{
// Where each source bit goes, per kind of turn.
constexpr int kClockwise[8] = {2, 4, 7, 1, 6, 0, 3, 5};
// The inverse of kClockwise: north (bit 1) goes to 4 there, and entry 4 here leads back to 1.
// Changing one table means changing the other, or RotateMaskBack stops undoing RotateMask.
constexpr int kCounterClockwise[8] = {5, 3, 0, 6, 1, 7, 4, 2};
constexpr int kHalfTurn[8] = {7, 6, 5, 4, 3, 2, 1, 0};
// Bits 1, 3, 4 and 6, the four sides; kCornerBits holds the other four, 0, 2, 5 and 7.
constexpr int32_t kEdgeBits = 0x5A;
constexpr int32_t kCornerBits = 0xA5;

int32_t Permute(int32_t mask, const int (&to)[8])
{
    // Built from zero and only from bits 0 to 7, so anything set above bit 7 is dropped.
    int32_t result = 0;
    for (int bit = 0; bit < 8; ++bit)
    {
        if ((mask & (1 << bit)) != 0)
            result |= 1 << to[bit];
    }
    return result;
}

int32_t CountZeroBits(int32_t difference, int32_t bits)
{
    // The difference has a 1 where two masks disagree, so inverting it leaves a 1 where they
    // agree, and bits limits the count to sides or corners. Masks 0x5A and 0x1A differ in 0x40
    // only, which gives 3 matching sides.
    return __builtin_popcount(static_cast<uint32_t>(~difference & bits));
}
} // namespace

namespace OrientationUtility
{
int32_t RotateMask(int32_t mask, int32_t quarterTurns)
{
    switch (quarterTurns)
    {
        case 1:
            return Permute(mask, kCounterClockwise);
        case 2:
            return Permute(mask, kHalfTurn);
        case 3:
            return Permute(mask, kClockwise);
        default:
            return mask;
    }
}

int32_t RotateMaskBack(int32_t mask, int32_t quarterTurns)
{
    // With one quarter turn RotateMask takes 2 (north) to 8 (west), and this takes 8 back to 2.
    switch (quarterTurns)
    {
        case 1:
            return Permute(mask, kClockwise);
        case 2:
            return Permute(mask, kHalfTurn);
        case 3:
            return Permute(mask, kCounterClockwise);
        default:
            return mask;
    }
}

int32_t RotateClockwise(int32_t mask)
{
    return Permute(mask, kClockwise);
}

int32_t GetCanonicalMask(int32_t mask)
{
    int32_t best = mask;
    int32_t rotated = mask;
    // Three turns reach the remaining rotations; a fourth would return to the start. Mask 1 runs
    // through 4, 128 and 32, so its canonical mask is 128.
    for (int i = 0; i < 3; ++i)
    {
        rotated = RotateClockwise(rotated);
        if (rotated > best)
            best = rotated;
    }
    return best;
}

Durnex::Ref<Durnex::Array<int32_t>> GetRotatedMasks(int32_t mask)
{
    int32_t found[4];
    int32_t count = 0;
    int32_t current = GetCanonicalMask(mask);
    // Symmetric masks come round early, so repeats are left out. Mask 2 gives 64, 8, 2, 16; mask
    // 24 (west and east) gives 66, 24; mask 255 gives itself alone. The position in this list
    // later serves as the rotation of an orientation.
    for (int i = 0; i < 4; ++i, current = RotateClockwise(current))
    {
        bool listed = false;
        for (int32_t j = 0; j < count; ++j)
            listed = listed || found[j] == current;
        if (!listed)
            found[count++] = current;
    }
    Durnex::Ref<Durnex::Array<int32_t>> masks = Durnex::Array<int32_t>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*masks)[i] = found[i];
    return masks;
}

bool IsRotationOf(int32_t a, int32_t b)
{
    // The first pass compares b unturned, so a mask counts as a rotation of itself.
    int32_t rotated = b;
    for (int i = 0; i < 4; ++i, rotated = RotateClockwise(rotated))
    {
        if (a == rotated)
            return true;
    }
    return false;
}

Durnex::Ref<System::String> MaskToText(int32_t mask)
{
    // The unsigned cast turns negative values into large ones, so this one test rejects them too.
    if (static_cast<uint32_t>(mask) >= 256u)
        Durnex::ThrowArgumentOutOfRangeException("mask");
    std::string text(8, '0');
    for (int bit = 0; bit < 8; ++bit)
    {
        if ((mask & (1 << bit)) != 0)
            text[static_cast<size_t>(bit)] = '1';
    }
    return Durnex::NewString(text.c_str());
}

int32_t MaskFromText(Durnex::Ref<System::String> text)
{
    // Lenient, unlike MaskToText: characters after the eighth are ignored, a short text leaves the
    // higher bits clear, and anything other than '1' counts as 0. "01" gives 2.
    const std::string utf8 = Durnex::StringToUtf8(text);
    int32_t mask = 0;
    for (size_t i = 0; i < utf8.size() && i < 8; ++i)
    {
        if (utf8[i] == '1')
            mask |= 1 << i;
    }
    return mask;
}

int32_t CountMatchingOrthogonal(int32_t a, int32_t b)
{
    return CountZeroBits(a ^ b, kEdgeBits);
}

int32_t CountMatchingDiagonal(int32_t a, int32_t b)
{
    return CountZeroBits(a ^ b, kCornerBits);
}
} // namespace OrientationUtility

namespace
{
// The coalescing settings of the brushes that have them.
struct Coalescing
{
    CoalesceMode mode = CoalesceMode::None;
    bool ignoreRotation = false;
    Durnex::Ref<System::Collections::Generic::HashSet<int32_t>> groups;
};

Coalescing CoalescingOf(const Durnex::Ref<Brush>& brush)
{
    // A brush of none of the three types keeps the mode None, which makes GetNeighbourMask return
    // 0 without looking at any cell.
    Coalescing settings;
    if (Durnex::Ref<AutotileBrush> autotile = Durnex::As<AutotileBrush>(brush); autotile.Get() != nullptr)
    {
        settings.mode = autotile->Coalesce;
        settings.ignoreRotation = autotile->IgnoreRotation;
        if (UsesCoalescingGroups(settings.mode))
            settings.groups = autotile->get_CoalesceGroups();
    }
    else if (Durnex::Ref<OrientedBrush> oriented = Durnex::As<OrientedBrush>(brush); oriented.Get() != nullptr)
    {
        settings.mode = oriented->Coalesce;
        settings.ignoreRotation = oriented->IgnoreRotation;
        if (UsesCoalescingGroups(settings.mode))
            settings.groups = oriented->get_CoalesceGroups();
    }
    else if (Durnex::Ref<AliasBrush> alias = Durnex::As<AliasBrush>(brush); alias.Get() != nullptr)
    {
        settings.mode = alias->Coalesce;
        settings.ignoreRotation = alias->IgnoreRotation;
        if (UsesCoalescingGroups(settings.mode))
            settings.groups = alias->get_CoalesceGroups();
    }
    return settings;
}
} // namespace

int32_t OrientationUtility::GetNeighbourMask(Durnex::Ref<TileSystem> system, int32_t row, int32_t column, Durnex::Ref<Brush> brush,
                                             int32_t rotation)
{
    const Coalescing settings = CoalescingOf(brush);
    if (settings.mode == CoalesceMode::None)
        return 0;
    int32_t mask = 0;
    int32_t bit = 0;
    // Stepped by offsets, so that a cell at the int limit neither wraps round
    // to the grid's far side nor keeps the loop from ending.
    for (int32_t dr = -1; dr <= 1; ++dr)
    {
        for (int32_t dc = -1; dc <= 1; ++dc)
        {
            if (dr == 0 && dc == 0)
                continue;
            // The bit is used up before any test can skip the cell, so a neighbour off the grid or
            // without a tile doesn't shift the meaning of the bits after it.
            const int32_t flag = 1 << bit++;
            const int64_t r64 = int64_t{row} + dr;
            const int64_t c64 = int64_t{column} + dc;
            if (r64 < 0 || r64 >= system->RowCount || c64 < 0 || c64 >= system->ColumnCount)
                continue;
            const int32_t r = static_cast<int32_t>(r64);
            const int32_t c = static_cast<int32_t>(c64);
            Durnex::Ref<TileData> tile = system->GetTile(r, c);
            // Unless rotation is ignored, a neighbour can join only when it was painted with the
            // same rotation as this tile.
            if (tile.Get() == nullptr || !tile->brush || !(settings.ignoreRotation || tile->get_PaintedRotation() == rotation))
                continue;
            // Identity of the brush object decides what is own; two brushes with equal settings
            // are still different.
            const bool own = tile->brush.Get() == brush.Get();
            bool joins = false;
            switch (settings.mode)
            {
                case CoalesceMode::Own: joins = own; break;
                case CoalesceMode::Other: joins = !own; break;
                case CoalesceMode::Any: joins = true; break;
                case CoalesceMode::Groups: joins = settings.groups->Contains(tile->brush->Group); break;
                case CoalesceMode::OwnAndGroups: joins = own || settings.groups->Contains(tile->brush->Group); break;
                default: break;
            }
            if (joins)
                mask |= flag;
        }
    }
    // Turns the mask from grid directions into those of the painted tile. With rotation 1, a
    // joining neighbour to the north (2) is reported as west (8).
    return RotateMask(mask, rotation);
}

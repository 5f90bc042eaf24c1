// The painting utility's shapes, fill rate, cell painting and flood fill.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <vector>
#include "Platform/ScriptRuntime/ScriptStack.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/MathValues.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/Brushes/OrientationUtility.h"
#include "TileMap/Chunk.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/TileData.h"
#include "TileMap/TileSystem.h"

using Durnex::Ref;
using CellList = PaintingUtility::CellList;
using CellSet = System::Collections::Generic::HashSet<TileIndex>;
using CellStack = System::Collections::Generic::Stack<TileIndex>;

const char* const PaintingUtility::kFloodFillBrokenTileText = "The flood fill starts on a tile whose brush is missing; nothing was painted.";

namespace
{
// The scratch the operations share (made on first use).
struct Scratch
{
    Ref<CellList> line;
    Ref<CellList> nozzle; // nozzle offsets, and the filter's output
    Ref<CellList> shape;
    Ref<CellSet> set;
    Ref<CellList> single;
    Ref<CellStack> stack;
};
Scratch s_Scratch;
int32_t s_FloodFillLimit = PaintingUtility::kDefaultFloodFillLimit;

Scratch& Lists()
{
    if (s_Scratch.line.Get() == nullptr)
    {
        s_Scratch.line = Durnex::New<CellList>();
        s_Scratch.nozzle = Durnex::New<CellList>();
        s_Scratch.shape = Durnex::New<CellList>();
        s_Scratch.set = Durnex::New<CellSet>(Ref<System::Collections::Generic::EqualityComparer<TileIndex>>(TileIndex::get_Comparer()));
        s_Scratch.single = Durnex::New<CellList>();
        s_Scratch.stack = Durnex::New<CellStack>();
    }
    return s_Scratch;
}

// The filter's output list (the nozzle list is free again by then).
Ref<CellList> FilterOutput()
{
    return Lists().nozzle;
}

// Ends the bulk edit however the painting leaves.
struct BulkEdit
{
    explicit BulkEdit(const Ref<TileSystem>& system) : system(system) { system->BeginBulkEdit(); }
    ~BulkEdit() noexcept(false)
    {
        // An exception passing through must still close the edit; one from
        // the close itself then gives way to the first.
        if (std::uncaught_exceptions() > 0)
        {
            try
            {
                system->EndBulkEdit();
            }
            catch (...)
            {
            }
        }
        else
            system->EndBulkEdit();
    }
    Ref<TileSystem> system;
};

// The most cells one list holds: its array of cells must stay under the
// int-sized limit of a script array.
constexpr int64_t kMaxListCells = (INT32_MAX - System::Array::kElementsOffset) / sizeof(TileIndex);

// A shape with no grid to clip to whose cells no list can hold raises the
// out-of-memory exception before the target changes, instead of filling
// memory for minutes first. `least` is the fewest cells the shape adds.
void RefuseMoreCellsThanAListHolds(const Ref<CellList>& target, int64_t least)
{
    const int64_t held = target.Get() != nullptr ? target->get_Count() : 0;
    if (least > kMaxListCells - held)
        Durnex::ThrowOutOfMemoryException();
}

// Every line cell shifted by every offset, each cell once, in first-seen order.
void Thicken(const Ref<CellList>& target, const Ref<CellList>& line, const Ref<CellList>& offsets)
{
    target->Clear();
    Scratch& lists = Lists();
    lists.set->Clear();
    for (int32_t i = 0; i < line->get_Count(); ++i)
    {
        const TileIndex cell = line->get_Item(i);
        for (int32_t j = 0; j < offsets->get_Count(); ++j)
        {
            const TileIndex shifted = cell + offsets->get_Item(j);
            if (lists.set->Add(shifted))
                target->Add(shifted);
        }
    }
    lists.set->Clear();
}

void AddSpan(const Ref<CellList>& target, int32_t row, int32_t fromColumn, int32_t toColumn)
{
    PaintingUtility::AddLine(target, TileIndex{row, fromColumn}, TileIndex{row, toColumn});
}
} // namespace

// ---- Shapes -------------------------------------------------------------------------

void PaintingUtility::AddLine(Ref<CellList> target, TileIndex from, TileIndex to)
{
    // Held wide: ends far apart differ by more than an int holds.
    const int64_t dx = std::abs(int64_t{to.column} - from.column);
    const int64_t dy = std::abs(int64_t{to.row} - from.row);
    RefuseMoreCellsThanAListHolds(target, std::max(dx, dy) + 1);
    const int32_t stepColumn = from.column < to.column ? 1 : -1;
    const int32_t stepRow = from.row < to.row ? 1 : -1;
    int64_t err = dx - dy;
    TileIndex cell = from;
    for (;;)
    {
        target->Add(cell);
        if (cell == to)
            return;
        const int64_t e2 = 2 * err;
        if (e2 > -dy)
        {
            err -= dy;
            cell.column += stepColumn;
        }
        if (e2 < dx)
        {
            err += dx;
            cell.row += stepRow;
        }
    }
}

void PaintingUtility::Line(Ref<CellList> target, TileIndex from, TileIndex to)
{
    RefuseMoreCellsThanAListHolds(
        Ref<CellList>(), std::max(std::abs(int64_t{to.column} - from.column), std::abs(int64_t{to.row} - from.row)) + 1);
    target->Clear();
    AddLine(target, from, to);
}

void PaintingUtility::ThickLine(Ref<CellList> target, TileIndex from, TileIndex to, Ref<CellList> offsets)
{
    Scratch& lists = Lists();
    Line(lists.line, from, to);
    Thicken(target, lists.line, offsets);
}

void PaintingUtility::FillCircle(Ref<CellList> target, TileIndex center, int32_t radius)
{
    // At least the cells with |row| + |column| <= r, each added once or more.
    const int64_t reach = std::max(radius - 1, 0);
    RefuseMoreCellsThanAListHolds(Ref<CellList>(), 2 * reach * reach + 2 * reach + 1);
    target->Clear();
    const int32_t r0 = center.row;
    const int32_t c0 = center.column;
    const int32_t r = std::max(radius - 1, 0);
    AddLine(target, TileIndex{r0 + r, c0}, TileIndex{r0 - r, c0});
    int32_t x = 0;
    int32_t y = r;
    int32_t d = 1 - r;
    for (;;)
    {
        AddSpan(target, r0 - x, c0 + y, c0 - y);
        if (x >= y)
            break;
        const int32_t oldY = y;
        const bool negative = d < 0;
        if (!negative)
            y -= 1;
        AddSpan(target, r0 + y, c0 + x + 1, c0 - x - 1);
        AddSpan(target, r0 - y, c0 + x + 1, c0 - x - 1);
        AddSpan(target, r0 + x + 1, c0 + y, c0 - y);
        d += negative ? 2 * x + 3 : 2 * (x - oldY) + 5;
        x += 1;
    }
}

void PaintingUtility::CircleOutline(Ref<CellList> target, TileIndex center, int32_t radius)
{
    // Eight cells a step, and the steps run at least until x reaches r / 2.
    const int64_t reach = std::max(radius - 1, 0);
    RefuseMoreCellsThanAListHolds(Ref<CellList>(), 4 + 8 * ((reach + 1) / 2));
    target->Clear();
    const int32_t r0 = center.row;
    const int32_t c0 = center.column;
    const int32_t r = std::max(radius - 1, 0);
    target->Add(TileIndex{r0 + r, c0});
    target->Add(TileIndex{r0 - r, c0});
    target->Add(TileIndex{r0, c0 + r});
    target->Add(TileIndex{r0, c0 - r});
    int32_t x = 0;
    int32_t y = r;
    int32_t d = 1 - r;
    while (x < y)
    {
        const int32_t oldY = y;
        const bool negative = d < 0;
        if (!negative)
            y -= 1;
        target->Add(TileIndex{r0 + y, c0 + x + 1});
        target->Add(TileIndex{r0 + y, c0 - x - 1});
        target->Add(TileIndex{r0 - y, c0 + x + 1});
        target->Add(TileIndex{r0 - y, c0 - x - 1});
        target->Add(TileIndex{r0 + x + 1, c0 + y});
        target->Add(TileIndex{r0 + x + 1, c0 - y});
        target->Add(TileIndex{r0 - x - 1, c0 + y});
        target->Add(TileIndex{r0 - x - 1, c0 - y});
        d += negative ? 2 * x + 3 : 2 * (x - oldY) + 5;
        x += 1;
    }
}

void PaintingUtility::FillSquare(Ref<CellList> target, TileIndex center, int32_t size)
{
    const int32_t n = std::max(1, size);
    RefuseMoreCellsThanAListHolds(Ref<CellList>(), int64_t{n} * n);
    target->Clear();
    const int32_t o = -((n - 1) / 2);
    for (int32_t i = 0; i < n; ++i)
    {
        for (int32_t j = 0; j < n; ++j)
            target->Add(TileIndex{center.row + o + i, center.column + o + j});
    }
}

void PaintingUtility::SquareOutline(Ref<CellList> target, TileIndex center, int32_t size)
{
    const int32_t n = std::max(1, size);
    const int32_t e = n - 1;
    RefuseMoreCellsThanAListHolds(Ref<CellList>(), int64_t{n} + (n >= 2 ? n : 0) + (e > 1 ? 2 * (int64_t{e} - 1) : 0));
    target->Clear();
    const int32_t top = center.row - e / 2;
    const int32_t left = center.column - e / 2;
    for (int32_t i = 0; i < n; ++i)
    {
        target->Add(TileIndex{top, left + i});
        if (n >= 2)
            target->Add(TileIndex{top + e, left + i});
    }
    if (e > 1)
    {
        // Counted by offset: a bound of top + e - 1 at the int limit would
        // let the row wrap round and the loop never end.
        for (int32_t k = 1; k < e; ++k)
        {
            const int32_t row = top + k;
            target->Add(TileIndex{row, left});
            target->Add(TileIndex{row, left + e});
        }
    }
}

bool PaintingUtility::OrderByColumn(TileIndex& a, TileIndex& b)
{
    if (b.column < a.column)
    {
        std::swap(a, b);
        return true;
    }
    return false;
}

// ---- Steps --------------------------------------------------------------------------

float PaintingUtility::EaseInCubic(float t, float b, float c, float d)
{
    const float x = t / d;
    return c * x * x * x + b;
}

void PaintingUtility::ThinRandomly(Ref<CellList> list, int32_t percent)
{
    const int32_t count = list->get_Count();
    const float f = std::max(0.0025F, static_cast<float>(std::clamp(percent, 0, 100)) / 100.0F);
    const int32_t keep = static_cast<int32_t>(std::ceil(EaseInCubic(f, 0.0F, 1.0F, 1.0F) * static_cast<float>(count)));
    if (keep >= count)
        return;
    for (int32_t i = 0; i < keep; ++i)
    {
        const int32_t j = OrvelEngine::Random::RangeInt(i, count);
        const TileIndex kept = list->get_Item(j);
        list->set_Item(j, list->get_Item(i));
        list->set_Item(i, kept);
    }
    while (list->get_Count() > keep)
        list->RemoveAt(list->get_Count() - 1);
}

Ref<CellList> PaintingUtility::FilterCells(Ref<TileSystem> system, Ref<CellList> cells, PaintArgs args)
{
    Ref<CellList> output = FilterOutput();
    // The nozzle list doubles as the output: a caller's cells in it are read first.
    if (output.Get() == cells.Get())
        output = Lists().line;
    output->Clear();
    int32_t examined = 0;
    for (int32_t i = 0; i < cells->get_Count(); ++i)
    {
        const TileIndex cell = cells->get_Item(i);
        if (cell.row < 0 || cell.column < 0 || cell.row >= system->RowCount || cell.column >= system->ColumnCount)
            continue;
        ++examined;
        Ref<TileData> tile = system->GetTile(cell);
        bool keep;
        if (args.Brush.Get() == nullptr)
            keep = tile.Get() != nullptr;
        else
            keep = tile.Get() == nullptr || !tile->brush || tile->get_IsGameObjectMissing() || !args.PaintEmptyCellsOnly;
        if (keep)
            output->Add(cell);
    }
    if (examined > 0 && args.FillRatePercent <= 99)
        ThinRandomly(output, args.FillRatePercent);
    return output;
}

void PaintingUtility::PaintCells(Ref<TileSystem> system, Ref<CellList> cells, PaintArgs args)
{
    Ref<CellList> out = FilterCells(system, cells, args);
    if (out->get_Count() == 0)
        return;
    BulkEdit edit(system);
    int32_t rotation = args.Rotation;
    for (int32_t i = 0; i < out->get_Count(); ++i)
    {
        const TileIndex cell = out->get_Item(i);
        if (args.Brush.Get() != nullptr)
        {
            if (args.RandomizeRotation)
                rotation = OrvelEngine::Random::RangeInt(0, 4);
            args.Brush->Paint(system, cell.row, cell.column, rotation, 0);
        }
        else
            system->EraseTile(cell);
    }
    if (args.Brush.Get() != nullptr)
        ApplyVariations(system, out, args);
}

int32_t PaintingUtility::ResolveVariation(PaintArgs args, int32_t orientationMask)
{
    if (args.Brush.Get() == nullptr)
        return 0;
    if (args.Variation == Brush::kRandomVariation)
        return args.Brush->PickRandomVariation(orientationMask);
    if (args.VariationShift == 0)
        return args.Variation;
    const int32_t count = args.Brush->CountVariations(orientationMask);
    if (count == 0)
        return args.Variation + args.VariationShift;
    return ((args.Variation + args.VariationShift) % count + count) % count;
}

void PaintingUtility::ApplyVariations(Ref<TileSystem> system, Ref<CellList> cells, PaintArgs args)
{
    for (int32_t i = 0; i < cells->get_Count(); ++i)
    {
        const TileIndex cell = cells->get_Item(i);
        Ref<TileData> tile = system->GetTile(cell);
        if (tile.Get() == nullptr || !tile->brush)
            continue;
        const int32_t mask = OrientationUtility::GetNeighbourMask(system, cell.row, cell.column, tile->brush, tile->get_PaintedRotation());
        const uint8_t variation = static_cast<uint8_t>(ResolveVariation(args, mask));
        if (tile->get_Dirty() || tile->variationIndex == variation)
        {
            tile->variationIndex = variation;
            continue;
        }
        tile->variationIndex = variation;
        tile->set_Dirty(true);
        system->GetChunk(cell)->set_HasDirtyTiles(true);
    }
}

// ---- Painting shapes ----------------------------------------------------------------

namespace
{
// A shape's own raster runs when its box holds at most this many cells, or
// four times the grid's; beyond that only the grid's cells inside the box are
// looked at, so a radius or size far past the grid costs no more than the grid.
constexpr int64_t kRasterBoxCells = int64_t{1} << 22;
constexpr int64_t kRasterSideCells = int64_t{1} << 22;

// The rows and columns a shape spans, held wide: centre plus reach can pass the int range.
struct ShapeBox
{
    int64_t top;
    int64_t bottom;
    int64_t left;
    int64_t right;
};

bool RasterIsCheap(const Ref<TileSystem>& system, const ShapeBox& box)
{
    if (box.top < INT32_MIN || box.bottom > INT32_MAX || box.left < INT32_MIN || box.right > INT32_MAX)
        return false;
    const int64_t height = box.bottom - box.top + 1;
    const int64_t width = box.right - box.left + 1;
    if (height > kRasterSideCells || width > kRasterSideCells)
        return false;
    const int64_t gridCells = int64_t{std::max(system->RowCount, 0)} * std::max(system->ColumnCount, 0);
    return height * width <= std::max(kRasterBoxCells, 4 * gridCells);
}

// The box clipped to the grid; false when nothing of it is left.
bool ClipToGrid(const Ref<TileSystem>& system, ShapeBox& box)
{
    box.top = std::max<int64_t>(box.top, 0);
    box.left = std::max<int64_t>(box.left, 0);
    box.bottom = std::min<int64_t>(box.bottom, int64_t{system->RowCount} - 1);
    box.right = std::min<int64_t>(box.right, int64_t{system->ColumnCount} - 1);
    return box.top <= box.bottom && box.left <= box.right;
}

ShapeBox CircleBox(TileIndex center, int64_t r)
{
    return ShapeBox{center.row - r, center.row + r, center.column - r, center.column + r};
}

ShapeBox SquareBox(TileIndex center, int64_t n)
{
    const int64_t top = center.row - (n - 1) / 2;
    const int64_t left = center.column - (n - 1) / 2;
    return ShapeBox{top, top + n - 1, left, left + n - 1};
}

// The largest y >= 0 with a^2 + y^2 - y < r^2, or -1 when there is none: on
// row offset a the rasterised circle reaches y columns out (and its outline
// sits there). a and r are at most 2^31, so the squares stay inside int64.
int64_t CircleReach(int64_t a, int64_t r)
{
    const int64_t room = r * r - a * a; // y^2 - y must stay below it
    if (room <= 0)
        return -1;
    int64_t y = static_cast<int64_t>((1.0 + std::sqrt(static_cast<double>(room) * 4.0 - 3.0)) / 2.0);
    while (y > 0 && y * (y - 1) >= room)
        --y;
    while ((y + 1) * y < room)
        ++y;
    return y;
}

// The grid's cells of the filled circle or its outline, row by row, each once.
// The same cells the raster gives inside the grid.
void GridCellsOfCircle(const Ref<CellList>& target, const Ref<TileSystem>& system, TileIndex center, int64_t r, bool outline)
{
    target->Clear();
    ShapeBox box = CircleBox(center, r);
    if (!ClipToGrid(system, box))
        return;
    std::vector<int64_t> columnReach;
    if (outline)
    {
        for (int64_t column = box.left; column <= box.right; ++column)
            columnReach.push_back(CircleReach(std::abs(column - center.column), r));
    }
    for (int64_t row = box.top; row <= box.bottom; ++row)
    {
        const int64_t a = std::abs(row - center.row);
        const int64_t rowReach = CircleReach(a, r);
        for (int64_t column = box.left; column <= box.right; ++column)
        {
            const int64_t b = std::abs(column - center.column);
            bool inside;
            if (r == 0)
                inside = a == 0 && b == 0;
            else if (outline)
                inside = (a <= b && b == rowReach) || (b <= a && a == columnReach[static_cast<size_t>(column - box.left)]);
            else
                inside = a * a + b * b - std::max(a, b) < r * r;
            if (inside)
                target->Add(TileIndex{static_cast<int32_t>(row), static_cast<int32_t>(column)});
        }
    }
}

// The grid's cells of the filled square or its outline, row by row.
void GridCellsOfSquare(const Ref<CellList>& target, const Ref<TileSystem>& system, TileIndex center, int64_t n, bool outline)
{
    target->Clear();
    const ShapeBox whole = SquareBox(center, n);
    ShapeBox box = whole;
    if (!ClipToGrid(system, box))
        return;
    for (int64_t row = box.top; row <= box.bottom; ++row)
    {
        const bool edgeRow = row == whole.top || row == whole.bottom;
        for (int64_t column = box.left; column <= box.right; ++column)
        {
            if (!outline || edgeRow || column == whole.left || column == whole.right)
                target->Add(TileIndex{static_cast<int32_t>(row), static_cast<int32_t>(column)});
        }
    }
}

// A line whose walk is longer than this is clipped to the grid first.
constexpr int64_t kRasterLineCells = int64_t{1} << 16;

int64_t LineSteps(TileIndex from, TileIndex to)
{
    return std::max(std::abs(int64_t{to.column} - from.column), std::abs(int64_t{to.row} - from.row));
}

// The cells of the line from `from` to `to` inside the box, in the order the
// walk of AddLine gives them. That walk moves one cell along the longer axis
// every step, and after j steps it has moved ceil((2 j minor - major) /
// (2 major)) cells (at least 0) along the other, so only the steps whose
// cells can lie in the box are looked at. The products need 128 bits.
void LineCellsInBox(const Ref<CellList>& target, TileIndex from, TileIndex to, const ShapeBox& box)
{
    target->Clear();
    const int64_t dColumn = std::abs(int64_t{to.column} - from.column);
    const int64_t dRow = std::abs(int64_t{to.row} - from.row);
    const bool columnMajor = dColumn >= dRow;
    const int64_t major = columnMajor ? dColumn : dRow;
    const int64_t minor = columnMajor ? dRow : dColumn;
    const int64_t majorStart = columnMajor ? from.column : from.row;
    const int64_t minorStart = columnMajor ? from.row : from.column;
    const int64_t majorStep = (columnMajor ? from.column < to.column : from.row < to.row) ? 1 : -1;
    const int64_t minorStep = (columnMajor ? from.row < to.row : from.column < to.column) ? 1 : -1;
    const int64_t majorLow = columnMajor ? box.left : box.top;
    const int64_t majorHigh = columnMajor ? box.right : box.bottom;
    const int64_t minorLow = columnMajor ? box.top : box.left;
    const int64_t minorHigh = columnMajor ? box.bottom : box.right;
    // Steps whose major coordinate lies in the box.
    int64_t first = majorStep > 0 ? majorLow - majorStart : majorStart - majorHigh;
    int64_t last = majorStep > 0 ? majorHigh - majorStart : majorStart - majorLow;
    first = std::max<int64_t>(first, 0);
    last = std::min(last, major);
    for (int64_t j = first; j <= last; ++j)
    {
        int64_t moved = 0;
        if (major > 0)
        {
            const __int128 ahead = static_cast<__int128>(2) * j * minor - major;
            if (ahead > 0)
                moved = static_cast<int64_t>((ahead + 2 * major - 1) / (2 * major));
        }
        const int64_t minorAt = minorStart + moved * minorStep;
        if (minorAt < minorLow || minorAt > minorHigh)
            continue;
        const int64_t majorAt = majorStart + j * majorStep;
        const int64_t row = columnMajor ? minorAt : majorAt;
        const int64_t column = columnMajor ? majorAt : minorAt;
        target->Add(TileIndex{static_cast<int32_t>(row), static_cast<int32_t>(column)});
    }
}

// The grid's box, widened by how far the nozzle offsets reach.
ShapeBox GridBoxReachedBy(const Ref<TileSystem>& system, const Ref<CellList>& offsets)
{
    ShapeBox box{0, int64_t{system->RowCount} - 1, 0, int64_t{system->ColumnCount} - 1};
    for (int32_t i = 0; offsets.Get() != nullptr && i < offsets->get_Count(); ++i)
    {
        const TileIndex offset = offsets->get_Item(i);
        // A cell reaches the grid through offset o when cell + o lies in it.
        box.top = std::min(box.top, -int64_t{offset.row});
        box.bottom = std::max(box.bottom, int64_t{system->RowCount} - 1 - offset.row);
        box.left = std::min(box.left, -int64_t{offset.column});
        box.right = std::max(box.right, int64_t{system->ColumnCount} - 1 - offset.column);
    }
    return box;
}
} // namespace

void PaintingUtility::GridCellsOfLine(Ref<CellList> target, Ref<TileSystem> system, TileIndex from, TileIndex to)
{
    if (LineSteps(from, to) >= kRasterLineCells)
    {
        LineCellsInBox(target, from, to, GridBoxReachedBy(system, Ref<CellList>()));
        return;
    }
    Line(target, from, to);
    // Kept in place: the cells outside move out of the way of the others.
    const int32_t count = target->get_Count();
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const TileIndex cell = target->get_Item(i);
        if (system->InBounds(cell))
            target->set_Item(kept++, cell);
    }
    for (int32_t i = count - 1; i >= kept; --i)
        target->RemoveAt(i);
}

void PaintingUtility::PaintPoint(Ref<TileSystem> system, TileIndex index, PaintArgs args)
{
    Ref<CellList> single = Lists().single;
    single->Clear();
    single->Add(index);
    PaintCells(system, single, args);
}

void PaintingUtility::PaintLine(Ref<TileSystem> system, TileIndex from, TileIndex to, PaintArgs args)
{
    if (from == to)
    {
        PaintPoint(system, from, args);
        return;
    }
    OrderByColumn(from, to);
    Ref<CellList> shape = Lists().shape;
    if (LineSteps(from, to) < kRasterLineCells)
        Line(shape, from, to);
    else
        LineCellsInBox(shape, from, to, GridBoxReachedBy(system, Ref<CellList>()));
    PaintCells(system, shape, args);
}

void PaintingUtility::PaintLine(Ref<TileSystem> system, TileIndex from, TileIndex to, Ref<CellList> nozzle, PaintArgs args)
{
    const int32_t offsets = nozzle.Get() != nullptr ? nozzle->get_Count() : 0;
    if (offsets == 0)
        return;
    if (offsets == 1)
    {
        // A single nozzle cell paints the plain line; its offset is not applied.
        PaintLine(system, from, to, args);
        return;
    }
    OrderByColumn(from, to);
    Ref<CellList> shape = Lists().shape;
    if (LineSteps(from, to) < kRasterLineCells)
        ThickLine(shape, from, to, nozzle);
    else
    {
        // Line cells farther from the grid than the nozzle reaches paint nothing.
        LineCellsInBox(Lists().line, from, to, GridBoxReachedBy(system, nozzle));
        Thicken(shape, Lists().line, nozzle);
    }
    PaintCells(system, shape, args);
}

void PaintingUtility::PaintLineWithCircleNozzle(Ref<TileSystem> system, TileIndex from, TileIndex to, int32_t radius, PaintArgs args)
{
    Ref<CellList> nozzle = Lists().nozzle;
    FillCircle(nozzle, TileIndex{0, 0}, radius);
    PaintLine(system, from, to, nozzle, args);
}

void PaintingUtility::PaintLineWithSquareNozzle(Ref<TileSystem> system, TileIndex from, TileIndex to, int32_t size, PaintArgs args)
{
    Ref<CellList> nozzle = Lists().nozzle;
    FillSquare(nozzle, TileIndex{0, 0}, size);
    PaintLine(system, from, to, nozzle, args);
}

void PaintingUtility::PaintCircle(Ref<TileSystem> system, TileIndex center, int32_t radius, PaintArgs args)
{
    Ref<CellList> shape = Lists().shape;
    const int64_t r = std::max(radius - 1, 0);
    if (RasterIsCheap(system, CircleBox(center, r)))
        FillCircle(shape, center, radius);
    else
        GridCellsOfCircle(shape, system, center, r, false);
    PaintCells(system, shape, args);
}

void PaintingUtility::PaintCircleOutline(Ref<TileSystem> system, TileIndex center, int32_t radius, PaintArgs args)
{
    Ref<CellList> shape = Lists().shape;
    const int64_t r = std::max(radius - 1, 0);
    if (RasterIsCheap(system, CircleBox(center, r)))
        CircleOutline(shape, center, radius);
    else
        GridCellsOfCircle(shape, system, center, r, true);
    PaintCells(system, shape, args);
}

void PaintingUtility::PaintSquare(Ref<TileSystem> system, TileIndex center, int32_t size, PaintArgs args)
{
    Ref<CellList> shape = Lists().shape;
    const int64_t n = std::max(1, size);
    if (RasterIsCheap(system, SquareBox(center, n)))
        FillSquare(shape, center, size);
    else
        GridCellsOfSquare(shape, system, center, n, false);
    PaintCells(system, shape, args);
}

void PaintingUtility::PaintSquareOutline(Ref<TileSystem> system, TileIndex center, int32_t size, PaintArgs args)
{
    Ref<CellList> shape = Lists().shape;
    const int64_t n = std::max(1, size);
    if (RasterIsCheap(system, SquareBox(center, n)))
        SquareOutline(shape, center, size);
    else
        GridCellsOfSquare(shape, system, center, n, true);
    PaintCells(system, shape, args);
}

void PaintingUtility::PaintRectangle(Ref<TileSystem> system, TileIndex from, TileIndex to, bool filled, PaintArgs args)
{
    const int32_t lastRow = std::max(0, system->RowCount - 1);
    const int32_t lastColumn = std::max(0, system->ColumnCount - 1);
    const int32_t top = std::clamp(std::min(from.row, to.row), 0, lastRow);
    const int32_t bottom = std::clamp(std::max(from.row, to.row), 0, lastRow);
    const int32_t left = std::clamp(std::min(from.column, to.column), 0, lastColumn);
    const int32_t right = std::clamp(std::max(from.column, to.column), 0, lastColumn);
    Ref<CellList> shape = Lists().shape;
    shape->Clear();
    for (int32_t row = top; row <= bottom; ++row)
    {
        for (int32_t column = left; column <= right; ++column)
        {
            if (filled || row == top || row == bottom || column == left || column == right)
                shape->Add(TileIndex{row, column});
        }
    }
    PaintCells(system, shape, args);
}

// ---- Flood fill ---------------------------------------------------------------------

namespace
{
uint64_t CellKey(TileIndex cell)
{
    return uint64_t{static_cast<uint32_t>(cell.row)} << 32 | static_cast<uint32_t>(cell.column);
}

// Row and column counts read from a damaged file can reach past the chunks:
// such a cell would be painted into the slot of another cell, so the fill
// raises the index error there instead of spreading into them.
void RaiseUnlessTheChunksHoldTheCell(const TileSystem& system, TileIndex cell)
{
    if (system.Chunks.Get() == nullptr)
        return;
    const int32_t chunkColumn = Durnex::Divide(cell.column, system.ChunkWidth);
    const int32_t chunk = system.ChunkIndexOf(cell);
    if (chunkColumn >= system.ChunkColumns || chunk < 0 || chunk >= system.Chunks->Length())
        Durnex::ThrowIndexOutOfRangeException();
}
} // namespace

int32_t PaintingUtility::get_FloodFillLimit()
{
    return s_FloodFillLimit;
}

void PaintingUtility::set_FloodFillLimit(int32_t value)
{
    s_FloodFillLimit = std::max(0, value);
}

void PaintingUtility::FloodFill(Ref<TileSystem> system, TileIndex start, PaintArgs args)
{
    Ref<TileData> startTile = system->TryGetTile(start);
    if (startTile.Get() != nullptr && !startTile->brush)
    {
        OrvelEngine::Debug::WriteWarningWithContext(Ref<System::Object>(Durnex::NewString(kFloodFillBrokenTileText).Get()), system);
        return;
    }
    const Ref<Brush> target = startTile.Get() != nullptr ? startTile->brush : nullptr;
    const int32_t targetRotation = startTile.Get() != nullptr ? startTile->get_PaintedRotation() : 0;
    if (target == args.Brush && (startTile.Get() == nullptr || targetRotation == args.Rotation))
        return;
    if (target.Get() != nullptr && args.PaintEmptyCellsOnly)
        return;

    Scratch& lists = Lists();
    BulkEdit edit(system);
    Ref<CellStack> stack = lists.stack;
    stack->Clear();
    stack->Push(start);
    lists.shape->Clear();
    // Each cell is looked at once: a paint that leaves a cell as it was
    // (a brush that paints nothing) must not bring the fill back to it. Only
    // the cells looked at are held: a few tiles filled on a huge grid cost
    // no more than on a small one.
    std::unordered_set<uint64_t> seen;
    int32_t painted = 0;
    while (stack->get_Count() > 0)
    {
        if (s_FloodFillLimit < painted)
            break;
        const TileIndex cell = stack->Pop();
        // Neighbours are pushed only inside the grid; a start outside it is not
        // marked, and painting it raises the cell's range error.
        if (system->InBounds(cell))
        {
            RaiseUnlessTheChunksHoldTheCell(*system, cell);
            if (!seen.insert(CellKey(cell)).second)
                continue;
        }
        Ref<TileData> tile = system->TryGetTile(cell);
        const bool matches = tile.Get() == nullptr ? target.Get() == nullptr
                                                   : tile->brush == target && tile->get_PaintedRotation() == targetRotation;
        if (!matches)
            continue;
        if (args.Brush.Get() != nullptr)
        {
            if (args.RandomizeRotation)
                args.Rotation = OrvelEngine::Random::RangeInt(0, 4);
            lists.shape->Add(cell);
            args.Brush->Paint(system, cell.row, cell.column, args.Rotation, 0);
            if (s_FloodFillLimit != 0)
                ++painted;
        }
        else
            system->EraseTile(cell);
        const TileIndex neighbours[4] = {{cell.row - 1, cell.column}, {cell.row + 1, cell.column}, {cell.row, cell.column - 1},
                                         {cell.row, cell.column + 1}};
        for (const TileIndex& next : neighbours)
        {
            if (system->InBounds(next) && seen.count(CellKey(next)) == 0)
                stack->Push(next);
        }
    }
    stack->Clear();
    ApplyVariations(system, lists.shape, args);
    lists.shape->Clear();
}

void PaintingUtility::ResetStatics()
{
    TilePainted.Clear();
    WillEraseTile.Clear();
    ChunkCreated.Clear();
    s_Scratch = Scratch{};
    s_FloodFillLimit = kDefaultFloodFillLimit;
}

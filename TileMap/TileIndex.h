#pragma once
// A cell of a tile grid named by row (0 at the top) and column (0 at the
// left), the comparer that lets hash sets of cells use the same equality
// and hash, and the result record of the tile searches.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptHashSet.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"

class TileData;
class TileIndexComparer;

struct TileIndex
{
    int32_t row;
    int32_t column;

    void ctor(int32_t inRow, int32_t inColumn)
    {
        row = inRow;
        column = inColumn;
    }
    static constexpr TileIndex Make(int32_t row, int32_t column) { return TileIndex{row, column}; }

    static TileIndex get_zero() { return TileIndex{0, 0}; }
    static TileIndex get_invalid() { return TileIndex{-1, -1}; }
    static Durnex::Ref<TileIndexComparer> get_Comparer();
    static void ResetStatics();

    friend bool operator==(TileIndex a, TileIndex b) { return a.row == b.row && a.column == b.column; }
    friend bool operator!=(TileIndex a, TileIndex b) { return !(a == b); }
    friend TileIndex operator+(TileIndex a, TileIndex b) { return TileIndex{a.row + b.row, a.column + b.column}; }
    friend TileIndex operator-(TileIndex a, TileIndex b) { return TileIndex{a.row - b.row, a.column - b.column}; }
    friend TileIndex operator-(TileIndex a) { return TileIndex{-a.row, -a.column}; }

    bool Equals(TileIndex other) const { return *this == other; }
    // False unless the object is a boxed TileIndex equal to this one.
    bool Equals(Durnex::Ref<System::Object> other) const;
    int32_t GetHashCode() const { return row ^ column; }
    Durnex::Ref<System::String> ToString() const;
};

// Equality of cells for hash sets: both fields equal; hash = row XOR column.
class TileIndexComparer : public System::Collections::Generic::EqualityComparer<TileIndex>
{
public:
    using EqualityComparer<TileIndex>::Equals;
    using EqualityComparer<TileIndex>::GetHashCode;
    bool Equals(TileIndex a, TileIndex b) override { return a == b; }
    int32_t GetHashCode(TileIndex index) override { return index.GetHashCode(); }
};

// One found tile: its cell and its record; Empty is (-1, -1, null).
struct TileInfo
{
    int32_t row;
    int32_t column;
    Durnex::Ref<TileData> tile;

    static TileInfo get_Empty() { return TileInfo{-1, -1, nullptr}; }
};

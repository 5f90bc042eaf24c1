/*
 * Makes the shared cell comparer on first request and keeps it until ResetStatics drops it, and
 * also compares cells with boxed objects and prints them.
 */
#include "TileMap/TileIndex.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace
{
Durnex::Ref<TileIndexComparer> s_Comparer;
}

Durnex::Ref<TileIndexComparer> TileIndex::get_Comparer()
{
    if (s_Comparer.Get() == nullptr)
        s_Comparer = Durnex::New<TileIndexComparer>();
    return s_Comparer;
}

void TileIndex::ResetStatics()
{
    s_Comparer = nullptr;
}

bool TileIndex::Equals(Durnex::Ref<System::Object> other) const
{
    // Tests the class first, as unboxing is valid for a boxed TileIndex alone.
    if (Durnex::ObjectClass(other.Get()) != Durnex::ClassOf<TileIndex>())
        return false;
    return *this == Durnex::Unbox<TileIndex>(other);
}

Durnex::Ref<System::String> TileIndex::ToString() const
{
    const std::string text = "(row " + std::to_string(row) + ", column " + std::to_string(column) + ")";
    return Durnex::NewString(text.c_str());
}

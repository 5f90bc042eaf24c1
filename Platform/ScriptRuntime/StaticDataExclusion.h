#pragma once

// For any module above the script runtime: a large static table that never
// holds a script object (text, bit sets, numeric tables, native pointers) is
// kept out of every collection's scan. Safe during static initialisation and
// before the runtime starts; the same range declared again is kept once.
// False, with a logged error, for an empty range or one that overlaps a range
// already declared.

namespace Durnex
{
bool ExcludeStaticDataFromCollection(const void* begin, const void* end);
} // namespace Durnex
